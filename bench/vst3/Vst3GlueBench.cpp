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
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/GlueBenchSignal.h"
#include "platform/vst3/Vst3Effect.h"

namespace {

using namespace glue_bench;
using namespace vst3;

// A host's objects on its stack: no references to count.
template <class I>
class CHostObject : public I {
public:
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 2; }
    uint32 release() override { return 1; }
};

// At most one point per parameter, room made once, as a host's audio thread has.
class CQueue final : public CHostObject<IParamValueQueue> {
public:
    ParamID getParameterId() override { return id; }
    int32 getPointCount() override { return points; }
    tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) override
    {
        if (index != 0 || points == 0)
            return kInvalidArgument;
        sampleOffset = offset;
        value = this->value;
        return kResultOk;
    }
    tresult addPoint(int32 sampleOffset, ParamValue v, int32& index) override
    {
        offset = sampleOffset, value = v, points = 1, index = 0;
        return kResultOk;
    }
    ParamID id = 0;
    int32 points = 0, offset = 0;
    ParamValue value = 0.0;
};

class CChanges final : public CHostObject<IParameterChanges> {
public:
    int32 getParameterCount() override { return used; }
    IParamValueQueue* getParameterData(int32 index) override { return index >= 0 && index < used ? &room[index] : nullptr; }
    IParamValueQueue* addParameterData(const ParamID& id, int32& index) override
    {
        for (index = 0; index < used; ++index)
            if (room[index].id == id)
                return &room[index];
        if (used == kRoom)
            return nullptr;
        room[used] = CQueue{};
        room[used].id = id;
        return &room[index = used++];
    }
    void clear() { used = 0; }

private:
    static constexpr int32 kRoom = 64;
    CQueue room[kRoom];
    int32 used = 0;
};

// One instance of the VST 3 face as a host drives it, stereo at a block size.
class CFace {
public:
    explicit CFace(int block) : effect(CVst3Effect::create()), in(2, std::vector<float>(size_t(block))),
                                out(2, std::vector<float>(size_t(block)))
    {
        if (!effect)
            std::abort();
        effect->initialize(nullptr);
        SpeakerArrangement stereo = kStereo;
        effect->setBusArrangements(&stereo, 1, &stereo, 1);
        ProcessSetup setup{kRealtime, kSample32, block, kRate};
        if (effect->setupProcessing(setup) != kResultOk)
            std::abort();
        effect->setActive(1);
        effect->setProcessing(1);
    }
    ~CFace()
    {
        effect->setProcessing(0);
        effect->setActive(0);
        effect->terminate();
        effect->release();
    }
    void process(int frames, IParameterChanges* changes)
    {
        float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        AudioBusBuffers inBus{}, outBus{};
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = ins;
        outBus.channelBuffers32 = outs;
        outputChanges.clear();
        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = changes;
        data.outputParameterChanges = &outputChanges;
        effect->process(data);
    }

    CVst3Effect* effect;
    std::vector<std::vector<float>> in, out;
    CChanges outputChanges;
};

struct SFigures {
    double vst = 1e9, vst3 = 1e9; // best ns per frame
};

SFigures measure(int block, int runs, bool changes)
{
    const std::vector<float> left = noise(1), right = noise(2);
    CFace vst3(block);
    CFace inner(block);
    AEffect* vst = inner.effect->effect();
    std::vector<float> in[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
    std::vector<float> out[2] = {std::vector<float>(size_t(block)), std::vector<float>(size_t(block))};
    float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    CChanges gain;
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
            std::memcpy(vst3.in[0].data(), left.data() + at, sizeof(float) * size_t(block));
            std::memcpy(vst3.in[1].data(), right.data() + at, sizeof(float) * size_t(block));
            gain.clear();
            int32 index = 0, point = 0;
            if (changes)
                gain.addParameterData(2, index)->addPoint(block / 2, (at / block) % 2 ? 0.2 : 0.1, point);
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
