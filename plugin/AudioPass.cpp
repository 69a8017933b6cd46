// CMeters' audio pass: the dynamics stage per sample, then the loudness and
// true-peak measurements of the left channel that leaves the plug-in.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "curve/StaticCurve.h"
#include "dsp/FloatingWindow.h"
#include "dsp/SimpleFilter.h"
#include "dsp/SingleChannelLKFS.h"
#include "dsp/TruePeak.h"
#include "plugin/Meters.h"

// The announced block size is a host's hint, sometimes absurd (2^31 - 1):
// storage is sized ahead for at most this many frames, and a larger block
// that really arrives grows it once in processReplacing.
static constexpr int32_t kLargestPresizedBlock = 1 << 16;

void CMeters::resume()
{
    buffers.prepare(std::min(blockSize, kLargestPresizedBlock), CTruePeak::factorForRate(sampleRate));
}

void CMeters::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    const int32_t n = std::max(frames, 0);
    followHostRate();
    buffers.prepare(n, truePeak->getOversamplingFactor());

    // Read once, so that the gain stage and both meters agree on what left
    // the plug-in in this block.
    const bool bypassed = bypass.load(std::memory_order_relaxed);
    if (bypassed)
        copyThrough(inputs, outputs, n);
    else
        runDynamics(inputs, outputs, n);

    const float* measured = bypassed ? inputs[0] : outputs[0];
    measureLoudness(measured, n);
    measureTruePeak(measured, n);

    smoother->resetNonFinite();
    peakDetector->resetNonFinite();
    rmsDetector->resetNonFinite();
    kWeighting->resetNonFinite();
    truePeak->resetNonFinite();
}

void CMeters::processDoubleReplacing(double** inputs, double** outputs, int32_t frames)
{
    const int32_t n = std::max(frames, 0);
    buffers.prepareDouble(n);
    float* in[2] = {buffers.channels[0].data(), buffers.channels[1].data()};
    float* out[2] = {buffers.channels[2].data(), buffers.channels[3].data()};
    for (int c = 0; c < 2; ++c)
        std::copy(inputs[c], inputs[c] + n, in[c]);
    processReplacing(in, out, n);
    for (int c = 0; c < 2; ++c)
        std::copy(out[c], out[c] + n, outputs[c]);
}

// A host with separate output buffers must hear the input in bypass, not
// whatever its buffers held; shared buffers already hold it.
void CMeters::copyThrough(float** inputs, float** outputs, int32_t n)
{
    for (int c = 0; c < channelCount; ++c)
        if (outputs[c] != inputs[c])
            std::memmove(outputs[c], inputs[c], size_t(n) * sizeof(float));
}

void CMeters::runDynamics(float** inputs, float** outputs, int32_t n)
{
    const bool rms = rmsMode.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i) {
        const float left = inputs[0][i], right = inputs[1][i];
        const float p = peakDetector->process(left);
        const float r = rmsDetector->process(left);
        const float s = smoother->process(curve->gainFor(rms ? r : p));
        const float k = makeUpGain.load(std::memory_order_relaxed) * s;
        outputs[0][i] = k * left;
        outputs[1][i] = k * right;
        setParameterAutomated(kControlSignal, levelToMeter(s, kPeakScale));
        if (rms)
            setParameterAutomated(kRmsLevel, levelToMeter(r, kRmsScale));
        else
            setParameterAutomated(kPeakLevel, levelToMeter(p, kPeakScale));
    }
}

void CMeters::measureLoudness(const float* signal, int32_t n)
{
    float* scratch = buffers.scratch.data();
    std::copy(signal, signal + n, scratch);
    kWeighting->applyShelfStage(n, scratch);
    kWeighting->applyHighPassStage(n, scratch);

    buffers.loudnessValues.clear();
    window->feed(scratch, uint32_t(n), window->getLength(), buffers.loudnessValues);
    for (const float meanSquare : buffers.loudnessValues) {
        // BS.1770 loudness in LUFS, each step rounded to single precision.
        const float lg = float(std::log10(double(meanSquare)));
        const float loudness = float(10.0f * lg) - 0.691f;
        const float amplitude = float(std::pow(10.0, double(loudness / 20.0f)));
        setParameterAutomated(kLoudness, levelToMeter(amplitude, kRmsScale));
    }
    buffers.loudnessValues.clear();
}

void CMeters::measureTruePeak(const float* signal, int32_t n)
{
    float* scratch = buffers.scratch.data();
    std::copy(signal, signal + n, scratch);
    buffers.peakPositions.clear();
    truePeak->processBlock(scratch, n, sampleRate, buffers.oversampled, buffers.peakPositions);
    for (const int32_t k : buffers.peakPositions)
        setParameterAutomated(kTruePeak, levelToMeter(buffers.oversampled[size_t(k)], kPeakScale));
    setParameterAutomated(kTruePeak, levelToMeter(truePeak->getHeldPeak(), kPeakScale));
    buffers.peakPositions.clear();
}

// The K-weighting is designed for the rate it measures at; a new host rate
// takes effect at the next block (the true-peak path follows it by itself).
void CMeters::followHostRate()
{
    if (sampleRate == measuredRate)
        return;
    measuredRate = sampleRate;
    kWeighting->setSampleRate(sampleRate);
}
