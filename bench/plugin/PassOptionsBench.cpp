// The cost of each choice beyond the design, through processReplacing on
// 48 kHz stereo noise in blocks of 512: "design" is every choice off (what
// bench_audio_pass measures), each other run turns one stage on. "realtime"
// is seconds of audio processed per second of CPU on one core.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "plugin/Meters.h"

namespace {

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

enum Setting { design, linked, sidechain, stereoMeters, lookahead, ceiling, everything };

CAudioPassOptions optionsFor(Setting setting)
{
    CAudioPassOptions o;
    if (setting == linked || setting == everything)
        o.detectorInput = DetectorInput::linkedMax;
    if (setting == sidechain)
        o.detectorInput = DetectorInput::sidechain;
    if (setting == stereoMeters || setting == everything)
        o.stereoLoudness = true;
    if (setting == lookahead || setting == everything)
        o.lookaheadMs = 5.0f;
    if (setting == ceiling || setting == everything) {
        o.ceilingOn = true;
        o.ceilingDbtp = -1.0f;
    }
    return o;
}

void passWith(benchmark::State& state)
{
    const Setting setting = Setting(state.range(0));
    const int frames = 512;
    CMeters* plugin = new CMeters(&quietHost);
    AEffect* effect = plugin->getAeffect();
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, frames, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    plugin->setPassOptions(optionsFor(setting));

    // A second of noise (loud enough for the ceiling to work), walked through block by block.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-1.5f, 1.5f);
    std::vector<float> left(48000 + size_t(frames)), right(left.size()), side(left.size()), outLeft(left.size()),
        outRight(left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = uniform(random);
        right[i] = uniform(random);
        side[i] = uniform(random);
    }
    size_t offset = 0;
    for (auto _ : state) {
        float* in[2] = {left.data() + offset, right.data() + offset};
        float* out[2] = {outLeft.data() + offset, outRight.data() + offset};
        const float* sidechainIn[2] = {side.data() + offset, side.data() + offset};
        plugin->processWithSidechain(in, setting == sidechain ? sidechainIn : nullptr, out, frames);
        offset = (offset + size_t(frames)) % 48000;
    }
    benchmark::DoNotOptimize(outLeft.data());
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * frames / 48000.0, benchmark::Counter::kIsRate);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

BENCHMARK(passWith)
    ->ArgName("design0_linked1_sidechain2_stereo3_lookahead4_ceiling5_all6")
    ->DenseRange(design, everything);

} // namespace
