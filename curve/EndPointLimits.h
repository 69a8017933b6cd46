#pragma once
// Which interior points of a segment bound its end points, by segment type:
// a line's far interior point (it sits on the other end), a polyline's
// nearest vertex, both Bezier handles. Shared by the end-point classes only.
#include "curve/FloatPoint.h"
#include "curve/SegmentType.h"
#include <algorithm>

// Limits (R) of a segment's left end point, from its interior points i1, i2.
inline float rightLimitMinX(SegmentType t, const FloatPoint* i1, const FloatPoint* i2) {
    return t == kLine ? i2->x : t == kPolyline ? i1->x : std::min(i1->x, i2->x);
}
inline float rightLimitMaxY(SegmentType t, const FloatPoint* i1, const FloatPoint* i2) {
    return t == kLine ? i2->y : t == kPolyline ? i1->y : std::max(i1->y, i2->y);
}

// Limits (L) of a segment's right end point.
inline float leftLimitMaxX(SegmentType t, const FloatPoint* i1, const FloatPoint* i2) {
    return t == kLine ? i1->x : t == kPolyline ? i2->x : std::max(i1->x, i2->x);
}
inline float leftLimitMinY(SegmentType t, const FloatPoint* i1, const FloatPoint* i2) {
    return t == kLine ? i1->y : t == kPolyline ? i2->y : std::min(i1->y, i2->y);
}
