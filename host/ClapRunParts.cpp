/*
 * Holds what a CLAP run needs around the plug-in: choosing which ports carry the input, sidechain
 * and output, ramping parameters along --automate lanes, and taking the unit from a value's text.
 * Lanes are resolved once, before processing; add() then turns a position in the run into one
 * event per lane.
 */
#include "host/ClapRunParts.h"

#include "host/PrintableText.h"

#include "host/ClapParameterLookup.h"

#include <algorithm>
#include <cstdio>

int clapFail(const std::string& message) { return printError(message); }

namespace {

// The first port flagged as main, or else simply the first; -1 when there are none.
int mainPort(const std::vector<SClapPort>& ports) {
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].main()) return int(i);
    return ports.empty() ? -1 : 0;
}

} // namespace

bool chooseClapPorts(const CClapModule& plugin, const std::string& path, int inputChannels, int sideChannels,
                     SClapPorts& ports, std::string& error) {
    const auto& in = plugin.inputPorts();
    ports.mainIn = mainPort(in);
    ports.mainOut = mainPort(plugin.outputPorts());
    // The sidechain is the first input port that is not the main one, even if it comes earlier in
    // the list. The search runs only while side is negative, so the caller must pass it unset.
    for (size_t i = 0; i < in.size() && ports.side < 0; ++i)
        if (int(i) != ports.mainIn) ports.side = int(i);
    if (ports.mainOut < 0 || plugin.outputPorts()[size_t(ports.mainOut)].channels == 0) {
        error = "plug-in " + path + " has no outputs";
        return false;
    }
    // Only stereo into mono is refused; a mono file can feed a wider port. A plug-in without
    // inputs passes too, with mainIn at -1.
    if (ports.mainIn >= 0 && in[size_t(ports.mainIn)].channels == 1 && inputChannels == 2) {
        error = "plug-in " + path + " has one input and the input file is stereo";
        return false;
    }
    if (sideChannels > 0 && ports.side < 0) {
        error = "plug-in " + path + " has no sidechain input (a second input port) for --sidechain";
        return false;
    }
    if (sideChannels == 2 && in[size_t(ports.side)].channels == 1) {
        error = "plug-in " + path + "'s sidechain input is mono and the --sidechain file is stereo";
        return false;
    }
    return true;
}

bool CClapLanes::resolve(const CClapModule& plugin, const std::vector<SAutomationLane>& lanes, double runLength,
                         std::string& error) {
    length = runLength;
    for (const SAutomationLane& lane : lanes) {
        const SClapParameter* p = findClapParameter(plugin, lane.index, lane.name, error);
        if (!p) {
            error = "--automate " + lane.name + ": " + error;
            return false;
        }
        if (p->readOnly()) {
            error = "--automate " + lane.name + ": parameter " + std::to_string(p->id) + " (" + p->name +
                    ") is read-only (the plug-in's output)";
            return false;
        }
        // Comparing pointers catches one parameter given twice in different ways, such as by id
        // and by name.
        for (const SLane& other : resolved)
            if (other.parameter == p) {
                error = "--automate " + lane.name + " and " + other.lane.name + " both ramp parameter " +
                        std::to_string(p->id);
                return false;
            }
        resolved.push_back({p, lane});
    }
    return true;
}

// A lane from 0.2 to 0.8, at frame 250 of 1000, stands at 0.35; on a range of 0 to 20 that sends
// 7.
void CClapLanes::add(double position, std::vector<SClapValue>& events) const {
    // A run of no length is at its end from the start.
    const double t = length > 0 ? std::clamp(position / length, 0.0, 1.0) : 1.0;
    for (const SLane& l : resolved) {
        const float normalised = static_cast<float>(l.lane.from + (double(l.lane.to) - l.lane.from) * t);
        events.push_back({0, l.parameter->id, clapPlainValue(*l.parameter, normalised)});
    }
}

// Everything after the first run of spaces: "-6.0 dB" gives "dB", while "Off" gives nothing.
std::string unitOfText(const std::string& text) {
    const size_t space = text.find(' ');
    if (space == std::string::npos) return "";
    const size_t unit = text.find_first_not_of(' ', space);
    return unit == std::string::npos ? "" : text.substr(unit);
}
