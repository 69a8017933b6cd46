// A stereo gain built on the effect base, to prove the layer end to end:
// parameter 0 is the gain (0..2 linear, 0.5 is unity), parameter 1 a meter
// that reports the output peak of each half of every block through the
// host's automation path, the way the real plug-in reports its meters.
#include "platform/vst/AudioEffectX.h"
#include "platform/vst/PluginEntry.h"

#include <algorithm>
#include <cmath>

namespace {

enum { kGain, kPeak, kNumParams };

class CTestGain : public AudioEffectX {
public:
    explicit CTestGain(audioMasterCallback host) : AudioEffectX(host, 1, kNumParams) {
        setUniqueID(fourCharCode('Q', 'v', 'T', 'g'));
        setNumInputs(2);
        setNumOutputs(2);
        vst_strncpy(programName, "Default", kVstMaxProgNameLen);
    }

    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override {
        float gain = 2.0f * values[kGain];
        VstInt32 half = frames / 2;
        float peak = 0.0f;
        for (VstInt32 i = 0; i < frames; ++i) {
            for (int c = 0; c < 2; ++c) {
                outputs[c][i] = gain * inputs[c][i];
                peak = std::max(peak, std::fabs(outputs[c][i]));
            }
            if (i + 1 == half || i + 1 == frames) {
                setParameterAutomated(kPeak, peak);
                peak = 0.0f;
            }
        }
    }

    void setParameter(VstInt32 index, float value) override { values[index] = value; }
    float getParameter(VstInt32 index) override { return values[index]; }
    void getParameterName(VstInt32 index, char* text) override {
        vst_strncpy(text, index == kGain ? "Gain" : "Peak", kVstMaxParamStrLen);
    }
    void getParameterLabel(VstInt32, char* text) override { vst_strncpy(text, "dB", kVstMaxParamStrLen); }
    void getParameterDisplay(VstInt32 index, char* text) override {
        dB2string(index == kGain ? 2.0f * values[kGain] : values[kPeak], text, kVstMaxParamStrLen);
    }
    void setProgramName(char* name) override { vst_strncpy(programName, name, kVstMaxProgNameLen); }
    void getProgramName(char* name) override { vst_strncpy(name, programName, kVstMaxProgNameLen); }
    bool getEffectName(char* text) override { vst_strncpy(text, "QV Test Gain", kVstMaxEffectNameLen); return true; }
    bool getVendorString(char* text) override { vst_strncpy(text, "Tervane", kVstMaxVendorStrLen); return true; }
    bool getProductString(char* text) override {
        vst_strncpy(text, "Quorvala test gain", kVstMaxProductStrLen);
        return true;
    }
    VstInt32 getVendorVersion() override { return 1000; }

private:
    float values[kNumParams] = {0.5f, 0.0f};
    char programName[kVstMaxProgNameLen + 1];
};

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback host, uint8_t) {
    return new CTestGain(host);
}
