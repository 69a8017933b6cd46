#include "platform/gui/OptionMenu.h"
#include "platform/gui/Frame.h"
#include <algorithm>
#include <cstring>

namespace VSTGUI {

namespace {
void copyEntryText(const char* from, char* to) {
    std::strncpy(to, from, kMenuEntryLength - 1);
    to[kMenuEntryLength - 1] = '\0';
}
} // namespace

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, int32_t tag)
    : CControl(size, listener, tag) {}

COptionMenu::~COptionMenu() {
    removeAllEntry();
}

bool COptionMenu::addEntry(const char* text, int32_t index) {
    std::string entry(text ? text : "");
    entry.resize(std::min<size_t>(entry.size(), kMenuEntryLength - 1));
    if (index < 0 || index > getNbEntries()) index = getNbEntries();
    entries.insert(entries.begin() + index, Entry{entry, nullptr});
    return true;
}

bool COptionMenu::addEntry(COptionMenu* submenu, const char* text) {
    if (!submenu || submenu == this) return false;
    addEntry(text);
    entries.back().submenu = submenu;
    return true;
}

bool COptionMenu::removeAllEntry() {
    for (Entry& e : entries)
        if (e.submenu) e.submenu->forget();
    entries.clear();
    current = -1;
    return true;
}

int32_t COptionMenu::getCurrent(char* text, bool) const {
    if (text) {
        if (current >= 0) copyEntryText(entries[current].text.c_str(), text);
        else text[0] = '\0';
    }
    return current;
}

bool COptionMenu::setCurrent(int32_t index) {
    if (index < 0 || index >= getNbEntries()) return false;
    current = index;
    return true;
}

bool COptionMenu::getEntry(int32_t index, char* text) const {
    const char* entry = getEntryText(index);
    if (!entry || !text) return false;
    copyEntryText(entry, text);
    return true;
}

const char* COptionMenu::getEntryText(int32_t index) const {
    if (index < 0 || index >= getNbEntries()) return nullptr;
    return entries[index].text.c_str();
}

COptionMenu* COptionMenu::getSubMenu(int32_t index) const {
    if (index < 0 || index >= getNbEntries()) return nullptr;
    return entries[index].submenu;
}

void COptionMenu::takeFocus(CDrawContext* context) {
    CFrame* owner = getFrame();
    if (!owner || entries.empty()) return;
    // The listener may rebuild or release menus: keep this one until the end.
    remember();
    COptionMenu* chosenMenu = nullptr;
    int32_t chosenIndex = -1;
    CPoint where(size.left, size.top);
    if (owner->getPlatformWindow()->popupMenu(this, where, chosenMenu, chosenIndex) &&
        chosenMenu->setCurrent(chosenIndex)) {
        chosenMenu->setValue(static_cast<float>(chosenIndex));
        if (chosenMenu->getListener()) chosenMenu->getListener()->valueChanged(context, chosenMenu);
    }
    forget();
}

} // namespace VSTGUI
