#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

// BS.1770 over two channels: the K-weighted mean squares of both summed,
// each with weight 1.0. The loudness window measures one signal, so the two
// weighted channels become one whose square is their summed power (in
// double, rounded once to single precision): every window's mean square is
// then the sum of the two channels' mean squares.
// The square root of SSE2, as std::sqrt rounds it, without the library's
// check for a negative argument (a sum of squares has none).
inline float combinedPower(float left, float right)
{
    const double l = left, r = right;
    const __m128d power = _mm_set_sd(l * l + r * r);
    return static_cast<float>(_mm_cvtsd_f64(_mm_sqrt_sd(power, power)));
}

inline void combinePower(const float* left, const float* right, int32_t n, float* out)
{
    for (int32_t i = 0; i < n; ++i)
        out[i] = combinedPower(left[i], right[i]);
}
