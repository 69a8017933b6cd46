#include "tests/plugin/ReferencePass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "curve/StaticCurve.h"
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
float CReferencePass::measure(float x, int32_t frame)
{
    struct Nothing {
        void operator()(float) {}
    } none;
    float sample = x;
    if (frame == 0)
        truePeak.processBlock(&sample, 1, rate, oversampled, positions);
    else
        truePeak.continueBlock(&sample, 1, rate, oversampled, &positions, none);
    float w = x;
    kWeighting.applyShelfStage(1, &w);
    kWeighting.applyHighPassStage(1, &w);
    return w;
}

void CReferencePass::process(const float* const inputs[2], float* const outputs[2], int32_t n, bool bypassed,
                             Reports& reports)
{
    weighted.resize(size_t(std::max(n, 0)));
    float gain = 0.0f, level = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float left = inputs[0][i], right = inputs[1][i];
        if (bypassed) {
            outputs[0][i] = left;
            outputs[1][i] = right;
        } else {
            const float peak = peakDetector.process(left);
            const float root = rmsDetector.process(left);
            level = rms ? root : peak;
            gain = smoother.process(curve.gainFor(level));
            const float k = makeUpGain * gain;
            outputs[0][i] = k * left;
            outputs[1][i] = k * right;
        }
        weighted[size_t(i)] = measure(outputs[0][i], i);
    }
    if (n <= 0)
        truePeak.processBlock(nullptr, 0, rate, oversampled, positions);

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
    report(kTruePeak, levelToMeter(truePeak.getHeldPeak(), kPeakScale), reports);

    smoother.resetNonFinite();
    peakDetector.resetNonFinite();
    rmsDetector.resetNonFinite();
    kWeighting.resetNonFinite();
    truePeak.resetNonFinite();
}
