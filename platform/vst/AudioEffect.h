#pragma once
// The VST 1.0 half of the effect base: it owns the effect record that the
// host sees, turns the host's calls on that record into virtual operations,
// reports parameter changes back to the host, and owns the editor.
// A plug-in derives from AudioEffectX (the 2.x half) and overrides what it
// needs; every default here is what a plain stereo effect expects.
#include "platform/vst/AEffEditor.h"
#include "platform/vst/AEffect.h"

#include <atomic>
#include <cstddef>

// Copies at most maxLen characters, pads with zeros, terminates at maxLen:
// the buffers the host passes hold maxLen + 1 characters.
inline char* vst_strncpy(char* dst, const char* src, size_t maxLen) {
    size_t i = 0;
    for (; i < maxLen && src[i]; ++i)
        dst[i] = src[i];
    for (; i <= maxLen; ++i)
        dst[i] = 0;
    return dst;
}

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    // Deletes the editor, after the derived destructors have run.
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Every host call of the dispatcher arrives here.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float newSampleRate) { sampleRate.store(newSampleRate, std::memory_order_relaxed); }
    virtual void setBlockSize(VstInt32 newBlockSize) { blockSize = newBlockSize; }

    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void processDoubleReplacing(double**, double**, VstInt32) {}

    virtual void setParameter(VstInt32, float) {}
    virtual float getParameter(VstInt32) { return 0.0f; }
    // Calls setParameter, then tells the host (automate).
    virtual void setParameterAutomated(VstInt32 index, float value);
    // Tells the host that a parameter now has this value (audioMasterAutomate,
    // value in opt), without calling setParameter: for a value the effect has
    // stored itself, such as a meter's.
    void automate(VstInt32 index, float value);
    // Asks the host to resize the editor's window (audioMasterSizeWindow);
    // true when it did.
    bool sizeWindow(VstInt32 width, VstInt32 height);

    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(char*) {}
    virtual void getProgramName(char* name) { *name = 0; }

    // Buffers hold at least kVstMaxParamStrLen characters and a terminator.
    virtual void getParameterLabel(VstInt32, char* label) { *label = 0; }
    virtual void getParameterDisplay(VstInt32, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32, char* text) { *text = 0; }

    virtual VstInt32 getVstVersion() { return kVstVersion; }

    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }

    AEffect* getAeffect() { return &cEffect; }
    audioMasterCallback getMasterCallback() const { return audioMaster; }
    float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    VstInt32 getBlockSize() const { return blockSize; }

    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }

    // Parameter texts: at most maxLen characters and a terminator.
    // value as sign, integer digits, point and truncated decimals filling maxLen.
    static void float2string(float value, char* text, VstInt32 maxLen);
    // 20·log10(value) as float2string; "-oo" for 0 or less.
    static void dB2string(float value, char* text, VstInt32 maxLen);
    // samples as milliseconds at the current sample rate, as float2string.
    void ms2string(float samples, char* text, VstInt32 maxLen) const;

protected:
    void setFlag(VstInt32 flag, bool state);
    // Opcodes whose ptr is a buffer the host must pass; a null one is ignored.
    static bool needsBuffer(VstInt32 opcode);

    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    // Atomic: hosts may announce a new rate while the audio thread runs.
    std::atomic<float> sampleRate{44100.0f};
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram = 0;
    AEffect cEffect;
};
