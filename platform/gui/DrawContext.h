#pragma once
// The drawing surface the curve model and the editor draw on. The state
// (colours, pen, font, offset, pen position) lives here; a backend only
// implements the primitives, always in window pixels with the offset applied
// (a backend with a content scale maps them to its device pixels).
// Pixel semantics every backend follows (at scale 1):
//   drawRect  outlines left..right-1 x top..bottom-1;
//   fillRect  fills    left+1..right-1 x top+1..bottom-1;
//   lines are one pixel wide and not anti-aliased; kLineOnOffDash is a dotted pen;
//   drawString draws one line centred both ways in its rectangle, transparent.
#include "platform/gui/Geometry.h"

namespace VSTGUI {

enum CLineStyle { kLineSolid = 0, kLineOnOffDash };
enum CDrawMode { kCopyMode = 0, kOrMode, kXorMode };
enum CFont { kSystemFont = 0, kNormalFontVeryBig, kNormalFontBig, kNormalFont, kNormalFontSmall };
enum CTxtFace { kNormalFace = 0, kBoldFace = 1, kItalicFace = 2 };
enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };

// Mouse button and modifier bits as getMouseButtons reports them.
enum CButton {
    kLButton = 1, kMButton = 2, kRButton = 4, kShift = 8, kControl = 16, kAlt = 32, kApple = 64
};

class CDrawContext {
public:
    virtual ~CDrawContext() = default;

    void setFrameColor(const CColor& c) { frameColor = c; }
    CColor getFrameColor() const { return frameColor; }
    void setFillColor(const CColor& c) { fillColor = c; }
    CColor getFillColor() const { return fillColor; }
    void setFontColor(const CColor& c) { fontColor = c; }
    CColor getFontColor() const { return fontColor; }
    void setFont(CFont font, int32_t size = 0, int32_t style = kNormalFace);
    int32_t getFontStyle() const { return fontStyle; }
    int32_t getFontSize() const { return fontSize; }
    void setLineStyle(CLineStyle s) { lineStyle = s; }
    CLineStyle getLineStyle() const { return lineStyle; }
    void setLineWidth(int32_t w) { lineWidth = w; }
    int32_t getLineWidth() const { return lineWidth; }
    void setDrawMode(CDrawMode m) { drawMode = m; }
    CDrawMode getDrawMode() const { return drawMode; }

    void moveTo(const CPoint& p);
    void lineTo(const CPoint& p);
    // n lines, each from points[2i] to points[2i + 1].
    void drawLines(const CPoint* points, int32_t n);
    void drawRect(const CRect& r);
    void fillRect(const CRect& r);
    void drawString(const char* text, const CRect& r, bool opaque = false, CHoriTxtAlign align = kCenterText);

    // Mouse state, for the tracking loops of a view's mouse handler. A context
    // without a pointer device reports no buttons and no drag.
    virtual int32_t getMouseButtons() { return 0; }
    virtual bool waitDrag() { return false; }
    virtual CPoint getMouseLocation() { return CPoint(); }

    // Drawing outside the clip rectangle (window pixels, offset applied) leaves no trace.
    void setClipRect(const CRect& r) { clipRect = r; clipping = true; applyClip(); }
    void resetClipRect() { clipping = false; applyClip(); }
    bool getClipRect(CRect& r) const { r = clipRect; return clipping; }

    CPoint offset; // added to every coordinate drawn

protected:
    // Backend primitives, window coordinates (offset applied).
    virtual void strokeLine(CPoint from, CPoint to) = 0;
    virtual void strokeRect(const CRect& r) = 0;
    virtual void paintRect(const CRect& r) = 0;
    virtual void paintText(const char* text, const CRect& r) = 0;
    virtual void applyClip() {}

    CColor frameColor = kBlackCColor;
    CColor fillColor = kWhiteCColor;
    CColor fontColor = kBlackCColor;
    CLineStyle lineStyle = kLineSolid;
    CDrawMode drawMode = kCopyMode;
    int32_t lineWidth = 1;
    int32_t fontSize = 12;
    int32_t fontStyle = kNormalFace;
    CPoint penLoc; // window coordinates, offset applied
    CRect clipRect;
    bool clipping = false;
};

} // namespace VSTGUI
