#pragma once
// Quorvala's parameters: the table rows (plugin/Parameters.cpp, the one
// place each is described) and the maps from a normalised value to the
// engineering value that the audio pass uses.
// Every value is a normalised float; values outside 0..1 are mapped by the
// same formulas, never clamped.
#include <cstdint>

#include "core/ParameterTable.h"
#include "editor/ParameterIndex.h"
#include "plugin/MeterScale.h"

// The row of a parameter index; null for an index outside 0..10.
const SParameter* parameterRow(int32_t index);
// The scale of a meter's row.
inline CMeterScale meterScaleOf(const SParameter& row) { return {float(row.scale), float(row.offset)}; }

// The shortest loudness window, in samples; the longest is one second.
constexpr uint32_t kShortestWindow = 64;

float attackTimeFor(float value);  // seconds, 0.1 ms to 100 ms
float releaseTimeFor(float value); // seconds, 10 ms to 1 s
float smootherTimeFor(float time); // the time the smoother is given
float makeUpGainFor(float value);  // linear, 1 to 10
float precisionFor(float value);   // curve precision in dB, 20 down to 1
float requestedOverlapFor(float value); // fraction, 0 to 0.75
// The window's length in samples at a rate, held within its bounds.
uint32_t windowLengthFor(float value, double rate);
