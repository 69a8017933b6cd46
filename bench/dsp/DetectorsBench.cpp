#include "dsp/SimpleFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

// Cost per sample of each level filter, called through the base as the
// audio pass does, on one second of a 1 kHz sine at 48 kHz.
namespace
{
std::vector<float> testSignal()
{
    std::vector<float> x(48000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.8 * std::sin(2.0 * std::acos(-1.0) * 1000.0 * i / 48000.0));
    return x;
}

void run(benchmark::State& state, CSimpleFilter& filter)
{
    const std::vector<float> x = testSignal();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float s : x)
            sum += filter.process(s);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(x.size()));
}

void smoother(benchmark::State& state)
{
    std::unique_ptr<CSimpleFilter> filter = std::make_unique<CSimpleSmooth>(0.005f, 0.015f, 48000.0f, 0.0f);
    run(state, *filter);
}

void peak(benchmark::State& state)
{
    std::unique_ptr<CSimpleFilter> filter = std::make_unique<CSimplePeak>(0.00225f, 0.005f, 48000.0f, 0.0f);
    run(state, *filter);
}

void rms(benchmark::State& state)
{
    std::unique_ptr<CSimpleFilter> filter = std::make_unique<CSimpleRMS>(0.003f, 0.0f, 48000.0f, 0.0f);
    run(state, *filter);
}
} // namespace

BENCHMARK(smoother);
BENCHMARK(peak);
BENCHMARK(rms);
