// Build tool: writes an effect's LV2 bundle data (with its factory presets)
// and the glue's port table from its description, so that the LV2 ports
// carry the names, units, ranges and defaults the VST shows.
//   lv2_data BUNDLE_DIR PORT_TABLE.cpp
#include <algorithm>
#include <cstdio>

#include "core/EffectDescription.h"
#include "platform/lv2/TurtleWriter.h"
#include "tools/PresetDocuments.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: lv2_data BUNDLE_DIR PORT_TABLE.cpp\n");
        return 2;
    }
    const SEffectDescription& d = effectDescription();
    SLv2PluginData data;
    data.uri = d.lv2Uri;
    data.name = d.name;
    data.vendor = d.vendor;
    data.version = d.version;
    data.mail = d.mail;
    data.homepage = d.homepage;
    data.licence = d.licence;
    data.binary = d.lv2Binary;
    data.category = d.lv2Category;
    data.notifyName = d.notifyName;
    data.editor = d.editor;
    std::copy(d.inputs, d.inputs + 2, data.inputs);
    std::copy(d.outputs, d.outputs + 2, data.outputs);
    data.inputGroup = d.inputGroup;
    data.outputGroup = d.outputGroup;
    data.unitless = d.unitless;
    // The user parameters' ports first, then the meters', each in id order.
    for (bool meters : {false, true})
        for (int32_t i = 0; i < d.parameterCount; ++i)
            if (d.parameters[i].meter == meters && (d.parameters[i].faces & kFaceLv2))
                data.ports.push_back(d.parameters[i]);
    data.editorState = d.documentFormat != nullptr;
    data.latency = d.reportsLatency;
    std::string error;
    for (int32_t p = 0; p < d.presetCount; ++p) {
        const SPresetDescription& preset = d.presets[p];
        SLv2Preset lv2{preset.name, {}, {}};
        if (!effectWrittenDocument(preset, lv2.document, error)) {
            std::fprintf(stderr, "lv2_data: preset \"%s\": %s\n", preset.name, error.c_str());
            return 1;
        }
        for (const SParameter& port : data.ports)
            if (!port.meter) {
                const ptrdiff_t row = findParameter(d, port.id) - d.parameters; // the values are by row
                lv2.ports.emplace_back(port.symbol, unitsFor(port, preset.values[row], d.referenceRate));
            }
        data.presets.push_back(lv2);
    }
    if (!writeLv2Bundle(data, argv[1], argv[2], error)) {
        std::fprintf(stderr, "lv2_data: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
