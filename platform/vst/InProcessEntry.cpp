// The module's VST entry for a program that links the effect itself (a
// fuzz target, a benchmark): without the entry symbol named main, which
// such a program has of its own.
#include "platform/vst/PluginEntry.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    AudioEffect* effect = createEffectInstance(audioMaster);
    return effect ? effect->getAeffect() : nullptr;
}
