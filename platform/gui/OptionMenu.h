#pragma once
// COptionMenu: a popup menu of text entries, some of which open submenus.
// It is a control of zero size in the frame; takeFocus pops it up at its
// position (modal) and reports the choice to the listener of the menu that
// holds the chosen entry. A menu takes over the caller's reference to a
// submenu given to addEntry and drops it in removeAllEntry or its destructor.
#include "platform/gui/Control.h"
#include <string>
#include <vector>

namespace VSTGUI {

// Entry texts are kept to kMenuEntryLength - 1 characters; the buffers given
// to getCurrent and getEntry need kMenuEntryLength bytes.
constexpr int32_t kMenuEntryLength = 64;

class COptionMenu : public CControl {
public:
    COptionMenu(const CRect& size, CControlListener* listener, int32_t tag);
    ~COptionMenu() override;

    // index -1 appends; another index inserts before that entry.
    bool addEntry(const char* text, int32_t index = -1);
    bool addEntry(COptionMenu* submenu, const char* text);
    bool removeAllEntry();
    int32_t getNbEntries() const { return static_cast<int32_t>(entries.size()); }

    // The chosen (current) index, -1 when none; text receives its text.
    int32_t getCurrent(char* text = nullptr, bool countSeparator = true) const;
    bool setCurrent(int32_t index);
    bool getEntry(int32_t index, char* text) const;
    const char* getEntryText(int32_t index) const; // null outside
    COptionMenu* getSubMenu(int32_t index) const;  // null outside or for a plain entry

    // Pops the menu up at the top-left of its view size, modally. On a choice
    // the holding menu's current entry becomes the choice and its listener's
    // valueChanged(context, holding menu) is called; a dismissal does nothing.
    void takeFocus(CDrawContext* context);

    // Draws nothing: the menu is only seen while popped up.
    void draw(CDrawContext*) override {}

private:
    struct Entry {
        std::string text;
        COptionMenu* submenu; // owned reference, or null
    };
    std::vector<Entry> entries;
    int32_t current = -1;
};

} // namespace VSTGUI
