#pragma once

#include <cmath>
#include <cstdint>

// BS.1770 over two channels: the K-weighted mean squares of both summed,
// each with weight 1.0. The loudness window measures one signal, so the two
// weighted channels become one whose square is their summed power (in
// double, rounded once to single precision): every window's mean square is
// then the sum of the two channels' mean squares.
inline void combinePower(const float* left, const float* right, int32_t n, float* out)
{
    for (int32_t i = 0; i < n; ++i)
    {
        const double l = left[i], r = right[i];
        out[i] = static_cast<float>(std::sqrt(l * l + r * r));
    }
}
