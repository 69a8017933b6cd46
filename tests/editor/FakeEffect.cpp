#include "tests/editor/FakeEffect.h"
#include "plugin/Parameters.h"
#include <cmath>

namespace {
const char* const kNames[11] = {"Doba nabehu", "Doba poklesu", "Zesileni", "Ridici signal", "Presnost aprox.",
                                "Efektiv. hodnota", "Spickova hodnota", "Delka okna", "Prekryti oken",
                                "Uroven hlasitosti", "Spickova hodnota"};
const char* const kLabels[11] = {"ms", "ms", "dB", "dB", "-", "dB", "dB", "ms", "%", "LUFS", "dBTP"};
const float kDefaults[11] = {0.049049046f, 0.005050505f, 0, 0, 0, 0, 0, 0.33333334f, 0, 0, 0};

bool isMeter(int32_t i) { return i == 3 || i == 5 || i == 6 || i == 9 || i == 10; }
} // namespace

VstIntPtr FakeEffect::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    auto* fake = effect ? dynamic_cast<FakeEffect*>(static_cast<AudioEffect*>(effect->object)) : nullptr;
    if (!fake || opcode != audioMasterIdle) return 0;
    if (fake->closeOnHostIdle) fake->ui()->close();
    if (fake->onHostIdle) fake->onHostIdle();
    return 0;
}

FakeEffect::FakeEffect() : AudioEffectX(&FakeEffect::hostCallback, 1, 11) {
    for (int i = 0; i < 11; ++i) values[i] = kDefaults[i];
    auto* ed = new CStaticCurveEditor(this, this, parameterRow(0), kNumParameters);
    curve = ed->getCurve();
}

void FakeEffect::setParameter(VstInt32 index, float value) {
    if (index < 0 || index > 10) return;
    sent.push_back({index, value, automating});
    if (index == 4 && value < 0.0f) {
        values[4] = value + 2.0f; // the editor's display-only form
        return;
    }
    values[index] = value;
    if (index == 4) curve->setSelectedPrecision(20.0f - 19.0f * value);
    if (index == 7) setParameterAutomated(8, values[8]); // the plug-in re-applies the overlap
    if (!editor) return;
    if (isMeter(index)) ui()->setParameter(index, value);
    else ui()->parameterChanged(index);
}

void FakeEffect::setParameterAutomated(VstInt32 index, float value) {
    automating = true;
    setParameter(index, value);
    automating = false;
    if (onAutomated) onAutomated(index);
}

void FakeEffect::getParameterName(VstInt32 index, char* text) {
    if (index >= 0 && index <= 10) std::strcpy(text, kNames[index]);
}

void FakeEffect::getParameterLabel(VstInt32 index, char* text) {
    if (index >= 0 && index <= 10) std::strcpy(text, kLabels[index]);
}

void FakeEffect::getParameterDisplay(VstInt32 index, char* text) {
    if (index < 0 || index > 10) return;
    if (!overrides[index].empty()) {
        std::snprintf(text, 9, "%s", overrides[index].c_str());
        return;
    }
    float v = values[index];
    if (isMeter(index) && v <= 0.0f) std::strcpy(text, "-oo");
    else std::snprintf(text, 9, "%.4f", v); // the normalised value: enough to tell updates apart
}
