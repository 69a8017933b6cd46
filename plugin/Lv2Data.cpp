// Build tool: writes the LV2 bundle's data (with the factory presets) and the
// glue's port table from the effect's description, after checking that the description's mappings give
// what the effect itself computes, so that the LV2 ports carry the names,
// units, ranges and defaults the VST shows.
//   quorvala_lv2_data BUNDLE_DIR PORT_TABLE.cpp
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/lv2/TurtleWriter.h"
#include "plugin/FactoryPresets.h"
#include "plugin/Parameters.h"

namespace {

// The effect's own maps, in display units.
double effectUnits(int32_t parameter, float v, double rate)
{
    switch (parameter) {
    case kAttack: return attackTimeFor(v) * 1000.0;
    case kRelease: return releaseTimeFor(v) * 1000.0;
    case kGain: return 20.0 * std::log10(makeUpGainFor(v));
    case kPrecision: return v;
    case kWindowLength: return windowLengthFor(v, rate) * 1000.0 / rate;
    case kWindowOverlap: return requestedOverlapFor(v) * 100.0;
    default: return NAN; // the meters are outputs
    }
}

bool mappingsMatchEffect(const SEffectDescription& d)
{
    for (int32_t i = 0; i < d.parameterCount; ++i)
        for (double rate : {d.referenceRate, 48000.0, 96000.0})
            for (float v : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
                const SParameterDescription& p = d.parameters[i];
                const double expected = effectUnits(p.index, v, rate);
                if (std::isnan(expected))
                    continue;
                const double got = unitsFor(p, v, rate);
                if (std::fabs(got - expected) > 1e-5 * std::max(1.0, std::fabs(expected))) {
                    std::fprintf(stderr, "quorvala_lv2_data: %s shows %.9g at %g, the effect %.9g\n", p.symbol,
                                 got, v, expected);
                    return false;
                }
            }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvala_lv2_data BUNDLE_DIR PORT_TABLE.cpp\n");
        return 2;
    }
    const SEffectDescription& d = effectDescription();
    if (!mappingsMatchEffect(d))
        return 1;
    SLv2PluginData data;
    data.uri = d.lv2Uri;
    data.name = d.name;
    data.vendor = d.vendor;
    data.version = d.version;
    // The vendor has no public address yet: the package's placeholders under
    // the reserved .example domain. The statement is LICENSE's.
    data.mail = "packages@tervane.example";
    data.homepage = "https://tervane.example/";
    data.licence = "Copyright 2026 Tervane. All rights reserved. The owner has not chosen a licence yet.";
    data.binary = "quorvala";
    data.category = "DynamicsPlugin";
    std::copy(d.inputs, d.inputs + 2, data.inputs);
    std::copy(d.outputs, d.outputs + 2, data.outputs);
    data.inputGroup = {"in", "Vstup"};
    data.outputGroup = {"out", "Vystup"};
    data.unitless = "bez jednotky";
    // The user parameters' ports first, then the meters', each in index order.
    for (bool meters : {false, true})
        for (int32_t i = 0; i < d.parameterCount; ++i)
            if (d.parameters[i].meter == meters)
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
        for (const SParameterDescription& port : data.ports)
            if (!port.meter)
                lv2.ports.emplace_back(port.symbol, unitsFor(port, presetValue(preset, port.index), d.referenceRate));
        data.presets.push_back(lv2);
    }
    if (!writeLv2Bundle(data, argv[1], argv[2], error)) {
        std::fprintf(stderr, "quorvala_lv2_data: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
