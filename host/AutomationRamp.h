#pragma once
// --automate PARAMETER=FROM:TO: the host's automation lanes. Each lane ramps one
// parameter linearly from FROM to TO (normalised values, looked up from
// values in units once the plug-in runs) over the run's
// length and then holds TO. The host sets every lane's value from its own
// side (the effect record's setParameter) before each block, as a DAW plays
// an automation lane: no allocation, so the audio thread may do it.
#include "host/HostOptions.h"
#include "platform/vst/AEffect.h"

#include <cstdio>
#include <string>
#include <vector>

class CPluginModule;

class CAutomationRamp {
public:
    CAutomationRamp() = default;
    // length: the run's length, in the unit of the positions given to apply.
    CAutomationRamp(const std::vector<SAutomationLane>& lanes, double length) : lanes(lanes), length(length) {}

    // Finds the lanes given by name and checks every index against the
    // plug-in; false with a one-line reason when a lane names a parameter the
    // plug-in lacks, or two lanes name the same one.
    static bool resolve(std::vector<SAutomationLane>& lanes, const CPluginModule& plugin, std::string& error);

    // Once the plug-in runs (its displays depend on the rate): the ends given
    // in units as normalised values. False with a one-line reason.
    bool lookUpUnits(const CPluginModule& plugin, std::string& error);

    // Sets every lane to its value at position (0 is the run's start).
    void apply(AEffect* effect, double position) const;
    const std::vector<SAutomationLane>& getLanes() const { return lanes; }
    // One summary line per lane: index, name, FROM and TO.
    void print(const CPluginModule& plugin, FILE* out) const;

private:
    std::vector<SAutomationLane> lanes;
    double length = 0.0;
};
