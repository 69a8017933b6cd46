// CMeters' audio pass: the dynamics stage per sample, then the loudness and
// true-peak measurements of the left channel that leaves the plug-in.
#include <emmintrin.h>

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
    buffers.prepare(std::min(blockSize, kLargestPresizedBlock), CTruePeak::factorForRate(getSampleRate()));
}

void CMeters::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    const int32_t n = std::max(frames, 0);
    followHostRate();
    // Before the block's meters: the host hears of the overlap this block
    // is measured with first.
    reportOverlapIfDue();
    buffers.prepare(n);

    // Read once, so that the gain stage and both meters agree on what left
    // the plug-in in this block.
    const bool bypassed = bypass.load(std::memory_order_relaxed);
    switch (build) {
    case Build::avx512: passForAvx512(inputs, outputs, n, bypassed); break;
    case Build::avx2: passForAvx2(inputs, outputs, n, bypassed); break;
    case Build::baseline: passForBaseline(inputs, outputs, n, bypassed); break;
    }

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

// The dynamics stage runs in chunks of frames, each step over the whole
// chunk before the next: both detectors, the curve's gains, the smoother and
// the outputs. Every value is the one the frame-by-frame order gives (each
// filter advances once per frame, in order, and reads its coefficients and
// the make-up gain at every frame). Independent steps of neighbouring frames
// can then overlap in the processor instead of waiting on each other's maths
// calls; the smoother runs over one chunk in the loop that detects the next
// chunk's levels, so that their recursions overlap too. The host hears of
// the two meters once per block: their values at its last frame.
[[gnu::always_inline]] inline void CMeters::runDynamics(float** inputs, float** outputs, int32_t n)
{
    constexpr int32_t kChunk = 64;
    const bool rms = rmsMode.load(std::memory_order_relaxed);
    // Two of each: the chunk being detected and the one before it.
    float peak[2][kChunk], root[2][kChunk], gain[2][kChunk];
    float* previousGain = nullptr;
    const float* previousLevel = nullptr;
    int32_t previousCount = 0;
    for (int32_t start = 0, chunk = 0; start < n; start += kChunk, ++chunk) {
        const int32_t count = std::min(kChunk, n - start);
        float* level = rms ? root[chunk % 2] : peak[chunk % 2];
        detectLevelsAndSmooth(*peakDetector, *rmsDetector, inputs[0] + start, count, peak[chunk % 2],
                              root[chunk % 2], smoother.get(), previousGain, previousCount);
        if (previousCount > 0)
            applyGains(inputs, outputs, start - kChunk, previousGain, previousCount);
        previousGain = gain[chunk % 2];
        curve->gainsFor(level, count, previousGain);
        previousLevel = level;
        previousCount = count;
    }
    if (previousCount > 0) {
        smoother->processBlock(previousGain, previousCount, previousGain);
        applyGains(inputs, outputs, n - previousCount, previousGain, previousCount);
        const int32_t last = previousCount - 1;
        reportMeter(kControlSignal, levelToMeter(previousGain[last], kPeakScale));
        reportMeter(rms ? kRmsLevel : kPeakLevel, levelToMeter(previousLevel[last], rms ? kRmsScale : kPeakScale));
    }
}

// The make-up gain times the smoothed gains on `count` frames from `start`.
[[gnu::always_inline]] inline void CMeters::applyGains(float** inputs, float** outputs, int32_t start, const float* gain, int32_t count)
{
    const float* left = inputs[0] + start;
    const float* right = inputs[1] + start;
    float* outLeft = outputs[0] + start;
    float* outRight = outputs[1] + start;
    const auto makeUp = [this] { return makeUpGain.load(std::memory_order_relaxed); };
    int32_t i = 0;
    // Four frames at a time, the make-up gain still read once per frame, in order.
    for (; i + 4 <= count; i += 4) {
        const float m0 = makeUp(), m1 = makeUp(), m2 = makeUp(), m3 = makeUp();
        const __m128 k = _mm_mul_ps(_mm_setr_ps(m0, m1, m2, m3), _mm_loadu_ps(gain + i));
        const __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i); // read before either output is written
        _mm_storeu_ps(outLeft + i, _mm_mul_ps(k, l));
        _mm_storeu_ps(outRight + i, _mm_mul_ps(k, r));
    }
    for (; i < count; ++i) {
        const float l = left[i], r = right[i]; // both read before either output is written
        const float k = makeUp() * gain[i];
        outLeft[i] = k * l;
        outRight[i] = k * r;
    }
}

// Both meters of the measured channel in one pass over it: the true-peak
// loop hands each sample to the K-weighting and its running sums, so that
// their recursions overlap. A rate announced while processing runs may
// need more oversampled values than the buffers hold; the block is then
// measured in parts that fit, as the audio thread does not grow the buffers
// for a rate.
[[gnu::always_inline]] inline void CMeters::measure(const float* signal, int32_t n)
{
    float* scratch = buffers.scratch.data(); // pre-filtered in place by the true-peak path
    float* weighted = buffers.weighted.data();
    float* sums = buffers.sumsOfSquares.data();
    std::copy(signal, signal + n, scratch);
    CSingleChannelLKFS::StepsAndSums loudnessSteps = kWeighting->stepsAndSums(weighted, sums);
    // The first sample starts the K-weighting on its own (its high pass runs
    // a sample behind) and begins the block's true peak on its own; the
    // true-peak loop, which continues the block, hands the K-weighting the
    // others.
    const int32_t first = std::min(n, 1);
    if (first > 0)
        loudnessSteps.start(signal[0]);
    buffers.peakPositions.clear();
    truePeak->processBlock(scratch, first, measuredRate, buffers.firstOversampled, buffers.peakPositions);
    const int32_t part = buffers.framesAt(CTruePeak::factorForRate(measuredRate));
    for (int32_t done = first, count; done < n; done += count) {
        count = std::min(part, n - done);
        buffers.peakPositions.clear();
        truePeak->continueBlock(scratch + done, count, measuredRate, buffers.oversampled, buffers.peakPositions,
                                loudnessSteps);
    }
    buffers.peakPositions.clear();
    loudnessSteps.finish();
    kWeighting->keep(loudnessSteps);

    buffers.loudnessValues.clear();
    window->feed(weighted, uint32_t(n), window->getLength(), buffers.loudnessValues, sums);
    // The meter shows the last window that ended in the block.
    if (!buffers.loudnessValues.empty()) {
        // BS.1770 loudness in LUFS, each step rounded to single precision.
        const float lg = float(std::log10(double(buffers.loudnessValues.back())));
        const float loudness = float(10.0f * lg) - 0.691f;
        const float amplitude = float(std::pow(10.0, double(loudness / 20.0f)));
        reportMeter(kLoudness, levelToMeter(amplitude, kRmsScale));
    }
    buffers.loudnessValues.clear();
    // Every new peak of the block is held: the held peak is the latest value.
    reportMeter(kTruePeak, levelToMeter(truePeak->getHeldPeak(), kPeakScale));
}

// The K-weighting is designed for the rate it measures at; a new host rate
// takes effect at the next block (the true-peak path follows it by itself).
// The rate is read once here, so that a block is measured at one rate.
void CMeters::followHostRate()
{
    const float rate = getSampleRate();
    if (rate == measuredRate)
        return;
    measuredRate = rate;
    kWeighting->setSampleRate(rate);
}

// The gain stage, then both meters of what left the plug-in.
[[gnu::always_inline]] inline void CMeters::pass(float** inputs, float** outputs, int32_t n, bool bypassed)
{
    if (bypassed)
        copyThrough(inputs, outputs, n);
    else
        runDynamics(inputs, outputs, n);
    measure(bypassed ? inputs[0] : outputs[0], n);
}

// libgcc's checks include the operating system's saving of the wider registers.
CMeters::Build CMeters::widestBuild()
{
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
        return Build::avx512;
    return __builtin_cpu_supports("avx2") ? Build::avx2 : Build::baseline;
}

// The curve's lookup has wide lanes of its own: the baseline build keeps
// it on the baseline's too, so that the whole pass runs as on a processor
// without them.
void CMeters::useBuild(Build narrower)
{
    build = std::min(build, narrower);
    if (build == Build::baseline)
        curve->useBaselineLanes();
}

// The pass with its loops inlined, built three times. AVX2 brings the VEX
// forms of the same SSE arithmetic (fewer moves); AVX-512 (VL: its 128-bit
// forms) brings 32 vector registers instead of 16, so the meters loop keeps
// most of its filter coefficients in registers (10 stack operands a frame
// instead of 31). Neither adds a multiply-add: nothing is contracted
// (-ffp-contract=off), so every multiply and add rounds where it does in the
// baseline build.
__attribute__((target("avx2,avx512f,avx512vl"))) void CMeters::passForAvx512(float** inputs, float** outputs, int32_t n, bool bypassed)
{
    pass(inputs, outputs, n, bypassed);
}

__attribute__((target("avx2"))) void CMeters::passForAvx2(float** inputs, float** outputs, int32_t n, bool bypassed)
{
    pass(inputs, outputs, n, bypassed);
}

void CMeters::passForBaseline(float** inputs, float** outputs, int32_t n, bool bypassed)
{
    pass(inputs, outputs, n, bypassed);
}
