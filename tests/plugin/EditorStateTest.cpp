// The editor-state extension as a host of our own uses it: the document
// goes out and comes back whole, a bad one changes nothing and says why,
// and the audio after a load is the audio before the save.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/vst/EditorStateExtension.h"
#include "plugin/FactoryPresets.h"
#include "tests/curve/FloatBits.h"
#include "tests/plugin/TestHost.h"

namespace {

const std::string kFourToOne = "quorvala-editor-state 1\ndetector rms\nbypass off\n"
                               "start -60 -60\nline -20 -20\nline 0 -15\n";
const std::string kMixed = "quorvala-editor-state 1\ndetector peak\nbypass off\n"
                           "start -60 -52.5\npolyline -50 -45 -42 -40 -35 -33\n"
                           "bezier -30 -28 -20 -20 -12 -16 precision 3.5\nline 0 -8.25\n";

std::string getState(TestHost& host)
{
    SEditorStateRequest request;
    EXPECT_EQ(host.dispatch(effVendorSpecific, kEditorStateIndex, kGetEditorState, &request), 0); // size only
    std::string text(size_t(request.size), '\0');
    request.text = text.data();
    request.capacity = int64_t(text.size());
    EXPECT_EQ(host.dispatch(effVendorSpecific, kEditorStateIndex, kGetEditorState, &request), 1);
    return text;
}

// The call's result and, on a refusal, its message.
std::pair<VstIntPtr, std::string> setState(TestHost& host, const std::string& text)
{
    SEditorStateRequest request;
    request.text = const_cast<char*>(text.data());
    request.size = int64_t(text.size());
    const VstIntPtr result = host.dispatch(effVendorSpecific, kEditorStateIndex, kSetEditorState, &request);
    return {result, request.message};
}

std::vector<uint32_t> bitsOf(const std::vector<float>& v)
{
    std::vector<uint32_t> out;
    for (float x : v)
        out.push_back(::bitsOf(x));
    return out;
}

} // namespace

TEST(EditorState, TheEffectSaysItHasTheExtension)
{
    TestHost host;
    char yes[] = "tervaneEditorState", other[] = "sendVstEvents";
    EXPECT_EQ(host.dispatch(effCanDo, 0, 0, yes), 1);
    EXPECT_EQ(host.dispatch(effCanDo, 0, 0, other), 0);
    EXPECT_EQ(host.dispatch(effVendorSpecific, 0x12345678, kGetEditorState, nullptr), 0); // another vendor's index
}

TEST(EditorState, ANewInstanceWritesTheIdentityCurve)
{
    TestHost host;
    EXPECT_EQ(getState(host), "quorvala-editor-state 1\ndetector rms\nbypass off\n"
                              "start -60 -60\nline -30 -30\nline 0 0\n");
}

TEST(EditorState, ADocumentSetComesBackByteForByte)
{
    for (const std::string& text : {kFourToOne, kMixed}) {
        TestHost host;
        host.record.clear();
        EXPECT_EQ(setState(host, text).first, 1) << setState(host, text).second;
        EXPECT_EQ(getState(host), text);
        EXPECT_EQ(host.plugin().isRmsMode(), text == kFourToOne);
        EXPECT_EQ(host.record.total, 0); // a host's call: the effect calls nothing back
        EXPECT_EQ(host.record.editorStateNotices, 0);
    }
}

TEST(EditorState, TheAudioAfterALoadIsTheAudioBeforeTheSave)
{
    auto left = noise(0.7, 48000, 5), right = noise(0.7, 48000, 6);
    TestHost saved;
    ASSERT_EQ(setState(saved, kMixed).first, 1);
    const std::string document = getState(saved);
    auto before = saved.run(left, right, 480);
    TestHost loaded;
    ASSERT_EQ(setState(loaded, document).first, 1);
    auto after = loaded.run(left, right, 480);
    EXPECT_EQ(bitsOf(after[0]), bitsOf(before[0]));
    EXPECT_EQ(bitsOf(after[1]), bitsOf(before[1]));
    EXPECT_EQ(getState(loaded), document);
}

// Each refused whole: the message says why, the document (curve, detector,
// bypass) stays as it was.
TEST(EditorState, BadDocumentsAreRefusedAndChangeNothing)
{
    const std::string head = "quorvala-editor-state 1\ndetector peak\nbypass on\n";
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"truncated", kFourToOne.substr(0, kFourToOne.size() - 6), "line 6: \"line\" needs 2 levels"},
        {"truncated at a line end", kFourToOne.substr(0, kFourToOne.size() - 11), "right edge"},
        {"truncated in its head", "quorvala-editor-state 1\ndetector peak\n", "line 3"},
        {"empty", "", "not a Quorvala editor state"},
        {"another format", "<?xml version=\"1.0\"?>\n", "not a Quorvala editor state"},
        {"newer version", "quorvala-editor-state 2\ndetector rms\nbypass off\nstart -60 -60\nline 0 0\n",
         "version 2 is newer than this Quorvala reads (1)"},
        {"no version", "quorvala-editor-state one\n", "no version number"},
        {"unknown detector", "quorvala-editor-state 1\ndetector loud\n", "detector rms"},
        {"points out of order", head + "start -60 -60\nline -20 -20\nline -30 -25\nline 0 0\n", "line 6: "},
        {"NaN", head + "start -60 -60\nline -20 nan\nline 0 0\n", "no finite number"},
        {"unknown type", head + "start -60 -60\nspline -20 -20\nline 0 0\n", "unknown segment type"},
        {"1 MB", head + std::string(1 << 20, '\n'), "larger than 64 KiB"},
    };
    for (const auto& c : cases) {
        TestHost host;
        ASSERT_EQ(setState(host, kMixed).first, 1);
        host.dispatch(effVendorSpecific, kEditorStateIndex, kSetBypass, nullptr, 1.0f);
        const std::string before = getState(host);
        const auto [result, message] = setState(host, c.text);
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(getState(host), before) << c.name;
    }
}

TEST(EditorState, ARequestWithoutItsBufferIsRefused)
{
    TestHost host;
    EXPECT_EQ(host.dispatch(effVendorSpecific, kEditorStateIndex, kSetEditorState, nullptr), 0);
    SEditorStateRequest request;
    request.size = 10; // and no text
    EXPECT_EQ(host.dispatch(effVendorSpecific, kEditorStateIndex, kSetEditorState, &request), 0);
    EXPECT_STRNE(request.message, "");
    SEditorStateRequest small;
    char four[4];
    small.text = four;
    small.capacity = 4;
    EXPECT_EQ(host.dispatch(effVendorSpecific, kEditorStateIndex, kGetEditorState, &small), 0);
    EXPECT_EQ(small.size, int64_t(getState(host).size()));
}

TEST(EditorState, BypassIsSetAndReadOnItsOwn)
{
    TestHost host;
    EXPECT_EQ(host.dispatch(effVendorSpecific, kEditorStateIndex, kGetBypass), 0);
    EXPECT_EQ(host.dispatch(effVendorSpecific, kEditorStateIndex, kSetBypass, nullptr, 1.0f), 1);
    EXPECT_TRUE(host.plugin().isBypassed());
    EXPECT_EQ(host.dispatch(effVendorSpecific, kEditorStateIndex, kGetBypass), 1);
    EXPECT_NE(getState(host).find("bypass on\n"), std::string::npos);
    host.dispatch(effVendorSpecific, kEditorStateIndex, kSetBypass, nullptr, 0.0f);
    EXPECT_FALSE(host.plugin().isBypassed());
}

// The factory presets' documents load and write back byte for byte;
// "Identita" is a new instance, document and parameters.
TEST(FactoryPresets, EachLoadsAsWrittenAndIdentitaIsANewInstance)
{
    ASSERT_EQ(kFactoryPresetCount, 6);
    for (int32_t p = 0; p < kFactoryPresetCount; ++p) {
        const SFactoryPreset& preset = kFactoryPresets[p];
        std::string error;
        const std::string document = presetDocument(preset, error);
        ASSERT_FALSE(document.empty()) << preset.name << ": " << error;
        TestHost host;
        ASSERT_EQ(setState(host, document).first, 1) << preset.name;
        EXPECT_EQ(getState(host), document) << preset.name;
        EXPECT_NEAR(attackTimeFor(presetValue(preset, kAttack)) * 1000.0f, preset.attackMs, 1e-4f) << preset.name;
        EXPECT_NEAR(releaseTimeFor(presetValue(preset, kRelease)) * 1000.0f, preset.releaseMs, 1e-3f) << preset.name;
    }
    TestHost fresh;
    std::string error;
    EXPECT_EQ(presetDocument(kFactoryPresets[0], error), getState(fresh));
    for (int32_t index : {kAttack, kRelease, kGain, kPrecision, kWindowLength, kWindowOverlap})
        EXPECT_EQ(presetValue(kFactoryPresets[0], index), fresh.plugin().getParameter(index)) << index;
}
