#include "dsp/TruePeak.h"
#include "dsp/TruePeakCeiling.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include "tests/support/CeilingSignals.h"
#include "tests/support/EachBuild.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

// The ceiling against libebur128's true peak of what leaves it: the
// reference nobody here wrote, with an oversampler of its own.
namespace
{
using namespace ceiling_signals;

// Our own meter's reading, as the plug-in shows it.
double meterDb(const Stereo& s, double rate)
{
    double peak = 0.0;
    for (const std::vector<float>* channel : {&s.left, &s.right})
    {
        CTruePeak meter{float(rate)};
        std::vector<float> block, oversampled;
        std::vector<int32_t> positions;
        for (size_t at = 0; at < channel->size(); at += 512)
        {
            block.assign(channel->begin() + at, channel->begin() + std::min(channel->size(), at + 512));
            meter.processBlock(block.data(), int32_t(block.size()), float(rate), oversampled, positions);
            for (size_t k = 1; k < oversampled.size(); ++k)
                peak = std::fmax(peak, oversampled[k]);
        }
    }
    return 20.0 * std::log10(peak);
}

// Through the ceiling in blocks of 512, with the lookahead's tail flushed out.
Stereo limited(const Stereo& in, double rate, float ceilingDb)
{
    CTruePeakCeiling ceiling{float(rate)};
    ceiling.setCeiling(ceilingDb);
    Stereo out = in;
    const size_t tail = size_t(ceiling.lookahead());
    out.left.resize(in.left.size() + tail, 0.0f);
    out.right.resize(in.right.size() + tail, 0.0f);
    for (size_t at = 0; at < out.left.size(); at += 512)
    {
        const int32_t n = int32_t(std::min<size_t>(512, out.left.size() - at));
        ceiling.process(out.left.data() + at, out.right.data() + at, n);
    }
    return out;
}


// libebur128's reading and our meter's: the ceiling plus a tenth of a
// decibel, and the ceiling itself (to single-precision rounding).
TEST(TruePeakCeiling, OutputTruePeakStaysWithinATenthOfADecibelOfTheCeilingOnEveryMeter)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (float ceilingDb : {-1.0f, -10.0f})
        {
            double worst = -100.0;
            for (const Signal& signal : signals())
            {
                const Stereo out = limited(signal.make(rate), rate, ceilingDb);
                const double peak = truePeakDb(out, rate);
                worst = std::fmax(worst, peak - ceilingDb);
                EXPECT_LE(peak, ceilingDb + 0.1) << signal.name << " at " << rate << " Hz, ceiling " << ceilingDb;
                EXPECT_LE(meterDb(out, rate), ceilingDb + 0.001) << signal.name << " at " << rate << " Hz, ceiling " << ceilingDb;
            }
            std::printf("ceiling %.0f dBTP at %.0f Hz: worst output true peak %+.3f dB over it\n", ceilingDb, rate,
                        worst);
        }
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What never passes the ceiling leaves delayed by the lookahead, bit for
// bit; after a loud stretch the gain comes back to exactly 1.
TEST(TruePeakCeiling, SignalUnderTheCeilingPassesBitForBitAndTheGainReturnsToOne)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        Stereo in = sine(rate, 12000, -6.0206, 45); // Tech 3341: -6.0 dBTP
        const Stereo quiet = in;
        in.left.insert(in.left.begin(), quiet.left.begin(), quiet.left.end()); // then loud, then quiet again
        for (size_t i = 0; i < quiet.left.size(); ++i)
            in.left[i] *= 4.0f;
        in.left.insert(in.left.end(), quiet.left.begin(), quiet.left.end());
        in.right = in.left;
        CTruePeakCeiling ceiling{float(rate)};
        ceiling.setCeiling(-1.0f);
        const size_t delay = size_t(ceiling.lookahead());
        Stereo out = in;
        for (size_t at = 0; at < in.left.size(); at += 300)
        {
            const int32_t n = int32_t(std::min<size_t>(300, in.left.size() - at));
            ceiling.process(out.left.data() + at, out.right.data() + at, n);
        }
        EXPECT_EQ(ceiling.getGain(), 1.0f);
        const size_t settled = 2 * quiet.left.size() + size_t(0.5 * rate);
        for (size_t i = settled; i < in.left.size(); ++i)
            ASSERT_TRUE(sameBits(out.left[i], in.left[i - delay]) && sameBits(out.right[i], in.right[i - delay])) << i;

        CTruePeakCeiling untouched{float(rate)};
        untouched.setCeiling(-1.0f);
        Stereo through = quiet;
        untouched.process(through.left.data(), through.right.data(), int32_t(through.left.size()));
        for (size_t i = 0; i < through.left.size(); ++i)
            ASSERT_TRUE(sameBits(through.left[i], i < delay ? 0.0f : quiet.left[i - delay])) << i;
    }
}

// The ceiling exactly as written down, one frame at a time: the meter's
// pair and, at 44.1/48 kHz, the 8x pair as zero-stuffed sums over deques
// of the signal; each frame's needed gain; the minimum over the last
// D + 3 of them; the one-pole release; the moving average in fixed point;
// the audio delayed by D. CTruePeakCeiling works in chunks, in lanes and
// in other orders where that changes no result, and must give the same bits.
struct LiteralCeiling
{
    struct Zeros
    {
        int32_t factor = 1;
        std::vector<float> taps; // from the newest value, padding included
        std::deque<float> history;
        void design(int32_t f)
        {
            CInterpolator designed;
            designed.design(f);
            factor = f;
            for (int32_t k = 0; k < designed.tapCount(); ++k)
                taps.push_back(designed.tap(k));
            history.assign(taps.size(), 0.0f);
        }
        // The largest magnitude of the frame's values with `peak`, a NaN passed over.
        float largest(float x, float peak)
        {
            for (int32_t p = 0; p < factor; ++p)
            {
                history.push_front(p == 0 ? x : 0.0f);
                history.pop_back();
                float y = 0.0f;
                for (size_t k = 0; k < taps.size(); ++k)
                    y += taps[k] * history[k];
                peak = std::fabs(y) > peak ? std::fabs(y) : peak;
            }
            return peak;
        }
    };

    int32_t factor, delay, hold, window;
    bool fine;
    float threshold;
    Zeros meter[2], finer[2];
    float state[2] = {}; // the emphasis pre-filter's, at factor 4
    std::deque<float> neededs, delayed[2];
    double released = 1.0, releaseCoefficient;
    std::deque<int64_t> fixedGains;
    int64_t sum;
    float gain = 1.0f;
    static constexpr int64_t kUnit = int64_t(1) << 30;

    LiteralCeiling(float rate, float ceilingDb)
        : factor(CTruePeak::factorForRate(rate)), delay(CTruePeakCeiling::lookaheadFor(rate)), fine(factor == 4),
          threshold(float(std::pow(10.0, double(ceilingDb) / 20.0)))
    {
        // The published pair spans under two input samples, the designed
        // ones half their 24; a frame more each side for the gain's slope.
        const int32_t reach = factor == 1 ? 0 : factor == 4 ? 2 : 12;
        const int32_t ahead = std::max(reach, fine ? 12 : 0) + 2;
        window = delay - ahead + 1;
        hold = delay + 3;
        for (int c = 0; c < 2; ++c)
        {
            meter[c].design(factor);
            finer[c].design(8);
            delayed[c].assign(size_t(delay), 0.0f);
        }
        fixedGains.assign(size_t(window), kUnit);
        sum = window * kUnit;
        releaseCoefficient = 1.0 - std::exp(-1.0 / (double(rate) * CTruePeakCeiling::kReleaseSeconds));
    }

    float emphasis(float x, float& s) const
    {
        const float w = static_cast<float>(x - 0.75 * s);
        const float y = static_cast<float>(2.0588236f * double(x) + (-0.30882353f - 0.75 * 2.0588236f) * s);
        s = w;
        return y;
    }

    void block(float* left, float* right, int32_t n, bool applyGain)
    {
        for (float& s : state)
            if (std::fabs(s) <= 1.1754944e-22f)
                s = 0.0f;
        for (int32_t i = 0; i < n; ++i)
        {
            float* frame[2] = {left + i, right + i};
            float peak = 0.0f;
            for (float* x : frame)
                peak = std::fabs(*x) > peak ? std::fabs(*x) : peak;
            for (int c = 0; c < 2; ++c)
            {
                const float x = *frame[c];
                peak = meter[c].largest(factor == 4 ? emphasis(x, state[c]) : x, peak);
                if (fine)
                    peak = finer[c].largest(x, peak);
            }
            neededs.push_back(peak > threshold ? threshold / peak : 1.0f);
            if (neededs.size() > size_t(hold))
                neededs.pop_front();
            const float held = *std::min_element(neededs.begin(), neededs.end());
            double next = held < released ? held : std::min<double>(held, released + releaseCoefficient * (held - released));
            if (held - next <= 1e-6)
                next = held;
            released = next;
            fixedGains.push_back(static_cast<int64_t>(released * double(kUnit)));
            sum += fixedGains.back() - fixedGains.front(); // exact: integers
            fixedGains.pop_front();
            gain = static_cast<float>(double(sum) / (double(window) * double(kUnit)));
            for (int c = 0; c < 2; ++c)
            {
                delayed[c].push_back(*frame[c]);
                *frame[c] = delayed[c].front() * (applyGain ? gain : 1.0f);
                delayed[c].pop_front();
            }
        }
    }
};

// Loud and quiet noise, silence, a full-scale tone and single clicks, in
// random blocks (empty, single frames, odd sizes, longer than a chunk), at
// every rate kind: the published pair with the 8x one, each factor that
// runs in lanes, and one that does not; with the gain applied and without,
// switched back on afresh, and coming to rest at 1 and leaving it.
TEST(TruePeakCeiling, EveryBuildGivesTheLiteralCeilingsSamplesBitForBit)
{
    forEachBuild([&](InstructionSet build) {
        for (const float rate : {48000.0f, 44100.0f, 96000.0f, 192000.0f, 32000.0f, 22050.0f, 16000.0f, 8000.0f})
            for (const float ceilingDb : {-1.0f, -9.5f})
            {
                SCOPED_TRACE(std::to_string(rate) + " Hz, ceiling " + std::to_string(ceilingDb));
                CTruePeakCeiling ceiling{rate};
                ceiling.useBuild(build);
                ceiling.setCeiling(ceilingDb);
                LiteralCeiling literal{rate, ceilingDb};
                ASSERT_EQ(ceiling.lookahead(), literal.delay);
                std::mt19937 random(3333);
                std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
                std::uniform_int_distribution<int> size(0, 9), small(0, 40), large(41, 700);
                for (int b = 0; b < 60; ++b)
                {
                    if (b == 30) // switched back on after a loud block: afresh, as a new one
                    {
                        ceiling.reset();
                        literal = LiteralCeiling{rate, ceilingDb};
                    }
                    // Block 50: quiet for long enough that the gain comes back to rest
                    // at 1, once (the gain's steps are the same code in every build).
                    const bool toRest = b == 50 && rate == 48000.0f && ceilingDb == -1.0f &&
                                        build == InstructionSet::baseline;
                    const int32_t drawn = size(random) < 6 ? small(random) : large(random);
                    const int32_t n = toRest ? int32_t(1.5f * rate) : drawn;
                    std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
                    for (int32_t i = 0; i < n; ++i)
                    {
                        const float level = b % 5 == 0 ? 0.05f : b % 5 == 1 ? 0.0f : 2.0f;
                        left[size_t(i)] = b % 7 == 3 ? float(std::sin(0.9 * i)) : level * unit(random);
                        right[size_t(i)] = b % 11 == 4 && i == n / 2 ? 4.0f : level * unit(random);
                    }
                    std::vector<float> expectedLeft = left, expectedRight = right;
                    const bool applyGain = b % 13 != 12;
                    literal.block(expectedLeft.data(), expectedRight.data(), n, applyGain);
                    ceiling.process(left.data(), right.data(), n, applyGain);
                    for (int32_t i = 0; i < n; ++i)
                        ASSERT_TRUE(sameBits(left[size_t(i)], expectedLeft[size_t(i)]) &&
                                    sameBits(right[size_t(i)], expectedRight[size_t(i)]))
                            << "block " << b << ", frame " << i << ": " << left[size_t(i)] << " "
                            << expectedLeft[size_t(i)];
                    if (n > 0) {
                        ASSERT_EQ(ceiling.getGain(), literal.gain) << "block " << b;
                    }
                    if (toRest) {
                        ASSERT_EQ(literal.gain, 1.0f);
                    }
                }
            }
    });
}

// At least 1 ms, in whole samples, and never less than the interpolator's
// reach needs.
TEST(TruePeakCeiling, LookaheadIsAMillisecondOrWhatTheInterpolatorNeeds)
{
    const struct
    {
        float rate;
        int32_t samples;
    } cases[] = {{44100, 44}, {48000, 48}, {88200, 88}, {96000, 96}, {192000, 192}, {8000, 30}, {NAN, 6}, {-1, 6}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CTruePeakCeiling::lookaheadFor(c.rate), c.samples) << c.rate;
        EXPECT_EQ(CTruePeakCeiling{c.rate}.lookahead(), c.samples) << c.rate;
    }
}
} // namespace
