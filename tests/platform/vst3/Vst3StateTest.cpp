// The component's state: what a project keeps of an instance comes back
// whole and byte for byte, and a stream that is not one of ours, is cut
// short, longer or newer is refused and changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/EffectDescription.h"
#include "platform/vst3/Vst3Effect.h"
#include "platform/vst3/Vst3State.h"
#include "tests/platform/vst3/Vst3TestHost.h"

namespace {

using namespace vst3test;

void put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
}

TEST(Vst3State, holdsTheUserParametersAndComesBackByteForByte)
{
    CVst3TestHost first;
    const SEffectDescription& d = effectDescription();
    for (int32 i = 0; i < d.parameterCount; ++i)
        first.controller->setParamNormalized(ParamID(i), 0.1 + 0.07 * i);
    first.process(256);
    const std::string saved = first.state();

    CVst3TestHost second;
    ASSERT_EQ(second.setState(saved), kResultOk);
    for (int32 i = 0; i < d.parameterCount; ++i) {
        if (!d.parameters[i].meter) {
            EXPECT_EQ(second.controller->getParamNormalized(ParamID(i)),
                      first.controller->getParamNormalized(ParamID(i)))
                << d.parameters[i].symbol;
        }
    }
    EXPECT_EQ(second.state(), saved);
    EXPECT_EQ(first.state(), saved) << "saving changes nothing";
    for (const SEdit& e : second.handler.edits)
        EXPECT_NE(e.kind, 'r') << "no restart from a state load";
}

TEST(Vst3State, refusesStreamsThatAreNotOursAndChangesNothing)
{
    CVst3TestHost host;
    host.controller->setParamNormalized(2, 0.6);
    const std::string good = host.state();
    std::string newer = good, otherTag = good, meter = good, notANumber = good, tooMany = good, huge = good;
    put32(newer, 4, vst3::kStateVersion + 1);
    otherTag[0] = 'X';
    put32(meter, 12, 3); // the first record names the control-signal meter
    put32(notANumber, 16, 0x7fc00000);
    put32(tooMany, 8, 1000);
    size_t users = 0;
    for (int32 i = 0; i < effectDescription().parameterCount; ++i)
        users += effectDescription().parameters[i].meter ? 0 : 1;
    put32(huge, 12 + 8 * users, 0x7fffffff); // the document's size
    const std::string cases[] = {"", good.substr(0, 3), good.substr(0, 11), good.substr(0, good.size() - 1),
                                 good + "x", newer, otherTag, meter, notANumber, tooMany, huge};
    CVst3TestHost other;
    other.controller->setParamNormalized(2, 0.1);
    const std::string before = other.state();
    for (const std::string& bad : cases) {
        EXPECT_EQ(other.setState(bad), kResultFalse) << bad.size() << " bytes";
        EXPECT_EQ(other.state(), before);
    }
    EXPECT_EQ(host.component->setState(nullptr), kInvalidArgument);
}

// A state of the user parameters of a new instance and a document.
std::string stateWith(CVst3TestHost& fresh, const std::string& document)
{
    vst3::SState state;
    std::string why;
    EXPECT_TRUE(vst3::decodeState(fresh.state(), effectDescription(), state, why)) << why;
    state.document = document;
    return vst3::encodeState(state);
}

std::string documentOf(CVst3TestHost& host)
{
    vst3::SState state;
    std::string why;
    EXPECT_TRUE(vst3::decodeState(host.state(), effectDescription(), state, why)) << why;
    return state.document;
}

// The curve, the detector and bypass go with the project: a new instance
// that loads the state has them, plays the same audio, and the host's bypass
// parameter reads the effect's.
TEST(Vst3State, keepsTheCurveDetectorAndBypass)
{
    CVst3TestHost first;
    const std::string curve = "quorvala-editor-state 1\ndetector peak\nbypass off\nstart -60 -60\nline -20 -20\n"
                              "line 0 -10\n";
    if (first.setState(stateWith(first, curve)) != kResultOk)
        GTEST_SKIP() << "the effect keeps no editor-state document";
    const std::string document = documentOf(first);
    EXPECT_NE(document.find("line 0 -10"), std::string::npos) << document;
    const std::string saved = first.state();

    CVst3TestHost second;
    ASSERT_EQ(second.setState(saved), kResultOk);
    EXPECT_EQ(documentOf(second), document);
    EXPECT_EQ(second.state(), saved);
    for (int b = 0; b < 20; ++b) {
        for (int i = 0; i < 512; ++i)
            first.in(0)[i] = first.in(1)[i] = second.in(0)[i] = second.in(1)[i] =
                float(0.8 * std::sin(0.03 * (b * 512 + i)));
        first.process(512);
        second.process(512);
        ASSERT_EQ(std::memcmp(first.out(0), second.out(0), 512 * sizeof(float)), 0) << "block " << b;
    }

    const std::string bypassed = "quorvala-editor-state 1\ndetector rms\nbypass on\nstart -60 -60\nline 0 0\n";
    ASSERT_EQ(second.setState(stateWith(second, bypassed)), kResultOk);
    EXPECT_EQ(second.controller->getParamNormalized(vst3::kBypassId), 1.0);
}

TEST(Vst3State, refusesAStateWhoseDocumentTheEffectRefuses)
{
    CVst3TestHost host;
    const std::string identity = "quorvala-editor-state 1\ndetector rms\nbypass off\nstart -60 -60\nline 0 0\n";
    if (host.setState(stateWith(host, identity)) != kResultOk)
        GTEST_SKIP() << "the effect keeps no editor-state document";
    vst3::SState state;
    state.parameters = {{2, 0.75f}};
    state.document = "quorvala-editor-state 1\nno curve here\n";
    const std::string before = host.state();
    EXPECT_EQ(host.setState(vst3::encodeState(state)), kResultFalse);
    EXPECT_EQ(host.state(), before) << "neither the document nor the gain";
}

// Where the decoder says why: each fault of a stream in its own words.
TEST(Vst3State, decoderNamesEachFault)
{
    const SEffectDescription& d = effectDescription();
    vst3::SState state;
    state.parameters = {{0, 0.5f}, {2, 0.25f}};
    state.document = "curve";
    const std::string good = vst3::encodeState(state);
    vst3::SState read;
    std::string why;
    ASSERT_TRUE(vst3::decodeState(good, d, read, why)) << why;
    EXPECT_EQ(read.parameters, state.parameters);
    EXPECT_EQ(read.document, "curve");

    std::string twice = good;
    put32(twice, 20, 0); // the second record names parameter 0 again
    std::string newer = good;
    put32(newer, 4, 2);
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"QvS", "not a state of this plug-in's VST 3 face"},
        {good.substr(0, good.size() - 2), "the state is cut short"},
        {newer, "the state is of a newer version"},
        {twice, "the state names parameter 0 wrongly"},
        {good + "!", "the state has bytes after its end"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(vst3::decodeState(c.bytes, d, read, why));
        EXPECT_EQ(why, c.reason);
        EXPECT_TRUE(read.parameters.empty() && read.document.empty());
    }
}

// A stream that comes in short reads, as a host's file may, reads whole.
TEST(Vst3State, readsAStreamGivenInPieces)
{
    class CTrickle : public CMemoryStream {
    public:
        using CMemoryStream::CMemoryStream;
        tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override
        {
            return CMemoryStream::read(buffer, numBytes > 0 ? 1 : 0, numBytesRead);
        }
    };
    CVst3TestHost first;
    first.controller->setParamNormalized(1, 0.8);
    CTrickle stream(first.state());
    CVst3TestHost second;
    EXPECT_EQ(second.component->setState(&stream), kResultOk);
    EXPECT_EQ(second.controller->getParamNormalized(1), double(0.8f));
}

} // namespace
