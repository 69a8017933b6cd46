// quorvala.clap as a CLAP host sees it: its descriptor and extensions, the
// parameters in the units the effect shows, events applied at their
// samples, meters sent once per block when they change, the state kept and
// refused whole, and the same audio as the VST face.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "core/EffectDescription.h"
#include "core/StateCodec.h"
#include "platform/vst/EffectState.h"
#include "platform/clap/ClapPlugin.h"
#include "tests/platform/clap/ClapTestHost.h"
#include "tests/platform/clap/VstFace.h"

namespace {

constexpr double kRate = 48000.0;
constexpr clap_id kAttack = 0, kRelease = 1, kGain = 2, kControlSignal = 3, kPrecision = 4, kRmsLevel = 5,
                  kWindowLength = 7, kOverlap = 8, kLoudness = 9, kTruePeak = 10, kBypass = 11;

class ClapFace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.create());
        ASSERT_TRUE(host.activate(kRate, 1024));
    }
    void tone(uint32_t frames, float amplitude = 0.5f)
    {
        for (uint32_t i = 0; i < frames; ++i)
            host.in[0][i] = host.in[1][i] = amplitude * float(std::sin(0.0625 * double(phase++)));
    }
    std::string text(clap_id id, double value)
    {
        char out[64] = {};
        EXPECT_TRUE(host.params->value_to_text(host.plugin, id, value, out, sizeof out)) << id;
        return out;
    }

    CClapTestHost host;
    long phase = 0;
};

TEST_F(ClapFace, describesItselfAsAStereoEffectWithoutLatency)
{
    const clap_plugin_descriptor_t* d = host.plugin->desc;
    EXPECT_STREQ(d->id, "com.tervane.quorvala");
    EXPECT_STREQ(d->name, "Quorvala");
    EXPECT_STREQ(d->vendor, "Tervane");
    EXPECT_STREQ(d->version, QV_VERSION);
    std::vector<std::string> features;
    for (const char* const* f = d->features; *f; ++f)
        features.push_back(*f);
    // The kind first and no "analyzer": Carla files a plug-in with it under utilities.
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "compressor", "stereo"}));

    for (bool input : {true, false}) {
        ASSERT_EQ(host.audioPorts->count(host.plugin, input), 1u);
        clap_audio_port_info_t port{};
        ASSERT_TRUE(host.audioPorts->get(host.plugin, 0, input, &port));
        EXPECT_STREQ(port.name, input ? "Vstup" : "Vystup");
        EXPECT_EQ(port.channel_count, 2u);
        EXPECT_STREQ(port.port_type, "stereo");
        EXPECT_EQ(port.flags, kClapAudioPortIsMain) << "32-bit only";
        EXPECT_FALSE(host.audioPorts->get(host.plugin, 1, input, &port));
    }
    EXPECT_EQ(host.latency->get(host.plugin), 0u);
    EXPECT_EQ(host.plugin->get_extension(host.plugin, "clap.note-ports"), nullptr);
}

struct SInfoCase {
    clap_id id;
    const char* name;
    uint32_t flags;
    double minimum, maximum, defaultValue;
};

TEST_F(ClapFace, listsTheEffectsParametersInTheirUnitsThenABypass)
{
    const uint32_t automatable = kClapParamIsAutomatable, meter = kClapParamIsReadonly;
    const SInfoCase cases[] = {
        {kAttack, "Doba nabehu", automatable, 0.1, 100.0, 5.0},
        {kRelease, "Doba poklesu", automatable, 10.0, 1000.0, 15.0},
        {kGain, "Zesileni", automatable, 0.0, 20.0, 0.0},
        {kControlSignal, "Ridici signal", meter, -120.0, 60.0, -120.0},
        {kPrecision, "Presnost aprox.", automatable, 0.0, 1.0, 0.0},
        {kWindowLength, "Delka okna", automatable, 64000.0 / 44100.0, 1000.0, 14742000.0 / 44100.0},
        {kOverlap, "Prekryti oken", automatable, 0.0, 75.0, 0.0},
        {kLoudness, "Uroven hlasitosti", meter, -120.0, 20.0, -120.0},
        {kBypass, "Bypass", automatable | kClapParamIsStepped | kClapParamIsBypass, 0.0, 1.0, 0.0},
    };
    const uint32_t count = host.params->count(host.plugin);
    ASSERT_EQ(count, uint32_t(parametersIn(effectDescription(), kFaceClap)) + 1);
    for (const SInfoCase& c : cases) {
        // The parameter of the id, at whichever index it is listed.
        clap_param_info_t info{};
        bool found = false;
        for (uint32_t index = 0; index < count && !found; ++index)
            found = host.params->get_info(host.plugin, index, &info) && info.id == c.id;
        ASSERT_TRUE(found) << c.name;
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.flags, c.flags) << c.name;
        EXPECT_NEAR(info.min_value, c.minimum, 1e-4) << c.name;
        EXPECT_NEAR(info.max_value, c.maximum, 1e-4) << c.name;
        EXPECT_NEAR(info.default_value, c.defaultValue, 1e-2) << c.name;
        if (!(c.flags & meter) && c.id != kWindowLength) { // a count of samples, shown at the rate
            EXPECT_NEAR(host.value(c.id), c.defaultValue, 1e-2) << "a new instance's value of " << c.name;
        }
    }
    clap_param_info_t info{};
    EXPECT_FALSE(host.params->get_info(host.plugin, count, &info));
    double v;
    EXPECT_FALSE(host.params->get_value(host.plugin, 1000, &v)); // an id no parameter has
}

TEST_F(ClapFace, valuesAndTextsConvertInTheEffectsUnits)
{
    EXPECT_EQ(text(kGain, 6.0), "6.00 dB");
    EXPECT_EQ(text(kAttack, 0.1), "0.10 ms");
    EXPECT_EQ(text(kPrecision, 0.5), "0.50");
    EXPECT_EQ(text(kLoudness, -120.0), "-oo LUFS");
    EXPECT_EQ(text(kTruePeak, -3.5), "-3.50 dBTP");
    EXPECT_EQ(text(kBypass, 1.0), "On");
    EXPECT_EQ(text(kBypass, 0.0), "Off");
    char small[4];
    EXPECT_FALSE(host.params->value_to_text(host.plugin, kGain, 6.0, small, sizeof small));

    const struct {
        clap_id id;
        const char* text;
        bool parsed;
        double value;
    } cases[] = {
        {kGain, "12 dB", true, 12.0},     {kGain, "35", true, 20.0}, // held at the top
        {kAttack, " 20.5 ms", true, 20.5}, {kOverlap, "-5 %", true, 0.0},
        {kLoudness, "-oo", true, -120.0}, {kBypass, "On", true, 1.0},
        {kBypass, "Off", true, 0.0},      {kGain, "loud", false, 0.0},
        {kGain, "nan", false, 0.0},       {kGain, "", false, 0.0},
        {1000, "1", false, 0.0},
    };
    for (const auto& c : cases) {
        double value = NAN;
        EXPECT_EQ(host.params->text_to_value(host.plugin, c.id, c.text, &value), c.parsed) << c.text;
        if (c.parsed) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

// The make-up gain applies from the sample its event names on: the block's
// output is the input until then, 10 times it after an event of 20 dB, then
// the input again after one of 0 dB.
TEST_F(ClapFace, parameterEventsApplyAtTheirSampleOffsets)
{
    for (uint32_t i = 0; i < 1024; ++i)
        host.in[0][i] = host.in[1][i] = 0.25f; // on the identity curve: gain 1, once the smoother settles
    for (int settle = 0; settle < 20; ++settle)
        host.process(1024);
    ASSERT_EQ(host.process(512, {{100, kGain, 20.0}, {300, kGain, 0.0}}), kClapProcessContinue);
    for (uint32_t i = 0; i < 512; ++i) {
        const float expected = i >= 100 && i < 300 ? 10.0f : 1.0f;
        ASSERT_NEAR(host.out[0][i] / host.in[0][i], expected, 1e-4 * expected) << "frame " << i;
        ASSERT_EQ(host.out[1][i], host.out[0][i]) << "frame " << i;
    }
    EXPECT_NEAR(host.value(kGain), 0.0, 1e-6);
    // Values out of range are held to it; NaN and meters are ignored.
    host.process(64, {{0, kGain, 99.0}, {10, kLoudness, 3.0}, {20, kAttack, NAN}});
    EXPECT_NEAR(host.value(kGain), 20.0, 1e-4);
    EXPECT_NEAR(host.value(kAttack), 5.0, 1e-4);
    // Events without processing, as flush brings them.
    host.flush({{0, kRelease, 100.0}});
    EXPECT_NEAR(host.value(kRelease), 100.0, 1e-3);
}

TEST_F(ClapFace, metersGoOutOncePerBlockOnlyWhenTheyChange)
{
    std::fill(host.in[0].begin(), host.in[0].end(), 0.0f);
    std::fill(host.in[1].begin(), host.in[1].end(), 0.0f);
    // The control signal rises to the gain the curve gives silence, then holds.
    for (int settle = 0; settle < 100; ++settle)
        host.process(512);
    host.sent.clear();
    host.process(512);
    host.process(512);
    EXPECT_TRUE(host.sent.empty()) << "silence after silence changes no meter";

    std::vector<int> seen(11, 0);
    for (int block = 0; block < 40; ++block) {
        host.sent.clear();
        tone(512);
        host.process(512);
        std::vector<int> inBlock(11, 0);
        for (const SSentEvent& e : host.sent) {
            ASSERT_EQ(e.type, kClapEventParamValue);
            ASSERT_LT(e.id, 11u);
            EXPECT_EQ(e.time, 511u);
            EXPECT_EQ(++inBlock[e.id], 1) << "meter " << e.id << " twice in block " << block;
            ++seen[e.id];
            clap_param_info_t info{};
            host.params->get_info(host.plugin, e.id, &info);
            EXPECT_TRUE(info.flags & kClapParamIsReadonly) << "only meters move by themselves";
            EXPECT_GE(e.value, info.min_value);
            EXPECT_LE(e.value, info.max_value);
            EXPECT_DOUBLE_EQ(e.value, host.value(e.id)) << "what was sent is the meter's value";
        }
    }
    for (clap_id meter : {kControlSignal, kRmsLevel, kLoudness, kTruePeak})
        EXPECT_GT(seen[meter], 0) << "meter " << meter;
    EXPECT_EQ(seen[6], 0) << "the peak level is not written in RMS mode";
}

// What the effect changes by itself goes to the host: a new window length
// moves the achieved overlap, which the host then shows.
TEST_F(ClapFace, aValueTheEffectMovesItselfGoesToTheHost)
{
    host.process(64, {{0, kOverlap, 75.0}});
    host.sent.clear();
    host.process(64, {{0, kWindowLength, 100.0}});
    bool overlapSent = false;
    for (const SSentEvent& e : host.sent)
        if (e.id == kOverlap) {
            overlapSent = true;
            EXPECT_DOUBLE_EQ(e.value, host.value(kOverlap));
        }
    EXPECT_TRUE(overlapSent);
    for (const SSentEvent& e : host.sent)
        EXPECT_NE(e.id, kWindowLength) << "the host's own change is not sent back";
}

class ClapState : public ClapFace {
protected:
    void change()
    {
        tone(512);
        host.process(512, {{0, kAttack, 20.0}, {5, kRelease, 300.0}, {9, kGain, 6.0}, {20, kPrecision, 0.25},
                           {30, kWindowLength, 400.0}, {40, kOverlap, 50.0}});
    }
};

TEST_F(ClapState, aStateLoadedIntoANewInstanceSavesTheSameBytes)
{
    change();
    const std::string saved = host.save();
    ASSERT_FALSE(saved.empty());

    CClapTestHost other;
    ASSERT_TRUE(other.create());
    ASSERT_TRUE(other.activate(kRate, 1024));
    ASSERT_TRUE(other.load(saved));
    EXPECT_EQ(other.rescans, std::vector<uint32_t>{kClapParamRescanValues})
        << "the host learns the loaded values";
    EXPECT_EQ(other.save(), saved);
    for (clap_id id : {kAttack, kRelease, kGain, kPrecision, kWindowLength, kOverlap, kBypass})
        EXPECT_EQ(other.value(id), host.value(id)) << "parameter " << id;
}

// The editor records the precision of a segment that a document gave
// beyond 1 to 20 dB as a value outside 0 to 1, which a load refuses: the
// state holds it within the range, so that the project opens again.
TEST_F(ClapState, aValueTheEffectKeepsBeyondTheRangeIsSavedWithinIt)
{
    AEffect* fx = CClapPlugin::from(host.plugin)->effect();
    fx->setParameter(fx, kPrecision, (50.0f - 20.0f) / -19.0f - 2.0f); // the editor selecting a 50 dB segment
    ASSERT_LT(fx->getParameter(fx, kPrecision), 0.0f);
    CClapTestHost other;
    ASSERT_TRUE(other.create());
    ASSERT_TRUE(other.activate(kRate, 1024));
    EXPECT_TRUE(other.load(host.save()));
    EXPECT_EQ(other.value(kPrecision), 0.0);
}

// The codec's own test names every refusal; here the face changes nothing on one.
TEST_F(ClapState, aBadStateIsRefusedAndChangesNothing)
{
    change();
    const std::string good = host.save();
    ASSERT_GE(good.size(), 20u);
    const SEffectDescription& d = effectDescription();
    const core::SStateFormat format = effectStateFormat(d, d.clapStateTag, true, kFaceClap);
    auto withValue = [&](const char* symbol, double value) {
        std::vector<double> plain;
        for (const core::SStateKey& key : format.keys)
            plain.push_back(key.symbol == symbol ? value : key.legacyDefault);
        return core::encodeState(format, plain, "");
    };
    core::SStateFormat otherEffect = format;
    otherEffect.uniqueId = 0x12345678;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another tag", "XvCs" + good.substr(4)},
        {"another effect", core::encodeState(otherEffect, std::vector<double>(format.keys.size(), 0.0), "")},
        {"a gain far out of range", withValue("gain", 1e30)},
        {"a NaN value", withValue("attack", NAN)},
        {"a gain below its range", withValue("gain", -1.0)},
        {"a gain just above its range", withValue("gain", 20.001)},
        {"cut short", good.substr(0, good.size() - 1)},
        {"cut in the header", good.substr(0, 10)},
        {"a byte after its end", good + "x"},
        {"a document of another kind", core::encodeState(format, std::vector<double>(format.keys.size(), 1.0),
                                                         "hello")},
    };
    CClapTestHost other;
    ASSERT_TRUE(other.create());
    ASSERT_TRUE(other.activate(kRate, 1024));
    other.process(64, {{0, kGain, 12.0}});
    const std::string before = other.save();
    for (const auto& c : cases) {
        EXPECT_FALSE(other.load(c.bytes)) << c.what;
        EXPECT_EQ(other.save(), before) << c.what;
    }
    EXPECT_TRUE(other.rescans.empty());
    EXPECT_TRUE(other.load(good));
}

TEST_F(ClapFace, playsTheSameSamplesAsTheVstFaceAtTheSameBlockSize)
{
    CVstFace vst(float(kRate), 1024);
    ASSERT_NE(vst.fx, nullptr);
    std::mt19937 random(25);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> vin[2], vout[2];
    for (int c = 0; c < 2; ++c)
        vin[c].resize(512), vout[c].resize(512);
    for (int block = 0; block < 200; ++block) {
        tone(512, block < 100 ? 0.7f : 0.05f);
        for (uint32_t i = 0; i < 512; ++i)
            host.in[1][i] += noise(random);
        for (int c = 0; c < 2; ++c)
            std::copy(host.in[c].begin(), host.in[c].begin() + 512, vin[c].begin());
        float* vi[2] = {vin[0].data(), vin[1].data()};
        float* vo[2] = {vout[0].data(), vout[1].data()};
        vst.fx->processReplacing(vst.fx, vi, vo, 512);
        host.process(512);
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(std::memcmp(host.out[c].data(), vout[c].data(), 512 * sizeof(float)), 0)
                << "block " << block << " channel " << c;
    }
}

// The host's bypass reaches the effect at its sample, like the other changes;
// the host reads back what it set.
TEST_F(ClapFace, theBypassParameterIsTheEditorsSwitch)
{
    if (!CVstFace(float(kRate), 1024).keepsEditorState())
        GTEST_SKIP() << "the effect has no editor-state calls yet";
    tone(512);
    host.process(512, {{0, kGain, 12.0}}); // processed frames differ from the input
    constexpr uint32_t kAt = 10;
    tone(64);
    host.process(64, {{kAt, kBypass, 1.0}});
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(host.out[0][i] == host.in[0][i], i >= kAt) << "frame " << i;
    EXPECT_EQ(host.value(kBypass), 1.0);
    host.runCallbacks();
    EXPECT_EQ(host.value(kBypass), 1.0);
    tone(64);
    host.process(64, {{kAt, kBypass, 0.0}});
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(host.out[0][i] == host.in[0][i], i < kAt) << "frame " << i;
    host.runCallbacks();
    EXPECT_EQ(host.value(kBypass), 0.0);
}

} // namespace

namespace {

constexpr clap_id kLookahead = 14, kCeiling = 15, kBelowCurve = 16;

// A new lookahead while active asks for a restart once, from the main
// thread; the host then hears the new latency. While inactive the host is
// told at once and asks again when it activates.
TEST_F(ClapFace, aNewLatencyAsksForARestartFromTheMainThread)
{
    EXPECT_EQ(host.latency->get(host.plugin), 0u);
    host.process(256, {{0, kLookahead, 5.0}});
    EXPECT_EQ(host.restartsRequested, 0) << "not from the audio thread";
    host.runCallbacks();
    EXPECT_EQ(host.restartsRequested, 1);
    host.runCallbacks();
    host.process(256);
    host.runCallbacks();
    EXPECT_EQ(host.restartsRequested, 1) << "once until the host asks";
    EXPECT_EQ(host.latency->get(host.plugin), 240u);

    host.process(256, {{0, kCeiling, -1.0}}); // 1 ms is less than the lookahead: no change
    host.runCallbacks();
    EXPECT_EQ(host.restartsRequested, 1);

    host.plugin->deactivate(host.plugin);
    host.flush({{0, kLookahead, 0.0}});
    EXPECT_EQ(host.latencyChanges, 1);
    EXPECT_EQ(host.restartsRequested, 1);
    EXPECT_EQ(host.latency->get(host.plugin), 48u) << "the ceiling's own millisecond";
}

// The new parameters by name and number both ways; the choice is stepped.
TEST_F(ClapFace, theNewParametersReadAndParseTheirTexts)
{
    EXPECT_EQ(text(kCeiling, -21.0), "vypnuto");
    EXPECT_EQ(text(kCeiling, -1.0), "-1.00 dBTP");
    EXPECT_EQ(text(kLookahead, 1.5), "1.50 ms");
    EXPECT_EQ(text(kBelowCurve, 0.0), "utlum -40 dB");
    EXPECT_EQ(text(kBelowCurve, 1.0), "zisk prvniho bodu");
    const struct {
        clap_id id;
        const char* text;
        double value;
    } cases[] = {{kCeiling, "vypnuto", -21.0}, {kCeiling, "-1dBTP", -1.0}, {kLookahead, "2ms", 2.0},
                 {kBelowCurve, "zisk prvniho bodu", 1.0}, {kBelowCurve, "utlum -40 dB", 0.0}};
    for (const auto& c : cases) {
        double value = NAN;
        EXPECT_TRUE(host.params->text_to_value(host.plugin, c.id, c.text, &value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    for (uint32_t i = 0; i < host.params->count(host.plugin); ++i) {
        clap_param_info_t info{};
        ASSERT_TRUE(host.params->get_info(host.plugin, i, &info));
        if (info.id == kBelowCurve) {
            EXPECT_EQ(info.flags, kClapParamIsAutomatable | kClapParamIsStepped);
            EXPECT_EQ(info.max_value, 1.0);
        }
        if (info.id == kCeiling)
            EXPECT_EQ(info.default_value, -21.0) << "off";
    }
}

} // namespace
