#include "plugin/FactoryPresets.h"

#include <cmath>
#include <iterator>
#include <memory>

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
    // Its curve cannot keep a ceiling alone: where the faces have them, the
    // true-peak ceiling holds -1 dBTP and the lookahead lets the curve's
    // gain fall before a transient arrives.
    {"Limiter -1 dB", "-60:-60,-1:-1,0:-1", 0.1f, 50.0f, 1.5f, -1.0f},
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

// The points become lines.
std::string presetText(const SFactoryPreset& preset)
{
    std::string text = std::string(kEditorStateFormat) + ' ' + std::to_string(kEditorStateVersion) +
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
    return text;
}

// The effect checks the points against the curve's rules and writes the
// document its own way.
std::string presetDocument(const SFactoryPreset& preset, std::string& error)
{
    const std::string text = presetText(preset);
    auto effect = std::make_unique<CMeters>(&silentHost);
    if (!effect->setEditorState(text, error))
        return "";
    return effect->getEditorState();
}

// The times in the rows' plain units. A time that is the parameter's
// default (to the microsecond) takes the default value itself, so
// "Identita" is a new instance's state bit for bit.
// The description's presets are made from these: the table's rows, not the
// description, serve here.
float presetValue(const SFactoryPreset& preset, int32_t index)
{
    const SParameter& row = *parameterRow(index);
    auto timeValue = [&](double ms) {
        // Times map the same at every rate.
        return std::fabs(ms - unitsFor(row, row.defaultNormalised, 44100.0)) < 1e-3
                   ? row.defaultNormalised
                   : normalisedFor(row, float(ms), 44100.0);
    };
    if (index == kAttack)
        return timeValue(preset.attackMs);
    if (index == kRelease)
        return timeValue(preset.releaseMs);
    if (index == kLookahead && preset.lookaheadMs != 0.0f)
        return normalisedFor(row, preset.lookaheadMs, 44100.0);
    if (index == kCeiling && preset.ceilingDbtp != kCeilingOff)
        return normalisedFor(row, preset.ceilingDbtp, 44100.0);
    return row.defaultNormalised;
}
