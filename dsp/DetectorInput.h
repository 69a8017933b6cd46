#pragma once

#include <cstdint>

// What the level detectors read, frame by frame: one channel, a link of
// both, their mid or side, or a sidechain's link. Both detectors read the
// same signal: the peak detector takes its magnitude and the RMS detector
// its square, so feeding the larger magnitude of two channels gives each
// detector the larger of its own measure (the larger square is the square
// of the larger magnitude, bit for bit).
enum class DetectorInput { left, right, linkedMax, mid, side, sidechain };

// The detector signal of n frames: a channel itself where the choice is
// one (no copy), else written to `scratch` (room for n) and returned. The
// sidechain is linked as the main input is by "linkedMax"; without a
// sidechain buffer (sideLeft null) the main input is linked instead, so a
// stray choice never mutes the track; a sidechain with one channel
// (sideRight null) is that channel.
const float* detectorSignal(DetectorInput choice, const float* left, const float* right, const float* sideLeft,
                            const float* sideRight, int32_t n, float* scratch);
