#pragma once
// A plain model of the plug-in's audio pass for its bit-exact test, written
// from what the pass does rather than how: one frame after the other
// through each processing object's per-sample form (no chunks, no lanes, no
// pipeline), the meters reported at the end of each block as the host
// hears them. The loudness window is the one step fed per block: the mean
// square of a window spanning several blocks is summed block by block by
// design, so the host's blocks shape its bits.
//
// The pass's settings arrive as the host gives them (the rate, then the
// parameters); the transfer curve is a twin of the plug-in's, shaped the
// same way, whose single lookups (gainFor) the model calls per frame.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "dsp/DelayLine.h"
#include "dsp/FloatingWindow.h"
#include "dsp/SimpleFilter.h"
#include "dsp/SingleChannelLKFS.h"
#include "dsp/TruePeak.h"
#include "dsp/TruePeakCeiling.h"
#include "plugin/AudioPassOptions.h"
#include "plugin/Parameters.h"

class CStaticCurve;

class CReferencePass {
public:
    using Reports = std::vector<std::pair<int32_t, float>>; // parameter index, value

    // A fresh plug-in told the host's rate, in peak or RMS mode.
    CReferencePass(float rate, bool peakMode, CStaticCurve& curve);
    // The host's setParameter of a user parameter.
    void setParameter(int32_t index, float value);
    // The choices beyond the design, as the plug-in's setPassOptions.
    void setOptions(const CAudioPassOptions& options);
    // One block of n frames: the outputs, and the meter reports the host
    // hears at its end appended to `reports`. A sidechain, when given, has
    // two channels (the second may be null).
    void process(const float* const inputs[2], float* const outputs[2], int32_t n, bool bypassed, Reports& reports,
                 const float* const* sidechain = nullptr);

private:
    void applyWindowLength(float value);
    void applyOverlap(float value);
    void report(int32_t index, float value, Reports& reports);
    // One frame of a measured channel: its K-weighted value.
    float measure(float x, int32_t frame, CSingleChannelLKFS& weighting, CTruePeak& peak);
    // One frame of the gain stage: the outputs, and the gain and level the meters show.
    void dynamics(float left, float right, const float* side[2], float& outLeft, float& outRight, float& gain,
                  float& level);

    float rate;
    bool rms;
    CStaticCurve& curve;
    CSimpleSmooth smoother{0.005f, 0.015f, 48000.0f, 0.0f};
    CSimplePeak peakDetector{0.00225f, 0.005f, 48000.0f, 0.0f};
    CSimpleRMS rmsDetector{0.003f, 0.0f, 48000.0f, 0.0f};
    float makeUpGain = 1.0f;
    CSingleChannelLKFS kWeighting{0, 44100.0f};
    CTruePeak truePeak{44100.0f};
    CSingleChannelLKFS kWeightingRight{0, 44100.0f};
    CTruePeak truePeakRight{44100.0f};
    CAudioPassOptions options;
    CDelayLine lookaheadLines[2];
    CTruePeakCeiling ceiling;
    bool ceilingRan = false;
    std::unique_ptr<CFloatingWindow> window;
    float storedOverlap = 0.0f;
    float lastReported[kNumParameters] = {}; // what the host last heard of each meter
    std::vector<float> weighted, loudnessValues, oversampled;
    std::vector<int32_t> positions;
};
