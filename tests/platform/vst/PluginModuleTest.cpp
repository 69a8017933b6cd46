// The test gain module as a host loads it: what it exports, how its entry
// answers hosts, and the dispatcher and processing through its record.
#include "platform/vst/AEffect.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

using Entry = AEffect* (*)(audioMasterCallback);

VstIntPtr VSTCALLBACK versionHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}
VstIntPtr VSTCALLBACK silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

class GainModule : public ::testing::Test {
protected:
    void SetUp() override {
        handle = dlopen(QV_TEST_GAIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        entry = reinterpret_cast<Entry>(dlsym(handle, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override { if (handle) dlclose(handle); }
    VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
        return e->dispatcher(e, opcode, index, value, ptr, 0.0f);
    }
    std::string text(AEffect* e, VstInt32 opcode, VstInt32 index = 0) {
        char buffer[256] = {};
        dispatch(e, opcode, index, 0, buffer);
        return buffer;
    }
    void* handle = nullptr;
    Entry entry = nullptr;
};

TEST_F(GainModule, ExportsOnlyItsTwoEntryPoints) {
    FILE* nm = popen("nm -D --defined-only " QV_TEST_GAIN_PATH, "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> symbols;
    char address[64], type[8], name[512];
    while (std::fscanf(nm, "%63s %7s %511s", address, type, name) == 3)
        symbols.insert(name);
    pclose(nm);
    EXPECT_EQ(symbols, (std::set<std::string>{"VSTPluginMain", "main"}));
    EXPECT_EQ(dlsym(handle, "createEffectInstance"), nullptr);
}

TEST_F(GainModule, EntryRefusesHostsThatGiveNoVersion) {
    EXPECT_EQ(entry(nullptr), nullptr);
    EXPECT_EQ(entry(silentHost), nullptr);
}

TEST_F(GainModule, BothEntryNamesCreateAnEffectThatAnswersTheHost) {
    auto oldEntry = reinterpret_cast<Entry>(dlsym(handle, "main"));
    ASSERT_NE(oldEntry, nullptr);
    for (Entry e : {entry, oldEntry}) {
        AEffect* fx = e(versionHost);
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->magic, kEffectMagic);
        EXPECT_EQ(fx->uniqueID, fourCharCode('Q', 'v', 'T', 'g'));
        EXPECT_EQ(fx->numInputs, 2);
        EXPECT_EQ(fx->numOutputs, 2);
        EXPECT_EQ(fx->numParams, 2);
        dispatch(fx, effOpen);
        EXPECT_EQ(text(fx, effGetEffectName), "QV Test Gain");
        EXPECT_EQ(text(fx, effGetVendorString), "Tervane");
        EXPECT_EQ(text(fx, effGetProgramName), "Default");
        EXPECT_EQ(text(fx, effGetParamName, 0), "Gain");
        EXPECT_EQ(text(fx, effGetParamDisplay, 0), "0.000000");
        EXPECT_EQ(dispatch(fx, effGetVendorVersion), 1000);
        EXPECT_EQ(dispatch(fx, effGetVstVersion), 2400);
        EXPECT_EQ(dispatch(fx, effGetParamName, 0, 0, nullptr), 0);
        EXPECT_EQ(dispatch(fx, 12345), 0);

        fx->setParameter(fx, 0, 0.25f);  // gain 0.5
        EXPECT_EQ(fx->getParameter(fx, 0), 0.25f);
        float left[3] = {1.0f, -0.5f, 0.25f}, right[3] = {0.5f, 0.5f, 0.5f}, out[2][3];
        float* inputs[2] = {left, right};
        float* outputs[2] = {out[0], out[1]};
        fx->processReplacing(fx, inputs, outputs, 3);
        EXPECT_EQ(out[0][1], -0.25f);
        EXPECT_EQ(out[1][2], 0.25f);
        EXPECT_EQ(dispatch(fx, effClose), 1);
    }
}

}  // namespace
