#pragma once
// The window system behind a frame: the offscreen backend (a pixel buffer
// with a scripted mouse) or the X11 backend (a child window of the host's).
#include "platform/gui/DrawContext.h"
#include "platform/gui/Scaling.h"

namespace VSTGUI {

class COptionMenu;

class CPlatformWindow {
public:
    virtual ~CPlatformWindow() = default;

    // The context that draws on the whole window, in window pixels.
    virtual CDrawContext* getContext() = 0;
    // Handles the pending window events (exposes, ...). Returns true and the
    // press when a mouse button went down; the frame then calls it again.
    // wheel is 0 for a click, or the notches of a turned wheel (positive away
    // from the user; buttons then holds the modifiers only).
    virtual bool nextMouseDown(CPoint& where, int32_t& buttons, float& wheel) = 0;
    // The window and its context take the size of the same window pixels at
    // another scale; what they showed is gone until the next draw.
    virtual void setScaling(const CScaling& scaling) = 0;
    // The descriptor that becomes readable when window events wait, or -1.
    virtual int eventDescriptor() const { return -1; }
    // Inside a tracking loop: handles exposes, leaves the pointer to the loop.
    virtual void serveEvents() {}
    // The frame is being destroyed; a running tracking loop may still hold
    // the backend, which must then stop calling the frame.
    virtual void detach() {}
    // Shows what was drawn in rect (X11: copies the back buffer to the window).
    virtual void showPainted(const CRect& rect) = 0;
    // Modal popup of menu at where; false when dismissed, otherwise the menu
    // that holds the chosen entry (menu or one of its submenus) and its index.
    virtual bool popupMenu(COptionMenu* menu, CPoint where, COptionMenu*& chosenMenu, int32_t& chosenIndex) = 0;
};

} // namespace VSTGUI
