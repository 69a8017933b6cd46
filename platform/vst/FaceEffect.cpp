// The module's effect as its faces create it.
#include "core/EffectDescription.h"
#include "platform/vst/PluginEntry.h"

AudioEffect* createVersionedEffect(audioMasterCallback audioMaster, uint8_t face)
{
    // A host that does not answer the version query is no VST 2 host.
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    return createEffectInstance(audioMaster, face);
}

AEffect* createFaceEffect(audioMasterCallback audioMaster, uint8_t face)
{
    AudioEffect* effect = createVersionedEffect(audioMaster, face);
    AEffect* fx = effect ? effect->getAeffect() : nullptr;
    if (!fx)
        return nullptr;
    bool fits = fx->magic == kEffectMagic && fx->processReplacing && fx->numInputs == 2 && fx->numOutputs == 2;
    const SEffectDescription& d = effectDescription();
    for (int32_t i = 0; i < d.parameterCount; ++i)
        fits = fits && (!(d.parameters[i].faces & face) || int32_t(d.parameters[i].id) < fx->numParams);
    if (!fits) {
        fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
        return nullptr;
    }
    return fx;
}
