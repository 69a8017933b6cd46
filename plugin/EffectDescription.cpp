// Quorvala as every face describes it: its identity, ports, state tags and
// the parameter table's rows at the rate a new instance starts at.
#include "core/EffectDescription.h"

#include "plugin/EditorState.h"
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

// Hosts sort and search by these.
const char* const kClapFeatures[] = {"audio-effect", "compressor", "analyzer", "stereo", nullptr};

// The bypass takes the id after the eleven parameters' for good: new
// parameters take ids after it.
constexpr SParameter kBypass{kBypassId, "bypass", "Bypass", "-", EParameterKind::kSwitch, EUnitMapping::kLinear, 1.0, 0.0,
                             0.0f, 0, kFaceVst3 | kFaceClap, 0};
static_assert(isSoundRow(kBypass));

} // namespace

const SEffectDescription& effectDescription()
{
    static const SDerivedTable table;
    static const SEffectDescription description{
        "Quorvala",
        "Tervane",
        "1.0.0",
        1000,
        ('Q' << 24) | ('v' << 16) | ('l' << 8) | 'a',
        "urn:tervane:quorvala",
        "quorvala",
        "DynamicsPlugin",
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
    };
    return description;
}
