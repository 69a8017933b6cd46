#include "curve/OuterControlPoint.h"
#include "curve/EndPointLimits.h"

namespace {

// r0, r1: the left segment's interior points; r2, r3: the right segment's.
// One clamp per combination of the two types; the hidden interior points of
// an adjacent line follow the joint.
template <SegmentType LT, SegmentType RT>
float jointClampX(float x, FloatPoint* l1, FloatPoint* l2, FloatPoint* r1, FloatPoint* r2) {
    x = xRule(x, leftLimitMaxX(LT, l1, l2), rightLimitMinX(RT, r1, r2));
    if (LT == kLine) l2->x = x;
    if (RT == kLine) r1->x = x;
    return x;
}

template <SegmentType LT, SegmentType RT>
float jointClampY(float y, FloatPoint* l1, FloatPoint* l2, FloatPoint* r1, FloatPoint* r2) {
    y = yRule(y, leftLimitMinY(LT, l1, l2), rightLimitMaxY(RT, r1, r2));
    if (LT == kLine) l2->y = y;
    if (RT == kLine) r1->y = y;
    return y;
}

// Indexed [leftType][rightType].
const ClampFn kJointClampX[3][3] = {
    {jointClampX<kLine, kLine>, jointClampX<kLine, kPolyline>, jointClampX<kLine, kBezier>},
    {jointClampX<kPolyline, kLine>, jointClampX<kPolyline, kPolyline>, jointClampX<kPolyline, kBezier>},
    {jointClampX<kBezier, kLine>, jointClampX<kBezier, kPolyline>, jointClampX<kBezier, kBezier>}};
const ClampFn kJointClampY[3][3] = {
    {jointClampY<kLine, kLine>, jointClampY<kLine, kPolyline>, jointClampY<kLine, kBezier>},
    {jointClampY<kPolyline, kLine>, jointClampY<kPolyline, kPolyline>, jointClampY<kPolyline, kBezier>},
    {jointClampY<kBezier, kLine>, jointClampY<kBezier, kPolyline>, jointClampY<kBezier, kBezier>}};

bool validType(SegmentType t) { return t >= kLine && t <= kBezier; }

} // namespace

COuterControlPoint::COuterControlPoint(uint16_t index, float x, float y, float left, float right, float top,
                                       float bottom, bool flag, SegmentType leftType, SegmentType rightType)
    : CControlPoint(flag, index, x, y, left, right, top, bottom, kEndPointColour), xClamp(unclamped),
      yClamp(unclamped), leftType(leftType), rightType(rightType) {
    spanFirst = index - 3;
    spanLast = index + 3;
}

// The hard bounds use all four references, whatever the types.
bool COuterControlPoint::checkX(float x) {
    const float lo = std::max(leftRefs[0]->x, leftRefs[1]->x);
    const float hi = std::min(rightRefs[0]->x, rightRefs[1]->x);
    if (x < lo) { pixelPosition->x = lo; return false; }
    if (x > hi) { pixelPosition->x = hi; return false; }
    return true;
}

bool COuterControlPoint::checkY(float y) {
    const float lowest = std::min(leftRefs[0]->y, leftRefs[1]->y);
    const float highest = std::max(rightRefs[0]->y, rightRefs[1]->y);
    if (y > lowest) { pixelPosition->y = lowest; return false; }
    if (y < highest) { pixelPosition->y = highest; return false; }
    return true;
}

float COuterControlPoint::clampX(float x) {
    const float lo = std::max(leftRefs[0]->x, leftRefs[1]->x);
    const float hi = std::min(rightRefs[0]->x, rightRefs[1]->x);
    return x < lo ? lo : x > hi ? hi : x;
}

float COuterControlPoint::clampY(float y) {
    const float lowest = std::min(leftRefs[0]->y, leftRefs[1]->y);
    const float highest = std::max(rightRefs[0]->y, rightRefs[1]->y);
    return y > lowest ? lowest : y < highest ? highest : y;
}

void COuterControlPoint::link(CControlPoint* a, CControlPoint* b) {
    leftHandle = a;
    rightHandle = b;
}

FloatPoint* COuterControlPoint::moveTo(float x, float y) {
    pixelPosition->x = xClamp(x, leftRefs[0], leftRefs[1], rightRefs[0], rightRefs[1]);
    pixelPosition->y = yClamp(y, leftRefs[0], leftRefs[1], rightRefs[0], rightRefs[1]);
    updateLevelPosition();
    return pixelPosition;
}

void COuterControlPoint::updateSpan() {
    spanFirst = index - 3;
    spanLast = index + 3;
}

void COuterControlPoint::getLinkedIndices(int16_t* a, int16_t* b) const {
    if (leftHandle) *a = leftHandle->index;
    if (rightHandle) *b = rightHandle->index;
}

void COuterControlPoint::setReferences(FloatPoint* p0, FloatPoint* p1, FloatPoint* p2, FloatPoint* p3) {
    leftRefs = {p0, p2};
    rightRefs = {p1, p3};
}

void COuterControlPoint::setLeftReferences(FloatPoint* a, FloatPoint* b) { leftRefs = {a, b}; }

void COuterControlPoint::setRightReferences(FloatPoint* a, FloatPoint* b) { rightRefs = {a, b}; }

void COuterControlPoint::setSegmentType(SegmentType type, char side) {
    if (validType(type) && (side == 'l' || side == 'r')) {
        (side == 'l' ? leftType : rightType) = type;
        if (validType(leftType) && validType(rightType)) {
            xClamp = kJointClampX[leftType][rightType];
            yClamp = kJointClampY[leftType][rightType];
        }
    }
    moveTo(pixelPosition->x, pixelPosition->y);
}
