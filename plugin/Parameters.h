#pragma once
// The plug-in's eleven host parameters: identifiers, names, labels, defaults
// and the mappings from a normalised value to the engineering value.
// Every value is a normalised float; values outside 0..1 are mapped by the
// same formulas, never clamped.
#include <cstdint>

#include "plugin/MeterScale.h"

enum ParameterIndex : int32_t {
    kAttack = 0,
    kRelease,
    kGain,
    kControlSignal,
    kPrecision,
    kRmsLevel,
    kPeakLevel,
    kWindowLength,
    kWindowOverlap,
    kLoudness,
    kTruePeak,
    kNumParameters
};

struct CParameterInfo {
    const char* name;   // written whole, up to 17 characters
    const char* label;
    float defaultValue;
    const CMeterScale* meterScale; // null for the parameters that are not meters
};

// Null for an index outside 0..10.
const CParameterInfo* parameterInfo(int32_t index);

float attackTimeFor(float value);  // seconds, 0.1 ms to 100 ms
float releaseTimeFor(float value); // seconds, 10 ms to 1 s
float smootherTimeFor(float time); // the time the smoother is given
float makeUpGainFor(float value);  // linear, 1 to 10
float precisionFor(float value);   // curve precision in dB, 20 down to 1
float requestedOverlapFor(float value); // fraction, 0 to 0.75
