#pragma once
// A joint: the end point shared by the segments on its left and right. Its
// limits come from both segments' interior points, chosen by their types.
#include "curve/ControlPoint.h"
#include <array>

class COuterControlPoint : public CControlPoint {
public:
    COuterControlPoint(uint16_t index, float x, float y, float left, float right, float top, float bottom,
                       bool flag, SegmentType leftType, SegmentType rightType);

    bool checkX(float x) override;
    bool checkY(float y) override;
    float clampX(float x) override;
    float clampY(float y) override;
    void link(CControlPoint* a, CControlPoint* b) override;
    FloatPoint* moveTo(float x, float y) override;
    void followPartner(float, float, float, float) override {} // never sent to a joint
    void updateSpan() override;
    void getLinkedIndices(int16_t* a, int16_t* b) const override;
    void setReferences(FloatPoint* p0, FloatPoint* p1, FloatPoint* p2, FloatPoint* p3) override;
    void setLeftReferences(FloatPoint* a, FloatPoint* b) override;
    void setRightReferences(FloatPoint* a, FloatPoint* b) override;
    void setSegmentType(SegmentType type, char side) override;

    SegmentType getLeftType() const { return leftType; }
    SegmentType getRightType() const { return rightType; }

private:
    ClampFn xClamp;
    ClampFn yClamp;
    std::array<FloatPoint*, 2> leftRefs{}; // interior points 1, 2 of the left segment
    std::array<FloatPoint*, 2> rightRefs{}; // interior points 1, 2 of the right segment
    CControlPoint* leftHandle = nullptr;
    CControlPoint* rightHandle = nullptr;
    SegmentType leftType;
    SegmentType rightType;
};
