// Side by side: our plug-in against LSP's Dynamic Processor Stereo (Debian's
// lsp-plugins-vst), each loaded as a VST 2.4 module and its processReplacing
// called directly on the same 48 kHz stereo noise in blocks of 512 frames,
// with a host callback that only stores. The runs alternate between the two
// plug-ins so that both see the same load on a shared machine; each figure
// is the best run, in CPU nanoseconds of this thread per frame.
//   bench_versus_lsp [--runs N] [OURS.so [THEIRS.so]]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/PluginModule.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr VstInt32 kBlock = 512;
constexpr int32_t kFrames = 10 * 48000; // ten seconds a run
const char* const kTheirs = "/usr/lib/vst/lsp-plugins/dyna-processor-stereo.so";

float lastAutomated; // all the callback does with a value

VstIntPtr VSTCALLBACK storingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float opt)
{
    if (opcode == audioMasterVersion)
        return kVstVersion;
    if (opcode == audioMasterAutomate)
        lastAutomated = opt;
    return 0;
}

double threadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct Signal {
    std::vector<float> in[2], out[2];
};

Signal noise()
{
    Signal s;
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c) {
        s.in[c].resize(kFrames);
        s.out[c].resize(kFrames);
    }
    for (int32_t i = 0; i < kFrames; ++i)
        for (auto& channel : s.in)
            channel[size_t(i)] = uniform(random);
    return s;
}

// One run over the whole signal: CPU nanoseconds per frame.
double run(const CPluginModule& module, Signal& s)
{
    AEffect* effect = module.effect();
    const double start = threadSeconds();
    for (int32_t offset = 0; offset < kFrames; offset += kBlock) {
        float* in[2] = {s.in[0].data() + offset, s.in[1].data() + offset};
        float* out[2] = {s.out[0].data() + offset, s.out[1].data() + offset};
        effect->processReplacing(effect, in, out, std::min(kBlock, kFrames - offset));
    }
    return (threadSeconds() - start) * 1e9 / kFrames;
}

bool load(CPluginModule& module, const std::string& path)
{
    std::string error;
    if (!module.load(path, &storingHost, error)) {
        std::fprintf(stderr, "bench_versus_lsp: %s\n", error.c_str());
        return false;
    }
    const AEffect* e = module.effect();
    if (e->numInputs != 2 || e->numOutputs != 2 || !(e->flags & effFlagsCanReplacing)) {
        std::fprintf(stderr, "bench_versus_lsp: %s is not a stereo effect with processReplacing\n", path.c_str());
        return false;
    }
    module.start(kRate, kBlock);
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: bench_versus_lsp [--runs N] [OURS.so [THEIRS.so]]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 7;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end || n < 1 || n > 1000) {
                std::fprintf(stderr, "bench_versus_lsp: --runs wants 1 to 1000, not %s\n", argv[i]);
                return usage();
            }
            runs = int(n);
        } else if (argv[i][0] == '-' || paths.size() == 2) {
            return usage();
        } else {
            paths.push_back(argv[i]);
        }
    }
    if (paths.empty())
        paths.push_back(QV_PLUGIN_PATH);
    if (paths.size() == 1)
        paths.push_back(kTheirs);

    CPluginModule ours, theirs;
    if (!load(ours, paths[0]) || !load(theirs, paths[1]))
        return 1;
    Signal signal = noise();
    run(ours, signal); // warm-up: caches, lazily bound symbols, first-block work
    run(theirs, signal);
    double best[2] = {1e30, 1e30};
    for (int r = 0; r < runs; ++r) {
        best[0] = std::min(best[0], run(ours, signal));
        best[1] = std::min(best[1], run(theirs, signal));
    }
    ours.stop();
    theirs.stop();

    std::printf("48000 Hz stereo noise, blocks of %d, best of %d runs of %d s, CPU ns per frame:\n", kBlock, runs,
                kFrames / 48000);
    std::printf("  ours    %-40s %7.2f\n", paths[0].c_str(), best[0]);
    std::printf("  theirs  %-40s %7.2f\n", paths[1].c_str(), best[1]);
    std::printf("  ratio ours / theirs %.3f\n", best[0] / best[1]);
    return 0;
}
