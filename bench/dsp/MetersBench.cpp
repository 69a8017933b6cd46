#include "dsp/FloatingWindow.h"
#include "dsp/SingleChannelLKFS.h"
#include "dsp/TruePeak.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <random>
#include <vector>

// Loudness (400 ms window, 75 % overlap) and true peak of the left channel
// of the same 10 s stereo 48 kHz signal, in blocks of 512: ours against
// libebur128 in momentary + true-peak mode. Items are input samples.
namespace
{
constexpr float kRate = 48000.0f;
constexpr size_t kBlock = 512;

std::vector<float> leftChannel()
{
    // Music-like: two tones and seeded noise; the right channel is not measured.
    std::mt19937 random(10);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<float> x(static_cast<size_t>(10 * kRate));
    const double pi = std::acos(-1.0);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.4 * std::sin(2 * pi * 220 * i / kRate) + 0.2 * std::sin(2 * pi * 3100 * i / kRate)) +
               noise(random);
    return x;
}

void ours(benchmark::State& state)
{
    const std::vector<float> x = leftChannel();
    const uint32_t length = static_cast<uint32_t>(0.4f * kRate);
    CSingleChannelLKFS filter(0, kRate);
    CFloatingWindow window(length, 0.75f);
    CTruePeak peak(kRate);
    std::vector<float> scratch(kBlock), weighted(kBlock), sums(kBlock), loudness, oversampled, first;
    std::vector<int32_t> positions;
    loudness.reserve(16);
    oversampled.reserve(4 * kBlock + 1);
    first.reserve(5);
    positions.reserve(4 * kBlock);
    for (auto _ : state)
    {
        for (size_t at = 0; at + kBlock <= x.size(); at += kBlock)
        {
            // As the plug-in measures: the K-weighting in the true-peak loop.
            scratch.assign(x.begin() + at, x.begin() + at + kBlock);
            CSingleChannelLKFS::StepsAndSums steps = filter.stepsAndSums(weighted.data(), sums.data());
            positions.clear();
            steps.start(scratch[0]);
            peak.processBlock(scratch.data(), 1, kRate, first, positions);
            peak.processBlock(scratch.data() + 1, kBlock - 1, kRate, oversampled, &positions, steps);
            steps.finish();
            filter.keep(steps);
            loudness.clear();
            window.feed(weighted.data(), kBlock, length, loudness, sums.data());
            benchmark::DoNotOptimize(loudness.data());
            benchmark::DoNotOptimize(peak.getHeldPeak());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(x.size() / kBlock * kBlock));
}

void libebur128(benchmark::State& state)
{
    const std::vector<float> x = leftChannel();
    ebur128_state* meter = ebur128_init(1, static_cast<unsigned long>(kRate), EBUR128_MODE_M | EBUR128_MODE_TRUE_PEAK);
    const size_t hop = static_cast<size_t>(0.1f * kRate);
    for (auto _ : state)
    {
        for (size_t at = 0; at + kBlock <= x.size(); at += kBlock)
        {
            ebur128_add_frames_float(meter, x.data() + at, kBlock);
            double peak = 0.0, momentary = 0.0;
            ebur128_prev_true_peak(meter, 0, &peak);
            // A momentary value every 100 ms, as our window yields one.
            if ((at + kBlock) / hop != at / hop)
                ebur128_loudness_momentary(meter, &momentary);
            benchmark::DoNotOptimize(peak);
            benchmark::DoNotOptimize(momentary);
        }
    }
    ebur128_destroy(&meter);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(x.size() / kBlock * kBlock));
}
} // namespace

BENCHMARK(ours)->Unit(benchmark::kMillisecond);
BENCHMARK(libebur128)->Unit(benchmark::kMillisecond);
