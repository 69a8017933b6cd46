// What the CLAP glue adds to the audio pass: the same 48 kHz stereo noise
// in blocks of 512 through quorvala.clap's process (with an empty event
// list and a sink for the meters' events) and through the VST face's
// processReplacing, runs alternating, best of 15. A plain program, since the
// two runs alternate.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/clap/ClapExtensions.h"
#include "platform/vst/AEffect.h"

namespace {

constexpr uint32_t kFrames = 512;
constexpr int kBlocks = 20000;

VstIntPtr VSTCALLBACK vstHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

const clap_host_t kHost{kClapVersion, nullptr, "bench", "", "", "1",
                        [](const clap_host_t*, const char*) -> const void* { return nullptr; },
                        [](const clap_host_t*) {}, [](const clap_host_t*) {}, [](const clap_host_t*) {}};

struct SSignal {
    std::vector<float> in[2], out[2];
    SSignal()
    {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
        for (auto& c : in) {
            c.resize(48000 + kFrames);
            for (float& s : c)
                s = uniform(random);
        }
        for (auto& c : out)
            c.resize(48000 + kFrames);
    }
};

template <class Block>
double nanosecondsPerFrame(Block block)
{
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < kBlocks; ++b)
        block(size_t(b) * kFrames % 48000);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    return took.count() / (double(kBlocks) * kFrames);
}

} // namespace

int main()
{
    void* vstModule = dlopen(QV_VST_PATH, RTLD_NOW | RTLD_LOCAL);
    void* clapModule = dlopen(QV_CLAP_PATH, RTLD_NOW | RTLD_LOCAL);
    auto vstEntry = vstModule ? reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(vstModule, "VSTPluginMain"))
                              : nullptr;
    auto* entry = clapModule ? static_cast<const clap_plugin_entry_t*>(dlsym(clapModule, "clap_entry")) : nullptr;
    if (!vstEntry || !entry || !entry->init(QV_CLAP_PATH)) {
        std::fprintf(stderr, "bench_clap_glue: cannot load %s or %s\n", QV_VST_PATH, QV_CLAP_PATH);
        return 1;
    }
    AEffect* fx = vstEntry(vstHost);
    fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    fx->dispatcher(fx, effSetBlockSize, 0, kFrames, nullptr, 0.0f);
    fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.0f);
    auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(kClapPluginFactoryId));
    const clap_plugin_t* plugin = factory->create_plugin(factory, &kHost, factory->get_plugin_descriptor(factory, 0)->id);
    if (!plugin || !plugin->init(plugin) || !plugin->activate(plugin, 48000.0, 1, kFrames) ||
        !plugin->start_processing(plugin)) {
        std::fprintf(stderr, "bench_clap_glue: the CLAP plug-in did not start\n");
        return 1;
    }

    SSignal vstSignal, clapSignal;
    auto vstBlock = [&](size_t at) {
        float* in[2] = {vstSignal.in[0].data() + at, vstSignal.in[1].data() + at};
        float* out[2] = {vstSignal.out[0].data() + at, vstSignal.out[1].data() + at};
        fx->processReplacing(fx, in, out, kFrames);
    };
    const clap_input_events_t noEvents{nullptr, [](const clap_input_events_t*) -> uint32_t { return 0; },
                                       [](const clap_input_events_t*, uint32_t) -> const clap_event_header_t* {
                                           return nullptr;
                                       }};
    const clap_output_events_t sink{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
    auto clapBlock = [&](size_t at) {
        float* in[2] = {clapSignal.in[0].data() + at, clapSignal.in[1].data() + at};
        float* out[2] = {clapSignal.out[0].data() + at, clapSignal.out[1].data() + at};
        const clap_audio_buffer_t inBuffer{in, nullptr, 2, 0, 0};
        clap_audio_buffer_t outBuffer{out, nullptr, 2, 0, 0};
        clap_process_t p{};
        p.frames_count = kFrames;
        p.audio_inputs = &inBuffer;
        p.audio_outputs = &outBuffer;
        p.audio_inputs_count = p.audio_outputs_count = 1;
        p.in_events = &noEvents;
        p.out_events = &sink;
        plugin->process(plugin, &p);
    };
    double bestVst = 1e9, bestClap = 1e9;
    for (int run = 0; run < 15; ++run) { // each first as often as the other
        if (run % 2)
            bestClap = std::min(bestClap, nanosecondsPerFrame(clapBlock));
        bestVst = std::min(bestVst, nanosecondsPerFrame(vstBlock));
        if (run % 2 == 0)
            bestClap = std::min(bestClap, nanosecondsPerFrame(clapBlock));
    }
    std::printf("VST face  %.2f ns per frame\nCLAP face %.2f ns per frame\nglue adds %.2f %%\n", bestVst, bestClap,
                100.0 * (bestClap / bestVst - 1.0));
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
    entry->deinit();
    return 0;
}
