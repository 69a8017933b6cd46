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
    IgnoreInput nothing;
    processBlock(samples, n, sampleRate, oversampled, &positions, nothing);
}

namespace
{
template <class OnInput>
QV_TARGET_AVX512 void lanesForAvx512(CInterpolator& interpolator, const float* samples, int32_t n, float* out,
                                     CPeakScan& scan, OnInput& onInput)
{
    interpolator.interpolateInLanes<16>(samples, n, out, scan, onInput);
}

template <class OnInput>
QV_TARGET_AVX2 void lanesForAvx2(CInterpolator& interpolator, const float* samples, int32_t n, float* out,
                                 CPeakScan& scan, OnInput& onInput)
{
    interpolator.interpolateInLanes<8>(samples, n, out, scan, onInput);
}

template <class OnInput>
void lanesForBaseline(CInterpolator& interpolator, const float* samples, int32_t n, float* out, CPeakScan& scan,
                      OnInput& onInput)
{
    interpolator.interpolateInLanes<8>(samples, n, out, scan, onInput);
}

template <class OnInput>
void lanesIn(InstructionSet build, CInterpolator& interpolator, const float* samples, int32_t n, float* out,
             CPeakScan& scan, OnInput& onInput)
{
    switch (build)
    {
    case InstructionSet::avx512: lanesForAvx512(interpolator, samples, n, out, scan, onInput); break;
    case InstructionSet::avx2: lanesForAvx2(interpolator, samples, n, out, scan, onInput); break;
    case InstructionSet::baseline: lanesForBaseline(interpolator, samples, n, out, scan, onInput); break;
    }
}
} // namespace

void CTruePeak::interpolateInLanes(const float* samples, int32_t n, float* out, CPeakScan& scan,
                                   CSingleChannelLKFS::StepsAndSums& weighting)
{
    lanesIn(build, interpolator, samples, n, out, scan, weighting);
}

void CTruePeak::interpolateInLanes(const float* samples, int32_t n, float* out, CPeakScan& scan,
                                   CSingleChannelLKFS::CombinedStepsAndSums& weighting)
{
    lanesIn(build, interpolator, samples, n, out, scan, weighting);
}

void CTruePeak::interpolateInLanes(const float* samples, int32_t n, float* out, CPeakScan& scan, IgnoreInput& nothing)
{
    lanesIn(build, interpolator, samples, n, out, scan, nothing);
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
    findPeaksIn(values.data(), count, &positions);
}

void CTruePeak::findPeaksIn(float* v, int32_t count, std::vector<int32_t>* positions)
{
    if (count <= 0)
        return;
    CPeakScan scan = startScan(v[0], positions);
    int32_t i = 1;
    for (; i + 4 <= count; i += 4)
        scan.four(_mm_loadu_ps(v + i), v + i);
    for (; i < count; ++i)
        scan.one(v[i]);
    finish(scan);
}

CPeakScan CTruePeak::startScan(float previous, std::vector<int32_t>* positions) const
{
    return CPeakScan(decay, heldPeak, previous, slopeSign > 0.0f, positions);
}

void CTruePeak::finish(const CPeakScan& scan)
{
    if (scan.scanned() > 0)
        slopeSign = scan.slopeSign();
    heldPeak = scan.held();
    carried = scan.lastMagnitude();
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
