#pragma once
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

protected:
    ~CDynamicsSwitches() = default; // never deleted through this interface
};
