#include "plugin/Parameters.h"

#include <cmath>

namespace {

using K = EParameterKind;
using M = EUnitMapping;
constexpr uint8_t kAll = kEveryFace;
constexpr uint8_t kDynamics = 0, kLoudnessMeter = 1;

// Each row: id, symbol, name, unit, kind, mapping (scale, offset), default,
// a meter's top in its units, the faces, the editor's section (the dynamics
// processor's, the loudness meter's). The user parameters' mappings
// restate the functions below in display units (a test holds both to each
// other). The control signal may lift by up to 60 dB, the levels reach +20 dB.
constexpr SParameter kRows[kNumParameters] = {
    {kAttack, "attack", "Doba nabehu", "ms", K::kUserValue, M::kLinear, 99.9, 0.1, 0.049049046f, 0, kAll, kDynamics},
    {kRelease, "release", "Doba poklesu", "ms", K::kUserValue, M::kLinear, 990.0, 10.0, 0.005050505f, 0, kAll, kDynamics},
    {kGain, "gain", "Zesileni", "dB", K::kUserValue, M::kDecibels, 9.0, 1.0, 0.0f, 0, kAll, kDynamics},
    {kControlSignal, "control_signal", "Ridici signal", "dB", K::kMeter, M::kMeter, kPeakScale.middle,
     kPeakScale.top, 0.0f, 60, kAll, kDynamics},
    {kPrecision, "precision", "Presnost aprox.", "-", K::kUserValue, M::kLinear, 1.0, 0.0, 0.0f, 0, kAll, kDynamics},
    {kRmsLevel, "rms_level", "Efektiv. hodnota", "dB", K::kMeter, M::kMeter, kRmsScale.middle, kRmsScale.top, 0.0f,
     20, kAll, kDynamics},
    {kPeakLevel, "peak_level", "Spickova hodnota", "dB", K::kMeter, M::kMeter, kPeakScale.middle, kPeakScale.top,
     0.0f, 20, kAll, kDynamics},
    {kWindowLength, "window_length", "Delka okna", "ms", K::kUserValue, M::kWindowMs, kShortestWindow, 0.0,
     0.33333334f, 0, kAll, kLoudnessMeter},
    {kWindowOverlap, "overlap", "Prekryti oken", "%", K::kUserValue, M::kLinear, 75.0, 0.0, 0.0f, 0, kAll, kLoudnessMeter},
    {kLoudness, "loudness", "Uroven hlasitosti", "LUFS", K::kMeter, M::kMeter, kRmsScale.middle, kRmsScale.top, 0.0f,
     20, kAll, kLoudnessMeter},
    {kTruePeak, "true_peak", "Spickova hodnota", "dBTP", K::kMeter, M::kMeter, kPeakScale.middle, kPeakScale.top,
     0.0f, 20, kAll, kLoudnessMeter},
};
static_assert(isSoundTable(kRows));

constexpr bool idsAreIndices()
{
    for (int32_t i = 0; i < kNumParameters; ++i)
        if (kRows[i].id != uint32_t(i))
            return false;
    return true;
}
// The VST 2.4 face counts its parameters by id.
static_assert(idsAreIndices());

} // namespace

const SParameter* parameterRow(int32_t index)
{
    if (index < 0 || index >= kNumParameters)
        return nullptr;
    return &kRows[index];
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
