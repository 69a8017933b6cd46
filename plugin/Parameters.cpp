#include "plugin/Parameters.h"

#include <cmath>

namespace {

using M = EUnitMapping;
// The user parameters' mappings restate the functions below in display
// units; the faces' build tool checks that both agree. The control signal
// may lift by up to 60 dB, the levels reach +20 dB.
const CParameterInfo kTable[kNumParameters] = {
    {"Doba nabehu", "ms", 0.049049046f, nullptr, "attack", M::kLinear, 99.9, 0.1, 0},
    {"Doba poklesu", "ms", 0.005050505f, nullptr, "release", M::kLinear, 990.0, 10.0, 0},
    {"Zesileni", "dB", 0.0f, nullptr, "gain", M::kDecibels, 9.0, 1.0, 0},
    {"Ridici signal", "dB", 0.0f, &kPeakScale, "control_signal", M::kMeter, kPeakScale.middle, kPeakScale.top, 60},
    {"Presnost aprox.", "-", 0.0f, nullptr, "precision", M::kLinear, 1.0, 0.0, 0},
    {"Efektiv. hodnota", "dB", 0.0f, &kRmsScale, "rms_level", M::kMeter, kRmsScale.middle, kRmsScale.top, 20},
    {"Spickova hodnota", "dB", 0.0f, &kPeakScale, "peak_level", M::kMeter, kPeakScale.middle, kPeakScale.top, 20},
    {"Delka okna", "ms", 0.33333334f, nullptr, "window_length", M::kWindowMs, kShortestWindow, 0.0, 0},
    {"Prekryti oken", "%", 0.0f, nullptr, "overlap", M::kLinear, 75.0, 0.0, 0},
    {"Uroven hlasitosti", "LUFS", 0.0f, &kRmsScale, "loudness", M::kMeter, kRmsScale.middle, kRmsScale.top, 20},
    {"Spickova hodnota", "dBTP", 0.0f, &kPeakScale, "true_peak", M::kMeter, kPeakScale.middle, kPeakScale.top, 20},
};

} // namespace

const CParameterInfo* parameterInfo(int32_t index)
{
    if (index < 0 || index >= kNumParameters)
        return nullptr;
    return &kTable[index];
}

// The time constants are double; the time is rounded once, to single.
float attackTimeFor(float value) { return float(value * 0.0999 + 0.0001); }
float releaseTimeFor(float value) { return float(value * 0.99 + 0.01); }

// A negative time (a host value below the range) would give the smoother a
// negative coefficient and an output that grows without bound; it acts as a
// time of 0, which makes the smoother follow its input at once.
float smootherTimeFor(float time) { return time > 0.0f ? time : 0.0f; }
float makeUpGainFor(float value) { return value * 9.0f + 1.0f; }
float precisionFor(float value) { return 20.0f - 19.0f * value; }
float requestedOverlapFor(float value) { return 0.75f * value; }

uint32_t windowLengthFor(float value, double rate)
{
    // Whole rates up to 2^24 Hz, as the effect takes them.
    const double longest = std::fmin(std::fmax(std::floor(rate), kShortestWindow), double(1u << 24));
    const float length = float(kShortestWindow) + value * float(longest - kShortestWindow);
    if (!(length >= kShortestWindow))
        return kShortestWindow;
    return length >= longest ? uint32_t(longest) : uint32_t(length);
}
