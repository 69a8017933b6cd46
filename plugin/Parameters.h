#pragma once
// Quorvala's parameters: the table (kParameterRows, the one place each is
// described) and the maps from a normalised value to the engineering value
// that the audio pass uses.
// Every value is a normalised float; values outside 0..1 are mapped by the
// same formulas, never clamped.
#include <cstdint>

#include "core/ParameterTable.h"
#include "editor/ParameterIndex.h"
#include "plugin/MeterScale.h"

// The shortest loudness window, in samples; the longest is one second.
constexpr uint32_t kShortestWindow = 64;

// The bypass switch's id in the faces that have one; no row takes it.
constexpr uint32_t kBypassId = 11;

// The ids of the parameters added after the first release's eleven
// (editor/ParameterIndex.h) and the bypass: the next one is 12.
enum ELaterParameter : int32_t {
    kFirstLaterParameter = 12,
    kLookahead = 14,
    kCeiling = 15,
    kBelowCurve = 16,
};

// The ceiling's plain range reaches a unit below its lowest setting: the
// bottom (shown and parsed as "vypnuto") is off. One number that hosts
// automate, show and save as any other, with off where a slider starts.
constexpr float kCeilingOff = -21.0f;

namespace parameter_table {
using K = EParameterKind;
using M = EUnitMapping;
constexpr uint8_t kAll = kEveryFace;
constexpr uint8_t kLater = kFaceLv2 | kFaceVst3 | kFaceClap; // the VST 2.4 face keeps its eleven
constexpr uint8_t kDynamics = 0, kLoudnessMeter = 1;          // the editor's sections
inline constexpr const char* kCeilingLabels[] = {"vypnuto", nullptr};
inline constexpr const char* kBelowCurveLabels[] = {"utlum -40 dB", "zisk prvniho bodu", nullptr};

// Each row: id, symbol, name, unit, kind, mapping (scale, offset), default,
// a meter's top in its units, the faces, the editor's section (the dynamics
// processor's, the loudness meter's), then, for a parameter added later, the
// value that a state saved before it gets. The user parameters' mappings
// restate the functions below in display units (a test holds both to each
// other). The control signal may lift by up to 60 dB, the levels reach +20 dB.
inline constexpr SParameter kParameterRows[] = {
    {kAttack, "attack", "Doba nabehu", "ms", K::kUserValue, M::kLinear, 99.9, 0.1,
     0.049049046f, 0, kAll, kDynamics},
    {kRelease, "release", "Doba poklesu", "ms", K::kUserValue, M::kLinear, 990.0, 10.0,
     0.005050505f, 0, kAll, kDynamics},
    {kGain, "gain", "Zesileni", "dB", K::kUserValue, M::kDecibels, 9.0, 1.0, 0.0f, 0,
     kAll, kDynamics},
    {kControlSignal, "control_signal", "Ridici signal", "dB", K::kMeter, M::kMeter,
     kPeakScale.middle, kPeakScale.top, 0.0f, 60, kAll, kDynamics},
    // The precision recomputes the selected Bezier segment under the curve's
    // writer lock: set off the audio thread.
    {kPrecision, "precision", "Presnost aprox.", "-", K::kUserValue, M::kLinear, 1.0,
     0.0, 0.0f, 0, kAll, kDynamics, 0.0f, true},
    {kRmsLevel, "rms_level", "Efektiv. hodnota", "dB", K::kMeter, M::kMeter,
     kRmsScale.middle, kRmsScale.top, 0.0f, 20, kAll, kDynamics},
    {kPeakLevel, "peak_level", "Spickova hodnota", "dB", K::kMeter, M::kMeter,
     kPeakScale.middle, kPeakScale.top, 0.0f, 20, kAll, kDynamics},
    {kWindowLength, "window_length", "Delka okna", "ms", K::kUserValue, M::kWindowMs,
     kShortestWindow, 0.0, 0.33333334f, 0, kAll, kLoudnessMeter},
    {kWindowOverlap, "overlap", "Prekryti oken", "%", K::kUserValue, M::kLinear, 75.0,
     0.0, 0.0f, 0, kAll, kLoudnessMeter},
    {kLoudness, "loudness", "Uroven hlasitosti", "LUFS", K::kMeter, M::kMeter,
     kRmsScale.middle, kRmsScale.top, 0.0f, 20, kAll, kLoudnessMeter},
    {kTruePeak, "true_peak", "Spickova hodnota", "dBTP", K::kMeter, M::kMeter,
     kPeakScale.middle, kPeakScale.top, 0.0f, 20, kAll, kLoudnessMeter},
    {kLookahead, "lookahead", "Predstih", "ms", K::kUserValue, M::kLinear, 10.0, 0.0, 0.0f, 0, kLater,
     kDynamics},
    {kCeiling, "ceiling", "Strop", "dBTP", K::kUserValue, M::kLinear, -kCeilingOff, kCeilingOff, 0.0f, 0,
     kLater, kDynamics, 0.0f, false, kCeilingLabels},
    {kBelowCurve, "below_curve", "Pod krivkou", "-", K::kChoice, M::kLinear, 1.0, 0.0, 0.0f, 0, kLater,
     kDynamics, 0.0f, false, kBelowCurveLabels},
};
} // namespace parameter_table
using parameter_table::kParameterRows;
static_assert(isSoundTable(kParameterRows));

// The VST 2.4 face shows exactly the first release's eleven, by their ids;
// later rows keep out of it and off the bypass's id.
constexpr bool keepsTheFirstReleasesFace()
{
    int32_t shown = 0;
    for (const SParameter& row : kParameterRows) {
        const bool first = row.id < uint32_t(kNumParameters);
        if (row.id == kBypassId || first != bool(row.faces & kFaceVst2))
            return false;
        shown += first ? 1 : 0;
    }
    return shown == kNumParameters;
}
static_assert(keepsTheFirstReleasesFace());

constexpr int32_t kParameterCount = int32_t(sizeof kParameterRows / sizeof kParameterRows[0]);
// Room for every id: the stored values are kept by id.
constexpr int32_t kParameterIds = int32_t(kParameterRows[kParameterCount - 1].id) + 1;

// The row of an id; null for none.
const SParameter* parameterRow(int32_t id);
// The scale of a meter's row.
inline CMeterScale meterScaleOf(const SParameter& row) { return {float(row.scale), float(row.offset)}; }

float attackTimeFor(float value);  // seconds, 0.1 ms to 100 ms
float releaseTimeFor(float value); // seconds, 10 ms to 1 s
float smootherTimeFor(float time); // the time the smoother is given
float makeUpGainFor(float value);  // linear, 1 to 10
float precisionFor(float value);   // curve precision in dB, 20 down to 1
float requestedOverlapFor(float value); // fraction, 0 to 0.75
// The window's length in samples at a rate, held within its bounds.
uint32_t windowLengthFor(float value, double rate);
