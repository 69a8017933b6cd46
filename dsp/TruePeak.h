#pragma once

#include "dsp/InstructionSet.h"
#include "dsp/Interpolator.h"
#include "dsp/PeakScan.h"
#include "dsp/SingleChannelLKFS.h"

#include <cstdint>
#include <vector>

// Estimates the true (inter-sample) peak of the measured channel: each block
// is emphasised by a first-order pre-filter, oversampled by zero stuffing and
// an interpolation filter, and scanned for local maxima of the magnitude. The
// held peak rises to every new maximum above it and otherwise decays.
//
// The pre-filter/interpolator pair depends on the oversampling factor: at
// factor 4 (44.1 and 48 kHz) it is the published emphasis filter and 15-tap
// FIR; other factors get a pair designed for them (see CInterpolator).
//
// Used only on the audio thread; nothing here allocates after construction
// except `oversampled` and `positions`, which are the caller's. Positions are
// kept only for a caller that asks for them: the audio pass does not.
class CTruePeak
{
public:
    explicit CTruePeak(float sampleRate);
    virtual ~CTruePeak() = default;

    // floor(192000 / rate) up to half the target rate, else 1.
    static int32_t factorForRate(float rate);

    // Follows the factor for a rate, redesigning the filter pair when it
    // changes; the held peak and the filter state are kept.
    void setSampleRate(float rate);

    // The whole true-peak step of one block: factor from the rate, flush,
    // preFilter (samples in place), interpolate into oversampled[1..F*n]
    // with `carried` at [0], and findPeaks over those F*n + 1 values: each
    // k appended to `positions` is where oversampled[k] became the held
    // peak. `oversampled` grows to F*n + 1 only when its capacity is short;
    // `positions` is appended to.
    void processBlock(float* samples, int32_t n, float sampleRate, std::vector<float>& oversampled,
                      std::vector<int32_t>& positions);
    // processBlock that also hands each sample, before it is pre-filtered,
    // to onInput(x), in order: at 44.1/48 kHz from inside the block's loop,
    // so that the caller's work on the same samples overlaps the meter's.
    // Positions are appended to `positions` unless it is null.
    template <class OnInput>
    void processBlock(float* samples, int32_t n, float sampleRate, std::vector<float>& oversampled,
                      std::vector<int32_t>* positions, OnInput& onInput);
    // processBlock for the rest of a block already begun: the same steps
    // without the flush, which belongs to the block's start only, so that a
    // block measured in parts gets the values of one pass.
    template <class OnInput>
    void continueBlock(float* samples, int32_t n, float sampleRate, std::vector<float>& oversampled,
                       std::vector<int32_t>* positions, OnInput& onInput);

    // Sets a pre-filter state at most 1.1754944e-22 in magnitude to 0.
    void flushPreFilterState();
    void preFilter(int32_t n, float* samples);
    // Sets `oversampled` to the F*n interpolated values of the block.
    void interpolate(std::vector<float>& oversampled, const float* samples, int32_t n);
    // Turns values[1..count-1] into magnitudes and appends the position of
    // every new held peak; values[0] is the last magnitude before them.
    void findPeaks(std::vector<float>& values, int32_t count, std::vector<int32_t>& positions);

    // The interpolator's lanes run in this build from now on (at most the
    // widest this processor runs): its owner's, so that a narrowed pass
    // runs as on a processor without the wider build.
    void useBuild(InstructionSet narrower) { build = std::min(narrower, widestInstructionSet()); }

    // Resets state that became NaN or infinite; the audio pass calls it once
    // at the end of every block.
    void resetNonFinite();

    float getHeldPeak() const { return heldPeak; }
    float getCarried() const { return carried; }
    float getSlopeSign() const { return slopeSign; }
    int32_t getOversamplingFactor() const { return oversamplingFactor; }
    float getPreFilterState() const { return preFilterState; }
    float getDecay() const { return decay; }

private:
    struct IgnoreInput
    {
        void operator()(float) {}
    };
    static constexpr float targetRate = 192000.0f; // the oversampled rate aimed at

    // The interpolator's lanes and the scan of their values, in this
    // meter's build: with the K-weighting's steps in the same loop, so that
    // their recursions overlap, or with the samples handed on first. Built
    // once, in one place, for every build: the callers' loops stay small.
    void interpolateInLanes(const float* samples, int32_t n, float* out, CPeakScan& scan,
                            CSingleChannelLKFS::StepsAndSums& weighting);
    void interpolateInLanes(const float* samples, int32_t n, float* out, CPeakScan& scan,
                            CSingleChannelLKFS::CombinedStepsAndSums& weighting);
    void interpolateInLanes(const float* samples, int32_t n, float* out, CPeakScan& scan, IgnoreInput& nothing);
    template <class OnInput>
    void interpolateInLanes(const float* samples, int32_t n, float* out, CPeakScan& scan, OnInput& onInput)
    {
        for (int32_t i = 0; i < n; ++i)
            onInput(samples[i]);
        IgnoreInput nothing;
        interpolateInLanes(samples, n, out, scan, nothing);
    }
    void findPeaksIn(float* values, int32_t count, std::vector<int32_t>* positions);
    CPeakScan startScan(float previous, std::vector<int32_t>* positions) const;
    void finish(const CPeakScan& scan);

    float slopeSign = -1.0f;
    float carried = 0.0f;
    float heldPeak = 0.0f;
    float decay = 0.999992f;
    int32_t oversamplingFactor = 0;
    float preFilterState = 0.0f;
    CInterpolator interpolator;
    InstructionSet build = widestInstructionSet();
};

// Always inlined, so that each instruction-set build of its caller has its own copy.
template <class OnInput>
[[gnu::always_inline]] inline void CTruePeak::processBlock(float* samples, int32_t n, float sampleRate, std::vector<float>& oversampled,
                             std::vector<int32_t>* positions, OnInput& onInput)
{
    flushPreFilterState();
    continueBlock(samples, n, sampleRate, oversampled, positions, onInput);
}

template <class OnInput>
[[gnu::always_inline]] inline void CTruePeak::continueBlock(float* samples, int32_t n, float sampleRate, std::vector<float>& oversampled,
                             std::vector<int32_t>* positions, OnInput& onInput)
{
    n = n > 0 ? n : 0;
    setSampleRate(sampleRate);
    const int32_t factor = oversamplingFactor;
    oversampled.resize(static_cast<size_t>(factor) * n + 1);
    oversampled[0] = carried;
    if (factor == 4 && interpolator.hasPreFilter())
    {
        // The common case in one loop: the pre-filter's recursion, the FIR
        // and the scan of each sample's four values overlap.
        CPeakScan scan = startScan(carried, positions);
        interpolator.preFilterAndInterpolate4(samples, n, oversampled.data() + 1, preFilterState, scan, onInput);
        finish(scan);
        return;
    }
    if (CInterpolator::hasLanesFor(factor))
    {
        CPeakScan scan = startScan(carried, positions);
        interpolateInLanes(samples, n, oversampled.data() + 1, scan, onInput);
        finish(scan);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        onInput(samples[i]);
    interpolator.preFilterAndProcess(samples, n, oversampled.data() + 1, preFilterState);
    findPeaksIn(oversampled.data(), factor * n + 1, positions);
}
