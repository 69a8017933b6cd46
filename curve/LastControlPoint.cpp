#include "curve/LastControlPoint.h"
#include "curve/EndPointLimits.h"

namespace {

// r0, r1: the last segment's interior points; r2: the corner (right, top).
// A line's interior point 2 is hidden on this point and follows it.
template <SegmentType T>
float lastClampY(float y, FloatPoint* i1, FloatPoint* i2, FloatPoint* corner, FloatPoint*) {
    if (y < corner->y) {
        y = corner->y;
    } else {
        const float minLeftY = leftLimitMinY(T, i1, i2);
        if (y > minLeftY) y = minLeftY;
    }
    if (T == kLine) i2->y = y;
    return y;
}

} // namespace

CLastControlPoint::CLastControlPoint(uint16_t index, float y, float left, float right, float top, float bottom)
    : CControlPoint(false, index, right, y, left, right, top, bottom, kEndPointColour), yClamp(unclamped),
      corner(new FloatPoint{right, top}) {
    spanFirst = index - 3;
    spanLast = index;
}

CLastControlPoint::~CLastControlPoint() { delete corner; }

bool CLastControlPoint::checkX(float) { return true; }

bool CLastControlPoint::checkY(float y) {
    const float lower = std::min(segmentRefs[0]->y, segmentRefs[1]->y);
    if (y < top) { pixelPosition->y = top; return false; }
    if (y > lower) { pixelPosition->y = lower; return false; }
    return true;
}

float CLastControlPoint::clampX(float x) { return x; }

float CLastControlPoint::clampY(float y) {
    const float lower = std::min(segmentRefs[0]->y, segmentRefs[1]->y);
    return y < top ? top : y > lower ? lower : y;
}

FloatPoint* CLastControlPoint::moveTo(float, float y) {
    // The point stays on the right edge (input 0 dB): x is never taken.
    if (segmentType == kLine && segmentRefs[1]) segmentRefs[1]->x = pixelPosition->x;
    pixelPosition->y = yClamp(y, segmentRefs[0], segmentRefs[1], corner, nullptr);
    const float r = 1.0f - (pixelPosition->y - top) / (bottom - top);
    levelPosition->y = 60.0f * r - 60.0f;
    return pixelPosition;
}

void CLastControlPoint::setSpanBounds(FloatPoint* first, FloatPoint* /*last*/) {
    *corner = {right, top};
    CControlPoint::setSpanBounds(first, corner);
}

void CLastControlPoint::updateSpan() {
    spanFirst = index - 3;
    spanLast = index;
}

void CLastControlPoint::setReferences(FloatPoint* p0, FloatPoint*, FloatPoint* p2, FloatPoint*) {
    segmentRefs = {p0, p2};
}

void CLastControlPoint::setLeftReferences(FloatPoint* a, FloatPoint* b) { segmentRefs = {a, b}; }

void CLastControlPoint::setSegmentType(SegmentType type, char) {
    segmentType = type;
    if (type == kLine) yClamp = lastClampY<kLine>;
    else if (type == kPolyline) yClamp = lastClampY<kPolyline>;
    else yClamp = lastClampY<kBezier>;
    moveTo(pixelPosition->x, pixelPosition->y);
}
