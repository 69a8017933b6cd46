#pragma once

#include "dsp/DelayLine.h"
#include "dsp/InstructionSet.h"
#include "dsp/Interpolator.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The last stage of the audio path when a ceiling is set: it holds the true
// peak of both channels, as the true-peak meter measures it at the rate,
// at or under the ceiling, with one gain for both.
//
// Peaks are found as the meter finds them (its pre-filter and interpolator
// at the rate) and, where the meter uses the short published 4x pair, also
// by a designed 8x pair that follows an ideal reconstruction closely: the
// published pair reads up to half a decibel low on some full-band signals
// (limited noise), which any other meter of the output would see.
//
// A lookahead limiter of the established kind (as in Sanfilippo's and
// Signalsmith's designs): each frame's needed gain (the ceiling over the
// frame's largest sample or oversampled magnitude, at most 1), held as the
// minimum over a sliding window, released by a one-pole rise that never
// passes the held value, then averaged over a moving window, which makes
// the attack a smooth ramp that is complete when the peak arrives. The audio
// is delayed by the lookahead so that each sample meets a gain at or under
// what every peak near it needs. A signal that never passes the ceiling
// meets a gain of exactly 1 and leaves as it came, delayed.
//
// Sized for a rate off the audio thread (prepare); the audio thread's calls
// allocate nothing. The oversampling runs in the interpolator's lanes of
// the build chosen (each gives the same bits), the rest in steps over a
// chunk of frames at a time.
class CTruePeakCeiling
{
public:
    static constexpr double kMinimumLookaheadSeconds = 0.001;
    static constexpr double kReleaseSeconds = 0.08; // slow enough not to pump on dense material

    explicit CTruePeakCeiling(float sampleRate = 48000.0f);

    // The lookahead in samples at a rate: 1 ms, and at least what the
    // interpolator's reach needs.
    static int32_t lookaheadFor(float sampleRate);

    // Room for the lookahead at this rate and every rate up to kSizedRate
    // (off the audio thread).
    static constexpr float kSizedRate = 192000.0f;
    void prepare(float sampleRate);
    // Audio thread, before a block: a new rate redesigns the interpolators
    // and starts the stage afresh (gain 1, the delay silent); a rate beyond
    // what prepare sized for gets the lookahead there is.
    void setSampleRate(float sampleRate);
    void setCeiling(float dbtp);
    // Starts afresh: gain 1, the delay silent (a ceiling switched back on
    // must not play what it held when it went off).
    void reset() { restart(); }

    // Both channels in place: delayed by lookahead() and scaled by the gain
    // (without it, delayed only: the gain is worked out all the same, so
    // that it is ready when it applies again).
    void process(float* left, float* right, int32_t n, bool applyGain = true);
    // process for the rest of a block already begun, so that a block run in
    // parts (a frame at a time) gets the values of one call: only a block's
    // start flushes the pre-filter's state near the denormal range.
    void continueBlock(float* left, float* right, int32_t n, bool applyGain = true);

    // The interpolators' lanes run in this build from now on (at most the
    // widest this processor runs).
    void useBuild(InstructionSet narrower) { build = std::min(narrower, widestInstructionSet()); }

    int32_t lookahead() const { return delayLength; }
    float getGain() const { return lastGain; }
    void resetNonFinite();

private:
    static constexpr int32_t kChunk = 64; // frames: the interpolator's lanes work on as many inputs at a time
    static constexpr int64_t kUnit = int64_t(1) << 30; // a gain of 1 in the moving sum's fixed point

    void restart();
    // A pre-filter/interpolator pair for both channels, and one channel's
    // values of a chunk at a time.
    struct Oversampler
    {
        CInterpolator interpolators[2];
        float preFilterStates[2] = {};
        std::vector<float> values;
        bool used = false;
        void design(int32_t factor);
    };
    // Each frame's largest magnitude, of its samples and of both pairs'
    // values, in this stage's build; a NaN among them is passed over.
    void findPeaks(float* const channels[2], int32_t count, float* peaks);
    void peaksForAvx512(float* const channels[2], int32_t count, float* peaks);
    void peaksForAvx2(float* const channels[2], int32_t count, float* peaks);
    void peaksForBaseline(float* const channels[2], int32_t count, float* peaks);
    template <int32_t W>
    void peaksInLanes(float* const channels[2], int32_t count, float* peaks);
    template <int32_t W>
    void oversample(Oversampler& pair, int c, const float* samples, int32_t count);
    void publishedPairPeaks(float* const channels[2], int32_t count, float* peaks);
    void neededGains(const float* peaks, int32_t count, float* needed) const;
    void holdMinima(const float* needed, int32_t count, float* held);
    void releaseAndAverage(const float* held, int32_t count, float* gains);
    bool atRest(const float* held, int32_t count) const;

    bool designed = false;
    float rate = 0.0f;
    float threshold = 1.0f; // the ceiling, linear
    double releaseCoefficient = 0.0;
    int32_t factor = 0; // the meter's
    int32_t delayLength = 0, holdLength = 1, averageLength = 1;
    Oversampler meterPair, finePair;
    std::vector<float> chunkCopies[2]; // the pre-filter works in place
    CDelayLine delays[2];
    // The sliding minimum over holdLength frames (van Herk and Gil-Werman):
    // frames in blocks of holdLength, the current block's needed gains and
    // their running minimum, and the minima of the last block's from each
    // frame to its end (with 1 past it). A window is the tail of the last
    // block and the head of this one. Before a restart every gain counts
    // as 1, which changes no minimum: no gain is above 1.
    std::vector<float> blockGains, lastBlockMinima;
    int32_t blockAt = 0;
    float blockMinimum = 1.0f;
    double released = 1.0;
    // The moving average: the released gains in fixed point, summed exactly.
    std::vector<int64_t> averageRing;
    int32_t averageAt = 0;
    int64_t averageSum = 0;
    double averageScale = 1.0; // the sum of a window of gains of 1
    int32_t framesAtUnit = 0;  // how many of the window's last gains were 1 (at most all)
    float lastGain = 1.0f;
    InstructionSet build = widestInstructionSet();
};
