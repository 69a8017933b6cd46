#include "plugin/Parameters.h"

namespace {

const CParameterInfo kTable[kNumParameters] = {
    {"Doba nabehu", "ms", 0.049049046f, nullptr},
    {"Doba poklesu", "ms", 0.005050505f, nullptr},
    {"Zesileni", "dB", 0.0f, nullptr},
    {"Ridici signal", "dB", 0.0f, &kPeakScale},
    {"Presnost aprox.", "-", 0.0f, nullptr},
    {"Efektiv. hodnota", "dB", 0.0f, &kRmsScale},
    {"Spickova hodnota", "dB", 0.0f, &kPeakScale},
    {"Delka okna", "ms", 0.33333334f, nullptr},
    {"Prekryti oken", "%", 0.0f, nullptr},
    {"Uroven hlasitosti", "LUFS", 0.0f, &kRmsScale},
    {"Spickova hodnota", "dBTP", 0.0f, &kPeakScale},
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
