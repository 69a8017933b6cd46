// The module's one effect: the host's entry call creates it here.
#include "platform/vst/PluginEntry.h"
#include "plugin/Meters.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster, uint8_t face)
{
    return new CMeters(audioMaster, face);
}
