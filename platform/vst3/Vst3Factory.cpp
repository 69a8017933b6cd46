#include "platform/vst3/Vst3Factory.h"

#include "core/EffectDescription.h"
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

// A text field of either kind of class record.
template <size_t n>
void put(char8 (&field)[n], const char* text) { copyBytes(field, n, text); }
template <size_t n>
void put(TChar (&field)[n], const char* text) { copyText(field, n, text); }

// The fields every class record has, then those of the second and third.
template <class Info>
void describeClass(Info& info)
{
    info = Info{};
    copyClassId(info.cid);
    info.cardinality = kManyInstances;
    put(info.category, kVstAudioEffectClass);
    put(info.name, described().name);
}

template <class Info>
void describeClassFully(Info& info)
{
    describeClass(info);
    put(info.subCategories, described().vst3Categories);
    put(info.vendor, described().vendor);
    put(info.version, described().version);
    put(info.sdkVersion, kInterfaceVersion);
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
    describeClass(*info);
    return kResultOk;
}

tresult CVst3Factory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (index != 0 || !info)
        return kInvalidArgument;
    describeClassFully(*info);
    return kResultOk;
}

tresult CVst3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (index != 0 || !info)
        return kInvalidArgument;
    describeClassFully(*info);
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
