// The module's VST entry for a program that links the effect itself (a
// fuzz target, a benchmark): without the entry symbol named main, which
// such a program has of its own.
#include "platform/vst/PluginEntry.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    AudioEffect* effect = createVersionedEffect(audioMaster, kFaceVst2);
    return effect ? effect->getAeffect() : nullptr;
}
