// Modules that are not proper VST 2.4 plug-ins, one per compile definition,
// for qvhost's error cases; QV_MAIN_ONLY is a minimal good one that only
// exports the older entry name, QV_HOSTILE_TEXT the same with terminal
// control sequences in every text it gives.
#include "platform/vst/AEffect.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

#if defined(QV_NO_ENTRY)
EXPORT int notAnEntryPoint() { return 0; }
#elif defined(QV_NULL_ENTRY)
EXPORT AEffect* VSTPluginMain(audioMasterCallback) { return nullptr; }
#else
namespace {
#if defined(QV_HOSTILE_TEXT)
// Sets the terminal's title, clears the screen, rings and returns the cursor.
const char kText[] = "Evil\x1b]0;owned\x07\x1b[2J\r";
#else
const char kText[] = "Main Only";
#endif

VstIntPtr VSTCALLBACK dispatch(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    const bool text = opcode == effGetEffectName
#if defined(QV_HOSTILE_TEXT)
                      || opcode == effGetVendorString || opcode == effGetParamName || opcode == effGetParamLabel ||
                      opcode == effGetParamDisplay
#endif
        ;
    if (text && ptr) {
        for (unsigned i = 0; i < sizeof kText; ++i) static_cast<char*>(ptr)[i] = kText[i];
        return 1;
    }
    return 0;
}
void VSTCALLBACK setParameter(AEffect*, VstInt32, float) {}
float VSTCALLBACK getParameter(AEffect*, VstInt32) { return 0.0f; }
void VSTCALLBACK copy(AEffect*, float** in, float** out, VstInt32 n) {
    for (int c = 0; c < 2; ++c)
        for (VstInt32 i = 0; i < n; ++i) out[c][i] = in[c][i];
}
AEffect effect = [] {
    AEffect e{};
#if defined(QV_WRONG_MAGIC)
    e.magic = fourCharCode('N', 'o', 'p', 'e');
#else
    e.magic = kEffectMagic;
#endif
    e.dispatcher = dispatch;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.processReplacing = copy;
    e.numInputs = e.numOutputs = 2;
#if defined(QV_HOSTILE_TEXT)
    e.numParams = 1;
#endif
    e.flags = effFlagsCanReplacing;
    return e;
}();
}  // namespace

#if defined(QV_WRONG_MAGIC)
EXPORT AEffect* VSTPluginMain(audioMasterCallback) { return &effect; }
#else
EXPORT AEffect* oldEntry(audioMasterCallback) asm("main");
EXPORT AEffect* oldEntry(audioMasterCallback) { return &effect; }
#endif
#endif
