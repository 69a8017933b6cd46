// The two symbols a plug-in module exports: VSTPluginMain, and the same
// entry under the older name main that some hosts still look up.
#include "platform/vst/PluginEntry.h"

#define VST_EXPORT extern "C" __attribute__((visibility("default")))

VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
    // A host that does not answer the version query is no VST 2 host.
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    AudioEffect* effect = createEffectInstance(audioMaster, kFaceVst2);
    return effect ? effect->getAeffect() : nullptr;
}

// A C++ function may not be named main, so the symbol gets its name from the assembler.
VST_EXPORT AEffect* vstMainEntry(audioMasterCallback audioMaster) asm("main");
VST_EXPORT AEffect* vstMainEntry(audioMasterCallback audioMaster) {
    return VSTPluginMain(audioMaster);
}
