// The LV2 state interface keeps the effect's editor state (the curve, the
// detector, the bypass) with the host's project, and the notify port tells
// the host of the user's changes to it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

#include "lv2/state/state.h"
#include "platform/vst/EditorStateExtension.h"
#include "tests/platform/lv2/Lv2TestHost.h"

namespace {

const std::string kMixed = "quorvala-editor-state 1\ndetector peak\nbypass off\nstart -60 -52.5\n"
                           "polyline -50 -45 -42 -40 -35 -33\nbezier -30 -28 -20 -20 -12 -16 precision 3.5\n"
                           "line 0 -8.25\n";

struct SStoredValue {
    std::string bytes;
    uint32_t type, flags;
};
using StoredState = std::map<LV2_URID, SStoredValue>;

LV2_State_Status storeValue(LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
                            uint32_t flags)
{
    (*static_cast<StoredState*>(h))[key] = {std::string(static_cast<const char*>(value), size), type, flags};
    return LV2_STATE_SUCCESS;
}

const void* retrieveValue(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    auto& state = *static_cast<StoredState*>(h);
    auto it = state.find(key);
    if (it == state.end())
        return nullptr;
    *size = it->second.bytes.size();
    *type = it->second.type;
    *flags = it->second.flags;
    return it->second.bytes.data();
}

const LV2_State_Interface& stateOf(const CLv2TestHost& host)
{
    return *static_cast<const LV2_State_Interface*>(host.descriptor->extension_data(LV2_STATE__interface));
}

std::string document(const CLv2TestHost& host)
{
    std::string text(4096, '\0');
    SEditorStateRequest request;
    request.text = text.data();
    request.capacity = int64_t(text.size());
    host.effect()->dispatcher(host.effect(), effVendorSpecific, kEditorStateIndex, kGetEditorState, &request, 0.0f);
    text.resize(size_t(request.size));
    return text;
}

bool setDocument(const CLv2TestHost& host, const std::string& text)
{
    SEditorStateRequest request;
    request.text = const_cast<char*>(text.data());
    request.size = int64_t(text.size());
    return host.effect()->dispatcher(host.effect(), effVendorSpecific, kEditorStateIndex, kSetEditorState, &request,
                                     0.0f) == 1;
}

std::vector<float> runNoise(CLv2TestHost& host, int blocks)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-0.8f, 0.8f);
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < 256; ++i)
            host.in(0)[i] = host.in(1)[i] = sample(random);
        host.run(256);
        out.insert(out.end(), host.out(0), host.out(0) + 256);
    }
    return out;
}

} // namespace

TEST(Lv2State, TheSavedStateRestoresTheSameDocumentAndTheSameAudio)
{
    CLv2TestHost saved(48000.0);
    ASSERT_TRUE(setDocument(saved, kMixed));
    StoredState state;
    ASSERT_EQ(stateOf(saved).save(saved.handle, storeValue, &state, 0, nullptr), LV2_STATE_SUCCESS);
    ASSERT_EQ(state.size(), 1u);
    const SStoredValue& value = state.begin()->second;
    EXPECT_EQ(saved.unmap(state.begin()->first), "urn:tervane:quorvala#editorState");
    EXPECT_EQ(saved.unmap(value.type), LV2_ATOM__String);
    EXPECT_EQ(value.flags, uint32_t(LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE));
    EXPECT_EQ(value.bytes, kMixed + '\0');

    CLv2TestHost restored(48000.0);
    // URIDs are the host's: the same URIs map alike in both test hosts.
    ASSERT_EQ(stateOf(restored).restore(restored.handle, retrieveValue, &state, 0, nullptr), LV2_STATE_SUCCESS);
    EXPECT_EQ(document(restored), kMixed);
    EXPECT_EQ(runNoise(restored, 40), runNoise(saved, 40));
}

TEST(Lv2State, ARefusedOrMissingDocumentLeavesTheStateAsItWas)
{
    CLv2TestHost host(48000.0);
    ASSERT_TRUE(setDocument(host, kMixed));
    const LV2_URID key = host.map("urn:tervane:quorvala#editorState");
    const LV2_URID string = host.map(LV2_ATOM__String);
    const struct {
        const char* name;
        StoredState state;
        LV2_State_Status status;
    } cases[] = {
        {"no document", {}, LV2_STATE_SUCCESS},
        {"a newer version", {{key, {std::string("quorvala-editor-state 9\n") + '\0', string, 0}}}, LV2_STATE_ERR_UNKNOWN},
        {"a truncated curve", {{key, {kMixed.substr(0, 90) + '\0', string, 0}}}, LV2_STATE_ERR_UNKNOWN},
        {"not a string", {{key, {kMixed, host.map(LV2_ATOM__Chunk), 0}}}, LV2_STATE_ERR_BAD_TYPE},
    };
    for (auto c : cases) {
        EXPECT_EQ(stateOf(host).restore(host.handle, retrieveValue, &c.state, 0, nullptr), c.status) << c.name;
        EXPECT_EQ(document(host), kMixed) << c.name;
    }
}

