#include "dsp/TruePeak.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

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
// without the division, and `&` with products by exact 0 or 1 keep noise,
// with a maximum every few values, free of mispredicted branches: 1 - decay
// is exact, so the factor is exactly 1 at a maximum, and a NaN floor off a
// maximum loses the comparison as 0 would.
void CTruePeak::findPeaksIn(float* v, int32_t count, std::vector<int32_t>& positions)
{
    if (count <= 0)
        return;
    const float decayFactor = decay, stay = 1.0f - decay; // locals: v may alias members
    bool wasRising = slopeSign > 0.0f;
    float held = heldPeak, d = 0.0f, previous = v[0];
    for (int32_t i = 1; i < count; ++i)
    {
        const float magnitude = std::fabs(v[i]);
        v[i] = magnitude;
        d = magnitude - previous;
        const bool isMaximum = wasRising & (d < 0.0f) & (d > -INFINITY);
        const float atMaximum = static_cast<float>(isMaximum);
        const float decayed = held * (decayFactor + stay * atMaximum); // held itself at a maximum
        const float floor = previous * atMaximum;
        previous = magnitude;
        const bool raises = decayed < floor; // only at a maximum above the held peak
        if (raises)                          // rare once the peak is held
            positions.push_back(i - 1);
        held = raises ? floor : decayed;
        wasRising = (d > 0.0f) & (d < INFINITY);
    }
    if (count > 1)
        slopeSign = std::fabs(d) / d;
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
