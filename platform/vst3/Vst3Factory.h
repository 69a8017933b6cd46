#pragma once
// The module's plug-in factory: one audio effect class, the effect of the
// module's description, whose instances are CVst3Effect. One factory lives
// for the module's whole life; its reference count is no owner's.
#include "platform/vst3/Vst3Interfaces.h"

namespace vst3 {

class CVst3Factory final : public IPluginFactory3 {
public:
    static CVst3Factory& instance();

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    tresult getFactoryInfo(PFactoryInfo* info) override;
    int32 countClasses() override { return 1; }
    tresult getClassInfo(int32 index, PClassInfo* info) override;
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override;
    tresult getClassInfo2(int32 index, PClassInfo2* info) override;
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    tresult setHostContext(FUnknown*) override { return kResultOk; }
};

// The interface version the factory says the class is built for.
constexpr const char* kInterfaceVersion = "VST 3.7.0";

} // namespace vst3
