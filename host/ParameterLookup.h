#pragma once
// `--param NAME=VALUE` for any plug-in: a parameter found by its name, a
// value with a unit found through the plug-in's own display texts.
#include "host/HostOptions.h"
#include "host/PluginModule.h"

#include <string>

// The index of the parameter called name: the one whose name equals it, else
// the one whose name starts with it (ignoring case and spaces at the ends).
// -1 with a one-line reason when no parameter or more than one is meant.
int findParameter(const CPluginModule& plugin, const std::string& name, std::string& error);

// The normalised value at which parameter index displays number. The
// displays over 0..1 must be numbers that rise (or fall) with the value; the
// value is found by bisection: the first (from the lower display) whose
// display reaches number, or the one before it when that shows nearer; so it
// is exact for displays that truncate positive values, and otherwise within
// the last digit the display shows. False with a one-line reason
// (with the reachable range when number lies outside it). Sets the parameter
// to many values on the way.
bool findParameterValue(const CPluginModule& plugin, int index, double number, float& value, std::string& error);

// The normalised value at which parameter index shows request's number in
// request's unit, which must be the parameter's label (in any case); false
// with a one-line reason. Sets the parameter to many values on the way.
bool valueInUnits(const CPluginModule& plugin, int index, const SParamRequest& request, float& value,
                  std::string& error);

// A --param as it was applied.
struct SAppliedParam {
    int index;
    float value;
    std::string name, shown;  // shown: the display text with its label, once set
};

// Resolves one --param against the plug-in and sets it; false with a
// one-line reason. Needs the rate and block size sent: displays depend on them.
bool applyParameter(const CPluginModule& plugin, const SParamRequest& request, SAppliedParam& applied,
                    std::string& error);
