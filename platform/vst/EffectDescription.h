#pragma once
// What a plug-in module tells the faces that wrap it (LV2, VST 3, CLAP) and
// the build tools that write their data, beyond the VST interface: its
// identity in each format, its audio ports and each parameter's facts. Each
// module defines it once, beside createEffectInstance; the faces derive all
// they show from it, so they cannot drift from the effect or from each other.
#include <cstdint>

// How a parameter's normalised value v maps to the units the effect shows.
enum class EUnitMapping : int32_t {
    kLinear,   // units = scale * v + offset
    kDecibels, // units = 20 log10(scale * v + offset)
    kWindowMs, // v sets a count of samples from scale (the shortest) up to
               // one second at the rate, shown in milliseconds at the rate
    kMeter,    // a two-piece meter scale, level `scale` at 0.5 and `offset`
               // at 1.0, shown in dB
};

struct SParameterDescription {
    int32_t index;      // the effect's parameter index
    const char* symbol; // short ASCII id, stable across releases
    const char* name;   // the effect's parameter name
    const char* unit;   // the effect's label
    bool meter;         // written by the effect, read-only for hosts
    EUnitMapping mapping;
    double scale, offset;
    float minimum, maximum, defaultValue; // in units at the reference rate
    float defaultNormalised;
    // The effect's setter does work that the audio thread must not (it may
    // wait for a lock or allocate): a face hands a change that reaches it on
    // the audio thread over to its main thread instead of setting it there.
    bool setOffAudioThread = false;
};

struct SAudioPort {
    const char* symbol;
    const char* name;
};

// A factory preset: the editor-state document it applies and a normalised
// value for each parameter (the meters' are unused).
struct SPresetDescription {
    const char* name;
    const char* document;
    const float* values;
};

struct SEffectDescription {
    const char* name;
    const char* vendor;
    const char* version; // major.minor.micro
    const char* lv2Uri;
    const char* clapId;
    uint8_t vst3ClassId[16];
    SAudioPort inputs[2];
    SAudioPort outputs[2];
    const SParameterDescription* parameters; // parameters[i].index == i
    int32_t parameterCount;
    double referenceRate; // the rate a new instance starts at
    const SPresetDescription* presets;
    int32_t presetCount;
};

// Defined by each plug-in module.
const SEffectDescription& effectDescription();

// The effect's value for a value in units at a sample rate. A meter at or
// below its minimum (what a meter port reads at silence) gives 0.
float normalisedFor(const SParameterDescription& p, float units, double rate);
// The units the effect shows for its value; a meter at silence gives minus
// infinity.
float unitsFor(const SParameterDescription& p, float normalised, double rate);
