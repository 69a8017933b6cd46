#include "plugin/FactoryPresets.h"

#include <cmath>
#include <iterator>
#include <memory>

#include "core/EffectDescription.h"
#include "plugin/EditorState.h"
#include "plugin/Meters.h"

// Attack and release: a gentle bus ratio smooths slowly, a steeper one
// catches more of a transient; the limiter reacts at once and recovers
// within 50 ms; expander and gate open fast, so a note's start passes, and
// close slowly enough not to chatter on its decay.
const SFactoryPreset kFactoryPresets[] = {
    {"Identita", "-60:-60,-30:-30,0:0", 5.0f, 15.0f},
    {"Komprese 2:1 od -20 dB", "-60:-60,-20:-20,0:-10", 10.0f, 150.0f},
    {"Komprese 4:1 od -20 dB", "-60:-60,-20:-20,0:-15", 5.0f, 100.0f},
    {"Limiter -1 dB", "-60:-60,-1:-1,0:-1", 0.1f, 50.0f},
    {"Expander 1:2 pod -40 dB", "-50:-60,-40:-40,0:0", 2.0f, 100.0f},
    {"Brana -45 dB", "-46:-60,-45:-45,0:0", 0.5f, 200.0f},
};
const int32_t kFactoryPresetCount = int32_t(std::size(kFactoryPresets));

namespace {

VstIntPtr VSTCALLBACK silentHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

} // namespace

// The points become lines; the effect checks them against the curve's rules
// and writes the document its own way.
std::string presetDocument(const SFactoryPreset& preset, std::string& error)
{
    std::string text = std::string(effectDescription().documentFormat) + ' ' + std::to_string(kEditorStateVersion) +
                       "\ndetector rms\nbypass off\n";
    std::string points = preset.points;
    bool first = true;
    for (size_t at = 0; at < points.size();) {
        size_t comma = points.find(',', at);
        if (comma == std::string::npos)
            comma = points.size();
        std::string point = points.substr(at, comma - at);
        const size_t colon = point.find(':');
        if (colon != std::string::npos)
            point[colon] = ' ';
        text += (first ? "start " : "line ") + point + '\n';
        first = false;
        at = comma + 1;
    }
    auto effect = std::make_unique<CMeters>(&silentHost);
    if (!effect->setEditorState(text, error))
        return "";
    return effect->getEditorState();
}

// The times in the rows' plain units. A time that is the parameter's
// default (to the microsecond) takes the default value itself, so
// "Identita" is a new instance's state bit for bit.
float presetValue(const SFactoryPreset& preset, int32_t index)
{
    const SEffectDescription& d = effectDescription();
    const SParameter& row = *findParameter(d, uint32_t(index));
    auto timeValue = [&](double ms) {
        return std::fabs(ms - row.defaultValue) < 1e-3 ? row.defaultNormalised
                                                       : normalisedFor(row, float(ms), d.referenceRate);
    };
    if (index == kAttack)
        return timeValue(preset.attackMs);
    if (index == kRelease)
        return timeValue(preset.releaseMs);
    return row.defaultNormalised;
}

bool effectPresets(std::vector<SEffectPreset>& presets, std::string& why)
{
    const SEffectDescription& d = effectDescription();
    presets.clear();
    for (int32_t p = 0; p < kFactoryPresetCount; ++p) {
        const SFactoryPreset& preset = kFactoryPresets[p];
        SEffectPreset made{preset.name, {}, presetDocument(preset, why)};
        if (made.document.empty()) {
            why = "preset \"" + made.name + "\": " + why;
            return false;
        }
        for (int32_t i = 0; i < d.parameterCount; ++i)
            if (!d.parameters[i].meter)
                made.values.emplace_back(d.parameters[i].id, presetValue(preset, int32_t(d.parameters[i].id)));
        presets.push_back(made);
    }
    return true;
}
