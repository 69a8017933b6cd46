#include "tests/plugin/ReferencePass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "curve/StaticCurve.h"
#include "dsp/DetectorInput.h"
#include "dsp/StereoLoudness.h"
#include "plugin/MeterScale.h"

// The detectors and the smoother keep their design times at every rate; the
// K-weighting and the true peak start at the base's 44.1 kHz and follow the
// host's rate; the window takes its length for the rate.
CReferencePass::CReferencePass(float hostRate, bool peakMode, CStaticCurve& lookup)
    : rate(hostRate), rms(!peakMode), curve(lookup)
{
    smoother.setSampleRate(rate);
    peakDetector.setSampleRate(rate);
    rmsDetector.setSampleRate(rate);
    kWeighting.setSampleRate(rate);
    kWeightingRight.setSampleRate(rate);
    for (CDelayLine& line : lookaheadLines)
        line.reserve(lookaheadRoomFor(rate));
    ceiling.prepare(rate);
    window = std::make_unique<CFloatingWindow>(windowLengthFor(parameterRow(kWindowLength)->defaultNormalised, rate), 0.0f);
    applyWindowLength(parameterRow(kWindowLength)->defaultNormalised);
}

void CReferencePass::setParameter(int32_t index, float value)
{
    switch (index) {
    case kAttack: smoother.setAttack(smootherTimeFor(attackTimeFor(value)), rate); break;
    case kRelease: smoother.setRelease(smootherTimeFor(releaseTimeFor(value)), rate); break;
    case kGain: makeUpGain = makeUpGainFor(value); break;
    case kWindowLength: applyWindowLength(value); break;
    case kWindowOverlap: applyOverlap(value); break;
    default: break; // the precision is the curve's, shaped by the caller
    }
}

void CReferencePass::setOptions(const CAudioPassOptions& o)
{
    options = o;
    curve.setBelowCurve(o.belowCurve);
}

// A new length re-snaps the overlap the user asked for to what it allows.
void CReferencePass::applyWindowLength(float value)
{
    window->setLength(windowLengthFor(value, rate));
    applyOverlap(storedOverlap);
}

// At most 75 %; no number means none.
void CReferencePass::applyOverlap(float value)
{
    const float requested = requestedOverlapFor(value);
    storedOverlap = window->setOverlap(std::min(std::isnan(requested) ? 0.0f : requested, 0.75f)) / 0.75f;
}

// The host hears of a meter when its value differs, bit for bit, from what
// it last heard.
void CReferencePass::report(int32_t index, float value, Reports& reports)
{
    if (std::memcmp(&value, &lastReported[index], sizeof value) == 0)
        return;
    lastReported[index] = value;
    reports.emplace_back(index, value);
}

// The true peak takes the block's first frame as a new block, the others as
// its continuation; the K-weighting runs its two stages on the frame.
float CReferencePass::measure(float x, int32_t frame, CSingleChannelLKFS& weighting, CTruePeak& peak)
{
    struct Nothing {
        void operator()(float) {}
    } none;
    float sample = x;
    if (frame == 0)
        peak.processBlock(&sample, 1, rate, oversampled, positions);
    else
        peak.continueBlock(&sample, 1, rate, oversampled, &positions, none);
    float w = x;
    weighting.applyShelfStage(1, &w);
    weighting.applyHighPassStage(1, &w);
    return w;
}

// The detector reads the chosen signal; the gain meets the input as many
// samples late as the curve's lookahead.
void CReferencePass::dynamics(float left, float right, const float* side[2], float& outLeft, float& outRight,
                              float& gain, float& level)
{
    float mixed;
    const float* detected = detectorSignal(options.detectorInput, &left, &right, side[0], side[1], 1, &mixed);
    const float peak = peakDetector.process(*detected);
    const float root = rmsDetector.process(*detected);
    level = rms ? root : peak;
    gain = smoother.process(curve.gainFor(level));
    lookaheadLines[0].process(&left, &left, 1);
    lookaheadLines[1].process(&right, &right, 1);
    const float k = makeUpGain * gain;
    outLeft = k * left;
    outRight = k * right;
}

void CReferencePass::process(const float* const inputs[2], float* const outputs[2], int32_t n, bool bypassed,
                             Reports& reports, const float* const* sidechain)
{
    weighted.resize(size_t(std::max(n, 0)));
    const CPassDelays delays = delaysFor(options, rate);
    for (CDelayLine& line : lookaheadLines)
        line.setDelay(delays.curve);
    if (options.ceilingOn) {
        if (!ceilingRan)
            ceiling.reset();
        ceiling.setSampleRate(rate);
        ceiling.setCeiling(clampedCeiling(options.ceilingDbtp));
    }
    ceilingRan = options.ceilingOn;
    float gain = 0.0f, level = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float left = inputs[0][i], right = inputs[1][i];
        float& outLeft = outputs[0][i];
        float& outRight = outputs[1][i];
        if (bypassed) {
            outLeft = left;
            outRight = right;
            lookaheadLines[0].process(&outLeft, &outLeft, 1);
            lookaheadLines[1].process(&outRight, &outRight, 1);
        } else {
            const float* side[2] = {sidechain && sidechain[0] ? sidechain[0] + i : nullptr,
                                    sidechain && sidechain[0] && sidechain[1] ? sidechain[1] + i : nullptr};
            dynamics(left, right, side, outLeft, outRight, gain, level);
        }
        if (options.ceilingOn) {
            if (i == 0)
                ceiling.process(&outLeft, &outRight, 1, !bypassed);
            else
                ceiling.continueBlock(&outLeft, &outRight, 1, !bypassed);
        }
        // What leaves the plug-in; the meters measure it.
        const float measuredLeft = outLeft, measuredRight = outRight;
        weighted[size_t(i)] = measure(measuredLeft, i, kWeighting, truePeak);
        if (options.stereoLoudness) {
            const float w = measure(measuredRight, i, kWeightingRight, truePeakRight);
            combinePower(&weighted[size_t(i)], &w, 1, &weighted[size_t(i)]);
        }
    }
    if (n <= 0) {
        truePeak.processBlock(nullptr, 0, rate, oversampled, positions);
        if (options.stereoLoudness)
            truePeakRight.processBlock(nullptr, 0, rate, oversampled, positions);
    }

    if (!bypassed && n > 0) {
        report(kControlSignal, levelToMeter(gain, kPeakScale), reports);
        report(rms ? kRmsLevel : kPeakLevel, levelToMeter(level, rms ? kRmsScale : kPeakScale), reports);
    }
    loudnessValues.clear();
    window->feed(weighted.data(), uint32_t(std::max(n, 0)), window->getLength(), loudnessValues);
    if (!loudnessValues.empty()) {
        // BS.1770: -0.691 + 10 log10 of the mean square, in LUFS, each step
        // in single precision; the meter shows it as an amplitude.
        const float lg = float(std::log10(double(loudnessValues.back())));
        const float loudness = float(10.0f * lg) - 0.691f;
        report(kLoudness, levelToMeter(float(std::pow(10.0, double(loudness / 20.0f))), kRmsScale), reports);
    }
    const float held = options.stereoLoudness ? std::fmax(truePeak.getHeldPeak(), truePeakRight.getHeldPeak())
                                              : truePeak.getHeldPeak();
    report(kTruePeak, levelToMeter(held, kPeakScale), reports);

    smoother.resetNonFinite();
    peakDetector.resetNonFinite();
    rmsDetector.resetNonFinite();
    kWeighting.resetNonFinite();
    truePeak.resetNonFinite();
    if (options.stereoLoudness) {
        kWeightingRight.resetNonFinite();
        truePeakRight.resetNonFinite();
    }
    if (options.ceilingOn)
        ceiling.resetNonFinite();
}
