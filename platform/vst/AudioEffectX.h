#pragma once
// The VST 2.x half of the effect base: names, vendor, category, capability
// queries, the process start/stop notifications and the editor's content scale.
#include "platform/vst/AudioEffect.h"

class AudioEffectX : public AudioEffect {
public:
    using AudioEffect::AudioEffect;

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Buffers: kVstMaxEffectNameLen, kVstMaxVendorStrLen, kVstMaxProductStrLen and a terminator.
    virtual bool getEffectName(char*) { return false; }
    virtual bool getVendorString(char*) { return false; }
    virtual bool getProductString(char*) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    // 1 yes, -1 no, 0 does not know.
    virtual VstInt32 canDo(char*) { return 0; }
    virtual VstPlugCategory getPlugCategory() { return kPlugCategUnknown; }
    virtual bool canParameterBeAutomated(VstInt32) { return true; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    // effVendorSpecific calls other than the content scale: a plug-in's
    // private extensions. 0 for a call it does not know.
    virtual VstIntPtr vendorSpecific(VstInt32, VstIntPtr, void*, float) { return 0; }
};
