#include "dsp/TruePeak.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <emmintrin.h>

CTruePeak::CTruePeak(float sampleRate)
{
    setSampleRate(sampleRate);
}

int32_t CTruePeak::factorForRate(float rate)
{
    // Rates that are not positive and finite (host values out of range)
    // measure plain sample peaks; rates below 1000 Hz keep the largest
    // factor the interpolator is built for.
    if (!(rate > 0.0f) || rate > targetRate * 0.5f)
        return 1;
    const float quotient = targetRate / rate;
    if (quotient >= static_cast<float>(CInterpolator::kMaxFactor))
        return CInterpolator::kMaxFactor;
    return static_cast<int32_t>(std::floor(quotient));
}

void CTruePeak::setSampleRate(float rate)
{
    const int32_t factor = factorForRate(rate);
    if (factor == oversamplingFactor)
        return;
    oversamplingFactor = factor;
    interpolator.design(factor);
}

void CTruePeak::processBlock(float* samples, int32_t n, float sampleRate, std::vector<float>& oversampled,
                             std::vector<int32_t>& positions)
{
    n = n > 0 ? n : 0;
    setSampleRate(sampleRate);
    const int32_t factor = oversamplingFactor;
    oversampled.resize(static_cast<size_t>(factor) * n + 1);
    flushPreFilterState();
    oversampled[0] = carried;
    interpolator.preFilterAndProcess(samples, n, oversampled.data() + 1, preFilterState);
    findPeaksIn(oversampled.data(), factor * n + 1, positions);
}

void CTruePeak::flushPreFilterState()
{
    if (std::fabs(preFilterState) <= 1.1754944e-22f)
        preFilterState = 0.0f;
}

void CTruePeak::preFilter(int32_t n, float* samples)
{
    if (!interpolator.hasPreFilter())
        return;
    const CInterpolator::PreFilterStep step = interpolator.preFilterStep();
    float state = preFilterState; // a local: `samples` may alias members
    for (int32_t i = 0; i < n; ++i)
        samples[i] = step(samples[i], state);
    preFilterState = state;
}

void CTruePeak::interpolate(std::vector<float>& oversampled, const float* samples, int32_t n)
{
    n = n > 0 ? n : 0;
    oversampled.resize(static_cast<size_t>(oversamplingFactor) * n);
    interpolator.process(samples, n, oversampled.data());
}

void CTruePeak::findPeaks(std::vector<float>& values, int32_t count, std::vector<int32_t>& positions)
{
    if (count > static_cast<int32_t>(values.size()))
        count = static_cast<int32_t>(values.size());
    findPeaksIn(values.data(), count, positions);
}

// The slope sign s = |d|/d is +1, -1 or NaN (d zero or not finite), and
// "slopeSign > s" holds only for +1 followed by -1: a local maximum at
// v[i-1], where the held peak becomes (held < v[i-1]) ? v[i-1] : held;
// elsewhere it decays. Tracking "was rising" gives the same decisions
// without the division, and products by exact 0 or 1 give each value a
// factor and a floor: 1 - decay is exact, so the factor is exactly 1 at a
// maximum, and a NaN floor off a maximum loses the comparison as 0 would.
//
// Magnitudes, slopes, maxima, factors and floors do not depend on the held
// peak: they are worked out a run of values at a time, four in SIMD lanes
// (the same operations, lane by lane). What is left runs from one held peak
// to the next: a multiplication, and a comparison whose branch the
// processor predicts (a new held peak is rare once the peak is held).
void CTruePeak::findPeaksIn(float* v, int32_t count, std::vector<int32_t>& positions)
{
    if (count <= 0)
        return;
    constexpr int32_t kRun = 64;
    const float decayFactor = decay, stay = 1.0f - decay; // locals: v may alias members
    alignas(16) float factor[kRun], floor[kRun];
    float previous = v[0], slope = 0.0f, held = heldPeak;
    bool wasRising = slopeSign > 0.0f;
    // One value's factor and floor; the lanes below do the same four at a time.
    const auto scalarStep = [&](float& value, float& factorOut, float& floorOut) {
        const float magnitude = std::fabs(value);
        value = magnitude;
        slope = magnitude - previous;
        const float atMaximum = static_cast<float>(wasRising & (slope < 0.0f) & (slope > -INFINITY));
        factorOut = decayFactor + stay * atMaximum;
        floorOut = previous * atMaximum;
        previous = magnitude;
        wasRising = (slope > 0.0f) & (slope < INFINITY);
    };
    const __m128 signBit = _mm_set1_ps(-0.0f), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 infinity = _mm_set1_ps(INFINITY), minusInfinity = _mm_set1_ps(-INFINITY);
    const __m128 decayLanes = _mm_set1_ps(decayFactor), stayLanes = _mm_set1_ps(stay);
    for (int32_t start = 1; start < count; start += kRun)
    {
        const int32_t n = std::min(kRun, count - start);
        float* values = v + start;
        int32_t k = 0;
        for (; k + 4 <= n; k += 4)
        {
            const __m128 magnitude = _mm_andnot_ps(signBit, _mm_loadu_ps(values + k));
            _mm_storeu_ps(values + k, magnitude);
            // [previous, m0, m1, m2]: each lane's value before it.
            const __m128 before =
                _mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(magnitude), 4)), _mm_set_ss(previous));
            const __m128 slopes = _mm_sub_ps(magnitude, before);
            const __m128 rose = _mm_and_ps(_mm_cmpgt_ps(slopes, zero), _mm_cmplt_ps(slopes, infinity));
            const __m128 roseBefore = _mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(rose), 4)),
                                                  wasRising ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : zero);
            const __m128 atMaximum = _mm_and_ps(
                _mm_and_ps(roseBefore, _mm_and_ps(_mm_cmplt_ps(slopes, zero), _mm_cmpgt_ps(slopes, minusInfinity))),
                one);
            _mm_store_ps(factor + k, _mm_add_ps(decayLanes, _mm_mul_ps(stayLanes, atMaximum)));
            _mm_store_ps(floor + k, _mm_mul_ps(before, atMaximum));
            previous = _mm_cvtss_f32(_mm_shuffle_ps(magnitude, magnitude, _MM_SHUFFLE(3, 3, 3, 3)));
            slope = _mm_cvtss_f32(_mm_shuffle_ps(slopes, slopes, _MM_SHUFFLE(3, 3, 3, 3)));
            wasRising = (_mm_movemask_ps(rose) & 8) != 0;
        }
        for (; k < n; ++k)
            scalarStep(values[k], factor[k], floor[k]);
        for (k = 0; k < n; ++k)
        {
            const float decayed = held * factor[k]; // held itself at a maximum
            if (decayed < floor[k]) // only at a maximum above the held peak
            {
                positions.push_back(start + k - 1);
                held = floor[k];
            }
            else
                held = decayed;
        }
    }
    if (count > 1)
        slopeSign = std::fabs(slope) / slope;
    heldPeak = held;
    carried = v[count - 1];
}

void CTruePeak::resetNonFinite()
{
    for (float* value : {&preFilterState, &carried, &heldPeak})
        if (!std::isfinite(*value))
            *value = 0.0f;
    // A NaN slope sign is a legitimate state (two equal magnitudes) that
    // behaves exactly as -1, so this reset changes nothing else.
    if (!std::isfinite(slopeSign))
        slopeSign = -1.0f;
    interpolator.resetNonFinite();
}
