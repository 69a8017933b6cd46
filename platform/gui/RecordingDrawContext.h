#pragma once
// A draw context that records what is drawn, with the pen state at that
// moment, so that tests can check drawing without pixels.
#include "platform/gui/DrawContext.h"
#include <string>
#include <vector>

namespace VSTGUI {

class RecordingDrawContext : public CDrawContext {
public:
    enum Kind { kLine, kRectOutline, kRectFill, kText };
    struct Op {
        Kind kind;
        CPoint from, to;     // kLine
        CRect rect;          // kRectOutline, kRectFill, kText
        std::string text;    // kText
        CColor colour;       // frame colour for lines and outlines, fill or font colour otherwise
        CLineStyle style;
        int32_t fontStyle;
    };
    std::vector<Op> ops;

    // Scripted mouse state for tests of tracking loops.
    int32_t buttons = 0;
    CPoint mouse;
    int32_t getMouseButtons() override { return buttons; }
    CPoint getMouseLocation() override { return mouse; }

protected:
    void strokeLine(CPoint from, CPoint to) override;
    void strokeRect(const CRect& r) override;
    void paintRect(const CRect& r) override;
    void paintText(const char* text, const CRect& r) override;
};

} // namespace VSTGUI
