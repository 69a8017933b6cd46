// What the audio pass does with what real hosts send: bad samples, odd
// block sizes, calls in an unusual order, and a callback that calls back.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/plugin/TestHost.h"

namespace {

constexpr int32_t kMeters[] = {kControlSignal, kRmsLevel, kPeakLevel, kLoudness, kTruePeak};

bool allFinite(const std::vector<float>& s, size_t from = 0)
{
    for (size_t i = from; i < s.size(); ++i)
        if (!std::isfinite(s[i]))
            return false;
    return true;
}

TEST(BadInput, aNonFiniteSampleHeals)
{
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        for (bool rms : {true, false}) {
            TestHost host;
            if (!rms)
                host.plugin().selectPeakDetector();
            auto left = sine(997.0, 0.1, 48000.0, 96000);
            auto right = left;
            left[1000] = bad;
            right[2000] = bad;
            const auto out = host.run(left, right);
            SCOPED_TRACE(testing::Message() << bad << (rms ? " rms" : " peak"));
            // The bad samples themselves do not come out finite; from the
            // next block on everything is finite again.
            EXPECT_FALSE(std::isfinite(out[0][1000]));
            EXPECT_TRUE(allFinite(out[0], 1024));
            EXPECT_TRUE(allFinite(out[1], 2048));
            // Within one loudness window (16042 samples at 48 kHz) the
            // meters read the sine again.
            for (int32_t meter : kMeters)
                EXPECT_TRUE(std::isfinite(host.plugin().getParameter(meter))) << meter;
            EXPECT_NEAR(meterToLevel(host.plugin().getParameter(kTruePeak), kPeakScale), 0.1, 0.01);
            EXPECT_NEAR(meterToLevel(host.plugin().getParameter(kLoudness), kRmsScale), 0.0707, 0.001);
            EXPECT_NEAR(out[0].back(), left.back(), 1e-6);
        }
    }
}

TEST(BadInput, oddBlockSizesAreProcessedWhole)
{
    for (int block : {1, 7, 4097, 65536}) {
        TestHost host; // announces 512
        const auto left = noise(0.3, 131072, 6), right = noise(0.3, 131072, 7);
        const auto out = host.run(left, right, block);
        SCOPED_TRACE(block);
        EXPECT_TRUE(allFinite(out[0]) && allFinite(out[1]));
        // A loudness value per 16042 samples (at most one per block), finite.
        const int blocks = (131072 + block - 1) / block;
        EXPECT_GE(host.record.count[kLoudness], std::min(8, blocks));
        EXPECT_GT(host.plugin().getParameter(kLoudness), 0.0f);
        EXPECT_GE(host.record.count[kControlSignal], 1);
        EXPECT_LE(host.record.count[kControlSignal], blocks);
    }
}

TEST(BadInput, anEmptyBlockChangesNoMeter)
{
    TestHost host;
    host.run(noise(0.5, 4096, 8), noise(0.5, 4096, 9));
    const float held = host.plugin().getParameter(kTruePeak);
    host.record.clear();
    float* none[2] = {nullptr, nullptr};
    host.effect()->processReplacing(host.effect(), none, none, 0);
    // A negative count is taken as empty too.
    host.effect()->processReplacing(host.effect(), none, none, -5);
    EXPECT_EQ(host.record.total, 0);
    EXPECT_EQ(host.plugin().getParameter(kTruePeak), held);
}

TEST(HostQuirks, processingBeforeAnyRateOrResumeWorks)
{
    TestHost host(48000.0f, 512, false); // rate and block size sent, never resumed
    const auto left = sine(997.0, 0.1, 44100.0, 44100);
    const auto out = host.run(left, left);
    EXPECT_TRUE(allFinite(out[0]));

    // No host call at all before the first block: the base's 44100 Hz, 1024 frames.
    TestHost bare(44100.0f, 1024, false);
    const auto big = bare.run(left, left, 8192);
    EXPECT_TRUE(allFinite(big[0]));
    EXPECT_NEAR(meterToLevel(bare.plugin().getParameter(kTruePeak), kPeakScale), 0.1, 0.01);
}

// Found by the host-surface fuzzer: resume sized its buffers for the
// announced 2^31 - 1 frames and aborted on the allocation.
TEST(HostQuirks, anAbsurdAnnouncedBlockSizeIsNoCrash)
{
    TestHost host(48000.0f, 512, false);
    host.dispatch(effSetBlockSize, 0, 0x7fffffff);
    host.dispatch(effMainsChanged, 0, 1);
    const auto left = sine(997.0, 0.1, 48000.0, 20000);
    const auto out = host.run(left, left, 10000);
    EXPECT_TRUE(allFinite(out[0]));
}

TEST(HostQuirks, rateAndBlockSizeMayArriveAfterTheEditorOpens)
{
    TestHost host(44100.0f, 512, false);
    ASSERT_EQ(host.dispatch(effEditOpen), 1); // no parent: the window draws offscreen
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    host.dispatch(effSetBlockSize, 0, 2048);
    host.dispatch(effMainsChanged, 0, 1);
    host.setParameter(kWindowLength, 0.33333334f);
    const auto left = sine(997.0, 0.1, 96000.0, 96000);
    const auto out = host.run(left, left, 2048);
    host.dispatch(effEditIdle);
    EXPECT_TRUE(allFinite(out[0]));
    EXPECT_NEAR(meterToLevel(host.plugin().getParameter(kLoudness), kRmsScale), 0.0707, 0.001);
    EXPECT_EQ(host.display(kWindowLength), "333.7708"); // 32042 samples
    // Some hosts delete the plug-in with its window still open: the host's
    // destructor closes the effect without closing the editor first.
}

TEST(HostQuirks, aCallbackThatCallsBackChangesNothing)
{
    TestHost plain, reentering;
    reentering.record.reenter = true;
    for (TestHost* h : {&plain, &reentering}) {
        h->setParameter(kWindowOverlap, 1.0f);
        h->setParameter(kWindowLength, 0.1f);
        h->plugin().selectPeakDetector();
    }
    const auto left = noise(0.3, 48000, 10), right = noise(0.3, 48000, 11);
    const auto a = plain.run(left, right), b = reentering.run(left, right);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    for (int32_t i = 0; i < kNumParameters; ++i)
        EXPECT_EQ(plain.plugin().getParameter(i), reentering.plugin().getParameter(i)) << i;
    EXPECT_EQ(plain.record.count, reentering.record.count);
}

TEST(BadInput, outOfRangeParametersGiveDefinedOutput)
{
    // Stored as given and mapped by the same formulas; a negative attack or
    // release time acts as a time of 0 (the smoother follows at once).
    struct Case { int32_t index; float value; double gain; } cases[] = {
        {kAttack, 5.0f, 1.0},   {kRelease, 5.0f, 1.0},   {kAttack, -1.0f, 1.0}, {kRelease, -1.0f, 1.0},
        {kGain, -1.0f, -8.0},   {kGain, 50.0f, 451.0},   {kPrecision, 3.0f, 1.0},
        {kWindowLength, -3.0f, 1.0},
    };
    for (const Case& c : cases) {
        TestHost host;
        host.setParameter(c.index, c.value);
        const auto left = sine(997.0, 0.1, 48000.0, 96000);
        const auto out = host.run(left, left);
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        EXPECT_TRUE(allFinite(out[0]));
        EXPECT_NEAR(out[0].back(), c.gain * left.back(), 1e-4 * std::fabs(c.gain));
        EXPECT_EQ(host.plugin().getParameter(c.index), c.value);
    }
}

} // namespace
