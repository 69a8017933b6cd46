#pragma once
// One VST 2.4 plug-in module: the shared library, its entry point and the
// effect it created, with the few dispatcher calls qvhost makes.
#include "platform/vst/AEffect.h"

#include <string>

class CPluginModule {
public:
    ~CPluginModule();
    // Loads the library and creates its effect; false with a one-line reason.
    bool load(const std::string& path, audioMasterCallback host, std::string& error);
    // effClose; the effect is gone afterwards.
    void close();
    // The order real hosts use: open, rate and block size, mains on, start processing.
    void start(float sampleRate, VstInt32 blockSize) const;
    // Stop processing, mains off.
    void stop() const;

    AEffect* effect() const { return fx; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const;
    // A text opcode's answer, always terminated, whatever the plug-in wrote.
    std::string text(VstInt32 opcode, VstInt32 index = 0) const;
    std::string parameterName(VstInt32 index) const { return text(effGetParamName, index); }
    std::string parameterLabel(VstInt32 index) const { return text(effGetParamLabel, index); }
    std::string parameterDisplay(VstInt32 index) const { return text(effGetParamDisplay, index); }

private:
    void* library = nullptr;
    AEffect* fx = nullptr;
};
