#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/EffectDescription.h"
#include "curve/ControlPointSet.h"
#include "curve/SegmentType.h"
#include "curve/StaticCurve.h"
#include "dsp/FloatingWindow.h"
#include "tests/plugin/TestHost.h"

namespace {

struct FreshRow {
    int32_t index;
    const char* name;
    const char* label;
    const char* display;
};

// A fresh instance at the base's 44100 Hz.
const FreshRow kFreshRows[] = {
    {kAttack, "Doba nabehu", "ms", "5.000000"},
    {kRelease, "Doba poklesu", "ms", "15.00000"},
    {kGain, "Zesileni", "dB", "0.000000"},
    {kControlSignal, "Ridici signal", "dB", "-oo"},
    {kPrecision, "Presnost aprox.", "-", "0.000000"},
    {kRmsLevel, "Efektiv. hodnota", "dB", "-oo"},
    {kPeakLevel, "Spickova hodnota", "dB", "-oo"},
    {kWindowLength, "Delka okna", "ms", "334.2857"},
    {kWindowOverlap, "Prekryti oken", "%", "0.000000"},
    {kLoudness, "Uroven hlasitosti", "LUFS", "-oo"},
    {kTruePeak, "Spickova hodnota", "dBTP", "-oo"},
};

TEST(FreshInstance, showsTheDefaultNamesLabelsAndDisplays)
{
    TestHost host(44100.0f);
    for (const FreshRow& row : kFreshRows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(host.name(row.index), row.name);
        EXPECT_EQ(host.label(row.index), row.label);
        EXPECT_EQ(host.display(row.index), row.display);
    }
    EXPECT_EQ(host.plugin().loudnessWindow().getLength(), 14742u);
}

TEST(FreshInstance, storesTheDefaultValues)
{
    TestHost host;
    const float defaults[kNumParameters] = {0.049049046f, 0.005050505f, 0, 0, 0, 0, 0, 0.33333334f, 0, 0, 0};
    for (int32_t i = 0; i < kNumParameters; ++i)
        EXPECT_EQ(host.effect()->getParameter(host.effect(), i), defaults[i]) << i;
}

TEST(FreshInstance, presentsItsIdentityToTheHost)
{
    TestHost host;
    AEffect* e = host.effect();
    EXPECT_EQ(e->uniqueID, ('Q' << 24) | ('v' << 16) | ('l' << 8) | 'a');
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 11);
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->flags & (effFlagsCanReplacing | effFlagsCanDoubleReplacing),
              effFlagsCanReplacing | effFlagsCanDoubleReplacing);
    EXPECT_EQ(e->flags & effFlagsProgramChunks, 0);

    char text[80] = {};
    host.dispatch(effGetEffectName, 0, 0, text);
    EXPECT_STREQ(text, "Quorvala");
    host.dispatch(effGetProductString, 0, 0, text);
    EXPECT_STREQ(text, "Quorvala");
    host.dispatch(effGetVendorString, 0, 0, text);
    EXPECT_STREQ(text, "Tervane");
    EXPECT_EQ(host.dispatch(effGetVendorVersion), 1000);
    host.dispatch(effGetProgramName, 0, 0, text);
    EXPECT_STREQ(text, "Default");
    EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategUnknown);
    char canDo[] = "bypass";
    EXPECT_EQ(host.dispatch(effCanDo, 0, 0, canDo), 0);
}

TEST(FreshInstance, constructionReportsTheGainAndDropsThePeakMeter)
{
    TestHost host;
    EXPECT_TRUE(host.plugin().isRmsMode());
    EXPECT_EQ(host.construction.count[kGain], 1);
    EXPECT_EQ(host.construction.last[kGain], 0.0f);
    EXPECT_EQ(host.construction.count[kPeakLevel], 1);
    EXPECT_EQ(host.construction.last[kPeakLevel], 0.0f);
    EXPECT_EQ(host.construction.total, 2);
}

TEST(ProgramName, keepsAtMost24Characters)
{
    TestHost host;
    char longName[] = "abcdefghijklmnopqrstuvwxyz0123";
    host.dispatch(effSetProgramName, 0, 0, longName);
    char text[64];
    std::memset(text, 'x', sizeof text);
    host.dispatch(effGetProgramName, 0, 0, text);
    EXPECT_STREQ(text, "abcdefghijklmnopqrstuvwx");
}

TEST(WindowOverlap, fullRequestSnapsToTheAchievableOverlap)
{
    TestHost host(44100.0f);
    host.setParameter(kWindowOverlap, 1.0f);
    EXPECT_EQ(host.plugin().loudnessWindow().getHop(), 3686u);
    EXPECT_FLOAT_EQ(host.plugin().loudnessWindow().getOverlap(), 0.7499661f);
    EXPECT_FLOAT_EQ(host.plugin().getParameter(kWindowOverlap), 0.9999548f);
    EXPECT_EQ(host.display(kWindowOverlap), "74.99660"); // decimals truncated
}

TEST(WindowLength, endsOfTheRangeGive64SamplesAndOneSecond)
{
    struct Case { float rate; float value; uint32_t length; } cases[] = {
        {44100.0f, 0.0f, 64}, {44100.0f, 1.0f, 44100}, {48000.0f, 1.0f, 48000}, {96000.0f, 0.5f, 48032},
    };
    for (const Case& c : cases) {
        TestHost host(c.rate);
        host.setParameter(kWindowOverlap, 0.5f);
        const float overlap = host.plugin().getParameter(kWindowOverlap);
        host.record.clear();
        host.setParameter(kWindowLength, c.value);
        EXPECT_EQ(host.plugin().loudnessWindow().getLength(), c.length) << c.rate << " " << c.value;
        EXPECT_EQ(host.plugin().loudnessWindow().getNextStart(), 0u);
        EXPECT_EQ(host.plugin().getParameter(kWindowLength), c.value);
        // The stored overlap is re-sent through the host and re-applied to
        // the new length, where it snaps again.
        EXPECT_EQ(host.record.count[kWindowOverlap], 1);
        EXPECT_EQ(host.record.last[kWindowOverlap], overlap);
        EXPECT_FLOAT_EQ(host.plugin().getParameter(kWindowOverlap),
                        host.plugin().loudnessWindow().getOverlap() / 0.75f);
        EXPECT_LE(host.plugin().getParameter(kWindowOverlap), overlap);
    }
}

TEST(WindowLength, displayIsTheLengthInMillisecondsAtTheCurrentRate)
{
    TestHost host(48000.0f);
    host.setParameter(kWindowLength, 1.0f);
    EXPECT_EQ(host.display(kWindowLength), "1000.000");
    host.setParameter(kWindowLength, 0.0f);
    EXPECT_EQ(host.display(kWindowLength), "1.333333");
}

TEST(Precision, negativeValueIsStoredPlusTwoAndPositiveIsStoredAsGiven)
{
    TestHost host;
    host.setParameter(kPrecision, -1.5f);
    EXPECT_EQ(host.plugin().getParameter(kPrecision), 0.5f);
    EXPECT_EQ(host.display(kPrecision), "0.500000");
    host.setParameter(kPrecision, 0.25f);
    EXPECT_EQ(host.plugin().getParameter(kPrecision), 0.25f);
}

TEST(Precision, reachesTheSelectedBezierSegmentOnlyWhenNotNegative)
{
    TestHost host;
    CStaticCurve& curve = *host.plugin().getCurve();
    curve.changeSegmentType(1, kBezier);
    curve.getControlPointSet()->setSelected(curve.getControlPointSet()->getPoint(1));
    host.setParameter(kPrecision, 0.5f);
    EXPECT_FLOAT_EQ(curve.getPrecisionAt(1), 10.5f);
    EXPECT_EQ(host.plugin().getParameter(kPrecision), 0.5f);
    host.setParameter(kPrecision, -1.0f); // records 1.0 without applying it
    EXPECT_FLOAT_EQ(curve.getPrecisionAt(1), 10.5f);
    EXPECT_EQ(host.plugin().getParameter(kPrecision), 1.0f);
    EXPECT_FLOAT_EQ(curve.getPrecisionAt(4), -1.0f); // the line segment has none
}

TEST(Timing, attackAndReleaseSetTheSmootherAndShowMilliseconds)
{
    TestHost host(44100.0f);
    host.setParameter(kAttack, 0.0f);
    host.setParameter(kRelease, 1.0f);
    EXPECT_EQ(host.display(kAttack), "0.099999"); // 0.0001 s in single precision
    EXPECT_EQ(host.display(kRelease), "1000.000");
    host.setParameter(kAttack, 1.0f);
    EXPECT_EQ(host.display(kAttack), "100.0000");
}

TEST(Gain, fullScaleIsTwentyDecibels)
{
    TestHost host;
    host.setParameter(kGain, 1.0f);
    EXPECT_EQ(host.display(kGain), "20.00000");
    host.setParameter(kGain, 2.0f); // not clamped: make-up gain 19
    EXPECT_EQ(host.display(kGain), "25.57507");
    EXPECT_EQ(host.plugin().getParameter(kGain), 2.0f);
}

TEST(Meters, hostValuesAreStoredAndShown)
{
    TestHost host;
    host.setParameter(kLoudness, 0.5f);
    EXPECT_EQ(host.display(kLoudness), "-20.0000");
    host.setParameter(kTruePeak, 1.0f);
    EXPECT_EQ(host.display(kTruePeak), "3.010299");
    host.setParameter(kRmsLevel, 0.25f);
    EXPECT_EQ(host.display(kRmsLevel), "-26.0205");
}

TEST(Detectors, selectionResendsTheGainOnlyWhenTheModeChanges)
{
    struct Case {
        bool startRms;
        bool selectRms;
        int gainResends;
        int32_t zeroedMeter;
    } cases[] = {
        {true, true, 0, kPeakLevel},
        {true, false, 1, kRmsLevel},
        {false, false, 0, kRmsLevel},
        {false, true, 1, kPeakLevel},
    };
    for (const Case& c : cases) {
        TestHost host;
        host.setParameter(kGain, 0.5f);
        if (!c.startRms)
            host.plugin().selectPeakDetector();
        host.record.clear();
        if (c.selectRms)
            host.plugin().selectRmsDetector();
        else
            host.plugin().selectPeakDetector();
        SCOPED_TRACE(testing::Message() << c.startRms << " -> " << c.selectRms);
        EXPECT_EQ(host.plugin().isRmsMode(), c.selectRms);
        EXPECT_EQ(host.record.count[kGain], c.gainResends);
        if (c.gainResends) {
            EXPECT_FLOAT_EQ(host.record.last[kGain], 0.5f);
        }
        EXPECT_EQ(host.record.count[c.zeroedMeter], 1);
        EXPECT_EQ(host.record.last[c.zeroedMeter], 0.0f);
        EXPECT_EQ(host.record.total, c.gainResends + 1);
    }
}

TEST(Parameters, indicesOutsideTheTableAreIgnored)
{
    TestHost host;
    host.setParameter(11, 0.7f);
    host.setParameter(-1, 0.7f);
    EXPECT_EQ(host.plugin().getParameter(11), 0.0f);
    EXPECT_EQ(host.plugin().getParameter(-1), 0.0f);
    char text[32] = "untouched";
    for (VstInt32 op : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
        host.dispatch(op, 11, 0, text);
        EXPECT_STREQ(text, "untouched");
    }
    for (int32_t i = 0; i < kNumParameters; ++i)
        EXPECT_NE(host.plugin().getParameter(i), 0.7f);
}

TEST(Parameters, outOfRangeWindowValuesStayWithinTheWindowsRange)
{
    struct Case { int32_t index; float value; uint32_t length; uint32_t hop; } cases[] = {
        {kWindowLength, -1.0f, 64, 64},
        {kWindowLength, 5.0f, 48000, 48000},
        {kWindowLength, NAN, 64, 64},
        {kWindowOverlap, 2.0f, 16042, 4011},   // held at 75 %
        {kWindowOverlap, NAN, 16042, 16042},   // no overlap
        {kWindowOverlap, -1.0f, 16042, 28074}, // a gap between windows, by the formula
    };
    for (const Case& c : cases) {
        TestHost host;
        host.setParameter(kWindowLength, 0.33333334f);
        host.setParameter(c.index, c.value);
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        EXPECT_EQ(host.plugin().loudnessWindow().getLength(), c.length);
        EXPECT_EQ(host.plugin().loudnessWindow().getHop(), c.hop);
        if (c.index == kWindowLength && !std::isnan(c.value)) {
            EXPECT_EQ(host.plugin().getParameter(kWindowLength), c.value);
        }
    }
}

// The faces show a parameter's value from its description alone: across
// its range and at several rates, it must read as the effect's own display
// text for the same value, within two units of the text's last digit: the
// text is truncated, and the effect rounds its steps in single precision
// where the description maps in double.
TEST(Description, everyUserParameterReadsAsTheEffectsOwnDisplay)
{
    const SEffectDescription& description = effectDescription();
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        TestHost host(rate);
        for (int32_t i = 0; i < description.parameterCount; ++i) {
            const SParameter& p = description.parameters[i];
            if (p.meter || !(p.faces & kFaceVst2))
                continue;
            for (int step = 0; step <= 20; ++step) {
                host.setParameter(int32_t(p.id), float(step) / 20.0f);
                const float stored = host.plugin().getParameter(int32_t(p.id)); // the overlap snaps to what it achieves
                const std::string shown = host.display(int32_t(p.id));
                const size_t point = shown.find('.');
                const double lastDigit = std::pow(10.0, -double(shown.size() - point - 1));
                ASSERT_NE(point, std::string::npos) << shown;
                EXPECT_NEAR(unitsFor(p, stored, rate), std::stod(shown), 2.0 * lastDigit)
                    << p.symbol << " at " << stored << ", " << rate << " Hz";
            }
        }
    }
}

// Saved automation, LV2 states and sessions name parameters by id and by
// symbol: neither may ever move, and the bypass keeps the id after the
// eleven whatever is added.
TEST(Description, idsSymbolsAndKindsNeverMove)
{
    using K = EParameterKind;
    const struct {
        uint32_t id;
        const char* symbol;
        EParameterKind kind;
    } kFixed[] = {
        {0, "attack", K::kUserValue},         {1, "release", K::kUserValue},
        {2, "gain", K::kUserValue},           {3, "control_signal", K::kMeter},
        {4, "precision", K::kUserValue},      {5, "rms_level", K::kMeter},
        {6, "peak_level", K::kMeter},         {7, "window_length", K::kUserValue},
        {8, "overlap", K::kUserValue},        {9, "loudness", K::kMeter},
        {10, "true_peak", K::kMeter},         {14, "lookahead", K::kUserValue},
        {15, "ceiling", K::kUserValue},       {16, "below_curve", K::kChoice},
    };
    const SEffectDescription& d = effectDescription();
    ASSERT_EQ(parametersIn(d, kFaceVst2), 11) << "the VST 2.4 face keeps its eleven";
    for (const auto& f : kFixed) {
        ASSERT_NE(findParameter(d, f.id), nullptr) << f.symbol;
        const SParameter& p = *findParameter(d, f.id);
        EXPECT_EQ(p.id, f.id);
        EXPECT_STREQ(p.symbol, f.symbol);
        EXPECT_EQ(p.kind, f.kind) << f.symbol;
        EXPECT_EQ(p.meter, f.kind == K::kMeter) << f.symbol;
    }
    EXPECT_EQ(d.bypass.id, 11u);
    EXPECT_EQ(d.bypass.kind, K::kSwitch);
    // A choice names each of its plain values 0 .. scale.
    for (int32_t i = 0; i < d.parameterCount; ++i)
        if (d.parameters[i].kind == K::kChoice)
            EXPECT_EQ(choiceCount(d.parameters[i]), int32_t(d.parameters[i].scale) + 1) << d.parameters[i].symbol;
}

} // namespace
