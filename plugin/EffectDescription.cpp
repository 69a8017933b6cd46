// Quorvala as every face describes it: its identity, ports, state tags, the
// parameter table's rows at the rate a new instance starts at, and the
// factory presets.
#include "core/EffectDescription.h"

#include <array>
#include <string>
#include <vector>

#include "plugin/EditorState.h"
#include "plugin/FactoryPresets.h"
#include "plugin/Parameters.h"

namespace {

// A new instance starts at 44.1 kHz: the window length's range and
// default are the ones it shows there.
constexpr double kReferenceRate = 44100.0;

struct SDerivedTable {
    SParameter entries[kParameterCount];
    SDerivedTable()
    {
        for (int32_t i = 0; i < kParameterCount; ++i)
            entries[i] = derived(kParameterRows[i], kReferenceRate);
    }
};

// The factory presets in the faces' terms, built once; entries point into
// the other two, which never change size after.
struct SPresetTable {
    std::vector<std::string> documents;
    std::vector<std::array<float, kParameterCount>> values;
    std::vector<SPresetDescription> entries;
    SPresetTable() : documents(size_t(kFactoryPresetCount)), values(size_t(kFactoryPresetCount))
    {
        for (int32_t p = 0; p < kFactoryPresetCount; ++p) {
            documents[p] = presetText(kFactoryPresets[p]);
            for (int32_t i = 0; i < kParameterCount; ++i)
                values[p][i] = presetValue(kFactoryPresets[p], int32_t(kParameterRows[i].id));
            entries.push_back({kFactoryPresets[p].name, documents[p].c_str(), values[p].data()});
        }
    }
};

// Hosts sort and search by these. No "analyzer", though the plug-in meters:
// hosts that take it before the effect's kind (Carla) would file a dynamics
// processor under utilities.
const char* const kClapFeatures[] = {"audio-effect", "compressor", "stereo", nullptr};

// The bypass takes the id after the eleven parameters' for good: new
// parameters take ids after it.
constexpr SParameter kBypass{kBypassId, "bypass", "Bypass", "-", EParameterKind::kSwitch, EUnitMapping::kLinear, 1.0,
                             0.0, 0.0f, 0, kFaceVst3 | kFaceClap, 0};
static_assert(isSoundRow(kBypass));

} // namespace

const SEffectDescription& effectDescription()
{
    static const SDerivedTable table;
    static const SPresetTable presets;
    static const SEffectDescription description{
        "Quorvala",
        "Tervane",
        QV_VERSION, // the product's one version, from the build
        1000,
        ('Q' << 24) | ('v' << 16) | ('l' << 8) | 'a',
        "urn:tervane:quorvala",
        "quorvala",
        "DynamicsPlugin",
        // The vendor has no public address yet: the package's placeholders
        // under the reserved .example domain. The statement is LICENSE's.
        "packages@tervane.example",
        "https://tervane.example/",
        "Copyright 2026 Tervane. All rights reserved. The owner has not chosen a licence yet.",
        {"in", "Vstup"},
        {"out", "Vystup"},
        "bez jednotky",
        "com.tervane.quorvala",
        kClapFeatures,
        {'T', 'e', 'r', 'v', 'a', 'n', 'e', 'Q', 'u', 'o', 'r', 'v', 'a', 'l', 'a', '1'},
        "Fx|Dynamics",
        {'Q', 'v', 'S', '3'},
        {'T', 'v', 'C', 's'},
        kEditorStateFormat,
        "Zmeny stavu",
        {{"in_l", "Vstup L"}, {"in_r", "Vstup P"}},
        {{"out_l", "Vystup L"}, {"out_r", "Vystup P"}},
        table.entries,
        kParameterCount,
        derived(kBypass, kReferenceRate),
        kReferenceRate,
        true,
        presets.entries.data(),
        kFactoryPresetCount,
        true,
    };
    return description;
}
