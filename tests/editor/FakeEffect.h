#pragma once
// A stand-in for the plug-in object in the editor tests: the parameter table's
// names and labels, stored values as atomics (the meter display is read on the
// user-interface thread while the "audio" thread writes), the editor with the
// curve it creates, and a record of what the editor sent to the plug-in.
#include "curve/StaticCurve.h"
#include "editor/DynamicsSwitches.h"
#include "editor/StaticCurveEditor.h"
#include "platform/vst/AudioEffectX.h"
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

class FakeEffect : public AudioEffectX, public CDynamicsSwitches {
public:
    struct Sent { int32_t index; float value; bool automated; };

    FakeEffect();
    ~FakeEffect() override { delete curve; } // the base deletes the editor afterwards

    CStaticCurveEditor* ui() const { return static_cast<CStaticCurveEditor*>(editor); }
    CStaticCurve* getCurve() const { return curve; }

    void processReplacing(float**, float**, VstInt32) override {}
    void setParameter(VstInt32 index, float value) override;
    void setParameterAutomated(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override { return index >= 0 && index < 11 ? values[index].load() : 0.0f; }
    void getParameterName(VstInt32 index, char* text) override;
    void getParameterLabel(VstInt32 index, char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;

    void selectRmsDetector() override { rmsMode = true; ++detectorSwitches; }
    void selectPeakDetector() override { rmsMode = false; ++detectorSwitches; }
    bool isBypassed() const override { return bypass; }
    void setBypass(bool b) override { bypass = b; }

    // A display text to report instead of the formatted value (empty: none).
    void setDisplayOverride(int32_t index, const char* text) { overrides[index] = text; }

    // The host closes the editor from inside its idle (as some hosts do).
    bool closeOnHostIdle = false;
    // Run at every host idle (the tracking loop of a drag idles the host),
    // and after every automated change, where the host would hear of it.
    std::function<void()> onHostIdle;
    std::function<void(int32_t index)> onAutomated;

    std::atomic<float> values[11];
    std::vector<Sent> sent; // user-interface thread only
    std::atomic<bool> rmsMode{true};
    std::atomic<bool> bypass{false};
    int detectorSwitches = 0;

private:
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void*, float);

    CStaticCurve* curve;
    std::string overrides[11];
    bool automating = false;
};
