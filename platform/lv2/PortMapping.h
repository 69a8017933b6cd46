#pragma once
// A control port of an effect's LV2 face: one of the effect's normalised
// parameters in the units the effect displays it in, and the maps between
// the two. The tables of ports are generated at build time from the
// effect's own parameter table; the glue only reads them.
#include <cstdint>

enum class EPortMapping : int32_t {
    kLinear,    // units = scale * v + offset
    kDecibels,  // units = 20 log10(scale * v + offset)
    kWindowMs,  // v sets a count of samples from scale (the shortest) up to one
                // second at the rate, shown in milliseconds at the rate
    kMeter,     // a two-piece meter scale, level scale at 0.5 and offset at 1.0,
                // shown in dB
};

struct SLv2ControlPort {
    int32_t parameter;  // the effect's parameter index
    bool output;        // a meter, written by the effect
    const char* symbol;
    const char* name;   // the effect's parameter name
    const char* unit;   // the effect's label
    EPortMapping mapping;
    double scale, offset;
    float minimum, maximum, defaultValue; // in units
};

// The effect's value for a port value at a sample rate. A meter at or
// below its port's minimum (what the port reads at silence) gives 0.
float normalisedFor(const SLv2ControlPort& port, float units, double rate);
// A port value for the effect's value: the units the effect displays.
// A meter at silence gives minus infinity.
float unitsFor(const SLv2ControlPort& port, float normalised, double rate);
