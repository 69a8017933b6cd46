#pragma once
#include <cstdint>
// What the curve view switches on the plug-in besides its parameters: the
// detector that drives the curve and the bypass of the processing stage.
// The plug-in object implements it; the editor holds it next to the effect.
class CDynamicsSwitches {
public:
    virtual void selectRmsDetector() = 0;
    virtual void selectPeakDetector() = 0;
    virtual bool isBypassed() const = 0;
    virtual void setBypass(bool bypassed) = 0;
    // The user changed the curve, the detector or the bypass in the editor
    // (user-interface thread): the plug-in tells its host.
    virtual void editedByUser() {}

    // The factory presets the editor's menu offers: their names, the curve
    // (with the RMS detector, not bypassed) put in place of the user's, and
    // each user parameter's value (normalised), which the editor sets as
    // the user's edits so that the host records them.
    virtual int32_t factoryPresetCount() const { return 0; }
    virtual const char* factoryPresetName(int32_t) const { return ""; }
    virtual bool applyFactoryPresetCurve(int32_t) { return false; }
    virtual float factoryPresetValue(int32_t, int32_t) const { return 0.0f; }

protected:
    ~CDynamicsSwitches() = default; // never deleted through this interface
};
