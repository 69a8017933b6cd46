#include <cmath>

#include <gtest/gtest.h>

#include "tests/plugin/TestHost.h"

namespace {

constexpr double kRate = 48000.0;

// The meter's reading as a level in dB.
double meterDb(TestHost& host, int32_t index)
{
    const float v = host.plugin().getParameter(index);
    return 20.0 * std::log10(double(meterToLevel(v, meterScaleOf(*parameterRow(index)))));
}

// Largest |a - factor * b| from `from` on, relative to the largest |factor * b|.
double worstRelativeError(const std::vector<float>& a, const std::vector<float>& b, double factor, size_t from)
{
    double worst = 0.0, peak = 0.0;
    for (size_t i = from; i < a.size(); ++i) {
        worst = std::max(worst, std::fabs(double(a[i]) - factor * double(b[i])));
        peak = std::max(peak, std::fabs(double(b[i])));
    }
    return worst / (factor * peak);
}

TEST(AudioPass, identityCurvePassesTheSignalAboveTheThresholdAndDropsItBelow)
{
    struct Case { double amplitude; double gain; } cases[] = {
        {0.5, 1.0}, {0.1, 1.0}, {0.003, 1.0}, // -46 dB RMS: above the curve's -60 dB start
        {1e-4, 0.01},                         // -83 dB RMS: held 40 dB down
    };
    for (const Case& c : cases) {
        TestHost host;
        const auto left = sine(997.0, c.amplitude, kRate, 48000);
        const auto right = sine(331.0, c.amplitude, kRate, 48000, 1.0);
        const auto out = host.run(left, right);
        SCOPED_TRACE(c.amplitude);
        EXPECT_LT(worstRelativeError(out[0], left, c.gain, 24000), 1e-5);
        EXPECT_LT(worstRelativeError(out[1], right, c.gain, 24000), 1e-5);
    }
}

TEST(AudioPass, metersShowControlSignalLevelLoudnessAndTruePeak)
{
    TestHost host;
    const auto left = sine(997.0, 0.1, kRate, 96000);
    host.run(left, left);
    EXPECT_NEAR(meterDb(host, kControlSignal), 0.0, 0.001);
    EXPECT_NEAR(meterDb(host, kRmsLevel), -23.01, 0.1);  // RMS of a 0.1 sine, with ripple
    EXPECT_NEAR(meterDb(host, kLoudness), -23.01, 0.02); // BS.1770: the 997 Hz sine reads its RMS
    EXPECT_NEAR(meterDb(host, kTruePeak), -20.0, 0.05);
    EXPECT_EQ(host.plugin().getParameter(kPeakLevel), 0.0f);

    host.plugin().selectPeakDetector();
    host.run(left, left);
    // The peak detector decays between the sine's peaks.
    EXPECT_GT(meterDb(host, kPeakLevel), -23.0);
    EXPECT_LT(meterDb(host, kPeakLevel), -19.5);
}

// The host hears of a meter at most once a block, with its value at the
// block's end: the value a host with one-frame blocks has at that frame.
TEST(AudioPass, eachMeterReachesTheHostAtMostOnceABlockWithItsLatestValue)
{
    constexpr int kBlocks = 12;
    const int32_t meters[] = {kControlSignal, kRmsLevel, kPeakLevel, kLoudness, kTruePeak};
    for (int block : {64, 512, 4096}) {
        for (bool rms : {true, false}) {
            SCOPED_TRACE(testing::Message() << block << (rms ? " frames, rms" : " frames, peak"));
            TestHost host(float(kRate), block), frameByFrame(float(kRate), 1);
            for (TestHost* h : {&host, &frameByFrame}) {
                if (!rms)
                    h->plugin().selectPeakDetector();
                h->setParameter(kWindowLength, 0.0f); // windows of 64 samples, 75 % overlap:
                h->setParameter(kWindowOverlap, 1.0f); // several end in every block
            }
            const auto left = noise(0.3, size_t(block) * kBlocks, 1);
            for (int b = 0; b < kBlocks; ++b) {
                const std::vector<float> part(left.begin() + b * block, left.begin() + (b + 1) * block);
                host.record.clear();
                host.run(part, part, block);
                frameByFrame.run(part, part, 1);
                for (int32_t meter : meters) {
                    EXPECT_LE(host.record.count[meter], 1) << meter;
                    // The loudness window sums by blocks: the last bits may differ.
                    EXPECT_FLOAT_EQ(host.plugin().getParameter(meter), frameByFrame.plugin().getParameter(meter))
                        << meter;
                    if (host.record.count[meter]) {
                        EXPECT_EQ(host.record.last[meter], host.plugin().getParameter(meter)) << meter;
                    }
                }
                EXPECT_EQ(host.record.count[rms ? kPeakLevel : kRmsLevel], 0);
            }
        }
    }
}

TEST(AudioPass, aMeterThatDoesNotChangeIsNotSentAgain)
{
    TestHost host;
    const std::vector<float> silence(512, 0.0f);
    for (int b = 0; b < 10; ++b) // the control signal settles at the curve's -40 dB
        host.run(silence, silence);
    host.record.clear();
    for (int b = 0; b < 10; ++b)
        host.run(silence, silence);
    EXPECT_EQ(host.record.total, 0);
    // A value the host itself wrote is what it last heard: the next block
    // sends the meter again.
    host.setParameter(kRmsLevel, 0.5f);
    host.run(silence, silence);
    EXPECT_EQ(host.record.count[kRmsLevel], 1);
    EXPECT_EQ(host.record.last[kRmsLevel], 0.0f);
}

TEST(AudioPass, aHostWithEightFrameBlocksSeesTheLoudnessChange)
{
    TestHost host(float(kRate), 8);
    const std::vector<float> silence(96000, 0.0f);
    auto loudnessDb = [&host] { return 20.0 * std::log10(meterToLevel(host.record.last[kLoudness], kRmsScale)); };
    host.run(sine(997.0, 0.1, kRate, 96000), silence, 8);
    EXPECT_NEAR(loudnessDb(), -23.01, 0.05);
    host.run(sine(997.0, 0.1 / std::sqrt(10.0), kRate, 96000), silence, 8);
    EXPECT_NEAR(loudnessDb(), -33.01, 0.05);
    EXPECT_GE(host.record.count[kLoudness], 10); // windows of a third of a second: 11 in 4 s
}

TEST(AudioPass, signalOnTheRightOnlyIsNeverDetected)
{
    TestHost host;
    const std::vector<float> silence(48000, 0.0f);
    const auto right = noise(0.5, 48000, 2);
    const auto out = host.run(silence, right);
    for (int32_t meter : {kRmsLevel, kLoudness, kTruePeak})
        EXPECT_EQ(host.display(meter), "-oo") << meter;
    EXPECT_NEAR(meterDb(host, kControlSignal), -40.0, 0.01);
    EXPECT_LT(worstRelativeError(out[1], right, 0.01, 24000), 1e-4);
}

TEST(AudioPass, makeUpGainOfOneIsTwentyDecibels)
{
    TestHost host;
    host.setParameter(kGain, 1.0f);
    const auto left = sine(997.0, 0.05, kRate, 48000);
    const auto out = host.run(left, left);
    EXPECT_LT(worstRelativeError(out[0], left, 10.0, 24000), 1e-5);
    EXPECT_NEAR(meterDb(host, kTruePeak), 20.0 * std::log10(0.5), 0.05);
}

TEST(AudioPass, bypassCopiesTheInputAndMetersTheInput)
{
    TestHost host;
    host.setParameter(kGain, 1.0f);
    host.plugin().setBypass(true);
    host.record.clear();
    const auto left = sine(997.0, 0.1, kRate, 48000);
    const auto right = noise(0.1, 48000, 3);
    const auto out = host.run(left, right); // distinct output buffers
    EXPECT_EQ(out[0], left);
    EXPECT_EQ(out[1], right);
    EXPECT_EQ(host.record.count[kControlSignal] + host.record.count[kRmsLevel] + host.record.count[kPeakLevel], 0);
    EXPECT_NEAR(meterDb(host, kTruePeak), -20.0, 0.05); // the input, not the +20 dB output

    auto shared = left;
    float* buffers[2] = {shared.data(), shared.data() + 24000};
    host.effect()->processReplacing(host.effect(), buffers, buffers, 512);
    EXPECT_EQ(shared, left);
}

TEST(AudioPass, sharedInputAndOutputBuffersGiveTheOutputOfSeparateOnes)
{
    // Blocks that end inside a chunk and inside a group of four frames.
    TestHost separate, shared;
    for (TestHost* host : {&separate, &shared})
        host->setParameter(kGain, 0.3f);
    std::vector<float> left = noise(0.4, 4000, 5), right = noise(0.4, 4000, 6);
    const auto out = separate.run(left, right, 333);
    for (size_t at = 0; at < left.size(); at += 333) {
        const int n = int(std::min<size_t>(333, left.size() - at));
        float* buffers[2] = {left.data() + at, right.data() + at};
        shared.effect()->processReplacing(shared.effect(), buffers, buffers, n);
    }
    EXPECT_EQ(left, out[0]);
    EXPECT_EQ(right, out[1]);
}

TEST(AudioPass, doublePrecisionBlocksProcessThroughTheFloatPath)
{
    TestHost floatHost, doubleHost;
    floatHost.setParameter(kGain, 0.3f);
    doubleHost.setParameter(kGain, 0.3f);
    const auto left = noise(0.4, 4096, 4), right = noise(0.4, 4096, 5);
    const auto expected = floatHost.run(left, right);

    std::vector<double> in[2] = {{left.begin(), left.end()}, {right.begin(), right.end()}};
    std::vector<double> out[2] = {std::vector<double>(4096, 7.0), std::vector<double>(4096, 7.0)};
    for (size_t start = 0; start < 4096; start += 512) {
        double* i[2] = {in[0].data() + start, in[1].data() + start};
        double* o[2] = {out[0].data() + start, out[1].data() + start};
        doubleHost.effect()->processDoubleReplacing(doubleHost.effect(), i, o, 512);
    }
    for (int c = 0; c < 2; ++c)
        for (size_t k = 0; k < 4096; ++k)
            ASSERT_EQ(out[c][k], double(expected[c][k])) << c << " " << k;
    for (int32_t i = 0; i < kNumParameters; ++i)
        EXPECT_EQ(doubleHost.plugin().getParameter(i), floatHost.plugin().getParameter(i)) << i;
}

TEST(AudioPass, everyHostRateMeasuresLoudnessAndTruePeak)
{
    for (double rate : {8000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0}) {
        TestHost host{float(rate)};
        host.setParameter(kWindowLength, 0.33333334f); // a third of a second at this rate
        const size_t frames = size_t(rate * 1.5);
        const auto left = sine(997.0, 0.1, rate, frames);
        const auto out = host.run(left, left);
        SCOPED_TRACE(rate);
        // The smoother settles to within half a float step over its
        // coefficient: a few 1e-5 with a 15 ms release at 192 kHz and above.
        EXPECT_LT(worstRelativeError(out[0], left, 1.0, frames / 2), 1e-4);
        EXPECT_NEAR(meterDb(host, kLoudness), -23.01, 0.05);
        EXPECT_NEAR(meterDb(host, kTruePeak), -20.0, 0.1);
    }
}

TEST(AudioPass, aNewHostRateRedesignsTheMetersFromTheNextBlock)
{
    // The K-weighting of a 5 kHz tone is the same at every rate it is designed for.
    TestHost reference(48000.0f);
    reference.run(sine(5000.0, 0.1, 48000.0, 72000), sine(5000.0, 0.1, 48000.0, 72000));

    TestHost host(44100.0f);
    host.run(sine(997.0, 0.1, 44100.0, 44100), sine(997.0, 0.1, 44100.0, 44100));
    host.dispatch(effMainsChanged, 0, 0);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    host.dispatch(effMainsChanged, 0, 1);
    const auto left = sine(5000.0, 0.1, 96000.0, 144000);
    host.run(left, left);
    EXPECT_NEAR(meterDb(host, kLoudness), meterDb(reference, kLoudness), 0.05);
    EXPECT_NEAR(meterDb(host, kTruePeak), -20.0, 0.1);
}

} // namespace
