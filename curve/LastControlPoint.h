#pragma once
// The curve's last point: on the right edge (input 0 dB), moving only
// vertically.
#include "curve/ControlPoint.h"
#include <array>

class CLastControlPoint : public CControlPoint {
public:
    CLastControlPoint(uint16_t index, float y, float left, float right, float top, float bottom);
    ~CLastControlPoint() override;

    bool checkX(float x) override;
    bool checkY(float y) override;
    float clampX(float x) override;
    float clampY(float y) override;
    FloatPoint* moveTo(float x, float y) override;
    void followPartner(float, float, float, float) override {}
    void setSpanBounds(FloatPoint* first, FloatPoint* last) override;
    void updateSpan() override;
    void setReferences(FloatPoint* p0, FloatPoint* p1, FloatPoint* p2, FloatPoint* p3) override;
    void setLeftReferences(FloatPoint* a, FloatPoint* b) override;
    void setSegmentType(SegmentType type, char side) override;

private:
    ClampFn yClamp;
    std::array<FloatPoint*, 2> segmentRefs{}; // the last segment's interior points 1 and 2
    SegmentType segmentType = kLine;
    FloatPoint* const corner; // (right, top), the last end of its span bounds
};
