#pragma once
// The audio pass's choices beyond the design, for the faces that carry more
// parameters than the VST 2.4 face: the parameter table fills them. The
// defaults are the design, which the VST 2.4 face and states saved before
// the choices existed get, bit for bit.
#include <cstdint>

#include "curve/StaticCurve.h"
#include "dsp/DetectorInput.h"

struct CAudioPassOptions {
    static constexpr float kLongestLookaheadMs = 10.0f;
    static constexpr float kLowestCeilingDbtp = -20.0f;

    DetectorInput detectorInput = DetectorInput::left;
    bool stereoLoudness = false; // loudness and true peak of both channels, else of the left
    float lookaheadMs = 0.0f;    // 0..10: the audio is delayed, the detector is not
    bool ceilingOn = false;
    float ceilingDbtp = 0.0f; // -20..0
    BelowCurve belowCurve = BelowCurve::cut40dB;
};

// Where the delay of a setting lies at a rate, in whole samples. With a
// ceiling the effective lookahead is the larger of the lookahead and the
// ceiling's own; the ceiling looks ahead by its own (1 ms), the curve's
// gain by the rest, so that the total stays the effective lookahead and
// each stage sees exactly the signal it shapes.
struct CPassDelays {
    int32_t curve = 0;   // the audio ahead of the curve's gain
    int32_t ceiling = 0; // the ceiling's lookahead
    int32_t total() const { return curve + ceiling; }
};
CPassDelays delaysFor(const CAudioPassOptions& options, float sampleRate);

// The latency the faces report: the samples the audio leaves late.
inline int32_t latencyFor(const CAudioPassOptions& options, float sampleRate)
{
    return delaysFor(options, sampleRate).total();
}

// The lookahead in samples at a rate, the longest one's too (0 for a rate
// that is not positive and finite).
int32_t lookaheadSamples(float milliseconds, float sampleRate);

// Room for the longest lookahead at this rate and every rate up to 192 kHz,
// so that a rate told while processing runs still gets its whole delay.
int32_t lookaheadRoomFor(float sampleRate);

// The ceiling clamped to its range; not a number is 0 dBTP.
float clampedCeiling(float dbtp);
