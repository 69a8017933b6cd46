#include "dsp/TruePeak.h"

#include <cmath>
#include <initializer_list>

CTruePeak::CTruePeak(float sampleRate)
{
    setSampleRate(sampleRate);
}

int32_t CTruePeak::factorForRate(float rate)
{
    constexpr float target = 192000.0f;
    // Rates that are not positive and finite (host values out of range)
    // measure plain sample peaks; rates below 1000 Hz keep the largest
    // factor the interpolator is built for.
    if (!(rate > 0.0f) || rate > target * 0.5f)
        return 1;
    const float quotient = target / rate;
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
    const size_t count = static_cast<size_t>(oversamplingFactor) * n + 1;
    oversampled.resize(count);
    flushPreFilterState();
    preFilter(n, samples);
    oversampled[0] = carried;
    interpolator.process(samples, n, oversampled.data() + 1);
    findPeaksIn(oversampled.data(), static_cast<int32_t>(count), positions);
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
    const double b0 = interpolator.preB0();
    const double a1 = interpolator.preA1();
    const double c1 = interpolator.preB1() - a1 * b0; // b1 - a1*b0, from the old state
    for (int32_t i = 0; i < n; ++i)
    {
        const float x = samples[i];
        const float w = static_cast<float>(x - a1 * preFilterState);
        samples[i] = static_cast<float>(b0 * x + c1 * preFilterState);
        preFilterState = w;
    }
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

void CTruePeak::findPeaksIn(float* v, int32_t count, std::vector<int32_t>& positions)
{
    if (count <= 0)
        return;
    float sign = slopeSign, held = heldPeak;
    for (int32_t i = 1; i < count; ++i)
    {
        v[i] = std::fabs(v[i]);
        const float d = v[i] - v[i - 1];
        const float s = std::fabs(d) / d; // +1, -1, or NaN when d is 0
        if (sign > s)
        {
            // v[i-1] is a local maximum: it raises the held peak or leaves it.
            if (held < v[i - 1])
            {
                positions.push_back(i - 1);
                held = v[i - 1];
            }
        }
        else
            held *= decay;
        sign = s;
    }
    slopeSign = sign;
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
