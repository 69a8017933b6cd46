#include "host/AutomationRamp.h"

#include "host/ParameterLookup.h"
#include "host/PluginModule.h"
#include "host/PrintableText.h"

#include <algorithm>

bool CAutomationRamp::resolve(std::vector<SAutomationLane>& lanes, const CPluginModule& plugin, std::string& error) {
    const VstInt32 numParams = plugin.effect()->numParams;
    for (size_t k = 0; k < lanes.size(); ++k) {
        SAutomationLane& lane = lanes[k];
        if (lane.index < 0 && (lane.index = findParameter(plugin, lane.name, error)) < 0) {
            error = "--automate " + lane.name + ": " + error;
            return false;
        }
        if (lane.index >= numParams) {
            error = "--automate " + std::to_string(lane.index) + ": the plug-in has " + std::to_string(numParams) +
                    " parameters";
            return false;
        }
        for (size_t other = 0; other < k; ++other)
            if (lanes[other].index == lane.index) {
                error = "--automate " + lane.name + " and " + lanes[other].name + " both ramp parameter " +
                        std::to_string(lane.index);
                return false;
            }
    }
    return true;
}

bool CAutomationRamp::lookUpUnits(const CPluginModule& plugin, std::string& error) {
    for (SAutomationLane& lane : lanes) {
        float* values[2] = {&lane.from, &lane.to};
        for (int k = 0; k < 2; ++k)
            if (!lane.ends[k].unit.empty() && !valueInUnits(plugin, lane.index, lane.ends[k], *values[k], error)) {
                error = "--automate " + lane.name + "=" + lane.ends[0].text.substr(lane.ends[0].text.find('=') + 1) +
                        ":" + lane.ends[1].text.substr(lane.ends[1].text.find('=') + 1) + ": " + error;
                return false;
            }
    }
    return true;
}

void CAutomationRamp::apply(AEffect* effect, double position) const {
    // A run of no length is at its end from the start.
    const double t = length > 0 ? std::clamp(position / length, 0.0, 1.0) : 1.0;
    for (const SAutomationLane& lane : lanes)
        effect->setParameter(effect, lane.index, static_cast<float>(lane.from + (double(lane.to) - lane.from) * t));
}

void CAutomationRamp::print(const CPluginModule& plugin, FILE* out) const {
    for (const SAutomationLane& lane : lanes)
        std::fprintf(out, "  automated     %d %s from %g to %g\n", lane.index,
                     printable(plugin.parameterName(lane.index)).c_str(), lane.from, lane.to);
}
