#pragma once
// A line or polyline segment. It keeps no state besides its type and reads
// its points' level positions live at every evaluation.
#include "curve/3OrderCurve.h"

class CPiecewiseLinearCurve : public C3OrderCurve {
public:
    CPiecewiseLinearCurve(SegmentType type, CControlPoint* p0, CControlPoint* p1, CControlPoint* p2,
                          CControlPoint* p3);
    // From a Bezier, which becomes a line or polyline on the same points.
    CPiecewiseLinearCurve(const C3OrderCurve& source, SegmentType newType);

    void buildOutline() override;
    float evaluate(float inputDb) override;
    CControlPoint* split(float t, FloatPoint out[3]) override;
    void draw(VSTGUI::CDrawContext* ctx) override;
};
