#include "dsp/TruePeakCeiling.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// The true-peak ceiling alone on stereo noise that passes it, in blocks of
// 512, at each rate: its cost is the oversampling of both channels (the
// meter's pair, and at 44.1 and 48 kHz the finer 8x pair) and the gain's
// hold and ramp. "realtime" is seconds of audio per second of CPU.
namespace
{
void ceilingAt(benchmark::State& state)
{
    const float rate = float(state.range(0));
    CTruePeakCeiling ceiling{rate};
    ceiling.setCeiling(-1.0f);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-1.5f, 1.5f);
    std::vector<float> left(512), right(512);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = uniform(random), right[i] = uniform(random);
        state.ResumeTiming();
        ceiling.process(left.data(), right.data(), 512);
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * 512 / double(rate), benchmark::Counter::kIsRate);
}
BENCHMARK(ceilingAt)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);
} // namespace
