#include "dsp/DetectorInput.h"

#include <cmath>

namespace
{
// The larger magnitude, a NaN passed over as fmax does; in comparisons,
// which the compiler puts in SIMD lanes, rather than library calls.
void linkMax(const float* a, const float* b, int32_t n, float* out)
{
    for (int32_t i = 0; i < n; ++i)
    {
        const float x = std::fabs(a[i]), y = std::fabs(b[i]);
        out[i] = (x > y || y != y) ? x : y;
    }
}
} // namespace

const float* detectorSignal(DetectorInput choice, const float* left, const float* right, const float* sideLeft,
                            const float* sideRight, int32_t n, float* scratch)
{
    switch (choice)
    {
    case DetectorInput::left: return left;
    case DetectorInput::right: return right;
    case DetectorInput::mid:
        for (int32_t i = 0; i < n; ++i)
            scratch[i] = (left[i] + right[i]) * 0.5f;
        return scratch;
    case DetectorInput::side:
        for (int32_t i = 0; i < n; ++i)
            scratch[i] = (left[i] - right[i]) * 0.5f;
        return scratch;
    case DetectorInput::sidechain:
        if (sideLeft && !sideRight)
            return sideLeft;
        if (sideLeft)
        {
            linkMax(sideLeft, sideRight, n, scratch);
            return scratch;
        }
        break; // no sidechain connected: the main input, linked
    case DetectorInput::linkedMax: break;
    }
    linkMax(left, right, n, scratch);
    return scratch;
}
