// A second effect, as small as one can be: a stereo gain of one parameter,
// its description and its table here and nowhere else. It is built through
// the same faces as Quorvala (VST 2.4, LV2, VST 3, CLAP): whatever the faces
// show of it comes from this file, so they can hold no fact of Quorvala.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/EffectDescription.h"
#include "platform/vst/AudioEffectX.h"
#include "platform/vst/PluginEntry.h"

namespace {

// The gain in dB, -24 to +24, 0 dB at the middle; and a polarity switch
// added after the first release, as a later parameter is: a new id after the
// bypass's, in the faces that can carry new parameters, and off for a state
// saved before it.
constexpr SParameter kRows[] = {
    {0, "level", "Level", "dB", EParameterKind::kUserValue, EUnitMapping::kLinear, 48.0, -24.0, 0.5f, 0, kEveryFace, 0},
    {2, "invert", "Invert", "-", EParameterKind::kSwitch, EUnitMapping::kLinear, 1.0, 0.0, 1.0f, 0,
     kFaceLv2 | kFaceVst3 | kFaceClap, 0, 0.0f},
};
static_assert(isSoundTable(kRows));

constexpr SParameter kBypass{1, "bypass", "Bypass", "-", EParameterKind::kSwitch, EUnitMapping::kLinear, 1.0, 0.0,
                             0.0f, 0, kFaceVst3 | kFaceClap, 0};

const char* const kFeatures[] = {"audio-effect", "utility", "stereo", nullptr};

const float kHalfValues[] = {0.25f, 0.0f};
const SPresetDescription kPresets[] = {{"Half", "", kHalfValues}};

class CTinyGain final : public AudioEffectX {
public:
    // The VST 2.4 face shows the level only; the others count every id.
    CTinyGain(audioMasterCallback host, uint8_t face) : AudioEffectX(host, 1, face == kFaceVst2 ? 1 : 3)
    {
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing(true);
        setUniqueID(effectDescription().uniqueId);
    }
    void processReplacing(float** in, float** out, VstInt32 frames) override
    {
        const float sign = inverted.load() >= 0.5f ? -1.0f : 1.0f;
        const float gain = sign * float(std::pow(10.0, plainOf(kRows[0], value.load(), 44100.0) / 20.0));
        for (VstInt32 i = 0; i < frames; ++i) {
            out[0][i] = in[0][i] * gain;
            out[1][i] = in[1][i] * gain;
        }
    }
    void setParameter(VstInt32 index, float v) override
    {
        if (index == 0)
            value.store(v);
        else if (index == 2)
            inverted.store(v);
    }
    float getParameter(VstInt32 index) override { return index == 0 ? value.load() : index == 2 ? inverted.load() : 0.0f; }
    void getParameterName(VstInt32 index, char* text) override { std::strcpy(text, index == 0 ? kRows[0].name : ""); }
    void getParameterLabel(VstInt32 index, char* text) override { std::strcpy(text, index == 0 ? kRows[0].unit : ""); }
    void getParameterDisplay(VstInt32 index, char* text) override
    {
        std::snprintf(text, 9, "%.2f", index == 0 ? unitsFor(kRows[0], value.load(), 44100.0) : 0.0f);
    }
    bool getEffectName(char* text) override { return std::strcpy(text, effectDescription().name) != nullptr; }
    bool getVendorString(char* text) override { return std::strcpy(text, effectDescription().vendor) != nullptr; }
    bool getProductString(char* text) override { return std::strcpy(text, effectDescription().name) != nullptr; }
    VstInt32 getVendorVersion() override { return effectDescription().vendorVersion; }

private:
    std::atomic<float> value{kRows[0].defaultNormalised};
    std::atomic<float> inverted{kRows[1].defaultNormalised};
};

} // namespace

const SEffectDescription& effectDescription()
{
    static const SParameter derivedRows[] = {derived(kRows[0], 44100.0), derived(kRows[1], 44100.0)};
    static const SEffectDescription description{
        "Tiny Gain",
        "Tervane Tests",
        "0.1.0",
        1,
        ('T' << 24) | ('n' << 16) | ('G' << 8) | 'n',
        "urn:tervane:tests:tinygain",
        "tinygain",
        "AmplifierPlugin",
        "tests@tervane.example",
        "https://tervane.example/tests/",
        "A test effect, never shipped.",
        {"in", "In"},
        {"out", "Out"},
        "none",
        "com.tervane.tests.tinygain",
        kFeatures,
        {'T', 'e', 'r', 'v', 'a', 'n', 'e', 'T', 'i', 'n', 'y', 'G', 'a', 'i', 'n', '1'},
        "Fx",
        {'T', 'g', 'S', '3'},
        {'T', 'g', 'C', 's'},
        nullptr,
        "Changes",
        {{"in_l", "In L"}, {"in_r", "In R"}},
        {{"out_l", "Out L"}, {"out_r", "Out R"}},
        derivedRows,
        2,
        derived(kBypass, 44100.0),
        44100.0,
        false,
        kPresets,
        1,
        false,
    };
    return description;
}

AudioEffect* createEffectInstance(audioMasterCallback audioMaster, uint8_t face)
{
    return new CTinyGain(audioMaster, face);
}
