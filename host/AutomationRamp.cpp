#include "host/AutomationRamp.h"

#include "host/PluginModule.h"

#include <algorithm>

bool CAutomationRamp::checkIndices(const std::vector<SAutomationLane>& lanes, VstInt32 numParams, std::string& error) {
    for (const SAutomationLane& lane : lanes)
        if (lane.index >= numParams) {
            error = "--automate " + std::to_string(lane.index) + ": the plug-in has " + std::to_string(numParams) +
                    " parameters";
            return false;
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
        std::fprintf(out, "  automated     %d %s from %g to %g\n", lane.index, plugin.parameterName(lane.index).c_str(),
                     lane.from, lane.to);
}
