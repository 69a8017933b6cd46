#pragma once
// The effect's parameter indices, in the order of its parameter table
// (plugin/Parameters), declared here so that the editor, which sits below
// the plug-in object, names the rows it shows instead of counting them.
#include <cstdint>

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
