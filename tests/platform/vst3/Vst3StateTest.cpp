// The component's state: what a project keeps of an instance comes back
// whole and byte for byte, and a stream that is not one of ours, is cut
// short, longer or newer is refused and changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/EffectDescription.h"
#include "core/StateCodec.h"
#include "platform/vst/EffectState.h"
#include "platform/vst3/Vst3Effect.h"
#include "tests/platform/vst3/Vst3TestHost.h"

namespace {

using namespace vst3test;

const core::SStateFormat& faceFormat()
{
    static const core::SStateFormat format =
        effectStateFormat(effectDescription(), effectDescription().vst3StateTag, false, kFaceVst3);
    return format;
}

core::SDecodedState decoded(const std::string& bytes)
{
    core::SDecodedState state;
    std::string why;
    EXPECT_TRUE(core::decodeState(bytes, faceFormat(), state, why)) << why;
    return state;
}

// A stream of the given plain values (the legacy defaults where none is
// given) and document.
std::string stateOf(const std::string& document, const std::vector<std::pair<std::string, double>>& values = {})
{
    std::vector<double> plain;
    for (const core::SStateKey& key : faceFormat().keys) {
        plain.push_back(key.legacyDefault);
        for (const auto& [symbol, value] : values)
            if (symbol == key.symbol)
                plain.back() = value;
    }
    return core::encodeState(faceFormat(), plain, document);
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
    // The window length as its count of samples, the others exactly.
    for (int32 i = 0; i < d.parameterCount; ++i) {
        const SParameter& p = d.parameters[i];
        if (!p.meter) {
            EXPECT_EQ(plainOf(p, float(second.controller->getParamNormalized(ParamID(i))), 44100.0),
                      plainOf(p, float(first.controller->getParamNormalized(ParamID(i))), 44100.0))
                << p.symbol;
            if (p.mapping != EUnitMapping::kWindowMs)
                EXPECT_EQ(second.controller->getParamNormalized(ParamID(i)),
                          first.controller->getParamNormalized(ParamID(i)))
                    << p.symbol;
        }
    }
    EXPECT_EQ(second.state(), saved);
    EXPECT_EQ(first.state(), saved) << "saving changes nothing";
    for (const SEdit& e : second.handler.edits)
        EXPECT_NE(e.kind, 'r') << "no restart from a state load";
}

// The codec's own test names every refusal; here the face changes nothing on one.
TEST(Vst3State, refusesStreamsThatAreNotOursAndChangesNothing)
{
    CVst3TestHost host;
    host.controller->setParamNormalized(2, 0.6);
    const std::string good = host.state();
    std::string otherTag = good;
    otherTag[0] = 'X';
    const std::string cases[] = {"", good.substr(0, 3), good.substr(0, good.size() - 1), good + "x", otherTag,
                                 stateOf("", {{"gain", 1e30}}), stateOf("", {{"attack", NAN}}),
                                 stateOf("", {{"gain", -1.0}}), stateOf("", {{"gain", 20.001}})};
    CVst3TestHost other;
    other.controller->setParamNormalized(2, 0.1);
    const std::string before = other.state();
    for (const std::string& bad : cases) {
        EXPECT_EQ(other.setState(bad), kResultFalse) << bad.size() << " bytes";
        EXPECT_EQ(other.state(), before);
    }
    EXPECT_EQ(host.component->setState(nullptr), kInvalidArgument);
}

// The editor records the precision of a segment that a document gave
// beyond 1 to 20 dB as a value outside 0 to 1, which a load refuses: the
// state holds it within the range, so that the project opens again.
TEST(Vst3State, aValueTheEffectKeepsBeyondTheRangeIsSavedWithinIt)
{
    vst3::CVst3Effect* effect = vst3::CVst3Effect::create();
    CVst3TestHost host(effect, 44100.0, 512);
    AEffect* fx = effect->effect();
    fx->setParameter(fx, 4, (50.0f - 20.0f) / -19.0f - 2.0f); // the editor selecting a 50 dB segment
    ASSERT_LT(fx->getParameter(fx, 4), 0.0f);
    CVst3TestHost other;
    EXPECT_EQ(other.setState(host.state()), kResultOk);
    EXPECT_EQ(other.controller->getParamNormalized(4), 0.0);
}

// A state of the user parameters of a new instance and a document.
std::string stateWith(CVst3TestHost&, const std::string& document) { return stateOf(document); }

std::string documentOf(CVst3TestHost& host) { return decoded(host.state()).document; }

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
    const std::string before = host.state();
    EXPECT_EQ(host.setState(stateOf("quorvala-editor-state 1\nno curve here\n", {{"gain", 15.0}})), kResultFalse);
    EXPECT_EQ(host.state(), before) << "neither the document nor the gain";
}

// The first release's streams (the effect's normalised values by index)
// load as they were saved; the face then saves the current version.
TEST(Vst3State, aStreamOfTheFirstReleaseLoadsAndSavesAsTheCurrentVersion)
{
    std::string first = "QvS3";
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            first += char(uint8_t(v >> (8 * i)));
    };
    put32(1);
    put32(1);
    put32(2);
    put32(0x3e800000); // 0.25f
    put32(0);
    CVst3TestHost host;
    ASSERT_EQ(host.setState(first), kResultOk);
    EXPECT_EQ(host.controller->getParamNormalized(2), 0.25);
    const core::SDecodedState again = decoded(host.state());
    EXPECT_EQ(again.version, core::kStateVersion);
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

namespace {

// A host that asked for the latency before loading a state (Ardour keeps
// what it heard until told) hears the state's latency through a restart.
TEST(Vst3State, aStateWithAnotherLatencyTellsTheHost)
{
    CVst3TestHost saved(48000.0, 256);
    ASSERT_EQ(saved.controller->setParamNormalized(14, 0.5), kResultOk); // 5 ms of lookahead
    const std::string bytes = saved.state();
    CVst3TestHost host(48000.0, 256);
    EXPECT_EQ(host.processor->getLatencySamples(), 0u);
    host.handler.edits.clear();
    ASSERT_EQ(host.setState(bytes), kResultOk);
    ASSERT_EQ(host.handler.edits.size(), 1u);
    EXPECT_EQ(host.handler.edits[0].kind, 'r');
    EXPECT_EQ(host.handler.edits[0].value, double(kLatencyChanged));
    EXPECT_EQ(host.processor->getLatencySamples(), 240u);
    ASSERT_EQ(host.setState(bytes), kResultOk);
    EXPECT_EQ(host.handler.edits.size(), 1u) << "the same latency again: nothing to tell";
}

} // namespace
