#pragma once
// The clamps keep every point at least 4 px from its horizontal limits, and
// they settle any move that leaves that much room. A curve whose points sit
// closer cannot be settled: the clamps then push end points past their
// neighbours and fold the curve back on itself (breakpoints out of order).
#include "curve/SegmentType.h"
#include <algorithm>

constexpr float kMinGap = 4.0f;

// Whether a segment of this type with points at x = a, b, c, d keeps the gaps.
inline bool keepsGaps(SegmentType type, float a, float b, float c, float d, float gap = kMinGap) {
    switch (type) {
    case kLine: return d - a >= gap;
    case kPolyline: return b - a >= gap && c - b >= gap && d - c >= gap;
    default: return std::min(b, c) - a >= gap && d - std::max(b, c) >= gap;
    }
}
