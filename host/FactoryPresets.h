#pragma once
// Quorvala's factory presets for --preset and --list-presets: each its
// editor-state document and its user parameters' values. The table is
// generated at build time from the plug-in's own list.
struct SHostPreset {
    const char* name;
    const char* document;
    struct {
        int index;
        float value; // normalised
    } params[6];
};

extern const SHostPreset kHostPresets[];
extern const int kHostPresetCount;
