#pragma once
// The plug-in's eleven host parameters: identifiers, names, symbols, labels,
// defaults and the mappings from a normalised value to the engineering value.
// The one table every face's description derives from.
// Every value is a normalised float; values outside 0..1 are mapped by the
// same formulas, never clamped.
#include <cstdint>

#include "editor/ParameterIndex.h"
#include "platform/vst/EffectDescription.h"
#include "plugin/MeterScale.h"


struct CParameterInfo {
    const char* name;   // written whole, up to 17 characters
    const char* label;
    float defaultValue;
    const CMeterScale* meterScale; // null for the parameters that are not meters
    const char* symbol; // short ASCII id for the faces, stable across releases
    // How the value shows in the label's units (the meters: on their scale).
    EUnitMapping mapping;
    double scale, offset;
    float displayTop; // meters: the top of their range in the label's units
};

// The shortest loudness window, in samples; the longest is one second.
constexpr uint32_t kShortestWindow = 64;

// Null for an index outside 0..10.
const CParameterInfo* parameterInfo(int32_t index);

float attackTimeFor(float value);  // seconds, 0.1 ms to 100 ms
float releaseTimeFor(float value); // seconds, 10 ms to 1 s
float smootherTimeFor(float time); // the time the smoother is given
float makeUpGainFor(float value);  // linear, 1 to 10
float precisionFor(float value);   // curve precision in dB, 20 down to 1
float requestedOverlapFor(float value); // fraction, 0 to 0.75
// The window's length in samples at a rate, held within its bounds.
uint32_t windowLengthFor(float value, double rate);
