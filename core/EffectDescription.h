#pragma once
// What an effect tells every face and build tool about itself: its identity
// in each format, its audio ports, its state tags and its parameter table.
// Each effect defines it once (effectDescription(), beside its table); the
// faces derive all they show from it and hold no fact of any one effect.
#include <cstdint>

#include "core/ParameterTable.h"

struct SAudioPort {
    const char* symbol;
    const char* name;
};

// A factory preset: the editor-state document it applies and a normalised
// value for each row of the table (the meters' are unused).
struct SPresetDescription {
    const char* name;
    const char* document;
    const float* values;
};

struct SEffectDescription {
    const char* name;
    const char* vendor;
    const char* version; // major.minor.micro
    int32_t vendorVersion; // the VST 2.4 face's number for the version
    int32_t uniqueId;      // the VST 2.4 face's four characters, the first most significant
    const char* lv2Uri;
    const char* lv2Binary;   // the module's and the plug-in data's file name in the bundle
    const char* lv2Category; // an lv2core plug-in class
    const char* mail;        // the vendor's address and home page
    const char* homepage;
    const char* licence;     // the licence statement, in words
    SAudioPort inputGroup, outputGroup; // the stereo pairs' symbols and labels
    const char* unitless;    // the label of the unit of a control that has none
    const char* clapId;
    const char* const* clapFeatures; // null-terminated
    uint8_t vst3ClassId[16];
    const char* vst3Categories;
    char vst3StateTag[4]; // the first bytes of each face's state stream
    char clapStateTag[4];
    const char* documentFormat; // the editor-state document's first word, before its version; null: none
    const char* notifyName;     // the LV2 port that tells the host of the user's changes
    SAudioPort inputs[2];
    SAudioPort outputs[2];
    // The table, derived at referenceRate, in id order. The VST 2.4 face
    // shows the rows it appears in by their ids, which run from 0 without gaps.
    const SParameter* parameters;
    int32_t parameterCount;
    SParameter bypass; // the faces' bypass switch (VST 3, CLAP); the editor's too
    double referenceRate; // the rate a new instance starts at
    bool editor;          // the effect has an editor window
    const SPresetDescription* presets;
    int32_t presetCount;
    // The effect may leave its audio late (kGetLatency tells by how much):
    // the LV2 face has a latency port, after all the others.
    bool reportsLatency;
};

// The row of an id; null for none (the bypass is no row).
inline const SParameter* findParameter(const SEffectDescription& d, uint32_t id)
{
    for (int32_t i = 0; i < d.parameterCount; ++i)
        if (d.parameters[i].id == id)
            return &d.parameters[i];
    return nullptr;
}

// How many of the rows a face shows.
inline int32_t parametersIn(const SEffectDescription& d, uint8_t face)
{
    int32_t n = 0;
    for (int32_t i = 0; i < d.parameterCount; ++i)
        n += (d.parameters[i].faces & face) ? 1 : 0;
    return n;
}

// Defined by each effect.
const SEffectDescription& effectDescription();
