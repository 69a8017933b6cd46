#pragma once
// The factory presets: each a curve of straight segments plus the user
// parameters (attack and release chosen for the curve, the others at their
// defaults). The one list that the LV2 bundle's presets and qvhost's
// --preset are generated from at build time.
#include <cstdint>
#include <string>

#include "plugin/Parameters.h"

struct SFactoryPreset {
    const char* name;
    const char* points; // the curve's first point, joints and last point, "X:Y,..." in dB
    float attackMs, releaseMs;
    // In the faces that have them (the VST 2.4 face has neither).
    float lookaheadMs = 0.0f;
    float ceilingDbtp = kCeilingOff;
};

extern const SFactoryPreset kFactoryPresets[];
extern const int32_t kFactoryPresetCount;

// The preset's editor-state document (RMS detector, not bypassed) as the
// preset's points give it, for an effect to apply.
std::string presetText(const SFactoryPreset& preset);
// The same as the effect writes it; empty when its curve is refused, with
// the reason.
std::string presetDocument(const SFactoryPreset& preset, std::string& error);
// The preset's value of a user parameter, by its id, normalised.
float presetValue(const SFactoryPreset& preset, int32_t index);
