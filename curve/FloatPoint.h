#pragma once
// A position in single precision: pixels of the curve view, or levels in dB
// (x input, y output), depending on who holds it.
struct FloatPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// The level on the straight line through a and b at x, as a straight
// segment and the curve's lookup both compute it.
inline float levelOnLine(const FloatPoint& a, const FloatPoint& b, float x) {
    return a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
}
