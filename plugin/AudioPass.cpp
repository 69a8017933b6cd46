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
#include "dsp/TruePeakCeiling.h"
#include "plugin/Meters.h"

// The announced block size is a host's hint, sometimes absurd (2^31 - 1):
// storage is sized ahead for at most this many frames, and a larger block
// that really arrives grows it once in processReplacing.
static constexpr int32_t kLargestPresizedBlock = 1 << 16;

// The lookahead's delay lines and the ceiling are sized for the rate here,
// where processing is not running (and for every rate up to 192 kHz); a
// higher rate told later while processing runs gets at most the delays
// there is room for.
void CMeters::resume()
{
    const float rate = getSampleRate();
    buffers.prepare(std::min(blockSize, kLargestPresizedBlock), CTruePeak::factorForRate(rate));
    for (CDelayLine& line : lookaheadLines)
        line.reserve(lookaheadRoomFor(rate));
    ceiling->prepare(rate);
}

void CMeters::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    processWithSidechain(inputs, nullptr, outputs, frames);
}

void CMeters::processWithSidechain(float** inputs, const float* const* sidechain, float** outputs, int32_t frames)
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
    const BlockSetting setting = settingFor(sidechain);
    switch (build) {
    case InstructionSet::avx512: passForAvx512(inputs, outputs, n, bypassed, setting); break;
    case InstructionSet::avx2: passForAvx2(inputs, outputs, n, bypassed, setting); break;
    case InstructionSet::baseline: passForBaseline(inputs, outputs, n, bypassed, setting); break;
    }

    smoother->resetNonFinite();
    peakDetector->resetNonFinite();
    rmsDetector->resetNonFinite();
    kWeighting->resetNonFinite();
    truePeak->resetNonFinite();
    if (setting.options.stereoLoudness) {
        kWeightingRight->resetNonFinite();
        truePeakRight->resetNonFinite();
    }
    if (setting.options.ceilingOn)
        ceiling->resetNonFinite();
}

// The options as this block runs them, and the stages set for them: a new
// delay starts its line from silence, the ceiling follows the rate.
CMeters::BlockSetting CMeters::settingFor(const float* const* sidechain)
{
    BlockSetting setting;
    setting.options = getPassOptions();
    setting.delays = delaysFor(setting.options, measuredRate);
    setting.sidechain[0] = sidechain ? sidechain[0] : nullptr;
    setting.sidechain[1] = sidechain && sidechain[0] ? sidechain[1] : nullptr;
    for (CDelayLine& line : lookaheadLines)
        line.setDelay(setting.delays.curve);
    if (setting.options.ceilingOn) {
        if (!ceilingRan)
            ceiling->reset();
        ceiling->setSampleRate(measuredRate);
        ceiling->setCeiling(clampedCeiling(setting.options.ceilingDbtp));
    }
    ceilingRan = setting.options.ceilingOn;
    return setting;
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
// calls.
//
// A pipeline of two stages, each holding one chunk: the first detects a
// chunk's levels and looks up its gains on the curve; the second smooths
// the chunk before it (in the first stage's loop, so that their recursions
// overlap too) and writes its outputs. The last chunk then goes through the
// second stage on its own. The host hears of the two meters once per block:
// their values at its last frame.
struct CMeters::DynamicsChunk {
    static constexpr int32_t kFrames = 64;
    int32_t start = 0, count = 0; // frames of the block
    float peak[kFrames], root[kFrames], gain[kFrames];
    const float* levels(bool rms) const { return rms ? root : peak; }
};

// The detector reads `detected`; the gains scale `inputs`.
[[gnu::always_inline]] inline void CMeters::runDynamics(const float* detected, float** inputs, float** outputs, int32_t n)
{
    const bool rms = rmsMode.load(std::memory_order_relaxed);
    DynamicsChunk chunks[2];
    DynamicsChunk* detecting = &chunks[0]; // the first stage's chunk
    DynamicsChunk* smoothing = &chunks[1]; // the second stage's: none yet
    for (int32_t start = 0; start < n; start += DynamicsChunk::kFrames) {
        detecting->start = start;
        detecting->count = std::min(DynamicsChunk::kFrames, n - start);
        detectLevelsAndSmooth(*peakDetector, *rmsDetector, detected + start, detecting->count, detecting->peak,
                              detecting->root, *smoother, smoothing->gain, smoothing->count);
        applyGains(inputs, outputs, smoothing->start, smoothing->gain, smoothing->count);
        curve->gainsFor(detecting->levels(rms), detecting->count, detecting->gain);
        std::swap(detecting, smoothing);
    }
    drainDynamics(inputs, outputs, *smoothing, rms);
}

// The second stage for the block's last chunk, and the meters at its last frame.
[[gnu::always_inline]] inline void CMeters::drainDynamics(float** inputs, float** outputs, DynamicsChunk& last, bool rms)
{
    if (last.count == 0)
        return;
    smoother->processBlock(last.gain, last.count, last.gain);
    applyGains(inputs, outputs, last.start, last.gain, last.count);
    const int32_t lastFrame = last.count - 1;
    reportMeter(kControlSignal, levelToMeter(last.gain[lastFrame], kPeakScale));
    reportMeter(rms ? kRmsLevel : kPeakLevel, levelToMeter(last.levels(rms)[lastFrame], rms ? kRmsScale : kPeakScale));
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

// The true-peak loop hands each sample to the K-weighting and its running
// sums, so that their recursions overlap; the first sample starts the
// K-weighting on its own (its high pass runs a sample behind) and begins
// the block's true peak on its own. A rate announced while processing runs
// may need more oversampled values than the buffers hold; the block is
// then measured in parts that fit, as the audio thread does not grow the
// buffers for a rate.
template <class Steps>
[[gnu::always_inline]] inline void CMeters::weighAndFindTruePeak(const float* signal, int32_t n, CTruePeak& peak,
                                                               Steps& loudnessSteps)
{
    float* scratch = buffers.scratch.data(); // pre-filtered in place by the true-peak path
    std::copy(signal, signal + n, scratch);
    struct StartWeighting {
        Steps* steps;
        void operator()(float x) { steps->start(x); }
    } startLoudness{&loudnessSteps};
    const int32_t first = std::min(n, 1);
    peak.processBlock(scratch, first, measuredRate, buffers.firstOversampled, nullptr, startLoudness);
    const int32_t part = buffers.framesAt(CTruePeak::factorForRate(measuredRate));
    for (int32_t done = first, count; done < n; done += count) {
        count = std::min(part, n - done);
        peak.continueBlock(scratch + done, count, measuredRate, buffers.oversampled, nullptr, loudnessSteps);
    }
    loudnessSteps.finish();
}

// Both meters of the measured channel: the true peak and the K-weighting
// in one pass over it, then the loudness window over the weighted block,
// then the reports. In stereo the right channel gets the same, its pass
// combining both weighted channels into one whose square is their summed
// power, with its running sums, and the window measures that.
[[gnu::always_inline]] inline void CMeters::measure(const float* left, const float* right, int32_t n, bool stereo)
{
    float* weighted = buffers.weighted.data();
    float* sums = buffers.sumsOfSquares.data();
    CSingleChannelLKFS::StepsAndSums leftSteps = kWeighting->stepsAndSums(weighted, sums);
    weighAndFindTruePeak(left, n, *truePeak, leftSteps);
    kWeighting->keep(leftSteps);
    if (stereo) {
        float* combined = buffers.combined.data();
        CSingleChannelLKFS::CombinedStepsAndSums rightSteps = kWeightingRight->combinedStepsAndSums(combined, sums, weighted);
        weighAndFindTruePeak(right, n, *truePeakRight, rightSteps);
        kWeightingRight->keep(rightSteps);
        weighted = combined;
    }
    buffers.loudnessValues.clear();
    window->feed(weighted, uint32_t(n), window->getLength(), buffers.loudnessValues, sums);
    reportMeasurements(stereo);
}

// The loudness meter shows the last window that ended in the block, if
// any; every new peak of the block is held, so the held peak is the true
// peak's latest value (in stereo the larger of both channels').
[[gnu::always_inline]] inline void CMeters::reportMeasurements(bool stereo)
{
    if (!buffers.loudnessValues.empty()) {
        // BS.1770 loudness in LUFS, each step rounded to single precision.
        const float lg = float(std::log10(double(buffers.loudnessValues.back())));
        const float loudness = float(10.0f * lg) - 0.691f;
        const float amplitude = float(std::pow(10.0, double(loudness / 20.0f)));
        reportMeter(kLoudness, levelToMeter(amplitude, kRmsScale));
    }
    buffers.loudnessValues.clear();
    const float held = truePeak->getHeldPeak();
    reportMeter(kTruePeak, levelToMeter(stereo ? std::fmax(held, truePeakRight->getHeldPeak()) : held, kPeakScale));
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
    kWeightingRight->setSampleRate(rate);
}

// The input `delay` samples late, for the curve's gain to meet.
void CMeters::delayAhead(float** inputs, float** delayed, int32_t n)
{
    for (int c = 0; c < channelCount; ++c)
        lookaheadLines[c].process(inputs[c], delayed[c], n);
}

// The gain stage, then the ceiling, then both meters of what left the
// plug-in. The detector's signal and the delayed input are taken before
// any output is written (the host's buffers may be shared). In bypass the
// audio keeps the latency, so that a host's compensation stays right.
[[gnu::always_inline]] inline void CMeters::pass(float** inputs, float** outputs, int32_t n, bool bypassed,
                                                 const BlockSetting& setting)
{
    const CAudioPassOptions& options = setting.options;
    if (bypassed) {
        copyThrough(inputs, outputs, n);
        if (setting.delays.curve > 0)
            delayAhead(outputs, outputs, n);
    } else {
        const float* detected = detectorSignal(options.detectorInput, inputs[0], inputs[1], setting.sidechain[0],
                                               setting.sidechain[1], n, buffers.detector.data());
        float* delayed[2] = {buffers.delayed[0].data(), buffers.delayed[1].data()};
        if (setting.delays.curve > 0)
            delayAhead(inputs, delayed, n);
        runDynamics(detected, setting.delays.curve > 0 ? delayed : inputs, outputs, n);
    }
    if (options.ceilingOn)
        ceiling->process(outputs[0], outputs[1], n, !bypassed);
    const bool late = setting.delays.total() > 0;
    measure(bypassed && !late ? inputs[0] : outputs[0], bypassed && !late ? inputs[1] : outputs[1], n,
            options.stereoLoudness);
}

// The curve's lookup and the true peak's interpolator have lanes of their
// own: they follow the pass, so that a narrowed pass runs as on a processor
// without the wider build.
void CMeters::useBuild(InstructionSet narrower)
{
    build = std::min(build, narrower);
    curve->useBuild(build);
    truePeak->useBuild(build);
    truePeakRight->useBuild(build);
    ceiling->useBuild(build);
}

// The pass with its loops inlined, built three times. AVX2 brings the VEX
// forms of the same SSE arithmetic (fewer moves); AVX-512 (VL: its 128-bit
// forms) brings 32 vector registers instead of 16, so the meters loop keeps
// most of its filter coefficients in registers (10 stack operands a frame
// instead of 31).
QV_TARGET_AVX512 void CMeters::passForAvx512(float** inputs, float** outputs, int32_t n, bool bypassed,
                                             const BlockSetting& setting)
{
    pass(inputs, outputs, n, bypassed, setting);
}

QV_TARGET_AVX2 void CMeters::passForAvx2(float** inputs, float** outputs, int32_t n, bool bypassed,
                                             const BlockSetting& setting)
{
    pass(inputs, outputs, n, bypassed, setting);
}

void CMeters::passForBaseline(float** inputs, float** outputs, int32_t n, bool bypassed,
                                             const BlockSetting& setting)
{
    pass(inputs, outputs, n, bypassed, setting);
}
