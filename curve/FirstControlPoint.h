#pragma once
// The curve's first point (index 0). It lies on the bottom or the left edge
// of the plot, whichever is nearer to where it is dragged.
#include "curve/ControlPoint.h"
#include <array>

class CFirstControlPoint : public CControlPoint {
public:
    CFirstControlPoint(uint16_t index, float x, float y, float left, float right, float top, float bottom);
    ~CFirstControlPoint() override;

    bool checkX(float x) override;
    bool checkY(float y) override;
    float clampX(float x) override;
    float clampY(float y) override;
    FloatPoint* moveTo(float x, float y) override;
    void followPartner(float, float, float, float) override {}
    void setSpanBounds(FloatPoint* first, FloatPoint* last) override;
    void updateSpan() override;
    void setReferences(FloatPoint* p0, FloatPoint* p1, FloatPoint* p2, FloatPoint* p3) override;
    void setRightReferences(FloatPoint* a, FloatPoint* b) override;
    void setSegmentType(SegmentType type, char side) override;

private:
    ClampFn xClamp;
    ClampFn yClamp;
    std::array<FloatPoint*, 2> segmentRefs{}; // segment 0's interior points 1 and 2
    SegmentType segmentType = kLine;
    FloatPoint* const corner; // (left, bottom), the first end of its span bounds
};
