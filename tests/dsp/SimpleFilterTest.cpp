#include "dsp/SimpleFilter.h"

#include <gtest/gtest.h>

#include "tests/support/EachBuild.h"

#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace
{
// The three instances the plug-in creates, at their 48 kHz design rate.
CSimpleSmooth makeSmoother() { return CSimpleSmooth(0.005f, 0.015f, 48000.0f, 0.0f); }
CSimplePeak makePeak() { return CSimplePeak(0.00225f, 0.005f, 48000.0f, 0.0f); }
CSimpleRMS makeRms() { return CSimpleRMS(0.003f, 0.0f, 48000.0f, 0.0f); }
} // namespace

TEST(LevelDetectors, CoefficientsOfThePluginsTimesAt48kHzToTheDigit)
{
    struct Case
    {
        float time, rate, expected;
    };
    const Case cases[] = {
        {0.005f, 48000.0f, 0.009124756f},    {0.015f, 48000.0f, 0.0030508637f}, {0.00225f, 48000.0f, 0.020164311f},
        {0.003f, 48000.0f, 0.015161693f},    {0.0f, 48000.0f, 1.0f},
        // Out-of-range host values follow the input at once rather than
        // making the filter unstable.
        {-0.001f, 48000.0f, 1.0f},           {0.005f, 0.0f, 1.0f},             {NAN, 48000.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSimpleFilter::coefficientFor(c.time, c.rate), c.expected) << c.time << " s at " << c.rate;

    CSimpleSmooth smoother = makeSmoother();
    smoother.setAttack(0.0001f, 44100.0f);
    EXPECT_NEAR(smoother.getAttackCoefficient(), 0.3928f, 0.00005f);
    EXPECT_EQ(smoother.getReleaseCoefficient(), 0.0030508637f) << "setAttack leaves the release alone";
    EXPECT_EQ(smoother.getSampleRate(), 44100.0f);
    smoother.setRelease(0.0f, 48000.0f);
    EXPECT_EQ(smoother.getReleaseCoefficient(), 1.0f);
}

TEST(LevelDetectors, SmootherStepReachesNinetyPercentAfter252Samples)
{
    CSimpleSmooth smoother = makeSmoother();
    int reached = 0;
    for (int i = 1; i <= 1000 && reached == 0; ++i)
        if (smoother.process(1.0f) >= 0.9f)
            reached = i;
    EXPECT_EQ(reached, 252);
}

TEST(LevelDetectors, SmootherKeepsTheCoefficientOfTheLastChange)
{
    CSimpleSmooth smoother = makeSmoother();
    smoother.process(1.0f); // rising: attack
    for (int i = 0; i < 100; ++i)
        smoother.process(1.0f);
    EXPECT_EQ(smoother.getCoefficient(), smoother.getAttackCoefficient());
    smoother.process(0.5f); // falling: release, also while the input then stays
    for (int i = 0; i < 100; ++i)
        smoother.process(0.5f);
    EXPECT_EQ(smoother.getCoefficient(), smoother.getReleaseCoefficient());
}

// The tone stops: the curve gain falls to 0.01 and holds there while the
// smoother releases toward it. From the sample after a rate change, every
// step is the new rate's, whichever way the audio pass runs the smoother; a
// new time or the same rate keep the coefficient chosen by the last change.
TEST(LevelDetectors, ReleaseUnderWayTakesTheNewRatesStepAfterARateChange)
{
    constexpr float kHeld = 0.01f;
    using Run = float (*)(CSimpleSmooth&, float);
    const std::pair<const char*, Run> runs[] = {
        {"process", [](CSimpleSmooth& s, float x) { return s.process(x); }},
        {"processBlock", [](CSimpleSmooth& s, float x) { s.processBlock(&x, 1, &x); return x; }},
        {"with the detectors",
         [](CSimpleSmooth& s, float x) {
             CSimplePeak peak = makePeak();
             CSimpleRMS rms = makeRms();
             float in = 0.0f, levels[2];
             detectLevelsAndSmooth(peak, rms, &in, 1, &levels[0], &levels[1], s, &x, 1);
             return x;
         }},
    };
    for (const auto& [name, run] : runs)
    {
        SCOPED_TRACE(name);
        CSimpleSmooth smoother = makeSmoother();
        for (int i = 0; i < 2000; ++i)
            run(smoother, 1.0f);
        for (int i = 0; i < 200; ++i)
            run(smoother, kHeld); // the release under way
        const float release48 = smoother.getReleaseCoefficient();
        smoother.setSampleRate(48000.0f);
        smoother.setRelease(0.03f, 48000.0f);
        run(smoother, kHeld);
        EXPECT_EQ(smoother.getCoefficient(), release48) << "a steady rate keeps the coefficient";

        smoother.setSampleRate(96000.0f);
        const double release96 = CSimpleFilter::coefficientFor(0.03f, 96000.0f);
        ASSERT_EQ(smoother.getReleaseCoefficient(), float(release96));
        for (int i = 0; i < 3; ++i)
        {
            const float before = smoother.getState();
            const float expected = float((1.0 - release96) * before + release96 * kHeld);
            ASSERT_EQ(run(smoother, kHeld), expected) << "step " << i << " after the change";
        }
        EXPECT_EQ(smoother.getCoefficient(), float(release96));
        // Rising again takes the new rate's attack.
        run(smoother, 1.0f);
        EXPECT_EQ(smoother.getCoefficient(), CSimpleFilter::coefficientFor(0.005f, 96000.0f));
    }
}

TEST(LevelDetectors, NewTimeAppliesWithoutAJumpInTheOutput)
{
    CSimpleSmooth smoother = makeSmoother();
    for (int i = 0; i < 50; ++i)
        smoother.process(1.0f);
    const float before = smoother.getState();
    smoother.setAttack(0.1f, 48000.0f);
    smoother.setRelease(1.0f, 48000.0f);
    EXPECT_EQ(smoother.getState(), before);
}

TEST(LevelDetectors, PeakFirstReachesFullScaleAtThe44thSampleThenStaysInItsBand)
{
    CSimplePeak peak = makePeak();
    int first = 0;
    float low = 2.0f, high = 0.0f;
    for (int i = 1; i <= 48000; ++i)
    {
        const float out = peak.process(1.0f);
        if (first == 0 && out >= 1.0f)
            first = i;
        else if (first != 0)
        {
            low = std::fmin(low, out);
            high = std::fmax(high, out);
        }
    }
    EXPECT_EQ(first, 44);
    EXPECT_GT(low, 0.9905f);
    EXPECT_LT(low, 0.9915f);
    EXPECT_GT(high, 1.0105f);
    EXPECT_LT(high, 1.0115f);
}

TEST(LevelDetectors, PeakDecaysWithTheReleaseBelowTheState)
{
    CSimplePeak peak = makePeak();
    for (int i = 0; i < 1000; ++i)
        peak.process(-1.0f); // the magnitude counts
    const float held = peak.getState();
    EXPECT_GT(held, 0.99f);
    EXPECT_EQ(peak.process(0.0f), static_cast<float>(held * (1.0 - peak.getReleaseCoefficient())));
}

TEST(LevelDetectors, RmsOfAFullScaleSineAfterOneSecond)
{
    CSimpleRMS rms = makeRms();
    const double pi = std::acos(-1.0);
    float out = 0.0f;
    for (int i = 0; i < 48000; ++i)
        out = rms.process(static_cast<float>(std::sin(2.0 * pi * 1000.0 * i / 48000.0)));
    EXPECT_NEAR(out, 0.709f, 0.001f);
    EXPECT_EQ(rms.getReleaseCoefficient(), 1.0f);
}

TEST(LevelDetectors, DetectingAndSmoothingInOneLoopGiveEachFiltersOwnSteps)
{
    // Runs of detected samples and of smoothed gains of unequal lengths,
    // against each filter's process one sample at a time, bit for bit, in
    // each build.
    forEachBuild([&](InstructionSet) __attribute__((always_inline)) {
    const unsigned seed = 4242;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    CSimplePeak peak = makePeak(), peakAlone = makePeak();
    CSimpleRMS rms = makeRms(), rmsAlone = makeRms();
    CSimpleSmooth smooth = makeSmoother(), smoothAlone = makeSmoother();
    const std::pair<int32_t, int32_t> runs[] = {{64, 64}, {64, 0}, {17, 64}, {64, 5}, {0, 9}, {1, 1}};
    for (const auto& [n, m] : runs)
    {
        std::vector<float> in(size_t(n) + 1), gains(size_t(m) + 1), peakOut(in.size()), rmsOut(in.size());
        for (float& x : in)
            x = sample(random);
        for (float& g : gains)
            g = 0.5f + 0.5f * sample(random);
        std::vector<float> smoothed = gains;
        detectLevelsAndSmooth(peak, rms, in.data(), n, peakOut.data(), rmsOut.data(), smooth, smoothed.data(), m);
        for (int32_t i = 0; i < n; ++i)
        {
            ASSERT_EQ(peakOut[size_t(i)], peakAlone.process(in[size_t(i)])) << n << "/" << m << " at " << i;
            ASSERT_EQ(rmsOut[size_t(i)], rmsAlone.process(in[size_t(i)])) << n << "/" << m << " at " << i;
        }
        for (int32_t i = 0; i < m; ++i)
            ASSERT_EQ(smoothed[size_t(i)], smoothAlone.process(gains[size_t(i)])) << n << "/" << m << " at " << i;
        ASSERT_EQ(smoothed[size_t(m)], gains[size_t(m)]) << "only m gains";
    }
    ASSERT_EQ(smooth.getCoefficient(), smoothAlone.getCoefficient());
    });
}
