#pragma once
// COffscreenContext: the offscreen backend of a frame. It draws the frame into
// a pixel buffer (CImageDrawContext: getPixel, writePNG) and stands in for the
// user with a script:
//   mouse:  press(where, buttons), moveTo(where), release(), wheel(where,
//           notches, modifiers); the frame's idle delivers each scripted
//           press to the views' mouse (a wheel to their onWheel), and
//           getMouseButtons / waitDrag / getMouseLocation then follow the
//           script. An exhausted script means every button is up.
//   menu:   chooseMenuEntry({i}) or ({i, j}: entry j of the submenu at entry
//           i) and dismissMenu() queue the answers of the next takeFocus
//           calls; with an empty queue a menu is dismissed. menuPopups
//           records where each menu was popped up.
#include "platform/gui/ImageDrawContext.h"
#include "platform/gui/PlatformWindow.h"
#include <deque>
#include <vector>

namespace VSTGUI {

class COffscreenContext : public CImageDrawContext, public CPlatformWindow {
public:
    COffscreenContext(int32_t width, int32_t height, const CScaling& scaling = CScaling())
        : CImageDrawContext(width, height, scaling) {}

    // Mouse script. buttons is a CButton mask (buttons and modifiers).
    void press(CPoint where, int32_t buttons = kLButton);
    void moveTo(CPoint where);
    void release();
    void click(CPoint where, int32_t buttons = kLButton) { press(where, buttons); release(); }
    void wheel(CPoint where, float notches, int32_t modifiers = 0);
    bool scriptDone() const { return script.empty(); }

    // Menu script.
    void chooseMenuEntry(std::vector<int32_t> path) { menuAnswers.push_back(std::move(path)); }
    void dismissMenu() { menuAnswers.push_back({}); }
    std::vector<CPoint> menuPopups;

    // The scripted pointer. waitDrag consumes moves until one leaves the
    // 4 x 4 square centred on the position (|dx| or |dy| > 2) with the left
    // button held (true), or the buttons go up or a new press is next (false).
    int32_t getMouseButtons() override { return buttons; }
    bool waitDrag() override;
    CPoint getMouseLocation() override { return location; }

    // CPlatformWindow
    CDrawContext* getContext() override { return this; }
    bool nextMouseDown(CPoint& where, int32_t& pressed, float& wheel) override;
    void showPainted(const CRect&) override {}
    void setScaling(const CScaling& scaling) override { CImageDrawContext::setScaling(scaling); }
    // The frame is gone: the script ends, every button is up.
    void detach() override { script.clear(); buttons = 0; }
    bool popupMenu(COptionMenu* menu, CPoint where, COptionMenu*& chosenMenu, int32_t& chosenIndex) override;

private:
    struct Event {
        enum Kind { kPress, kMove, kRelease, kWheel } kind;
        CPoint where;
        int32_t buttons;
        float notches = 0.0f;
    };
    std::deque<Event> script;
    std::deque<std::vector<int32_t>> menuAnswers;
    CPoint location;
    int32_t buttons = 0;
    CPoint scriptedLocation; // where the script's pointer is after its queued events
};

} // namespace VSTGUI
