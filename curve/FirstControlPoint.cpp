#include "curve/FirstControlPoint.h"
#include "curve/EndPointLimits.h"

namespace {

// r0, r1: segment 0's interior points; r2: the corner (left, bottom).
// A line's interior point 1 is hidden on this point and follows it.
template <SegmentType T>
float firstClampX(float x, FloatPoint* i1, FloatPoint* i2, FloatPoint* corner, FloatPoint*) {
    if (x < corner->x) {
        x = corner->x; // no margin at the plot edge
    } else {
        const float minRightX = rightLimitMinX(T, i1, i2);
        if (x > minRightX - 8.0f) x = minRightX - 4.0f;
    }
    if (T == kLine) i1->x = x;
    return x;
}

template <SegmentType T>
float firstClampY(float y, FloatPoint* i1, FloatPoint* i2, FloatPoint* corner, FloatPoint*) {
    if (y > corner->y) {
        y = corner->y;
    } else {
        const float maxRightY = rightLimitMaxY(T, i1, i2);
        if (y < maxRightY) y = maxRightY;
    }
    if (T == kLine) i1->y = y;
    return y;
}

} // namespace

CFirstControlPoint::CFirstControlPoint(uint16_t index, float x, float y, float left, float right, float top,
                                       float bottom)
    : CControlPoint(false, index, x, y, left, right, top, bottom, kEndPointColour), xClamp(unclamped),
      yClamp(unclamped), corner(new FloatPoint{left, bottom}) {
    spanFirst = 0;
    spanLast = 3;
}

CFirstControlPoint::~CFirstControlPoint() { delete corner; }

bool CFirstControlPoint::checkX(float) { return true; }

bool CFirstControlPoint::checkY(float y) {
    const float upper = std::max(segmentRefs[0]->y, segmentRefs[1]->y);
    if (y > bottom) { pixelPosition->y = bottom; return false; }
    if (y < upper) { pixelPosition->y = upper; return false; }
    return true;
}

float CFirstControlPoint::clampX(float) { return left; }

float CFirstControlPoint::clampY(float y) {
    const float upper = std::max(segmentRefs[0]->y, segmentRefs[1]->y);
    return y > bottom ? bottom : y < upper ? upper : y;
}

FloatPoint* CFirstControlPoint::moveTo(float x, float y) {
    x = xClamp(x, segmentRefs[0], segmentRefs[1], corner, nullptr);
    y = yClamp(y, segmentRefs[0], segmentRefs[1], corner, nullptr);
    // Snap onto the nearer plot edge; a tie goes to the bottom edge.
    if (bottom - y <= x - left) y = bottom;
    else x = left;
    *pixelPosition = {x, y};
    if (segmentType == kLine && segmentRefs[0]) *segmentRefs[0] = {x, y};
    updateLevelPosition();
    return pixelPosition;
}

void CFirstControlPoint::setSpanBounds(FloatPoint* /*first*/, FloatPoint* last) {
    *corner = {left, bottom};
    CControlPoint::setSpanBounds(corner, last);
}

void CFirstControlPoint::updateSpan() {
    spanFirst = 0;
    spanLast = 3;
}

void CFirstControlPoint::setReferences(FloatPoint*, FloatPoint* p1, FloatPoint*, FloatPoint* p3) {
    segmentRefs = {p1, p3};
}

void CFirstControlPoint::setRightReferences(FloatPoint* a, FloatPoint* b) { segmentRefs = {a, b}; }

void CFirstControlPoint::setSegmentType(SegmentType type, char) {
    segmentType = type;
    if (type == kLine) { xClamp = firstClampX<kLine>; yClamp = firstClampY<kLine>; }
    else if (type == kPolyline) { xClamp = firstClampX<kPolyline>; yClamp = firstClampY<kPolyline>; }
    else { xClamp = firstClampX<kBezier>; yClamp = firstClampY<kBezier>; }
    moveTo(pixelPosition->x, pixelPosition->y);
}
