// Quorvala as every face describes it: its identity and the parameter table
// in the faces' terms.
#include "platform/vst/EffectDescription.h"

#include "plugin/FactoryPresets.h"
#include "plugin/Parameters.h"

#include <array>
#include <string>
#include <vector>

namespace {

constexpr float kSilence = -120.0f; // where a meter's range starts: "-oo" reads as this

SParameterDescription describe(int32_t index, double rate)
{
    const CParameterInfo& info = *parameterInfo(index);
    SParameterDescription p{index, info.symbol, info.name, info.label, info.meterScale != nullptr,
                            info.mapping, info.scale, info.offset, 0, 0, 0, info.defaultValue};
    // The precision recomputes the selected Bezier segment under the curve's
    // writer lock.
    p.setOffAudioThread = index == kPrecision;
    if (p.meter) {
        p.minimum = p.defaultValue = kSilence;
        p.maximum = info.displayTop;
    } else {
        p.minimum = unitsFor(p, 0.0f, rate);
        p.maximum = unitsFor(p, 1.0f, rate);
        p.defaultValue = unitsFor(p, info.defaultValue, rate);
    }
    return p;
}

struct SParameterTable {
    SParameterDescription entries[kNumParameters];
    explicit SParameterTable(double rate)
    {
        for (int32_t i = 0; i < kNumParameters; ++i)
            entries[i] = describe(i, rate);
    }
};

// The factory presets in the faces' terms, built once; entries point into
// the other two, which never change size after.
struct SPresetTable {
    std::vector<std::string> documents;
    std::vector<std::array<float, kNumParameters>> values;
    std::vector<SPresetDescription> entries;
    SPresetTable() : documents(size_t(kFactoryPresetCount)), values(size_t(kFactoryPresetCount))
    {
        for (int32_t p = 0; p < kFactoryPresetCount; ++p) {
            documents[p] = presetText(kFactoryPresets[p]);
            for (int32_t i = 0; i < kNumParameters; ++i)
                values[p][i] = presetValue(kFactoryPresets[p], i);
            entries.push_back({kFactoryPresets[p].name, documents[p].c_str(), values[p].data()});
        }
    }
};

} // namespace

const SEffectDescription& effectDescription()
{
    // A new instance starts at 44.1 kHz: the window length's range and
    // default are the ones it shows there.
    constexpr double kReferenceRate = 44100.0;
    static const SParameterTable table(kReferenceRate);
    static const SPresetTable presets;
    static const SEffectDescription description{
        "Quorvala",
        "Tervane",
        QV_VERSION, // the product's one version, from the build
        "urn:tervane:quorvala",
        "com.tervane.quorvala",
        {'T', 'e', 'r', 'v', 'a', 'n', 'e', 'Q', 'u', 'o', 'r', 'v', 'a', 'l', 'a', '1'},
        {{"in_l", "Vstup L"}, {"in_r", "Vstup P"}},
        {{"out_l", "Vystup L"}, {"out_r", "Vystup P"}},
        table.entries,
        kNumParameters,
        kReferenceRate,
        presets.entries.data(),
        kFactoryPresetCount,
    };
    return description;
}
