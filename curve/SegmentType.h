#pragma once
// The shape of a curve segment, in the order of the curve-type menu entries.
#include <cstdint>

using SegmentType = int16_t;
enum : SegmentType { kLine = 0, kPolyline = 1, kBezier = 2 };

// Which class a segment object is: the line and the polyline are one class,
// the Bezier segment another. Kept apart from the shape, since a segment
// changes its shape in place but its class only by being replaced.
enum class SegmentClass : int16_t { bezierCubic = 0, piecewiseLinear = 1 };
