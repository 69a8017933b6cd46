// A second effect through every face: each shows the tiny gain's name, its
// parameters in their units and its sound, and nothing of Quorvala's, so the
// faces take every fact from the effect's description. Its later parameter
// (the polarity switch, id 2, after the bypass's 1) is in every face but the
// VST 2.4 face, as a parameter added to Quorvala would be.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <string>

#include "lv2/core/lv2.h"
#include "core/StateCodec.h"
#include "platform/vst/AEffect.h"
#include "platform/vst3/Vst3Text.h"
#include "tests/platform/clap/ClapTestHost.h"
#include "tests/platform/vst3/Vst3TestHost.h"

namespace {

// -12 dB: the level's normalised 0.25 on its -24..+24 dB range.
const float kQuarterGain = float(std::pow(10.0, -12.0 / 20.0));

// Answers the version query and gives 0 to every other opcode, so what the test sees cannot depend
// on any further host service.
VstIntPtr VSTCALLBACK silentHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// A file that cannot be opened gives an empty string, not an error. A search for a wanted text
// then fails as it should, but a search for an unwanted one would pass.
std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// No face's code brings a word of Quorvala's along.
TEST(TinyGain, noModuleHoldsQuorvalasNamesTagsOrTexts)
{
    for (const char* module : {QV_TINYGAIN_VST, QV_TINYGAIN_LV2, QV_VST3_MODULE_PATH, QV_CLAP_MODULE_PATH}) {
        std::ifstream in(module, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // A missing or unreadable module also reads as no bytes, and every search below would then
        // pass without having looked at anything.
        ASSERT_FALSE(bytes.empty()) << module;
        for (const char* word : {"Quorvala", "quorvala", "Qvla", "QvS3", "TvCs", "Vstup", "Zmeny", "Fx|Dynamics"})
            EXPECT_EQ(bytes.find(word), std::string::npos) << word << " in " << module;
    }
}

TEST(TinyGain, theVstFaceShowsItsNameItsParameterAndItsGain)
{
    // RTLD_NOW resolves functions at load time, so an unresolved one fails at the assertion below
    // with dlerror's text instead of at a later call. RTLD_LOCAL keeps this module's symbols from
    // serving modules loaded after it.
    void* library = dlopen(QV_TINYGAIN_VST, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto main = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
    ASSERT_NE(main, nullptr);
    AEffect* fx = main(silentHost);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->numParams, 1);
    EXPECT_EQ(fx->uniqueID, ('T' << 24) | ('n' << 16) | ('G' << 8) | 'n');
    EXPECT_FALSE(fx->flags & effFlagsHasEditor);
    char text[256] = {};
    fx->dispatcher(fx, effGetEffectName, 0, 0, text, 0.0f);
    EXPECT_STREQ(text, "Tiny Gain");
    fx->dispatcher(fx, effGetParamName, 0, 0, text, 0.0f);
    EXPECT_STREQ(text, "Level");
    fx->setParameter(fx, 0, 0.25f);
    float in[2][4] = {{1, 1, 1, 1}, {-1, -1, -1, -1}}, out[2][4] = {};
    float* ins[2] = {in[0], in[1]};
    float* outs[2] = {out[0], out[1]};
    fx->processReplacing(fx, ins, outs, 4);
    // The switch has no VST 2.4 parameter, so it stays at its default of 1, which turns the sign:
    // the left input of 1 gives about -0.2512 and the right input of -1 gives +0.2512.
    EXPECT_FLOAT_EQ(out[0][3], -kQuarterGain) << "the later switch at its default";
    EXPECT_FLOAT_EQ(out[1][3], kQuarterGain);
    // effClose deletes the effect, whose code is in the library, so it has to run before dlclose
    // unmaps that code.
    fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
    dlclose(library);
}

TEST(TinyGain, theLv2FaceHasItsPortsDataAndGainAndNoEditor)
{
    const std::string bundle = QV_TINYGAIN_LV2_BUNDLE;
    const std::string data = fileText(bundle + "/tinygain.ttl");
    EXPECT_NE(data.find("doap:name \"Tiny Gain\""), std::string::npos) << data;
    EXPECT_NE(data.find("lv2:symbol \"level\""), std::string::npos) << data;
    EXPECT_NE(data.find("lv2:symbol \"invert\""), std::string::npos) << data;
    EXPECT_NE(data.find("lv2:AmplifierPlugin"), std::string::npos) << data;
    // These must be absent. The wanted texts above have already shown that the file was read, so
    // an empty string cannot pass the test here.
    for (const char* foreign : {"Quorvala", "ui:X11UI", "state:interface", "notify"})
        EXPECT_EQ(data.find(foreign), std::string::npos) << foreign;
    EXPECT_NE(fileText(bundle + "/presets.ttl").find("\"Half\""), std::string::npos);

    void* library = dlopen(QV_TINYGAIN_LV2, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2_descriptor"));
    ASSERT_NE(entry, nullptr);
    const LV2_Descriptor* d = entry(0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->URI, "urn:tervane:tests:tinygain");
    // LV2 ends the feature list with a null pointer, so this is a host that offers no feature at
    // all; the instance must still come up.
    const LV2_Feature* none[] = {nullptr};
    LV2_Handle h = d->instantiate(d, 48000.0, bundle.c_str(), none);
    ASSERT_NE(h, nullptr);
    float in[2][4] = {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}}, out[2][4] = {};
    // The face gets the control values through these addresses, so both variables must live until
    // the last run. Invert is set to 0 because its default of 1 would turn the sign.
    float level = -12.0f, invert = 0.0f; // the ports' units
    // Port indexes count the two inputs, the two outputs, then the parameters in table order.
    d->connect_port(h, 0, in[0]);
    d->connect_port(h, 1, in[1]);
    d->connect_port(h, 2, out[0]);
    d->connect_port(h, 3, out[1]);
    d->connect_port(h, 4, &level);
    d->connect_port(h, 5, &invert);
    d->activate(h);
    d->run(h, 4);
    EXPECT_NEAR(out[0][3], kQuarterGain, 1e-6);
    EXPECT_NEAR(out[1][3], 0.5f * kQuarterGain, 1e-6);
    d->deactivate(h);
    d->cleanup(h);
    dlclose(library);
}

TEST(TinyGain, theVst3FaceShowsItsParameterThenTheBypassAndItsGain)
{
    vst3test::CVst3TestHost host(48000.0, 64);
    ASSERT_NE(host.controller, nullptr);
    EXPECT_EQ(host.controller->getParameterCount(), 4); // and the bypass, the program of its preset
    vst3::ParameterInfo info{};
    ASSERT_EQ(host.controller->getParameterInfo(0, info), vst3::kResultOk);
    EXPECT_EQ(vst3::utf8Of(info.title, 128), "Level");
    EXPECT_EQ(vst3::utf8Of(info.units, 128), "dB");
    ASSERT_EQ(host.controller->getParameterInfo(1, info), vst3::kResultOk);
    // Position and id differ here: index 1 holds id 2, because id 1 belongs to the bypass. Calls
    // that take an id, such as getParamNormalized, need the 2.
    EXPECT_EQ(info.id, 2u);
    EXPECT_EQ(vst3::utf8Of(info.title, 128), "Invert");
    EXPECT_EQ(host.controller->normalizedParamToPlain(0, 0.25), -12.0);
    vst3::IPlugView* view = host.controller->createView("editor");
    EXPECT_EQ(view, nullptr) << "no editor";
    // In VST 3 the controller and the processor hold their own values: this call sets the first,
    // and the change list carries the same value to the second with the block.
    host.controller->setParamNormalized(0, 0.25);
    vst3test::CParamChanges changes;
    changes.add(0, 0, 0.25);
    changes.add(2, 0, 0.0);
    for (int i = 0; i < 4; ++i)
        host.in(0)[i] = host.in(1)[i] = 1.0f;
    host.process(4, &changes);
    EXPECT_FLOAT_EQ(host.out(0)[3], kQuarterGain);
    const std::string saved = host.state();
    EXPECT_EQ(saved.substr(0, 4), "TgS3");
    EXPECT_NE(saved.find("invert"), std::string::npos);

    // A state saved before the switch existed names only the level: the
    // switch takes the value that keeps that state's sound, not its default.
    core::SStateFormat older;
    older.tag = "TgS3";
    older.keys = {{"level", -24.0, 24.0, 0.0, 0}};
    older.documentLimit = 1024;
    vst3test::CVst3TestHost reopened(48000.0, 64);
    // The fresh instance stands at 1, so the 0 after setState can only come from loading the older
    // state. The level's -12 dB comes back as (-12 + 24) / 48 = 0.25.
    EXPECT_EQ(reopened.controller->getParamNormalized(2), 1.0);
    ASSERT_EQ(reopened.setState(core::encodeState(older, {-12.0}, "")), vst3::kResultOk);
    EXPECT_EQ(reopened.controller->getParamNormalized(0), 0.25);
    EXPECT_EQ(reopened.controller->getParamNormalized(2), 0.0);
}

TEST(TinyGain, theClapFaceShowsItsParameterThenTheBypassAndItsGain)
{
    CClapTestHost host;
    ASSERT_TRUE(host.create());
    EXPECT_STREQ(host.plugin->desc->name, "Tiny Gain");
    EXPECT_STREQ(host.plugin->desc->id, "com.tervane.tests.tinygain");
    ASSERT_EQ(host.params->count(host.plugin), 3u);
    clap_param_info_t info{};
    ASSERT_TRUE(host.params->get_info(host.plugin, 0, &info));
    EXPECT_STREQ(info.name, "Level");
    EXPECT_EQ(info.min_value, -24.0);
    EXPECT_EQ(info.max_value, 24.0);
    ASSERT_TRUE(host.params->get_info(host.plugin, 1, &info));
    EXPECT_EQ(info.id, 2u);
    EXPECT_STREQ(info.name, "Invert");
    ASSERT_TRUE(host.params->get_info(host.plugin, 2, &info));
    EXPECT_EQ(info.id, 1u) << "the bypass's id is the description's";
    EXPECT_STREQ(info.name, "Bypass");
    ASSERT_TRUE(host.activate(48000.0, 64));
    for (int i = 0; i < 4; ++i)
        host.in[0][size_t(i)] = host.in[1][size_t(i)] = 1.0f;
    // CLAP events carry plain values, so the level is sent as -12 dB, not as 0.25.
    host.process(4, {{0, 0, -12.0}, {0, 2, 0.0}});
    EXPECT_NEAR(host.out[0][3], kQuarterGain, 1e-6);
    // Only the switch is sent, so the same magnitude with the other sign shows that the level held
    // from the block before.
    host.process(4, {{0, 2, 1.0}});
    EXPECT_NEAR(host.out[0][3], -kQuarterGain, 1e-6);
    EXPECT_EQ(host.save().substr(0, 4), "TgCs");
    host.destroy();
}

} // namespace
