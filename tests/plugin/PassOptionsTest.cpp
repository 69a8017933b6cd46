// The audio pass's choices beyond the design, as a host hears them: what
// the detector reads, the sidechain, the meters of both channels, the
// lookahead and its latency, the ceiling, and the gain below the curve.
#include <cmath>

#include <gtest/gtest.h>

#include "tests/plugin/TestHost.h"

namespace {

constexpr double kRate = 48000.0;

double meterDb(TestHost& host, int32_t index)
{
    const float v = host.plugin().getParameter(index);
    return 20.0 * std::log10(double(meterToLevel(v, meterScaleOf(*parameterRow(index)))));
}

// The gain on the second half of a run: out over in at their peaks.
double gainOf(const std::vector<float>& out, const std::vector<float>& in)
{
    float o = 0.0f, i = 0.0f;
    for (size_t k = out.size() / 2; k < out.size(); ++k) {
        o = std::max(o, std::fabs(out[k]));
        i = std::max(i, std::fabs(in[k]));
    }
    return double(o) / double(i);
}

CAudioPassOptions withDetector(DetectorInput input)
{
    CAudioPassOptions options;
    options.detectorInput = input;
    return options;
}

// The identity curve and a tone hard right at -20 dBFS: only a detector
// that reads the right channel keeps it out of the 40 dB floor.
TEST(PassOptions, aToneHardRightIsCutOnlyWhenTheDetectorReadsTheLeftAlone)
{
    const struct {
        DetectorInput input;
        double gain;
    } cases[] = {{DetectorInput::left, 0.01}, {DetectorInput::right, 1.0}, {DetectorInput::linkedMax, 1.0},
                 {DetectorInput::mid, 1.0},   {DetectorInput::side, 1.0},  {DetectorInput::sidechain, 1.0}};
    const std::vector<float> silence(48000, 0.0f);
    const auto right = sine(997.0, 0.1, kRate, 48000);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.input));
        TestHost host;
        host.plugin().setPassOptions(withDetector(c.input));
        const auto out = host.run(silence, right);
        EXPECT_NEAR(gainOf(out[1], right), c.gain, 1e-4 * c.gain);
    }
}

// The sidechain alone feeds the detector: a silent one holds the track 40 dB
// down, a loud one (stereo or mono) lets it through; without one the
// detector reads the main input, so the choice never mutes the track.
TEST(PassOptions, theSidechainDrivesTheDetectorAndAMissingOneFallsBackToTheMainInput)
{
    const auto tone = sine(997.0, 0.1, kRate, 48000);
    const std::vector<float> silence(tone.size(), 0.0f);
    const auto loud = sine(440.0, 0.5, kRate, 48000);
    const struct {
        const char* name;
        const std::vector<float>* left;
        const std::vector<float>* right; // null: a mono sidechain
        bool connected;
        double gain;
    } cases[] = {{"silent", &silence, &silence, true, 0.01},
                 {"loud", &loud, &silence, true, 1.0},
                 {"loud mono", &loud, nullptr, true, 1.0},
                 {"none", nullptr, nullptr, false, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        host.plugin().setPassOptions(withDetector(DetectorInput::sidechain));
        std::vector<float> out[2] = {tone, tone};
        for (size_t at = 0; at < tone.size(); at += 512) {
            const int32_t n = int32_t(std::min<size_t>(512, tone.size() - at));
            float* in[2] = {const_cast<float*>(tone.data()) + at, const_cast<float*>(tone.data()) + at};
            float* outs[2] = {out[0].data() + at, out[1].data() + at};
            const float* side[2] = {c.left ? c.left->data() + at : nullptr, c.right ? c.right->data() + at : nullptr};
            host.plugin().processWithSidechain(in, c.connected ? side : nullptr, outs, n);
        }
        EXPECT_NEAR(gainOf(out[0], tone), c.gain, 1e-4 * c.gain);
        EXPECT_NEAR(gainOf(out[1], tone), c.gain, 1e-4 * c.gain);
    }
}

// BS.1770 over both channels: a 997 Hz tone at -20 dBFS reads -23.0 LUFS
// per channel it is in; the true peak is the larger channel's.
TEST(PassOptions, stereoMetersMeasureBothChannelsAndTheLeftAloneByDesign)
{
    const auto tone = sine(997.0, 0.1, kRate, 96000);
    const auto quieter = sine(997.0, 0.05, kRate, 96000);
    const std::vector<float> silence(tone.size(), 0.0f);
    const struct {
        const char* name;
        bool stereo;
        const std::vector<float>* left;
        const std::vector<float>* right;
        double loudness, truePeak; // -inf: the meter shows "-oo"
    } cases[] = {
        {"left alone, tone right", false, &silence, &tone, -INFINITY, -INFINITY},
        {"stereo, tone right", true, &silence, &tone, -23.01, -20.0},
        {"stereo, tone in both", true, &tone, &tone, -20.0, -20.0},
        {"left alone, tone in both", false, &tone, &tone, -23.01, -20.0},
        {"stereo, quieter left", true, &quieter, &tone, -22.04, -20.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        CAudioPassOptions options = withDetector(DetectorInput::linkedMax);
        options.stereoLoudness = c.stereo;
        host.plugin().setPassOptions(options);
        host.run(*c.left, *c.right);
        if (std::isinf(c.loudness)) {
            EXPECT_EQ(host.display(kLoudness), "-oo");
            EXPECT_EQ(host.display(kTruePeak), "-oo");
            continue;
        }
        EXPECT_NEAR(meterDb(host, kLoudness), c.loudness, 0.03);
        EXPECT_NEAR(meterDb(host, kTruePeak), c.truePeak, 0.05);
    }
}

// Whole samples of the lookahead; with a ceiling at least its own 1 ms, the
// larger of the two in all. Out-of-range values are held to the range.
TEST(PassOptions, latencyIsTheEffectiveLookaheadInWholeSamples)
{
    const struct {
        float rate, lookaheadMs;
        bool ceiling;
        int32_t curve, total;
    } cases[] = {
        {48000, 0, false, 0, 0},    {48000, 5, false, 240, 240}, {44100, 1.5f, false, 66, 66},
        {44100, 0, true, 0, 44},    {44100, 1.5f, true, 22, 66}, {96000, 10, true, 864, 960},
        {48000, 0.5f, true, 0, 48}, {48000, 25, false, 480, 480}, {48000, -3, true, 0, 48},
        {48000, NAN, false, 0, 0},  {NAN, 5, false, 0, 0},
    };
    for (const auto& c : cases) {
        CAudioPassOptions options;
        options.lookaheadMs = c.lookaheadMs;
        options.ceilingOn = c.ceiling;
        const CPassDelays delays = delaysFor(options, c.rate);
        EXPECT_EQ(delays.curve, c.curve) << c.rate << " Hz, " << c.lookaheadMs << " ms, ceiling " << c.ceiling;
        EXPECT_EQ(latencyFor(options, c.rate), c.total) << c.rate << " Hz, " << c.lookaheadMs << " ms";
    }
    TestHost host;
    CAudioPassOptions options;
    options.lookaheadMs = 2.0f;
    host.plugin().setPassOptions(options);
    EXPECT_EQ(host.plugin().getLatencySamples(), 96);
}

// The audio leaves as late as the latency says, processing or bypassed,
// while the gain is the one the undelayed input asked for.
TEST(PassOptions, theAudioLeavesAsLateAsTheLatencyInProcessingAndInBypass)
{
    const auto left = sine(997.0, 0.3, kRate, 48000), right = sine(331.0, 0.3, kRate, 48000, 1.0);
    for (const bool ceiling : {false, true})
        for (const bool bypassed : {false, true}) {
            SCOPED_TRACE(std::string(ceiling ? "ceiling at 0 dBTP" : "no ceiling") + (bypassed ? ", bypassed" : ""));
            TestHost host;
            CAudioPassOptions options = withDetector(DetectorInput::linkedMax);
            options.lookaheadMs = 3.0f;
            options.ceilingOn = ceiling;
            host.plugin().setPassOptions(options);
            host.plugin().setBypass(bypassed);
            const size_t late = size_t(host.plugin().getLatencySamples());
            ASSERT_EQ(late, 144u);
            const auto out = host.run(left, right, 333);
            for (size_t i = 0; i < late; ++i)
                ASSERT_EQ(out[0][i], 0.0f) << i;
            for (size_t i = 24000; i < left.size(); ++i) {
                const float tolerance = bypassed ? 0.0f : 1e-5f;
                ASSERT_NEAR(out[0][i], left[i - late], tolerance) << i;
                ASSERT_NEAR(out[1][i], right[i - late], tolerance) << i;
            }
        }
}

// A host that tells a higher rate while processing runs (no resume): the
// delay still matches the latency at the new rate.
TEST(PassOptions, aRateToldWhileProcessingRunsDelaysAsMuchAsTheLatencySays)
{
    TestHost host; // 48 kHz, processing on
    CAudioPassOptions options;
    options.lookaheadMs = 10.0f;
    options.ceilingOn = true;
    host.plugin().setPassOptions(options);
    host.plugin().setBypass(true);
    host.plugin().setSampleRate(192000.0f);
    ASSERT_EQ(host.plugin().getLatencySamples(), 1920);
    const auto in = noise(0.5, 8000, 5);
    const auto out = host.run(in, in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[0][i], i < 1920 ? 0.0f : in[i - 1920]) << i;
}

// A 0 dBFS sine whose samples miss its crests, and noise 12 dB hot: the
// plug-in's own true-peak meter shows the ceiling.
TEST(PassOptions, theCeilingHoldsTheTruePeakTheMeterShows)
{
    const auto sineHigh = sine(11025.0, 1.0, kRate, 96000, 0.4);
    const auto hot = noise(4.0, 96000, 12);
    for (const float ceilingDb : {-1.0f, -6.0f}) {
        for (const auto* signal : {&sineHigh, &hot}) {
            TestHost host;
            CAudioPassOptions options = withDetector(DetectorInput::linkedMax);
            options.ceilingOn = true;
            options.ceilingDbtp = ceilingDb;
            host.plugin().setPassOptions(options);
            host.run(*signal, *signal);
            EXPECT_LE(meterDb(host, kTruePeak), ceilingDb + 0.001) << ceilingDb;
            EXPECT_GT(meterDb(host, kTruePeak), ceilingDb - 1.0) << ceilingDb;
        }
    }
}

// Switched off and on again, the ceiling starts from silence: it never
// plays what it held when it went off.
TEST(PassOptions, aCeilingSwitchedBackOnStartsFromSilence)
{
    TestHost host;
    CAudioPassOptions options = withDetector(DetectorInput::linkedMax);
    options.ceilingOn = true;
    host.plugin().setPassOptions(options);
    const auto loud = sine(997.0, 2.0, kRate, 4800);
    host.run(loud, loud);
    options.ceilingOn = false;
    host.plugin().setPassOptions(options);
    const std::vector<float> silence(4800, 0.0f);
    host.run(silence, silence);
    options.ceilingOn = true;
    host.plugin().setPassOptions(options);
    const auto out = host.run(silence, silence);
    for (const float sample : out[0])
        ASSERT_EQ(sample, 0.0f);
}

// Below the first point: the design's cut, or the first point's gain (the
// identity stays an identity down to silence).
TEST(PassOptions, belowTheCurveTheGainIsTheCutOrTheFirstPointsAsChosen)
{
    const auto quiet = sine(997.0, 1e-4, kRate, 48000); // -83 dB RMS
    for (const BelowCurve below : {BelowCurve::cut40dB, BelowCurve::firstPointGain}) {
        TestHost host;
        CAudioPassOptions options;
        options.belowCurve = below;
        host.plugin().setPassOptions(options);
        EXPECT_EQ(host.plugin().getPassOptions().belowCurve, below);
        const auto out = host.run(quiet, quiet);
        EXPECT_NEAR(gainOf(out[0], quiet), below == BelowCurve::cut40dB ? 0.01 : 1.0, 1e-4);
    }
}

} // namespace

namespace {

double plainOfRow(int32_t id, float normalised) { return plainOf(*parameterRow(id), normalised, kRate); }
float normalisedOfRow(int32_t id, double plain) { return normalisedOf(*parameterRow(id), plain, kRate); }

// The later faces' parameters (here set on the plug-in object itself) set their fields of the options, in their units; out of
// range they are held to it, not a number is the default.
TEST(PassParameters, eachSetsItsFieldOfTheOptions)
{
    const struct {
        int32_t id;
        float value; // normalised
        float lookaheadMs;
        bool ceilingOn;
        float ceilingDbtp;
        BelowCurve below;
    } cases[] = {
        {kLookahead, normalisedOfRow(kLookahead, 1.5), 1.5f, false, 0.0f, BelowCurve::cut40dB},
        {kLookahead, 2.0f, 10.0f, false, 0.0f, BelowCurve::cut40dB},
        {kLookahead, -1.0f, 0.0f, false, 0.0f, BelowCurve::cut40dB},
        {kLookahead, NAN, 0.0f, false, 0.0f, BelowCurve::cut40dB},
        {kCeiling, 0.0f, 0.0f, false, -20.0f, BelowCurve::cut40dB}, // off
        {kCeiling, normalisedOfRow(kCeiling, -20.6), 0.0f, false, -20.0f, BelowCurve::cut40dB},
        {kCeiling, normalisedOfRow(kCeiling, -20.4), 0.0f, true, -20.0f, BelowCurve::cut40dB},
        {kCeiling, normalisedOfRow(kCeiling, -20.0), 0.0f, true, -20.0f, BelowCurve::cut40dB},
        {kCeiling, normalisedOfRow(kCeiling, -1.0), 0.0f, true, -1.0f, BelowCurve::cut40dB},
        {kCeiling, 1.5f, 0.0f, true, 0.0f, BelowCurve::cut40dB},
        {kCeiling, NAN, 0.0f, false, -20.0f, BelowCurve::cut40dB},
        {kBelowCurve, 1.0f, 0.0f, false, 0.0f, BelowCurve::firstPointGain},
        {kBelowCurve, 0.0f, 0.0f, false, 0.0f, BelowCurve::cut40dB},
        {kBelowCurve, 0.4f, 0.0f, false, 0.0f, BelowCurve::cut40dB},
        {kBelowCurve, 7.0f, 0.0f, false, 0.0f, BelowCurve::firstPointGain},
    };
    for (const auto& c : cases) {
        TestHost host;
        host.plugin().setParameter(c.id, c.value);
        const CAudioPassOptions o = host.plugin().getPassOptions();
        SCOPED_TRACE(std::string(parameterRow(c.id)->symbol) + " " + std::to_string(c.value));
        EXPECT_FLOAT_EQ(o.lookaheadMs, c.lookaheadMs);
        EXPECT_EQ(o.ceilingOn, c.ceilingOn);
        if (c.id == kCeiling)
            EXPECT_NEAR(o.ceilingDbtp, c.ceilingDbtp, 1e-5);
        EXPECT_EQ(o.belowCurve, c.below);
    }
}

// What the values show: milliseconds, dBTP or "vypnuto", the choice's name.
TEST(PassParameters, showTheirUnitsOrTheirNames)
{
    TestHost host;
    const struct {
        int32_t id;
        float value;
        const char* shown;
    } cases[] = {
        {kLookahead, 0.15f, "1.50"},       {kCeiling, 0.0f, "vypnuto"},
        {kCeiling, normalisedOfRow(kCeiling, -1.0), "-1.00"}, {kBelowCurve, 0.0f, "utlum -40 dB"},
        {kBelowCurve, 1.0f, "zisk prvniho bodu"},
    };
    for (const auto& c : cases) {
        host.plugin().setParameter(c.id, c.value);
        char text[64] = {};
        host.plugin().getParameterDisplay(c.id, text);
        EXPECT_STREQ(text, c.shown) << parameterRow(c.id)->symbol;
    }
    char unit[64] = {};
    host.plugin().getParameterLabel(kCeiling, unit);
    EXPECT_STREQ(unit, "dBTP");
    double plain = 0.0;
    EXPECT_TRUE(plainForLabel(*parameterRow(kCeiling), " vypnuto", plain));
    EXPECT_EQ(plain, -21.0);
    EXPECT_TRUE(plainForLabel(*parameterRow(kBelowCurve), "zisk prvniho bodu", plain));
    EXPECT_EQ(plain, 1.0);
    EXPECT_FALSE(plainForLabel(*parameterRow(kBelowCurve), "zisk", plain));
    EXPECT_FALSE(plainForLabel(*parameterRow(kLookahead), "vypnuto", plain));
    EXPECT_EQ(plainOfRow(kCeiling, parameterRow(kCeiling)->defaultNormalised), -21.0);
}

// A new instance and a state saved before the parameters existed get their
// defaults, the design: the samples of an instance that never heard of them.
TEST(PassParameters, theirDefaultsAreTheDesignBitForBit)
{
    const auto left = noise(0.7, 20000, 3), right = sine(440.0, 0.5, kRate, 20000);
    TestHost plain, set;
    for (const int32_t id : {kLookahead, kCeiling, kBelowCurve}) {
        EXPECT_EQ(parameterRow(id)->legacyNormalised, parameterRow(id)->defaultNormalised);
        set.plugin().setParameter(id, parameterRow(id)->defaultNormalised);
    }
    EXPECT_EQ(set.plugin().getLatencySamples(), 0);
    EXPECT_EQ(set.run(left, right, 300), plain.run(left, right, 300));
}

} // namespace
