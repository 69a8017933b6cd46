// Side by side: the VST 3 face against the VST face of the same effect, on
// the same 48 kHz stereo noise in blocks of 64, 512 and 4096 frames, each
// block copied into the host's buffers first. Both faces are built into this
// program, so that both run the same machine code from the same place (two
// modules differ by their code's placement alone by a few per cent): the VST
// face is the effect inside a second VST 3 instance, its processReplacing
// called directly as a VST 2.4 host calls it; the VST 3 face's process() gets
// its buses and output changes as from a host (the meters go out as changes). The runs alternate between the
// two faces so that both see the same load on a shared machine; each figure
// is the best run, in CPU nanoseconds of this thread per frame, and the cost
// of the glue is the VST 3 face's excess over the VST face's. A last row
// adds a gain change in the middle of every block, which the VST 3 face
// splits the block at.
//   bench_vst3_glue [--runs N]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/vst3/Vst3Effect.h"
#include "tests/platform/vst3/Vst3TestHost.h"

namespace {

using namespace vst3test;

constexpr double kRate = 48000.0;
constexpr int kFrames = 2 * 48000; // two seconds a run

double threadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

std::vector<float> noise(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> v(kFrames + 4096);
    for (float& x : v)
        x = uniform(random);
    return v;
}

AEffect* innerEffect = nullptr; // the effect of the last instance made

// A new instance of the VST 3 face, as a component.
IComponent* made()
{
    vst3::CVst3Effect* effect = vst3::CVst3Effect::create();
    if (!effect)
        std::abort();
    innerEffect = effect->effect();
    void* component = nullptr;
    effect->queryInterface(IComponent::iid.bytes, &component);
    effect->release();
    return static_cast<IComponent*>(component);
}

struct SFigures {
    double vst = 1e9, vst3 = 1e9; // best ns per frame
};

SFigures measure(int block, int runs, bool changes)
{
    const std::vector<float> left = noise(1), right = noise(2);
    CVst3TestHost vst3(made(), kRate, block);
    CVst3TestHost inner(made(), kRate, block);
    AEffect* vst = innerEffect;
    std::vector<float> in[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
    std::vector<float> out[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
    float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    CParamChanges gain;
    SFigures best;
    for (int r = 0; r < runs; ++r) {
        double start = threadSeconds();
        for (int at = 0; at + block <= kFrames; at += block) {
            std::memcpy(ins[0], left.data() + at, sizeof(float) * size_t(block));
            std::memcpy(ins[1], right.data() + at, sizeof(float) * size_t(block));
            if (changes)
                vst->setParameter(vst, 2, (at / block) % 2 ? 0.2f : 0.1f);
            vst->processReplacing(vst, ins, outs, block);
        }
        best.vst = std::min(best.vst, (threadSeconds() - start) * 1e9 / kFrames);

        start = threadSeconds();
        for (int at = 0; at + block <= kFrames; at += block) {
            std::memcpy(vst3.in(0), left.data() + at, sizeof(float) * size_t(block));
            std::memcpy(vst3.in(1), right.data() + at, sizeof(float) * size_t(block));
            gain.clear();
            if (changes)
                gain.add(2, block / 2, (at / block) % 2 ? 0.2 : 0.1);
            vst3.process(block, &gain);
        }
        best.vst3 = std::min(best.vst3, (threadSeconds() - start) * 1e9 / kFrames);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 21;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0 && std::atoi(argv[2]) > 0) {
        runs = std::atoi(argv[2]);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: bench_vst3_glue [--runs N]\n");
        return 2;
    }
    std::printf("%-24s %12s %12s %8s\n", "blocks", "VST ns/frame", "VST 3", "glue");
    const struct {
        int block;
        bool changes;
    } rows[] = {{64, false}, {512, false}, {4096, false}, {512, true}};
    for (const auto& row : rows) {
        const SFigures f = measure(row.block, runs, row.changes);
        char name[32];
        std::snprintf(name, sizeof name, "%d%s", row.block, row.changes ? ", a change in each" : "");
        std::printf("%-24s %12.2f %12.2f %+7.2f%%\n", name, f.vst, f.vst3, 100.0 * (f.vst3 / f.vst - 1.0));
    }
    return 0;
}
