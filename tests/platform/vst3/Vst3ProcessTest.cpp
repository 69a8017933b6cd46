// The audio through the VST 3 face is the VST face's, bit for bit, at the
// same block sizes; a change the host places within a block takes effect at
// its sample; 64-bit buffers go through the effect's double pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tests/platform/vst3/Vst3TestHost.h"

namespace {

using namespace vst3test;

// A tone with noise that swells and falls, so that the curve, the smoother
// and the meters all work.
float signal(int channel, long i, std::mt19937& noise)
{
    std::uniform_real_distribution<float> spread(-0.05f, 0.05f);
    const double envelope = 0.5 + 0.45 * std::sin(2e-4 * double(i));
    return float(envelope * std::sin(0.031 * double(i) + channel)) + spread(noise);
}

bool sameSamples(const float* a, const float* b, int n) { return std::memcmp(a, b, sizeof(float) * size_t(n)) == 0; }

TEST(Vst3Process, isBitIdenticalToTheVstFaceAtTheSameBlockSizes)
{
    const int blockSizes[] = {1, 64, 441, 1024, 4096};
    for (int block : blockSizes) {
        CVst3TestHost host(48000.0, 4096);
        CVstFace vst(48000.0, 4096);
        host.controller->setParamNormalized(2, 0.3);
        vst.setParameter(2, 0.3f);
        host.controller->setParamNormalized(0, 0.2);
        vst.setParameter(0, 0.2f);
        std::mt19937 noise(7);
        std::vector<float> in[2] = {std::vector<float>(4096), std::vector<float>(4096)};
        std::vector<float> out[2] = {std::vector<float>(4096), std::vector<float>(4096)};
        long at = 0;
        for (int b = 0; at < 48000 * 2; ++b, at += block) {
            for (int i = 0; i < block; ++i)
                for (int c = 0; c < 2; ++c)
                    host.in(c)[i] = in[c][size_t(i)] = signal(c, at + i, noise);
            host.process(block);
            float* ins[2] = {in[0].data(), in[1].data()};
            float* outs[2] = {out[0].data(), out[1].data()};
            vst.process(ins, outs, block);
            ASSERT_TRUE(sameSamples(host.out(0), outs[0], block) && sameSamples(host.out(1), outs[1], block))
                << "block size " << block << ", block " << b;
        }
        for (int p = 0; p < 11; ++p)
            EXPECT_EQ(float(host.controller->getParamNormalized(ParamID(p))),
                      std::fmin(std::fmax(vst.getParameter(p), 0.0f), 1.0f)) << p;
    }
}

// A gain change at sample 100 of a block of 256 gives what the VST face
// gives for a block of 100 and one of 156 with the change between them.
TEST(Vst3Process, changesTakeEffectAtTheirSampleOffsets)
{
    CVst3TestHost host(44100.0, 256);
    CVstFace vst(44100.0, 256);
    std::mt19937 noise(3);
    std::vector<float> in[2] = {std::vector<float>(256), std::vector<float>(256)};
    std::vector<float> out[2] = {std::vector<float>(256), std::vector<float>(256)};
    const struct {
        ParamID id;
        int offset;
        double value;
    } changes[] = {{2, 100, 0.5}, {2, 200, 0.1}, {0, 0, 0.9}, {1, 255, 0.4}, {2, 300, 0.7}};
    CParamChanges input;
    for (const auto& c : changes)
        input.add(c.id, c.offset, c.value);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 2; ++c)
            host.in(c)[i] = in[c][size_t(i)] = signal(c, i, noise);
    host.process(256, &input);

    const int cuts[] = {0, 100, 200, 255, 256};
    for (int k = 0; k + 1 < 5; ++k) {
        for (const auto& c : changes)
            if (c.offset == cuts[k])
                vst.setParameter(int(c.id), float(c.value));
        float* ins[2] = {in[0].data() + cuts[k], in[1].data() + cuts[k]};
        float* outs[2] = {out[0].data() + cuts[k], out[1].data() + cuts[k]};
        vst.process(ins, outs, cuts[k + 1] - cuts[k]);
    }
    EXPECT_TRUE(sameSamples(host.out(0), out[0].data(), 256));
    EXPECT_TRUE(sameSamples(host.out(1), out[1].data(), 256));
    EXPECT_EQ(host.controller->getParamNormalized(2), double(0.7f)) << "a point past the block still lands, at its end";
}

TEST(Vst3Process, doubleBuffersGoThroughTheDoublePass)
{
    CVst3TestHost host(48000.0, 512, kSample64);
    CVstFace vst(48000.0, 512);
    std::mt19937 noise(5);
    std::vector<double> in[2] = {std::vector<double>(512), std::vector<double>(512)};
    std::vector<double> out[2] = {std::vector<double>(512), std::vector<double>(512)};
    for (int b = 0; b < 20; ++b) {
        for (int i = 0; i < 512; ++i)
            for (int c = 0; c < 2; ++c)
                host.in64(c)[i] = in[c][size_t(i)] = signal(c, b * 512 + i, noise);
        host.process(512);
        double* ins[2] = {in[0].data(), in[1].data()};
        double* outs[2] = {out[0].data(), out[1].data()};
        vst.fx->processDoubleReplacing(vst.fx, ins, outs, 512);
        ASSERT_EQ(std::memcmp(host.out64(0), outs[0], 512 * sizeof(double)), 0) << b;
        ASSERT_EQ(std::memcmp(host.out64(1), outs[1], 512 * sizeof(double)), 0) << b;
    }
}

// A host may flush changes with an empty block, or give odd buses: no
// crash, the changes still land, the outputs are not written past the block.
TEST(Vst3Process, oddBlocksAreHandled)
{
    CVst3TestHost host(44100.0, 64);
    CParamChanges input;
    input.add(2, 0, 0.25);
    host.process(0, &input);
    EXPECT_EQ(host.controller->getParamNormalized(2), double(0.25f));

    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.numSamples = 64;
    EXPECT_EQ(host.processor->process(data), kResultOk) << "no buses";
    AudioBusBuffers mono{};
    mono.numChannels = 1;
    float* one[1] = {host.in(0)};
    mono.channelBuffers32 = one;
    data.numInputs = data.numOutputs = 1;
    data.inputs = data.outputs = &mono;
    EXPECT_EQ(host.processor->process(data), kResultOk) << "one channel";
    CParamChanges junk;
    junk.add(12345, -5, 0.5);
    junk.add(2, 10, NAN);
    host.process(64, &junk);
    EXPECT_EQ(host.controller->getParamNormalized(2), double(0.25f));
}

} // namespace
