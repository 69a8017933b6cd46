#pragma once
// Quorvala's factory presets for --preset and --list-presets: each its
// editor-state document and its user parameters' values. The table is
// generated at build time from the plug-in's own list.
struct SHostPresetValue {
    int index;
    float value; // normalised
};

struct SHostPreset {
    const char* name;
    const char* document;
    const SHostPresetValue* params;
    int paramCount;
};

extern const SHostPreset kHostPresets[];
extern const int kHostPresetCount;
