#pragma once
// A control point of the transfer curve: its position in curve-view pixels
// and in dB, the constraints of its own moves, the hidden points that follow
// it and the range of segments a move affects. Points refer to each other
// through pointers to their pixel positions, which stay put for a point's
// life. The control-point set owns every point.
#include "curve/FloatPoint.h"
#include "curve/SegmentType.h"
#include "platform/gui/DrawContext.h"
#include <cstdint>

// A move clamp: the constrained coordinate from the wanted one and four
// reference positions; it may also write the result into hidden followers.
using ClampFn = float (*)(float value, FloatPoint* r0, FloatPoint* r1, FloatPoint* r2, FloatPoint* r3);
// Clamps before wiring and for hidden points: the value as it is.
inline float unclamped(float v, FloatPoint*, FloatPoint*, FloatPoint*, FloatPoint*) { return v; }

// The two placement rules every clamp applies (pixel y grows downwards).
// x: keep 8 px from the limits while free, sit 4 px from one when closer.
float xRule(float x, float maxLeftX, float minRightX);
// y: never below a left limit, never above a right one; no margin.
float yRule(float y, float minLeftY, float maxRightY);

struct SpanBounds {
    FloatPoint* first = nullptr;
    FloatPoint* last = nullptr;
};

class CControlPoint {
public:
    CControlPoint(bool linkable, uint16_t index, float x, float y, float left, float right, float top,
                  float bottom, VSTGUI::CColor colour);
    CControlPoint(const CControlPoint&) = delete;
    CControlPoint& operator=(const CControlPoint&) = delete;

    // Virtual operations in slot order.
    virtual bool checkX(float x) = 0;
    virtual bool checkY(float y) = 0;
    virtual float clampX(float x) = 0;
    virtual float clampY(float y) = 0;
    virtual ~CControlPoint();
    virtual void link(CControlPoint* a, CControlPoint* b);
    virtual void refreshPosition();
    virtual FloatPoint* moveTo(float x, float y) = 0;
    virtual void followPartner(float px, float py, float ax, float ay) = 0;
    virtual void setPosition(float x, float y);
    virtual void setSpanBounds(FloatPoint* first, FloatPoint* last);
    virtual void updateSpan() = 0;
    virtual bool isVisible() const;
    virtual void getLinkedIndices(int16_t* a, int16_t* b) const;
    virtual void setReferences(FloatPoint* p0, FloatPoint* p1, FloatPoint* p2, FloatPoint* p3) = 0;
    virtual void setLeftReferences(FloatPoint* a, FloatPoint* b);
    virtual void setRightReferences(FloatPoint* a, FloatPoint* b);
    virtual void setSibling(FloatPoint* p);
    virtual void draw(VSTGUI::CDrawContext* ctx);
    virtual void setSegmentType(SegmentType type, char side);

    void updateLevelPosition();
    bool isLinked() const { return linked; }
    bool isLinkable() const { return linkable; }
    VSTGUI::CColor getColour() const { return colour; }

    // Shared with the set, the segments, the editing operations and the view.
    FloatPoint* const pixelPosition;
    FloatPoint* const levelPosition;
    SpanBounds* const spanBounds;
    const float left, top, right, bottom; // the plot rectangle, pixels
    uint16_t index;                        // position in the set; the set's renumber keeps it
    int16_t spanFirst = 0, spanLast = 0;   // a move changes segments spanFirst/3 .. spanLast/3 (exclusive)

protected:
    bool linked;
    bool linkable;
    bool visible = true;
    VSTGUI::CColor colour;
    uint16_t handleHalfSize = 4;
};

constexpr VSTGUI::CColor kEndPointColour{255, 0, 0, 255};
constexpr VSTGUI::CColor kInteriorPointColour{0, 128, 0, 200};
