#include "dsp/TruePeak.h"

#include <gtest/gtest.h>

#include "tests/support/EachBuild.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

namespace
{
const double kPi = std::acos(-1.0);

// The scan for held peaks exactly as written down.
struct LiteralScan
{
    float slopeSign = -1.0f, held = 0.0f, carried = 0.0f;
    std::vector<int32_t> positions;

    // Turns the block into magnitudes with `carried` in front and scans it.
    std::vector<float> findPeaks(std::vector<float> v)
    {
        v.insert(v.begin(), carried);
        for (size_t i = 1; i < v.size(); ++i)
        {
            v[i] = std::fabs(v[i]);
            const float d = v[i] - v[i - 1];
            const float s = std::fabs(d) / d;
            if (slopeSign > s)
            {
                if (held < v[i - 1])
                {
                    positions.push_back(static_cast<int32_t>(i - 1));
                    held = v[i - 1];
                }
            }
            else
                held = held * 0.999992f;
            slopeSign = s;
        }
        carried = v.back();
        return v;
    }
};

// The factor-4 path exactly as written down: a 14-value deque of the
// zero-stuffed signal and 15 taps summed from the newest value. CTruePeak
// skips the zeros and must give the same bits.
struct LiteralFactor4 : LiteralScan
{
    const float taps[15] = {0.0082340855f, 0.035580166f, 0.09597338f, 0.19622126f, 0.32778901f,
                            0.46414912f,   0.56814194f,  0.60713416f, 0.56814194f, 0.46414912f,
                            0.32778901f,   0.19622126f,  0.09597338f, 0.035580166f, 0.0082340855f};
    std::deque<float> history = std::deque<float>(14, 0.0f);
    float state = 0.0f;

    std::vector<float> block(std::vector<float> x)
    {
        if (std::fabs(state) <= 1.1754944e-22f)
            state = 0.0f;
        for (float& s : x)
        {
            const float w = static_cast<float>(s - 0.75 * state);
            s = static_cast<float>(2.0588236f * double(s) + (-0.30882353f - 0.75 * 2.0588236f) * state);
            state = w;
        }
        std::vector<float> out(4 * x.size(), 0.0f);
        for (size_t i = 0; i < x.size(); ++i)
            out[4 * i] = x[i];
        for (float& v : out)
        {
            history.push_front(v);
            float y = 0.0f;
            for (int k = 0; k < 15; ++k)
                y += taps[k] * history[k];
            history.pop_back();
            v = y;
        }
        return out;
    }
};

// Another factor as written down: the zero-stuffed signal through the
// filter designed for it, padding zeros included, summed from the newest
// value, with no pre-filter. CTruePeak skips the zeros, works on eight
// values at once and must give the same bits.
struct LiteralInterpolation : LiteralScan
{
    int32_t factor;
    std::vector<float> taps;
    std::deque<float> history;

    explicit LiteralInterpolation(int32_t f) : factor(f)
    {
        CInterpolator designed;
        designed.design(f);
        for (int32_t k = 0; k < designed.tapCount(); ++k)
            taps.push_back(designed.tap(k));
        history.assign(taps.size() - 1, 0.0f);
    }

    std::vector<float> block(const std::vector<float>& x)
    {
        std::vector<float> out(factor * x.size(), 0.0f);
        for (size_t i = 0; i < x.size(); ++i)
            out[factor * i] = x[i];
        for (float& v : out)
        {
            history.push_front(v);
            float y = 0.0f;
            for (size_t k = 0; k < taps.size(); ++k)
                y += taps[k] * history[k];
            history.pop_back();
            v = y;
        }
        return out;
    }
};

std::vector<float> sine(double amplitude, double frequency, double rate, size_t n, double phase = 0.0)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * i / rate + phase));
    return x;
}

// Runs a signal through the block step in blocks of 512 and returns the
// largest oversampled magnitude after `skip` input samples.
float runBlocks(CTruePeak& peak, std::vector<float> x, float rate, size_t skip = 0)
{
    std::vector<float> oversampled;
    std::vector<int32_t> positions;
    float largest = 0.0f;
    for (size_t at = 0; at < x.size(); at += 512)
    {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(512, x.size() - at));
        positions.clear();
        peak.processBlock(x.data() + at, n, rate, oversampled, positions);
        if (at >= skip)
            for (size_t k = 1; k < oversampled.size(); ++k)
                largest = std::fmax(largest, oversampled[k]);
    }
    return largest;
}
} // namespace

TEST(TruePeak, OversamplingFactorFollowsTheRate)
{
    const std::pair<float, int32_t> cases[] = {
        {44100, 4}, {48000, 4}, {88200, 2}, {96000, 2}, {96001, 1}, {192000, 1}, {32000, 6}, {22050, 8}, {8000, 24},
        // Rates no host sends: plain sample peaks, or the largest factor built.
        {0, 1},     {-48000, 1}, {NAN, 1},  {INFINITY, 1}, {100, 192},
    };
    for (const auto& [rate, factor] : cases)
        EXPECT_EQ(CTruePeak::factorForRate(rate), factor) << rate;
}

TEST(TruePeak, Factor4IsThePublishedSchemeBitForBit)
{
    // Random blocks, including empty ones, and a stretch of repeated values
    // (flat steps give a NaN slope sign). In each build: the audio pass's
    // copy of the factor-4 loop and its scan in lanes is its build's own.
    forEachBuild([&](InstructionSet) __attribute__((always_inline)) {
    struct Nothing {
        void operator()(float) {}
    } none;
    const unsigned seed = 5150;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::uniform_int_distribution<int> size(0, 700);
    CTruePeak peak(48000.0f);
    LiteralFactor4 literal;
    std::vector<float> oversampled;
    std::vector<int32_t> positions;
    for (int b = 0; b < 40; ++b)
    {
        std::vector<float> x(size(random));
        for (float& s : x)
            s = b == 7 ? 0.25f : sample(random) * (1.0f - b / 40.0f);
        const std::vector<float> expected = literal.findPeaks(literal.block(x));
        positions.clear();
        peak.processBlock(x.data(), static_cast<int32_t>(x.size()), 48000.0f, oversampled, &positions, none);
        ASSERT_EQ(oversampled, expected) << "block " << b << ", seed " << seed;
        ASSERT_EQ(positions, literal.positions) << "block " << b << ", seed " << seed;
        literal.positions.clear();
        ASSERT_EQ(peak.getHeldPeak(), literal.held) << "block " << b << ", seed " << seed;
        ASSERT_EQ(std::isnan(peak.getSlopeSign()), std::isnan(literal.slopeSign));
        if (!std::isnan(literal.slopeSign))
        {
            ASSERT_EQ(peak.getSlopeSign(), literal.slopeSign);
        }
    }
    });
}

TEST(TruePeak, EveryOtherFactorIsTheZeroStuffedSumBitForBit)
{
    // Random blocks (the lanes' groups, chunks of 64 inputs and a block's
    // last inputs), empty ones, and a stretch of repeated values, at every
    // factor that runs in lanes, in each build.
    forEachBuild([&](InstructionSet build) {
        for (const float rate : {192000.0f, 96000.0f, 64000.0f, 32000.0f, 22050.0f, 16000.0f})
        {
            const unsigned seed = 6160;
            std::mt19937 random(seed);
            std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
            std::uniform_int_distribution<int> size(0, 300);
            CTruePeak peak(rate);
            peak.useBuild(build);
            ASSERT_TRUE(CInterpolator::hasLanesFor(peak.getOversamplingFactor())) << rate;
            LiteralInterpolation literal(peak.getOversamplingFactor());
            std::vector<float> oversampled;
            std::vector<int32_t> positions;
            for (int b = 0; b < 30; ++b)
            {
                std::vector<float> x(size(random));
                for (float& s : x)
                    s = b == 7 ? 0.25f : sample(random) * (1.0f - b / 30.0f);
                const std::vector<float> expected = literal.findPeaks(literal.block(x));
                positions.clear();
                peak.processBlock(x.data(), static_cast<int32_t>(x.size()), rate, oversampled, positions);
                ASSERT_EQ(oversampled, expected) << rate << " Hz, block " << b << ", seed " << seed;
                ASSERT_EQ(positions, literal.positions) << rate << " Hz, block " << b << ", seed " << seed;
                literal.positions.clear();
                ASSERT_EQ(peak.getHeldPeak(), literal.held) << rate << " Hz, block " << b;
            }
        }
    });
}

TEST(TruePeak, ScanInLanesMatchesTheLiteralScanForAnyCountAndValue)
{
    // The scan works four values at a time with a scalar remainder: runs
    // of every length up to 139, with repeated values, infinities and NaNs
    // among them, against the literal scan.
    const unsigned seed = 77;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::uniform_int_distribution<int> kind(0, 15);
    CTruePeak peak(48000.0f);
    LiteralFactor4 literal;
    std::vector<int32_t> positions;
    for (int count = 0; count < 140; ++count)
    {
        std::vector<float> x(static_cast<size_t>(count));
        for (float& v : x)
        {
            const int k = kind(random);
            v = k == 0 ? INFINITY : k == 1 ? -NAN : k < 4 && &v != x.data() ? (&v)[-1] : sample(random) * 2.0f;
        }
        const std::vector<float> expected = literal.findPeaks(x);
        std::vector<float> values = x;
        values.insert(values.begin(), peak.getCarried());
        positions.clear();
        peak.findPeaks(values, static_cast<int32_t>(values.size()), positions);
        ASSERT_EQ(values.size(), expected.size());
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(std::memcmp(&values[i], &expected[i], sizeof(float)), 0) << count << " values, at " << i;
        ASSERT_EQ(positions, literal.positions) << count << " values, seed " << seed;
        literal.positions.clear();
        ASSERT_EQ(peak.getHeldPeak(), literal.held) << count << " values, seed " << seed;
        const float carried = peak.getCarried();
        ASSERT_EQ(std::memcmp(&carried, &literal.carried, sizeof(float)), 0) << count;
        ASSERT_EQ(std::isnan(peak.getSlopeSign()), std::isnan(literal.slopeSign)) << count;
        if (!std::isnan(literal.slopeSign))
        {
            ASSERT_EQ(peak.getSlopeSign(), literal.slopeSign) << count;
        }
    }
}

TEST(TruePeak, BlockStepEqualsTheSingleOperationsInTurn)
{
    for (float rate : {48000.0f, 96000.0f, 32000.0f})
    {
        CTruePeak whole(rate), single(rate);
        std::vector<float> oversampled, steps;
        std::vector<int32_t> positions, stepPositions;
        for (int b = 0; b < 5; ++b)
        {
            std::vector<float> x = sine(0.3 + 0.1 * b, 1234, rate, 300, b);
            std::vector<float> y = x;
            whole.processBlock(x.data(), 300, rate, oversampled, positions);
            single.flushPreFilterState();
            single.preFilter(300, y.data());
            single.interpolate(steps, y.data(), 300);
            steps.insert(steps.begin(), single.getCarried());
            single.findPeaks(steps, static_cast<int32_t>(steps.size()), stepPositions);
            ASSERT_EQ(oversampled, steps) << rate;
            ASSERT_EQ(positions, stepPositions) << rate;
            ASSERT_EQ(x, y) << "pre-filtered in place";
        }
    }
}

TEST(TruePeak, HandsEverySampleOnBeforeItIsPreFiltered)
{
    // In the one loop at 48 kHz and ahead of the steps at other rates.
    for (float rate : {48000.0f, 96000.0f})
    {
        struct Recorder
        {
            std::vector<float>* seen;
            void operator()(float x) { seen->push_back(x); }
        };
        std::vector<float> seen, x = sine(0.5, 1234, rate, 300), y = x;
        Recorder recorder{&seen};
        CTruePeak handing(rate), plain(rate);
        std::vector<float> oversampled, plainOversampled;
        std::vector<int32_t> positions, plainPositions;
        handing.processBlock(x.data(), 300, rate, oversampled, &positions, recorder);
        plain.processBlock(y.data(), 300, rate, plainOversampled, plainPositions);
        EXPECT_EQ(seen, sine(0.5, 1234, rate, 300)) << rate;
        EXPECT_EQ(oversampled, plainOversampled) << rate;
        EXPECT_EQ(positions, plainPositions) << rate;
    }
}

TEST(TruePeak, ExamplesAt44And48kHz)
{
    CTruePeak full(48000.0f);
    runBlocks(full, sine(1.0, 997, 48000, 48000), 48000);
    EXPECT_NEAR(full.getHeldPeak(), 1.0002f, 0.0002f);

    // Quarter-rate sine at 45 degrees: samples of +-0.7071, true peak 1.
    CTruePeak quarter(48000.0f);
    const std::vector<float> x = sine(1.0, 12000, 48000, 48000, kPi / 4);
    EXPECT_NEAR(std::fabs(x[0]), 0.7071f, 0.0001f);
    runBlocks(quarter, x, 48000);
    EXPECT_NEAR(quarter.getHeldPeak(), 1.011f, 0.001f);

    // After the signal stops the held peak decays per oversampled value.
    for (const auto& [rate, dbPerSecond] : {std::pair<float, double>{48000, 13.3}, {44100, 12.2}})
    {
        CTruePeak peak(rate);
        runBlocks(peak, sine(0.5, 997, rate, static_cast<size_t>(rate)), rate);
        const float before = peak.getHeldPeak();
        runBlocks(peak, std::vector<float>(static_cast<size_t>(rate), 0.0f), rate);
        EXPECT_NEAR(20.0 * std::log10(before / peak.getHeldPeak()), dbPerSecond, 0.06) << rate;
    }
}

TEST(TruePeak, DesignedFactorsReadTheTruePeakOfASine)
{
    struct Case
    {
        float rate;
        double frequency;
    };
    // Up to about a quarter of the rate, the designed pairs are within
    // 0.05 dB of the sine's amplitude; factor 1 reads sample peaks.
    const Case cases[] = {{88200, 997}, {96000, 10000}, {96000, 20000}, {32000, 997}, {32000, 7000},
                          {22050, 5000}, {8000, 1000}, {8000, 1900}, {176400, 997}};
    for (const Case& c : cases)
    {
        CTruePeak peak(c.rate);
        const float largest = runBlocks(peak, sine(0.5, c.frequency, c.rate, static_cast<size_t>(c.rate), 0.3), c.rate,
                                        static_cast<size_t>(c.rate / 10));
        EXPECT_NEAR(20.0 * std::log10(largest / 0.5), 0.0, 0.05)
            << c.frequency << " Hz at " << c.rate << " (factor " << peak.getOversamplingFactor() << ")";
    }
}

TEST(TruePeak, FactorOneReportsSampleMagnitudes)
{
    CTruePeak peak(192000.0f);
    std::vector<float> x = {0.1f, -0.7f, 0.3f, 0.3f, -0.2f};
    std::vector<float> oversampled;
    std::vector<int32_t> positions;
    peak.processBlock(x.data(), 5, 192000.0f, oversampled, positions);
    const std::vector<float> expected = {0.0f, 0.1f, 0.7f, 0.3f, 0.3f, 0.2f};
    EXPECT_EQ(oversampled, expected);
    EXPECT_EQ(positions, std::vector<int32_t>{2});
    // Not a maximum: the flat step (NaN slope) and the fall after it decay.
    EXPECT_EQ(peak.getHeldPeak(), 0.7f * peak.getDecay() * peak.getDecay());
}

TEST(TruePeak, MaximumOnTheLastValueIsFoundInTheNextBlock)
{
    CTruePeak peak(192000.0f);
    std::vector<float> oversampled;
    std::vector<int32_t> positions;
    std::vector<float> first = {0.2f, 0.5f};
    peak.processBlock(first.data(), 2, 192000.0f, oversampled, positions);
    EXPECT_TRUE(positions.empty());
    EXPECT_EQ(peak.getCarried(), 0.5f);
    std::vector<float> second = {0.1f};
    peak.processBlock(second.data(), 1, 192000.0f, oversampled, positions);
    EXPECT_EQ(positions, std::vector<int32_t>{0});
    EXPECT_EQ(oversampled[0], 0.5f);

    // An empty block leaves the held peak, the carried value and the slope.
    const float held = peak.getHeldPeak();
    peak.processBlock(second.data(), 0, 192000.0f, oversampled, positions);
    EXPECT_EQ(oversampled.size(), 1u);
    EXPECT_EQ(peak.getHeldPeak(), held);
    EXPECT_EQ(peak.getCarried(), 0.1f);
}

TEST(TruePeak, HeldPeakSurvivesARateChange)
{
    CTruePeak peak(48000.0f);
    runBlocks(peak, sine(0.8, 997, 48000, 4800), 48000);
    const float held = peak.getHeldPeak();
    std::vector<float> oversampled;
    std::vector<int32_t> positions;
    std::vector<float> silence(1, 0.0f);
    peak.processBlock(silence.data(), 1, 96000.0f, oversampled, positions);
    EXPECT_EQ(peak.getOversamplingFactor(), 2);
    EXPECT_EQ(oversampled.size(), 3u);
    EXPECT_NEAR(peak.getHeldPeak(), held, held * 0.01f) << "not reset by the change";
}

TEST(TruePeak, FlushesANearDenormalPreFilterState)
{
    CTruePeak peak(48000.0f);
    std::vector<float> tiny = {1e-23f};
    peak.preFilter(1, tiny.data());
    EXPECT_EQ(peak.getPreFilterState(), 1e-23f);
    peak.flushPreFilterState();
    EXPECT_EQ(peak.getPreFilterState(), 0.0f);
}

// A block begun by processBlock and continued by continueBlock gets the
// values of one pass: the flush belongs to the block's start, so a tiny
// pre-filter state left by the first part goes on into the second.
TEST(TruePeak, BlockInPartsGetsTheValuesOfOnePass)
{
    for (float rate : {48000.0f, 96000.0f})
    {
        std::vector<float> x = {1e-23f, 0.0f, 0.0f, 0.0f, 2e-23f, 0.0f, 0.0f};
        std::vector<float> y = x;
        CTruePeak whole(rate), parts(rate);
        std::vector<float> oversampled, first, rest;
        std::vector<int32_t> positions;
        whole.processBlock(x.data(), 7, rate, oversampled, positions);
        struct Nothing
        {
            void operator()(float) {}
        } none;
        parts.processBlock(y.data(), 1, rate, first, positions);
        parts.continueBlock(y.data() + 1, 6, rate, rest, &positions, none);
        const int32_t factor = CTruePeak::factorForRate(rate);
        first.insert(first.end(), rest.begin() + 1, rest.end()); // rest[0] is first's last value again
        EXPECT_EQ(first, oversampled) << rate;
        EXPECT_EQ(first.size(), size_t(7 * factor + 1)) << rate;
        EXPECT_EQ(parts.getHeldPeak(), whole.getHeldPeak()) << rate;
        EXPECT_EQ(parts.getPreFilterState(), whole.getPreFilterState()) << rate;
    }
}
