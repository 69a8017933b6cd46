#include "platform/vst3/Vst3Factory.h"

#include "platform/vst/EffectDescription.h"
#include "platform/vst3/Vst3Effect.h"
#include "platform/vst3/Vst3Text.h"

namespace vst3 {

namespace {

const SEffectDescription& described() { return effectDescription(); }

bool isOurClass(FIDString cid)
{
    if (!cid)
        return false;
    for (int i = 0; i < 16; ++i)
        if (uint8_t(cid[i]) != described().vst3ClassId[i])
            return false;
    return true;
}

void copyClassId(char8* cid)
{
    for (int i = 0; i < 16; ++i)
        cid[i] = char8(described().vst3ClassId[i]);
}

} // namespace

CVst3Factory& CVst3Factory::instance()
{
    static CVst3Factory factory;
    return factory;
}

tresult CVst3Factory::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (sameUid(iid, FUnknown::iid) || sameUid(iid, IPluginFactory::iid) || sameUid(iid, IPluginFactory2::iid) ||
        sameUid(iid, IPluginFactory3::iid)) {
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult CVst3Factory::getFactoryInfo(PFactoryInfo* info)
{
    if (!info)
        return kInvalidArgument;
    *info = PFactoryInfo{};
    copyBytes(info->vendor, sizeof info->vendor, described().vendor);
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
}

tresult CVst3Factory::getClassInfo(int32 index, PClassInfo* info)
{
    if (index != 0 || !info)
        return kInvalidArgument;
    *info = PClassInfo{};
    copyClassId(info->cid);
    info->cardinality = kManyInstances;
    copyBytes(info->category, sizeof info->category, kVstAudioEffectClass);
    copyBytes(info->name, sizeof info->name, described().name);
    return kResultOk;
}

tresult CVst3Factory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (index != 0 || !info)
        return kInvalidArgument;
    *info = PClassInfo2{};
    copyClassId(info->cid);
    info->cardinality = kManyInstances;
    copyBytes(info->category, sizeof info->category, kVstAudioEffectClass);
    copyBytes(info->name, sizeof info->name, described().name);
    copyBytes(info->subCategories, sizeof info->subCategories, kSubCategories);
    copyBytes(info->vendor, sizeof info->vendor, described().vendor);
    copyBytes(info->version, sizeof info->version, described().version);
    copyBytes(info->sdkVersion, sizeof info->sdkVersion, kInterfaceVersion);
    return kResultOk;
}

tresult CVst3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (index != 0 || !info)
        return kInvalidArgument;
    *info = PClassInfoW{};
    copyClassId(info->cid);
    info->cardinality = kManyInstances;
    copyBytes(info->category, sizeof info->category, kVstAudioEffectClass);
    copyText(info->name, 64, described().name);
    copyBytes(info->subCategories, sizeof info->subCategories, kSubCategories);
    copyText(info->vendor, 64, described().vendor);
    copyText(info->version, 64, described().version);
    copyText(info->sdkVersion, 64, kInterfaceVersion);
    return kResultOk;
}

tresult CVst3Factory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!isOurClass(cid) || !iid)
        return kNoInterface;
    CVst3Effect* effect = CVst3Effect::create();
    if (!effect)
        return kResultFalse;
    const tresult found = effect->queryInterface(iid, obj);
    effect->release(); // the caller's reference is the one queryInterface added
    return found;
}

} // namespace vst3
