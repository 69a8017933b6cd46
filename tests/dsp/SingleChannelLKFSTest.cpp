#include "dsp/SingleChannelLKFS.h"

#include <gtest/gtest.h>

#include "tests/support/EachBuild.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
const double kPi = std::acos(-1.0);

// Gain in dB of both stages for a steady sine, measured over the second of
// two seconds (a whole number of periods for the frequencies used).
double kWeightingGainDb(float rate, double frequency)
{
    CSingleChannelLKFS filter(0, rate);
    const int n = static_cast<int>(rate);
    std::vector<float> block(n);
    double in = 0.0, out = 0.0;
    for (int second = 0; second < 2; ++second)
    {
        for (int i = 0; i < n; ++i)
            block[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * frequency * (second * n + i) / rate));
        if (second == 1)
            for (float x : block)
                in += double(x) * x;
        filter.applyShelfStage(n, block.data());
        filter.applyHighPassStage(n, block.data());
        if (second == 1)
            for (float y : block)
                out += double(y) * y;
    }
    return 10.0 * std::log10(out / in);
}
} // namespace

TEST(KWeighting, At48kHzTheStagesHoldThePublishedCoefficients)
{
    CSingleChannelLKFS filter(0, 48000.0f);
    const auto& s = filter.shelfStage();
    const auto& h = filter.highPassStage();
    const float shelf[] = {1.5351249f, -2.6916962f, 1.1983929f, 1.0f, -1.6906593f, 0.73248076f};
    const float highPass[] = {1.0f, -2.0f, 1.0f, 1.0f, -1.9900475f, 0.99007225f};
    const float gotShelf[] = {s.b0, s.b1, s.b2, s.a0, s.a1, s.a2};
    const float gotHighPass[] = {h.b0, h.b1, h.b2, h.a0, h.a1, h.a2};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(gotShelf[i], shelf[i]) << "shelf coefficient " << i;
        EXPECT_EQ(gotHighPass[i], highPass[i]) << "high-pass coefficient " << i;
    }
}

TEST(KWeighting, DcDecaysToTheSinglePrecisionFloor)
{
    // The high-pass stage's double zero removes DC; in single precision its
    // state settles within a rounding dead band, which leaves at most about
    // 0.002 (-54 dB) of a full-scale DC input.
    CSingleChannelLKFS filter(0);
    std::vector<float> block(48000, 1.0f);
    filter.applyShelfStage(48000, block.data());
    filter.applyHighPassStage(48000, block.data());
    EXPECT_GT(std::fabs(block[0]), 1.0f);
    EXPECT_LT(std::fabs(block.back()), 0.002f);
}

TEST(KWeighting, GainOfSteadySinesAt48kHz)
{
    const double cases[][3] = {{997, 0.691, 0.005}, {10000, 4.0, 0.05}, {100, -1.1, 0.05}};
    for (const auto& [frequency, gainDb, tolerance] : cases)
        EXPECT_NEAR(kWeightingGainDb(48000, frequency), gainDb, tolerance) << frequency << " Hz";
}

TEST(KWeighting, OtherRatesGetTheSameResponseByDesign)
{
    // Designed from the analogue prototypes, the filter at other rates stays
    // within a few hundredths of a dB of the 48 kHz response (the published
    // coefficients kept at 96 kHz would be 0.6 dB and more off).
    for (float rate : {44100.0f, 96000.0f, 32000.0f, 88200.0f, 192000.0f})
        for (double frequency : {100.0, 997.0, 10000.0})
            EXPECT_NEAR(kWeightingGainDb(rate, frequency), kWeightingGainDb(48000, frequency), 0.04)
                << frequency << " Hz at " << rate;
}

TEST(KWeighting, ChangingTheRateKeepsTheFilterState)
{
    CSingleChannelLKFS filter(0, 48000.0f);
    std::vector<float> block(100, 0.25f);
    filter.applyShelfStage(100, block.data());
    filter.applyHighPassStage(100, block.data());
    const auto before = filter.shelfStage();
    const auto beforeHighPass = filter.highPassStage();
    filter.setSampleRate(44100.0f);
    EXPECT_NE(filter.shelfStage().b0, before.b0);
    EXPECT_EQ(filter.shelfStage().w1, before.w1);
    EXPECT_EQ(filter.shelfStage().w2, before.w2);
    EXPECT_EQ(filter.highPassStage().w1, beforeHighPass.w1);
    EXPECT_EQ(filter.highPassStage().w2, beforeHighPass.w2);
    filter.setSampleRate(48000.0f);
    EXPECT_EQ(filter.shelfStage().b0, 1.5351249f);
}

// Bit for bit, so that NaN payloads and signed zeros count too.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

bool sameState(const CSingleChannelLKFS::Biquad& a, const CSingleChannelLKFS::Biquad& b)
{
    return std::memcmp(&a.w1, &b.w1, sizeof a.w1) == 0 && std::memcmp(&a.w2, &b.w2, sizeof a.w2) == 0;
}

TEST(KWeighting, OneSampleAtATimeGivesTheStagesInTurnAndTheirSumsOfSquares)
{
    // The stepper (both stages side by side, a sample apart) against the
    // plain stages one after the other, block by block as the plug-in runs
    // them: the state kept after each block carries on, and non-finite
    // state is reset between blocks; in each build.
    std::mt19937 random(14);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> noise(3000), silence(3000, 0.0f), broken(3000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uniform(random);
    broken = noise;
    broken[700] = std::numeric_limits<float>::quiet_NaN();
    broken[1500] = std::numeric_limits<float>::infinity();
    broken[1501] = -std::numeric_limits<float>::infinity();
    broken[2200] = 3e38f; // overflows the weighted value, not the state
    const struct
    {
        const char* name;
        const std::vector<float>& signal;
    } signals[] = {{"noise", noise}, {"silence", silence}, {"NaN and inf", broken}};
    forEachBuild([&](InstructionSet) __attribute__((always_inline)) {
    for (const auto& [name, signal] : signals)
        for (float rate : {48000.0f, 44100.0f})
            for (size_t block : {1, 2, 3, 64, 1000})
            {
                CSingleChannelLKFS inTurn(0, rate), stepped(0, rate);
                for (size_t at = 0; at < signal.size(); at += block)
                {
                    const size_t n = std::min(block, signal.size() - at);
                    std::vector<float> x(signal.begin() + at, signal.begin() + at + n), weighted(n), sums(n);
                    CSingleChannelLKFS::StepsAndSums steps = stepped.stepsAndSums(weighted.data(), sums.data());
                    steps.start(x[0]);
                    for (size_t i = 1; i < n; ++i)
                        steps(x[i]);
                    steps.finish();
                    stepped.keep(steps);
                    inTurn.applyShelfStage(int32_t(n), x.data());
                    inTurn.applyHighPassStage(int32_t(n), x.data());
                    std::vector<float> expectedSums(n);
                    for (size_t i = 0; i < n; ++i)
                        expectedSums[i] = CSingleChannelLKFS::sumOfSquares(1, &x[i], i > 0 ? expectedSums[i - 1] : 0.0f);
                    ASSERT_TRUE(sameBits(weighted, x)) << name << ", " << rate << " Hz, blocks of " << block << " at " << at;
                    ASSERT_TRUE(sameBits(sums, expectedSums)) << name << ", " << rate << " Hz, blocks of " << block << " at " << at;
                    ASSERT_TRUE(sameState(stepped.shelfStage(), inTurn.shelfStage())) << name << ", at " << at;
                    ASSERT_TRUE(sameState(stepped.highPassStage(), inTurn.highPassStage())) << name << ", at " << at;
                    stepped.resetNonFinite();
                    inTurn.resetNonFinite();
                }
            }
    });
}

TEST(KWeighting, AStepperHandedNothingWritesNothingAndKeepsTheState)
{
    CSingleChannelLKFS filter(0);
    std::vector<float> block(10, 0.25f);
    filter.applyShelfStage(10, block.data());
    const auto shelf = filter.shelfStage();
    float weighted = 7.0f, sum = 7.0f;
    CSingleChannelLKFS::StepsAndSums steps = filter.stepsAndSums(&weighted, &sum);
    steps.finish();
    filter.keep(steps);
    EXPECT_EQ(weighted, 7.0f);
    EXPECT_EQ(sum, 7.0f);
    EXPECT_TRUE(sameState(filter.shelfStage(), shelf));
}

TEST(KWeighting, MeanSquareDividesByTheWindowLength)
{
    const float halves[] = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(CSingleChannelLKFS(8).meanSquare(4, halves), 0.125f);
    EXPECT_EQ(CSingleChannelLKFS(8).meanSquare(0, halves), 0.0f);
}
