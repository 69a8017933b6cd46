// The effect base as a host drives it: the record's defaults, the
// dispatcher's opcodes, automation towards the host and the editor hooks.
#include "platform/vst/AudioEffectX.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct HostCall {
    VstInt32 opcode, index;
    float opt;
    float storedAtCall;  // the effect's value when the host heard of it
};
std::vector<HostCall> hostCalls;

class CProbeEffect : public AudioEffectX {
public:
    explicit CProbeEffect(audioMasterCallback host, bool* deleted = nullptr)
        : AudioEffectX(host, 2, 3), deleted(deleted) {}
    ~CProbeEffect() override { if (deleted) *deleted = true; }
    void processReplacing(float**, float**, VstInt32) override {}
    void setParameter(VstInt32, float v) override { value = v; }
    float getParameter(VstInt32) override { return value; }
    void getParameterName(VstInt32, char* text) override { vst_strncpy(text, "Name", kVstMaxParamStrLen); }
    void resume() override { resumed = true; }
    void suspend() override { resumed = false; }
    float value = 0.0f;
    bool resumed = false;
    bool* deleted;
};

VstIntPtr VSTCALLBACK recordingHost(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
    auto* fx = static_cast<CProbeEffect*>(e->object);
    hostCalls.push_back({opcode, index, opt, fx->value});
    return 0;
}

class CFakeEditor : public AEffEditor {
public:
    CFakeEditor(AudioEffect* effect, bool* deleted) : AEffEditor(effect), deleted(deleted) {
        rect = {0, 0, 682, 500};
    }
    ~CFakeEditor() override { *deleted = true; }
    bool getRect(ERect** r) override { *r = &rect; return true; }
    bool open(void* ptr) override { AEffEditor::open(ptr); return true; }
    void idle() override { ++idles; }
    ERect rect;
    int idles = 0;
    bool* deleted;
};

VstIntPtr dispatch(AudioEffect& fx, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
    AEffect* e = fx.getAeffect();
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

TEST(EffectBase, RecordStartsAsAReplacingEffectPointingBackAtItsObject) {
    CProbeEffect fx(nullptr);
    const AEffect* e = fx.getAeffect();
    EXPECT_EQ(e->magic, 0x56737450);
    EXPECT_EQ(e->object, &fx);
    EXPECT_EQ(e->flags, effFlagsCanReplacing);
    EXPECT_EQ(e->numPrograms, 2);
    EXPECT_EQ(e->numParams, 3);
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->processDoubleReplacing, nullptr);
    EXPECT_NE(e->process, nullptr);
    EXPECT_EQ(fx.getSampleRate(), 44100.0f);
    EXPECT_EQ(fx.getBlockSize(), 1024);
    fx.canDoubleReplacing();
    EXPECT_EQ(e->flags, effFlagsCanReplacing | effFlagsCanDoubleReplacing);
}

// A value the effect stored itself (a meter's) reaches the host alone,
// leaving the parameter as it is.
TEST(EffectBase, AutomationSetsTheValueBeforeTellingTheHostAndAStoredValueIsOnlyTold) {
    hostCalls.clear();
    CProbeEffect fx(recordingHost);
    fx.setParameterAutomated(2, 0.75f);
    fx.automate(1, 0.5f);
    const HostCall expected[] = {{audioMasterAutomate, 2, 0.75f, 0.75f}, {audioMasterAutomate, 1, 0.5f, 0.75f}};
    ASSERT_EQ(hostCalls.size(), 2u);
    for (size_t i = 0; i < hostCalls.size(); ++i) {
        EXPECT_EQ(hostCalls[i].opcode, expected[i].opcode) << i;
        EXPECT_EQ(hostCalls[i].index, expected[i].index) << i;
        EXPECT_EQ(hostCalls[i].opt, expected[i].opt) << i;
        EXPECT_EQ(hostCalls[i].storedAtCall, expected[i].storedAtCall) << i;
    }

    CProbeEffect alone(nullptr); // no host: nothing to tell
    alone.setParameterAutomated(1, 0.25f);
    alone.automate(1, 0.5f);
    EXPECT_EQ(alone.value, 0.25f);
}

TEST(EffectBase, DispatcherStoresRateAndBlockSizeAndSwitchesMains) {
    CProbeEffect fx(nullptr);
    dispatch(fx, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    dispatch(fx, effSetBlockSize, 0, 4096);
    EXPECT_EQ(fx.getSampleRate(), 96000.0f);
    EXPECT_EQ(fx.getBlockSize(), 4096);
    dispatch(fx, effMainsChanged, 0, 1);
    EXPECT_TRUE(fx.resumed);
    dispatch(fx, effMainsChanged, 0, 0);
    EXPECT_FALSE(fx.resumed);
    EXPECT_EQ(dispatch(fx, effGetVstVersion), 2400);
    EXPECT_EQ(dispatch(fx, effGetPlugCategory), kPlugCategUnknown);
    char query[] = "receiveVstEvents";
    EXPECT_EQ(dispatch(fx, effCanDo, 0, 0, query), 0);
    dispatch(fx, effSetProgram, 0, 1);
    EXPECT_EQ(dispatch(fx, effGetProgram), 1);
    dispatch(fx, effSetProgram, 0, 2);  // only two programs
    EXPECT_EQ(dispatch(fx, effGetProgram), 1);
}

TEST(EffectBase, BadHostInputIsIgnored) {
    CProbeEffect fx(nullptr);
    for (VstInt32 opcode : {effSetProgramName, effGetProgramName, effGetParamLabel, effGetParamDisplay,
                            effGetParamName, effEditGetRect, effGetChunk, effGetEffectName, effGetVendorString,
                            effGetProductString, effCanDo, effGetParameterProperties})
        EXPECT_EQ(dispatch(fx, opcode, 0, 0, nullptr), 0) << "opcode " << opcode;
    for (VstInt32 opcode : {9, 22, 57, 99, 1000, -1})
        EXPECT_EQ(dispatch(fx, opcode), 0) << "opcode " << opcode;

    char text[16] = "untouched";
    dispatch(fx, effGetParamName, 3, 0, text);
    dispatch(fx, effGetParamName, -1, 0, text);
    EXPECT_STREQ(text, "untouched");
    dispatch(fx, effGetParamName, 2, 0, text);
    EXPECT_STREQ(text, "Name");

    AEffect* e = fx.getAeffect();
    e->setParameter(e, 3, 0.5f);
    e->setParameter(e, -1, 0.5f);
    EXPECT_EQ(fx.value, 0.0f);
    EXPECT_EQ(e->getParameter(e, 7), 0.0f);
    EXPECT_EQ(e->dispatcher(nullptr, effGetVstVersion, 0, 0, nullptr, 0), 0);
}

TEST(EffectBase, EditorOpcodesWithoutAnEditorAnswerZero) {
    CProbeEffect fx(nullptr);
    ERect* rect = reinterpret_cast<ERect*>(0x1);
    EXPECT_EQ(dispatch(fx, effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(dispatch(fx, effEditOpen, 0, 0, reinterpret_cast<void*>(0x42)), 0);
    EXPECT_EQ(dispatch(fx, effEditClose), 0);
    EXPECT_EQ(dispatch(fx, effEditIdle), 0);
    EXPECT_EQ(fx.getAeffect()->flags & effFlagsHasEditor, 0);
}

TEST(EffectBase, EditorOpcodesReachTheEditorWhichTheBaseDeletes) {
    bool effectDeleted = false, editorDeleted = false;
    auto* fx = new CProbeEffect(nullptr, &effectDeleted);
    auto* editor = new CFakeEditor(fx, &editorDeleted);
    fx->setEditor(editor);
    EXPECT_EQ(fx->getEditor(), editor);
    EXPECT_NE(fx->getAeffect()->flags & effFlagsHasEditor, 0);

    ERect* rect = nullptr;
    EXPECT_EQ(dispatch(*fx, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_EQ(rect, &editor->rect);
    EXPECT_EQ(rect->right, 500);
    EXPECT_EQ(rect->bottom, 682);
    EXPECT_EQ(dispatch(*fx, effEditOpen, 0, 0, reinterpret_cast<void*>(0x42)), 1);
    EXPECT_TRUE(editor->isOpen());
    dispatch(*fx, effEditIdle);
    EXPECT_EQ(editor->idles, 1);
    dispatch(*fx, effEditClose);
    EXPECT_FALSE(editor->isOpen());

    EXPECT_EQ(dispatch(*fx, effClose), 1);  // the effect is gone after this
    EXPECT_TRUE(effectDeleted);
    EXPECT_TRUE(editorDeleted);
}

}  // namespace
