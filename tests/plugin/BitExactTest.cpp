// The audio pass's exact results: fixed signals and settings run through
// the plug-in, and a hash of every output sample and of every automation
// call (index and value, in order) compared with the hash recorded from the
// straightforward per-sample implementation. Any change that moves a single
// output bit or meter value, or reorders the reports, changes the hash.
// The hashes hold for this platform's maths library (glibc on x86-64).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "curve/ControlPointSet.h"
#include "curve/StaticCurve.h"
#include "plugin/Meters.h"

namespace {

struct Hash {
    uint64_t value = 14695981039346656037ull; // FNV-1a, 64 bits
    void add(uint32_t word)
    {
        for (int i = 0; i < 4; ++i) {
            value ^= (word >> (8 * i)) & 0xffu;
            value *= 1099511628211ull;
        }
    }
    void add(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        add(bits);
    }
};

Hash automation; // every automate call of the running case
int64_t automationCalls = 0;

VstIntPtr hashingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    if (opcode == audioMasterVersion)
        return kVstVersion;
    if (opcode == audioMasterAutomate) {
        automation.add(uint32_t(index));
        automation.add(opt);
        ++automationCalls;
    }
    return 0;
}

// Seeded noise under an envelope that sweeps from about -90 dB to +6 dB and
// back, with silent stretches, so that every part of the curve, both
// detector branches and the smoother's attack and release all take part.
std::vector<float> testSignal(size_t frames, uint32_t seed, double rate)
{
    std::vector<float> out(frames);
    uint32_t state = seed;
    for (size_t i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = double(int32_t(state)) / 2147483648.0;
        const double phase = double(i) / double(frames);
        const double db = -90.0 + 96.0 * (0.5 - 0.5 * std::cos(2.0 * M_PI * 3.0 * phase));
        const bool silent = (i / 4000) % 7 == 3;
        const double tone = 0.5 * std::sin(2.0 * M_PI * 997.0 * double(i) / rate);
        out[i] = silent ? 0.0f : float(std::pow(10.0, db / 20.0) * (0.6 * noise + tone));
    }
    return out;
}

struct Case {
    const char* name;
    float rate;
    std::vector<int> blocks; // cycled through
    bool peakMode;
    bool compressorCurve; // joint dragged down, right segment a Bezier
    std::vector<std::pair<int32_t, float>> parameters;
    bool bypassHalfway;
    bool nanInjected;
    bool doublePrecision;
    uint64_t expected;
};

// A curve that compresses: the joint at -30 dB input dragged down to about
// -36 dB output, and the segment right of it a Bezier at precision 3.
void shapeCompressor(CMeters& plugin)
{
    CStaticCurve& curve = *plugin.getCurve();
    CControlPointSet& set = *curve.getControlPointSet();
    set.setSelected(set.getPoint(3));
    set.grabOffsetX = set.grabOffsetY = 0;
    set.dragSelected(250.0f, 250.0f);
    curve.rebuildBreakpoints();
    curve.changeSegmentType(4, kBezier);
    set.setSelected(set.getPoint(4));
    set.dragSelected(330.0f, 180.0f);
    plugin.setParameter(kPrecision, (20.0f - 3.0f) / 19.0f);
    {
        CStaticCurve::EditLock guard(curve);
        for (uint16_t i = 0; i < curve.getSegmentCount(); ++i)
            curve.getSegment(i)->recompute();
    }
    ASSERT_EQ(curve.getSegment(1)->getType(), kBezier);
    ASSERT_EQ(curve.getSegment(1)->getPrecision(), 3.0f);
    ASSERT_FLOAT_EQ(set.getPoint(3)->levelPosition->y, -36.0f);
    ASSERT_LT(curve.gainFor(std::pow(10.0f, -0.5f)), 0.9f); // -10 dB in, compressed
}

uint64_t run(const Case& c, CMeters::Build build = CMeters::Build::avx512)
{
    automation = Hash{};
    automationCalls = 0;
    CMeters& plugin = *new CMeters(&hashingHost); // deleted by the host's close
    plugin.useBuild(build);
    AEffect* effect = plugin.getAeffect();
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, c.rate);
    effect->dispatcher(effect, effSetBlockSize, 0, 4096, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    if (c.peakMode)
        plugin.selectPeakDetector();
    if (c.compressorCurve)
        shapeCompressor(plugin);
    for (const auto& [index, value] : c.parameters)
        effect->setParameter(effect, index, value);

    const size_t frames = size_t(c.rate) * 3;
    std::vector<float> left = testSignal(frames, 7, c.rate), right = testSignal(frames, 11, c.rate);
    if (c.nanInjected)
        left[frames / 3] = NAN, right[frames / 3 + 1] = INFINITY;
    std::vector<float> outLeft(frames), outRight(frames);
    std::vector<double> in[2], out[2];

    size_t done = 0;
    for (size_t b = 0; done < frames; ++b) {
        const int n = int(std::min<size_t>(size_t(c.blocks[b % c.blocks.size()]), frames - done));
        if (c.bypassHalfway)
            plugin.setBypass(done >= frames / 2 && done < 3 * frames / 4);
        if (c.doublePrecision) {
            for (int ch = 0; ch < 2; ++ch) {
                const float* source = (ch ? right : left).data() + done;
                in[ch].assign(source, source + n);
                out[ch].assign(size_t(n), 0.0);
            }
            double* inputs[2] = {in[0].data(), in[1].data()};
            double* outputs[2] = {out[0].data(), out[1].data()};
            effect->processDoubleReplacing(effect, inputs, outputs, n);
            for (int i = 0; i < n; ++i)
                outLeft[done + size_t(i)] = float(out[0][size_t(i)]), outRight[done + size_t(i)] = float(out[1][size_t(i)]);
        } else {
            float* inputs[2] = {left.data() + done, right.data() + done};
            float* outputs[2] = {outLeft.data() + done, outRight.data() + done};
            effect->processReplacing(effect, inputs, outputs, n);
        }
        done += size_t(n);
    }
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);

    Hash all = automation;
    all.add(uint32_t(automationCalls));
    for (size_t i = 0; i < frames; ++i) {
        all.add(outLeft[i]);
        all.add(outRight[i]);
    }
    return all.value;
}

const Case cases[] = {
    {"rms mode, identity curve, 48 kHz, blocks of 512", 48000.0f, {512}, false, false, {}, false, false, false,
     0xe4d38f83f99fb76aull},
    {"peak mode, compressor, 44.1 kHz, odd blocks, settings", 44100.0f, {333, 1, 64, 4096, 17}, true, true,
     {{kAttack, 0.3f}, {kRelease, 0.02f}, {kGain, 0.25f}, {kWindowLength, 0.05f}, {kWindowOverlap, 0.6f}},
     false, false, false, 0x812cbcff2ad61c11ull},
    {"rms mode, compressor, 96 kHz, bypass and bad samples", 96000.0f, {256, 4096}, false, true,
     {{kGain, 0.1f}, {kWindowOverlap, 1.0f}}, true, true, false, 0x8e43e76dca2bd7d2ull},
    {"peak mode, identity, 32 kHz, double precision", 32000.0f, {1000}, true, false, {{kAttack, 0.0f}}, false,
     false, true, 0x6f9c1e2dde83d24bull},
};

TEST(BitExact, audioPassKeepsEveryOutputSampleAndMeterReport)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t hash = run(c);
        EXPECT_EQ(hash, c.expected) << std::hex << "0x" << hash;
    }
}

// The test above runs the widest build the processor has; the narrower
// ones (the baseline is what any x86-64 processor runs) must give the same
// bits.
TEST(BitExact, baselineBuildGivesTheSameBits)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t hash = run(c, CMeters::Build::baseline);
        EXPECT_EQ(hash, c.expected) << std::hex << "0x" << hash;
    }
}

TEST(BitExact, avx2BuildGivesTheSameBits)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "the processor has no AVX2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t hash = run(c, CMeters::Build::avx2);
        EXPECT_EQ(hash, c.expected) << std::hex << "0x" << hash;
    }
}

} // namespace
