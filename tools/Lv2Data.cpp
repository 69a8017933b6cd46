// Build tool: writes an effect's LV2 bundle data (with its factory presets)
// and the glue's port table from its description, so that the LV2 ports
// carry the names, units, ranges and defaults the VST shows.
//   lv2_data BUNDLE_DIR PORT_TABLE.cpp
#include <algorithm>
#include <cstdio>

#include "core/EffectDescription.h"
#include "platform/lv2/TurtleWriter.h"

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
    data.binary = d.lv2Binary;
    data.category = d.lv2Category;
    data.notifyName = d.notifyName;
    data.editor = d.editor;
    std::copy(d.inputs, d.inputs + 2, data.inputs);
    std::copy(d.outputs, d.outputs + 2, data.outputs);
    // The user parameters' ports first, then the meters', each in id order.
    for (bool meters : {false, true})
        for (int32_t i = 0; i < d.parameterCount; ++i)
            if (d.parameters[i].meter == meters && (d.parameters[i].faces & kFaceLv2))
                data.ports.push_back(d.parameters[i]);
    data.editorState = d.documentFormat != nullptr;
    std::vector<SEffectPreset> presets;
    std::string error;
    if (!effectPresets(presets, error)) {
        std::fprintf(stderr, "lv2_data: %s\n", error.c_str());
        return 1;
    }
    for (const SEffectPreset& preset : presets) {
        SLv2Preset lv2{preset.name, {}, preset.document};
        for (const SParameter& port : data.ports)
            for (const auto& [id, value] : preset.values)
                if (!port.meter && port.id == id)
                    lv2.ports.emplace_back(port.symbol, unitsFor(port, value, d.referenceRate));
        data.presets.push_back(lv2);
    }
    if (!writeLv2Bundle(data, argv[1], argv[2], error)) {
        std::fprintf(stderr, "lv2_data: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
