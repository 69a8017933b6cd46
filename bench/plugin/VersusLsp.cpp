// Our plug-in at every common rate, and LSP's Dynamic Processor Stereo
// (Debian's lsp-plugins-vst) at 48 and 96 kHz beside it: each loaded as a
// VST 2.4 module, one instance per rate, and its processReplacing called
// directly on the same stereo noise in blocks of 512 frames, with a host
// callback that only stores. One round runs every instance once, in an
// order that rotates from round to round, so that all see the same load on a
// shared machine; each figure is the best round, in CPU nanoseconds of this
// thread per frame, and each of ours is also shown against ours at 48 kHz.
//
// Beside them, at every rate, the same effect built into this program with
// the choices the VST 2.4 face cannot carry: the design (all off), the
// stereo meters on, the true-peak ceiling on (-1 dBTP, on noise that it
// works on all the time); each shown as what it adds per frame to the
// design built in, which shows what the module's figure costs in-process.
//   bench_versus_lsp [--runs N] [OURS.so [THEIRS.so]]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/PluginModule.h"
#include "plugin/Meters.h"

namespace {

constexpr VstInt32 kBlock = 512;
constexpr int32_t kFrames = 4 * 48000; // a run: four seconds at 48 kHz, whatever the rate
const char* const kTheirs = "/usr/lib/vst/lsp-plugins/dyna-processor-stereo.so";
const float kOurRates[] = {22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
const float kTheirRates[] = {48000, 96000};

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

// One plug-in instance at one rate, and its best run: a module's, or the
// effect built in with some choices.
struct Instance {
    Instance(std::string name, float at) : label(std::move(name)), rate(at) {}
    std::string label;
    float rate = 0;
    CPluginModule module;
    std::unique_ptr<CMeters> builtIn;
    double best = 1e30;
    AEffect* effect() const { return builtIn ? builtIn->getAeffect() : module.effect(); }
};

// One run over the whole signal: CPU nanoseconds per frame.
double run(AEffect* effect, Signal& s)
{
    const double start = threadSeconds();
    for (int32_t offset = 0; offset < kFrames; offset += kBlock) {
        float* in[2] = {s.in[0].data() + offset, s.in[1].data() + offset};
        float* out[2] = {s.out[0].data() + offset, s.out[1].data() + offset};
        effect->processReplacing(effect, in, out, std::min(kBlock, kFrames - offset));
    }
    return (threadSeconds() - start) * 1e9 / kFrames;
}

bool load(Instance& instance, const std::string& path)
{
    std::string error;
    if (!instance.module.load(path, &storingHost, error)) {
        std::fprintf(stderr, "bench_versus_lsp: %s\n", error.c_str());
        return false;
    }
    const AEffect* e = instance.module.effect();
    if (e->numInputs != 2 || e->numOutputs != 2 || !(e->flags & effFlagsCanReplacing)) {
        std::fprintf(stderr, "bench_versus_lsp: %s is not a stereo effect with processReplacing\n", path.c_str());
        return false;
    }
    instance.module.start(instance.rate, kBlock);
    return true;
}

const char* const kBuiltIn[] = {"design", "stereo meters", "ceiling"};

void build(Instance& instance)
{
    instance.builtIn = std::make_unique<CMeters>(&storingHost);
    CAudioPassOptions options;
    options.stereoLoudness = instance.label == kBuiltIn[1];
    options.ceilingOn = instance.label == kBuiltIn[2];
    options.ceilingDbtp = -1.0f;
    instance.builtIn->setPassOptions(options);
    AEffect* e = instance.effect();
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, instance.rate);
    e->dispatcher(e, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    e->dispatcher(e, effStartProcess, 0, 0, nullptr, 0.0f);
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

    // Ours first, then theirs: each module's instances share its library.
    std::vector<std::unique_ptr<Instance>> instances;
    for (const float rate : kOurRates)
        instances.push_back(std::make_unique<Instance>("ours", rate));
    const size_t ourCount = instances.size();
    for (const float rate : kTheirRates)
        instances.push_back(std::make_unique<Instance>("theirs", rate));
    for (size_t k = 0; k < instances.size(); ++k)
        if (!load(*instances[k], paths[k < ourCount ? 0 : 1]))
            return 1;
    for (const char* label : kBuiltIn)
        for (const float rate : kOurRates) {
            instances.push_back(std::make_unique<Instance>(label, rate));
            build(*instances.back());
        }

    Signal signal = noise();
    for (auto& instance : instances) // warm-up: caches, lazily bound symbols, first-block work
        run(instance->effect(), signal);
    for (int r = 0; r < runs; ++r)
        for (size_t k = 0; k < instances.size(); ++k) {
            Instance& instance = *instances[(k + size_t(r)) % instances.size()];
            instance.best = std::min(instance.best, run(instance.effect(), signal));
        }
    for (auto& instance : instances)
        if (!instance->builtIn)
            instance->module.stop();

    auto bestAt = [&](const std::string& label, float rate) {
        for (const auto& instance : instances)
            if (instance->label == label && instance->rate == rate)
                return instance->best;
        return 0.0;
    };
    const double ours48 = bestAt("ours", 48000);
    std::printf("stereo noise, blocks of %d, best of %d rounds of %d frames, CPU ns per frame\n", kBlock, runs,
                kFrames);
    std::printf("  ours    %s\n  theirs  %s\n", paths[0].c_str(), paths[1].c_str());
    std::printf("%8s %10s %10s %12s %12s\n", "rate", "ours", "theirs", "ours/48 kHz", "ours/theirs");
    for (const float rate : kOurRates) {
        const double ours = bestAt("ours", rate), theirs = bestAt("theirs", rate);
        std::printf("%8.0f %10.2f", double(rate), ours);
        if (theirs > 0)
            std::printf(" %10.2f %12.3f %12.3f\n", theirs, ours / ours48, ours / theirs);
        else
            std::printf(" %10s %12.3f\n", "", ours / ours48);
    }
    std::printf("\nbuilt in, CPU ns per frame, and what each choice adds to the design\n");
    std::printf("%8s %10s %16s %16s\n", "rate", kBuiltIn[0], kBuiltIn[1], kBuiltIn[2]);
    for (const float rate : kOurRates) {
        const double design = bestAt(kBuiltIn[0], rate);
        std::printf("%8.0f %10.2f", double(rate), design);
        for (const char* label : {kBuiltIn[1], kBuiltIn[2]}) {
            const double on = bestAt(label, rate);
            std::printf(" %7.2f (%+6.2f)", on, on - design);
        }
        std::printf("\n");
    }
    return 0;
}
