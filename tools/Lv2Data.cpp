// Build tool: writes the LV2 bundle's data (with the factory presets) and the
// glue's port table from the effect's description, so that the LV2 ports
// carry the names, units, ranges and defaults the VST shows.
//   quorvala_lv2_data BUNDLE_DIR PORT_TABLE.cpp
#include <algorithm>
#include <cstdio>

#include "core/EffectDescription.h"
#include "platform/lv2/TurtleWriter.h"
#include "plugin/FactoryPresets.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvala_lv2_data BUNDLE_DIR PORT_TABLE.cpp\n");
        return 2;
    }
    const SEffectDescription& d = effectDescription();
    SLv2PluginData data;
    data.uri = d.lv2Uri;
    data.name = d.name;
    data.vendor = d.vendor;
    data.binary = d.lv2Binary;
    data.category = d.lv2Category;
    data.notifyName = d.notifyName;
    std::copy(d.inputs, d.inputs + 2, data.inputs);
    std::copy(d.outputs, d.outputs + 2, data.outputs);
    // The user parameters' ports first, then the meters', each in index order.
    for (bool meters : {false, true})
        for (int32_t i = 0; i < d.parameterCount; ++i)
            if (d.parameters[i].meter == meters && (d.parameters[i].faces & kFaceLv2))
                data.ports.push_back(d.parameters[i]);
    std::string error;
    data.editorState = true;
    for (int32_t p = 0; p < kFactoryPresetCount; ++p) {
        const SFactoryPreset& preset = kFactoryPresets[p];
        SLv2Preset lv2{preset.name, {}, presetDocument(preset, error)};
        if (lv2.document.empty()) {
            std::fprintf(stderr, "quorvala_lv2_data: preset \"%s\": %s\n", preset.name, error.c_str());
            return 1;
        }
        for (const SParameter& port : data.ports)
            if (!port.meter)
                lv2.ports.emplace_back(port.symbol, unitsFor(port, presetValue(preset, int32_t(port.id)), d.referenceRate));
        data.presets.push_back(lv2);
    }
    if (!writeLv2Bundle(data, argv[1], argv[2], error)) {
        std::fprintf(stderr, "quorvala_lv2_data: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
