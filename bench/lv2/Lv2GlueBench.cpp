// Side by side: the LV2 face against the VST face of the same effect, on the
// same 48 kHz stereo noise in blocks of 64, 512 and 4096 frames, each block
// copied into the host's buffers first. Both run from the bundle's one
// module (two modules differ by their code's placement alone by a few per
// cent): the VST face is the effect inside a second LV2 instance, its
// processReplacing called directly as a VST 2.4 host calls it; the LV2
// face's run() gets its ports as from a host, which reads the meters back.
// The runs alternate between the two faces so that both see the same load
// on a shared machine; each figure is the best run, in CPU nanoseconds of
// this thread per frame, and the cost of the glue is the LV2 face's excess
// over the VST face's.
//   bench_lv2_glue [--runs N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/GlueBenchSignal.h"
#include "tests/platform/lv2/Lv2TestHost.h"

namespace {

using namespace glue_bench;

struct SFigures {
    double vst = 1e9, lv2 = 1e9; // best ns per frame
};

SFigures measure(int block, int runs)
{
    const std::vector<float> left = noise(1), right = noise(2);
    CLv2TestHost lv2(kRate, block);
    CLv2TestHost inner(kRate, block);
    AEffect* vst = inner.effect();
    std::vector<float> in[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
    std::vector<float> out[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
    float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    SFigures best;
    for (int r = 0; r < runs; ++r) {
        double start = threadSeconds();
        for (int at = 0; at + block <= kFrames; at += block) {
            std::memcpy(ins[0], left.data() + at, sizeof(float) * size_t(block));
            std::memcpy(ins[1], right.data() + at, sizeof(float) * size_t(block));
            vst->processReplacing(vst, ins, outs, block);
        }
        best.vst = std::min(best.vst, (threadSeconds() - start) * 1e9 / kFrames);

        start = threadSeconds();
        for (int at = 0; at + block <= kFrames; at += block) {
            std::memcpy(lv2.in(0), left.data() + at, sizeof(float) * size_t(block));
            std::memcpy(lv2.in(1), right.data() + at, sizeof(float) * size_t(block));
            lv2.run(block);
        }
        best.lv2 = std::min(best.lv2, (threadSeconds() - start) * 1e9 / kFrames);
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
        std::fprintf(stderr, "usage: bench_lv2_glue [--runs N]\n");
        return 2;
    }
    std::printf("%-8s %12s %12s %8s\n", "blocks", "VST ns/frame", "LV2", "glue");
    for (const int block : {64, 512, 4096}) {
        const SFigures f = measure(block, runs);
        std::printf("%-8d %12.2f %12.2f %+7.2f%%\n", block, f.vst, f.lv2, 100.0 * (f.lv2 / f.vst - 1.0));
    }
    return 0;
}
