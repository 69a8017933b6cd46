// The audio pass on 48 kHz stereo noise, with a host whose automation
// callback only stores the value. "realtime" is seconds of audio processed
// per second of CPU: the multiple of real time on one core.
#include <atomic>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "plugin/Meters.h"

namespace {

float stored[kNumParameters];

VstIntPtr storingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    if (opcode == audioMasterVersion)
        return kVstVersion;
    if (opcode == audioMasterAutomate && index >= 0 && index < kNumParameters)
        stored[index] = opt;
    return 0;
}

void processReplacing(benchmark::State& state)
{
    const int frames = int(state.range(0));
    AEffect* effect = (new CMeters(&storingHost))->getAeffect();
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, frames, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);

    // A second of noise, walked through block by block.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> left(48000 + size_t(frames)), right(left.size()), outLeft(left.size()), outRight(left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = uniform(random);
        right[i] = uniform(random);
    }
    size_t offset = 0;
    for (auto _ : state) {
        float* in[2] = {left.data() + offset, right.data() + offset};
        float* out[2] = {outLeft.data() + offset, outRight.data() + offset};
        effect->processReplacing(effect, in, out, frames);
        offset = (offset + size_t(frames)) % 48000;
    }
    benchmark::DoNotOptimize(stored);
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * frames / 48000.0, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

BENCHMARK(processReplacing)->Arg(64)->Arg(512)->Arg(4096);

} // namespace
