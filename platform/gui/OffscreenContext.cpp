#include "platform/gui/OffscreenContext.h"
#include "platform/gui/OptionMenu.h"
#include <cstdlib>

namespace VSTGUI {

void COffscreenContext::press(CPoint where, int32_t pressed) {
    script.push_back({Event::kPress, where, pressed});
    scriptedLocation = where;
}

void COffscreenContext::moveTo(CPoint where) {
    script.push_back({Event::kMove, where, 0});
    scriptedLocation = where;
}

void COffscreenContext::release() {
    script.push_back({Event::kRelease, scriptedLocation, 0});
}

void COffscreenContext::wheel(CPoint where, float notches, int32_t modifiers) {
    script.push_back({Event::kWheel, where, modifiers, notches});
    scriptedLocation = where;
}

bool COffscreenContext::nextMouseDown(CPoint& where, int32_t& pressed, float& wheel) {
    while (!script.empty()) {
        Event e = script.front();
        script.pop_front();
        location = e.where;
        buttons = e.kind == Event::kPress ? e.buttons : e.kind == Event::kRelease ? 0 : buttons;
        if (e.kind == Event::kPress || e.kind == Event::kWheel) {
            where = e.where;
            pressed = e.buttons;
            wheel = e.notches;
            return true;
        }
    }
    return false;
}

bool COffscreenContext::waitDrag() {
    const CPoint start = location;
    while (!script.empty() && script.front().kind == Event::kMove) {
        location = script.front().where;
        script.pop_front();
        bool outside = std::abs(location.h - start.h) > 2 || std::abs(location.v - start.v) > 2;
        if ((buttons & kLButton) && outside) return true;
    }
    // A release, the next press or the end of the script: every button is up.
    if (!script.empty() && script.front().kind == Event::kRelease) script.pop_front();
    buttons = 0;
    return false;
}

bool COffscreenContext::popupMenu(COptionMenu* menu, CPoint where, COptionMenu*& chosenMenu, int32_t& chosenIndex) {
    menuPopups.push_back(where);
    if (menuAnswers.empty()) return false;
    std::vector<int32_t> path = std::move(menuAnswers.front());
    menuAnswers.pop_front();
    if (path.empty()) return false;
    for (size_t i = 0; i + 1 < path.size() && menu; ++i) menu = menu->getSubMenu(path[i]);
    // Only a plain entry of an existing menu can be chosen.
    int32_t last = path.back();
    if (!menu || last < 0 || last >= menu->getNbEntries() || menu->getSubMenu(last)) return false;
    chosenMenu = menu;
    chosenIndex = last;
    return true;
}

} // namespace VSTGUI
