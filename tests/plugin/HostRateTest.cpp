// Time constants and the loudness window hold in seconds at every host rate,
// however and whenever the host tells the rate.
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "dsp/FloatingWindow.h"
#include "tests/plugin/TestHost.h"

namespace {

// How long after a tone's onset a meter first reads a level.
struct SOnsetTimes {
    double controlSignalMs; // the smoothed gain reaches -1 dB
    double rmsLevelMs;      // the RMS detector reaches -25 dB
};

double meterDb(CMeters& plugin, int32_t index)
{
    const float level = meterToLevel(plugin.getParameter(index), meterScaleOf(*parameterRow(index)));
    return 20.0 * std::log10(double(level));
}

// 0.5 s of silence, then a 1 kHz tone at -20 dBFS through the identity
// curve, one frame per block from the onset on, as a host with --block 1.
// A crossing is placed between the two frames around it, so that the
// coarser frames of low rates do not count.
SOnsetTimes onsetTimes(TestHost& host, double rate)
{
    const size_t silent = size_t(rate / 2);
    host.run(std::vector<float>(silent, 0.0f), std::vector<float>(silent, 0.0f));
    const auto tone = sine(1000.0, 0.1, rate, size_t(rate / 50));
    SOnsetTimes times{NAN, NAN};
    double before[2] = {meterDb(host.plugin(), kControlSignal), meterDb(host.plugin(), kRmsLevel)};
    const double threshold[2] = {-1.0, -25.0};
    double* result[2] = {&times.controlSignalMs, &times.rmsLevelMs};
    for (size_t i = 0; i < tone.size(); ++i) {
        host.run({tone[i]}, {tone[i]}, 1);
        const double now[2] = {meterDb(host.plugin(), kControlSignal), meterDb(host.plugin(), kRmsLevel)};
        for (int m = 0; m < 2; ++m) {
            if (std::isnan(*result[m]) && now[m] >= threshold[m]) {
                const double fraction = (threshold[m] - before[m]) / (now[m] - before[m]);
                *result[m] = (double(i) + fraction) * 1000.0 / rate;
            }
            before[m] = now[m];
        }
    }
    return times;
}

// Audacity's order: 44100, mains on, start process, every parameter, and
// only then the real rate, while processing is on.
void audacityOrder(TestHost& host, float rate)
{
    host.dispatch(effStartProcess);
    for (int32_t i = 0; i < kNumParameters; ++i)
        host.setParameter(i, host.plugin().getParameter(i));
    host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

TEST(HostRate, detectorAndSmootherTimesHoldInSecondsAtEveryRate)
{
    TestHost reference(48000.0f);
    const SOnsetTimes expected = onsetTimes(reference, 48000.0);
    ASSERT_NEAR(expected.controlSignalMs, 5.02, 0.05);
    ASSERT_NEAR(expected.rmsLevelMs, 1.27, 0.05);

    struct SOrder {
        const char* name;
        float constructionRate; // what the host announces first
        std::function<void(TestHost&, float)> tellRate;
    };
    const SOrder orders[] = {
        {"fresh", 0.0f, [](TestHost&, float) {}},
        {"after a re-send of attack and release", 0.0f,
         [](TestHost& host, float) {
             host.setParameter(kAttack, host.plugin().getParameter(kAttack));
             host.setParameter(kRelease, host.plugin().getParameter(kRelease));
         }},
        {"in Audacity's order", 44100.0f, audacityOrder},
    };
    for (const double rate : {22050.0, 44100.0, 88200.0, 96000.0, 192000.0}) {
        for (const SOrder& order : orders) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << order.name);
            TestHost host(order.constructionRate > 0.0f ? order.constructionRate : float(rate));
            order.tellRate(host, float(rate));
            const SOnsetTimes times = onsetTimes(host, rate);
            EXPECT_NEAR(times.controlSignalMs / expected.controlSignalMs, 1.0, 0.03) << times.controlSignalMs;
            EXPECT_NEAR(times.rmsLevelMs / expected.rmsLevelMs, 1.0, 0.03) << times.rmsLevelMs;
        }
    }
}

TEST(HostRate, oneWindowLengthMeansOneDurationAtEveryRate)
{
    // At the base's 44100 Hz the window stays what construction made.
    TestHost first(44100.0f);
    EXPECT_EQ(first.plugin().loudnessWindow().getLength(), 14742u);
    EXPECT_EQ(first.display(kWindowLength), "334.2857");

    for (const float rate : {22050.0f, 48000.0f, 96000.0f, 192000.0f}) {
        for (bool audacity : {false, true}) {
            SCOPED_TRACE(testing::Message() << rate << (audacity ? " Hz, Audacity's order" : " Hz"));
            TestHost host(audacity ? 44100.0f : rate);
            if (audacity)
                audacityOrder(host, rate);
            const double ms = host.plugin().loudnessWindow().getLength() * 1000.0 / rate;
            // The shortest window is 64 samples at every rate: the durations
            // differ by that share, up to 1 ms at 22.05 kHz.
            EXPECT_NEAR(ms, 334.2857, 1.0);
            EXPECT_NEAR(std::stod(host.display(kWindowLength)), ms, 1e-3);
            // The overlap is re-applied to the new length.
            EXPECT_EQ(host.plugin().loudnessWindow().getHop(), host.plugin().loudnessWindow().getLength());
        }
    }
}

TEST(HostRate, aRateToldWhileProcessingRunsMeasuresLikeOneToldBefore)
{
    // 8000 Hz oversamples the true peak 24 times: more than the buffers
    // made at 48 kHz hold, so the block is measured in parts.
    for (const float rate : {8000.0f, 22050.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        TestHost before(rate), during(48000.0f);
        const std::vector<float> silence(4800, 0.0f);
        during.run(silence, silence);
        during.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        const auto tone = sine(997.0, 0.1, rate, size_t(rate));
        before.run(tone, tone);
        during.run(tone, tone);
        for (int32_t meter : {kControlSignal, kRmsLevel, kLoudness, kTruePeak})
            EXPECT_NEAR(meterDb(during.plugin(), meter), meterDb(before.plugin(), meter), 0.01) << meter;
    }
}

} // namespace
