#pragma once
// A segment of the transfer curve over four control points (two end points,
// two interior points). It answers the output level for an input level on
// the audio thread, draws itself and splits itself for the editor. The
// segment does not own its points; the control-point set does, and
// neighbouring segments share the joint between them.
#include "curve/ControlPoint.h"
#include "curve/FloatPoint.h"
#include "curve/SegmentType.h"
#include "platform/gui/DrawContext.h"
#include <array>
#include <cstdint>
#include <vector>

class C3OrderCurve {
public:
    C3OrderCurve(SegmentType type, CControlPoint* p0, CControlPoint* p1, CControlPoint* p2, CControlPoint* p3,
                 SegmentClass objectKind);
    // Takes over the source's points (not copies) and applies the type change.
    C3OrderCurve(const C3OrderCurve& source, SegmentType newType, SegmentClass objectKind);
    C3OrderCurve& operator=(const C3OrderCurve&) = delete;

    // Virtual operations in slot order.
    virtual void buildOutline() = 0;
    virtual ~C3OrderCurve() = default;
    virtual float getPrecision() const { return -1.0f; } // no precision
    virtual void setPrecision(float) {}
    virtual float evaluate(float inputDb) = 0;
    virtual void recompute() {}
    // Writes (left handle, joint, right handle) of the split into out.
    virtual CControlPoint* split(float t, FloatPoint out[3]) = 0;
    virtual void draw(VSTGUI::CDrawContext* ctx) = 0;
    // The lookup's form of evaluate: false where evaluate would throw its
    // out-of-range exception. Throwing allocates, which the audio thread
    // must not do.
    virtual bool tryEvaluate(float inputDb, float& outputDb);

    std::array<CControlPoint*, 4> getControlPoints() const { return controlPoints; }
    CControlPoint* getControlPoint(int i) const { return controlPoints[i]; }
    void setControlPoint(int i, CControlPoint* p) { controlPoints[i] = p; }
    SegmentType getType() const { return type; }
    SegmentClass getObjectKind() const { return objectKind; }
    const std::vector<FloatPoint>& getOutline() const { return outline; }

    void setType(SegmentType newType);
    void drawOutline(VSTGUI::CDrawContext* ctx);

protected:
    void alignInnerToChord();
    void orderInnerForPolyline();

    std::vector<FloatPoint> outline; // pixels; filled by buildOutline, emptied by drawOutline
    std::array<CControlPoint*, 4> controlPoints;
    SegmentType type;
    SegmentClass objectKind;
};
