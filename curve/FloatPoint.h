#pragma once
// A position in single precision: pixels of the curve view, or levels in dB
// (x input, y output), depending on who holds it.
struct FloatPoint {
    float x = 0.0f;
    float y = 0.0f;
};
