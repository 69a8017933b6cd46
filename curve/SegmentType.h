#pragma once
// The shape of a curve segment, in the order of the curve-type menu entries.
#include <cstdint>

using SegmentType = int16_t;
enum : SegmentType { kLine = 0, kPolyline = 1, kBezier = 2 };
