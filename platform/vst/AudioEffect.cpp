#include "platform/vst/AudioEffect.h"

#include <cmath>

namespace {

AudioEffect* effectOf(AEffect* e) {
    return e ? static_cast<AudioEffect*>(e->object) : nullptr;
}

bool validIndex(AEffect* e, VstInt32 index) {
    return index >= 0 && index < e->numParams;
}

// The record's function pointers: hosts call these directly.
VstIntPtr VSTCALLBACK dispatchEffect(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                     float opt) {
    AudioEffect* effect = effectOf(e);
    return effect ? effect->dispatcher(opcode, index, value, ptr, opt) : 0;
}

// The deprecated accumulating process: 2.4 hosts use processReplacing, and
// accumulating would need buffers of our own on the audio thread.
void VSTCALLBACK processAccumulating(AEffect*, float**, float**, VstInt32) {}

void VSTCALLBACK processReplacingEffect(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    AudioEffect* effect = effectOf(e);
    if (effect && frames >= 0)
        effect->processReplacing(inputs, outputs, frames);
}

void VSTCALLBACK processDoubleEffect(AEffect* e, double** inputs, double** outputs, VstInt32 frames) {
    AudioEffect* effect = effectOf(e);
    if (effect && frames >= 0)
        effect->processDoubleReplacing(inputs, outputs, frames);
}

void VSTCALLBACK setParameterEffect(AEffect* e, VstInt32 index, float value) {
    AudioEffect* effect = effectOf(e);
    if (effect && validIndex(e, index))
        effect->setParameter(index, value);
}

float VSTCALLBACK getParameterEffect(AEffect* e, VstInt32 index) {
    AudioEffect* effect = effectOf(e);
    return effect && validIndex(e, index) ? effect->getParameter(index) : 0.0f;
}

void copyUpTo(char* text, const char* src, VstInt32 maxLen) {
    vst_strncpy(text, src, static_cast<size_t>(maxLen));
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams), cEffect() {
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processAccumulating;
    cEffect.setParameter = setParameterEffect;
    cEffect.getParameter = getParameterEffect;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    // A stereo effect unless the plug-in says otherwise.
    cEffect.numInputs = 2;
    cEffect.numOutputs = 2;
    cEffect.flags = effFlagsCanReplacing;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEffect;
    cEffect.processDoubleReplacing = processDoubleEffect;
}

AudioEffect::~AudioEffect() {
    delete editor;
}

bool AudioEffect::needsBuffer(VstInt32 opcode) {
    switch (opcode) {
    case effSetProgramName: case effGetProgramName:
    case effGetParamLabel: case effGetParamDisplay: case effGetParamName:
    case effEditGetRect: case effGetChunk: case effSetChunk:
    case effString2Parameter: case effGetProgramNameIndexed:
    case effGetInputProperties: case effGetOutputProperties: case effGetParameterProperties:
    case effGetEffectName: case effGetVendorString: case effGetProductString: case effCanDo:
        return true;
    default:
        return false;
    }
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    if (!ptr && needsBuffer(opcode))
        return 0;
    char* text = static_cast<char*>(ptr);
    bool paramIndex = index >= 0 && index < numParams;
    switch (opcode) {
    case effOpen: open(); return 0;
    // The host's last call: nothing of the effect may be used after it.
    case effClose: close(); delete this; return 1;
    case effSetProgram:
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram: return getProgram();
    case effSetProgramName: setProgramName(text); return 0;
    case effGetProgramName: getProgramName(text); return 0;
    case effGetParamLabel: if (paramIndex) getParameterLabel(index, text); return 0;
    case effGetParamDisplay: if (paramIndex) getParameterDisplay(index, text); return 0;
    case effGetParamName: if (paramIndex) getParameterName(index, text); return 0;
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(static_cast<VstInt32>(value)); return 0;
    case effMainsChanged: if (value) resume(); else suspend(); return 0;
    case effEditGetRect: return editor && editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen: return editor && editor->open(ptr) ? 1 : 0;
    case effEditClose: if (editor) editor->close(); return 0;
    case effEditIdle: if (editor) editor->idle(); return 0;
    default: return 0;
    }
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    setParameter(index, value);
    automate(index, value);
}

void AudioEffect::automate(VstInt32 index, float value) {
    if (audioMaster)
        audioMaster(&cEffect, audioMasterAutomate, index, 0, nullptr, value);
}

bool AudioEffect::sizeWindow(VstInt32 width, VstInt32 height) {
    return audioMaster && audioMaster(&cEffect, audioMasterSizeWindow, width, height, nullptr, 0.0f) != 0;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::setFlag(VstInt32 flag, bool state) {
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

void AudioEffect::float2string(float value, char* text, VstInt32 maxLen) {
    if (!text || maxLen < 0)
        return;
    if (std::isnan(value))
        return copyUpTo(text, "nan", maxLen);
    if (std::isinf(value))
        return copyUpTo(text, value > 0 ? "+oo" : "-oo", maxLen);

    bool negative = value < 0;
    double magnitude = std::fabs(static_cast<double>(value));
    double whole = std::floor(magnitude);
    char digits[40];  // a float's integer part has at most 39 digits
    int numDigits = 0;
    for (double rest = whole; numDigits == 0 || rest >= 1.0; rest = std::floor(rest / 10.0))
        digits[numDigits++] = static_cast<char>('0' + static_cast<int>(std::fmod(rest, 10.0)));
    // Sign, digits and the point must fit; cutting integer digits would show a wrong number.
    if ((negative ? 1 : 0) + numDigits + 1 > maxLen)
        return copyUpTo(text, negative ? "-Huge!" : "Huge!", maxLen);

    int pos = 0;
    if (negative)
        text[pos++] = '-';
    while (numDigits > 0)
        text[pos++] = digits[--numDigits];
    text[pos++] = '.';
    // The fraction of a float is exact in long double, and so is each step
    // of moving one decimal up: the digits are truncated, never rounded.
    long double fraction = static_cast<long double>(magnitude) - static_cast<long double>(whole);
    while (pos < maxLen) {
        fraction *= 10.0L;
        int digit = static_cast<int>(fraction);
        fraction -= digit;
        text[pos++] = static_cast<char>('0' + digit);
    }
    text[pos] = 0;
}

void AudioEffect::dB2string(float value, char* text, VstInt32 maxLen) {
    if (!text || maxLen < 0)
        return;
    if (value <= 0)
        return copyUpTo(text, "-oo", maxLen);
    float2string(static_cast<float>(20.0 * std::log10(static_cast<double>(value))), text, maxLen);
}

void AudioEffect::ms2string(float samples, char* text, VstInt32 maxLen) const {
    float2string(static_cast<float>(samples * 1000.0 / getSampleRate()), text, maxLen);
}
