// The audio pass's exact results, two ways. Fixed signals and settings run
// through the plug-in in each build the processor has, and every output
// sample and every meter report the host hears while processing is
// compared with a plain per-sample model of the pass (ReferencePass), on
// the recorded cases and on random block sizes. The recorded cases also
// keep a hash of every output sample and of every automation call (index
// and value, in order, setup included) as a tripwire: any change that moves
// one output bit or meter value, or reorders the reports, changes it.
// The hashes, like the curve's powers and logarithms that reproduce the C
// library's, hold for glibc 2.36's powf and logf on x86-64: with another C
// library the test says so and compares with the model only.
#include <gnu/libc-version.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "curve/ControlPointSet.h"
#include "curve/StaticCurve.h"
#include "plugin/Meters.h"
#include "tests/plugin/ReferencePass.h"
#include "tests/support/EachBuild.h"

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
bool processing = false;             // inside processReplacing
CReferencePass::Reports processReports; // the automate calls made while processing

VstIntPtr hashingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    if (opcode == audioMasterVersion)
        return kVstVersion;
    if (opcode == audioMasterAutomate) {
        automation.add(uint32_t(index));
        automation.add(opt);
        ++automationCalls;
        if (processing)
            processReports.emplace_back(index, opt);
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
    uint64_t expected; // 0: no recorded hash
    CAudioPassOptions options{}; // the design's unless a case says otherwise
    bool sidechain = false;      // a sidechain signal of its own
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

struct PassResult {
    std::vector<float> left, right;
    CReferencePass::Reports reports; // while processing
    uint64_t hash = 0;
};

std::vector<float> inputOf(const Case& c, uint32_t seed)
{
    std::vector<float> x = testSignal(size_t(c.rate) * 3, seed, c.rate);
    if (c.nanInjected)
        x[x.size() / 3 + (seed == 11)] = seed == 11 ? INFINITY : NAN;
    return x;
}

// The block sizes of a run: the case's, cycled over the signal.
std::vector<int> blocksOf(const Case& c, size_t frames)
{
    std::vector<int> sizes;
    for (size_t b = 0, done = 0; done < frames; ++b) {
        sizes.push_back(int(std::min<size_t>(size_t(c.blocks[b % c.blocks.size()]), frames - done)));
        done += size_t(sizes.back());
    }
    return sizes;
}

bool bypassedAt(const Case& c, size_t done, size_t frames)
{
    return c.bypassHalfway && done >= frames / 2 && done < 3 * frames / 4;
}

// A plug-in as a host sets it up for the case: the curve and the detector
// mode set as the user would, then the host's parameter values.
CMeters& setUp(const Case& c, audioMasterCallback host)
{
    CMeters& plugin = *new CMeters(host); // deleted by the host's close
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
    plugin.setPassOptions(c.options);
    return plugin;
}

void close(CMeters& plugin)
{
    AEffect* effect = plugin.getAeffect();
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

PassResult runPlugin(const Case& c, InstructionSet build)
{
    automation = Hash{};
    automationCalls = 0;
    processReports.clear();
    CMeters& plugin = setUp(c, &hashingHost);
    plugin.useBuild(build);
    AEffect* effect = plugin.getAeffect();

    const std::vector<float> left = inputOf(c, 7), right = inputOf(c, 11), side = inputOf(c, 13);
    const size_t frames = left.size();
    PassResult run;
    run.left.resize(frames);
    run.right.resize(frames);
    std::vector<double> in[2], out[2];
    size_t done = 0;
    for (const int n : blocksOf(c, frames)) {
        plugin.setBypass(bypassedAt(c, done, frames));
        processing = true;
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
                run.left[done + size_t(i)] = float(out[0][size_t(i)]), run.right[done + size_t(i)] = float(out[1][size_t(i)]);
        } else {
            float* inputs[2] = {const_cast<float*>(left.data()) + done, const_cast<float*>(right.data()) + done};
            float* outputs[2] = {run.left.data() + done, run.right.data() + done};
            const float* sidechain[2] = {side.data() + done, right.data() + done};
            if (c.sidechain)
                plugin.processWithSidechain(inputs, sidechain, outputs, n);
            else
                effect->processReplacing(effect, inputs, outputs, n);
        }
        processing = false;
        done += size_t(n);
    }
    close(plugin);

    Hash all = automation;
    all.add(uint32_t(automationCalls));
    for (size_t i = 0; i < frames; ++i) {
        all.add(run.left[i]);
        all.add(run.right[i]);
    }
    run.hash = all.value;
    run.reports = processReports;
    return run;
}

// The model, with a twin plug-in's curve shaped as the plug-in's is.
PassResult runReference(const Case& c)
{
    CMeters& twin = setUp(c, nullptr);
    CReferencePass reference(c.rate, c.peakMode, *twin.getCurve());
    for (const auto& [index, value] : c.parameters)
        reference.setParameter(index, value);
    reference.setOptions(c.options);

    const std::vector<float> left = inputOf(c, 7), right = inputOf(c, 11), side = inputOf(c, 13);
    const size_t frames = left.size();
    PassResult run;
    run.left.resize(frames);
    run.right.resize(frames);
    size_t done = 0;
    for (const int n : blocksOf(c, frames)) {
        const float* inputs[2] = {left.data() + done, right.data() + done};
        float* outputs[2] = {run.left.data() + done, run.right.data() + done};
        const float* sidechain[2] = {side.data() + done, right.data() + done};
        reference.process(inputs, outputs, n, bypassedAt(c, done, frames), run.reports, c.sidechain ? sidechain : nullptr);
        done += size_t(n);
    }
    close(twin);
    return run;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectTheModelsResults(const PassResult& plugin, const PassResult& reference)
{
    ASSERT_EQ(plugin.left.size(), reference.left.size());
    for (size_t i = 0; i < plugin.left.size(); ++i) {
        ASSERT_TRUE(sameBits(plugin.left[i], reference.left[i]) && sameBits(plugin.right[i], reference.right[i]))
            << "frame " << i << ": " << plugin.left[i] << ", " << plugin.right[i] << " against "
            << reference.left[i] << ", " << reference.right[i];
    }
    ASSERT_EQ(plugin.reports.size(), reference.reports.size()) << "meter reports";
    for (size_t i = 0; i < plugin.reports.size(); ++i) {
        ASSERT_EQ(plugin.reports[i].first, reference.reports[i].first) << "report " << i;
        ASSERT_TRUE(sameBits(plugin.reports[i].second, reference.reports[i].second))
            << "report " << i << " of meter " << plugin.reports[i].first << ": " << plugin.reports[i].second
            << " against " << reference.reports[i].second;
    }
}

// The recorded hashes' C library.
bool hashesHold()
{
    return std::string(gnu_get_libc_version()) == "2.36";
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
    {"rms mode, compressor, 22.05 kHz, odd blocks, bad samples", 22050.0f, {700, 3, 129}, false, true,
     {{kRelease, 0.1f}, {kWindowOverlap, 0.3f}}, false, true, false, 0xe83c6b500fe2d5c5ull},
    {"peak mode, identity, 192 kHz, bypass, blocks of 480", 192000.0f, {480}, true, false, {{kGain, 0.7f}},
     true, false, false, 0x84ba68b1150b8e4aull},
};

// Block sizes a host may send, seeded: empty blocks, single frames, odd
// sizes, and blocks beyond the announced size (the buffers grow once).
std::vector<int> randomBlocks(uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> kind(0, 9), small(0, 70), large(71, 6000);
    std::vector<int> blocks(300);
    for (int& b : blocks)
        b = kind(random) < 7 ? small(random) : large(random);
    return blocks;
}

const Case randomCases[] = {
    {"rms mode, compressor, 48 kHz, random blocks (seed 31)", 48000.0f, randomBlocks(31), false, true,
     {{kAttack, 0.02f}, {kWindowLength, 0.01f}, {kWindowOverlap, 1.0f}}, true, true, false, 0},
    {"peak mode, identity, 88.2 kHz, random blocks (seed 32)", 88200.0f, randomBlocks(32), true, false,
     {{kGain, 0.5f}, {kRelease, 0.3f}}, false, false, false, 0},
    {"rms mode, compressor, 32 kHz, random blocks (seed 33)", 32000.0f, randomBlocks(33), false, true, {},
     false, true, false, 0},
};

CAudioPassOptions optionsOf(DetectorInput detector, bool stereo, float lookaheadMs, bool ceilingOn, float ceilingDbtp,
                            BelowCurve below)
{
    CAudioPassOptions o;
    o.detectorInput = detector;
    o.stereoLoudness = stereo;
    o.lookaheadMs = lookaheadMs;
    o.ceilingOn = ceilingOn;
    o.ceilingDbtp = ceilingDbtp;
    o.belowCurve = below;
    return o;
}

// The choices beyond the design: each detector input, a sidechain and its
// absence, stereo meters, lookahead with and without the ceiling, the first
// point's gain below the curve; with bypass, bad samples and odd blocks.
const Case optionCases[] = {
    {"linked detection, stereo meters, lookahead 3 ms, 48 kHz, odd blocks", 48000.0f, {333, 1, 64, 4096, 17}, false,
     true, {{kGain, 0.3f}}, false, false, false, 0,
     optionsOf(DetectorInput::linkedMax, true, 3.0f, false, 0.0f, BelowCurve::cut40dB)},
    {"sidechain, ceiling -3 dBTP, lookahead 1.5 ms, 44.1 kHz, bypass and bad samples", 44100.0f, {256, 4096, 3}, true,
     true, {{kGain, 0.6f}}, true, true, false, 0,
     optionsOf(DetectorInput::sidechain, false, 1.5f, true, -3.0f, BelowCurve::cut40dB), true},
    {"mid detection, ceiling -6 dBTP, first point's gain below, 96 kHz, double precision", 96000.0f, {1000}, false,
     false, {{kGain, 0.4f}}, false, false, true, 0,
     optionsOf(DetectorInput::mid, true, 0.0f, true, -6.0f, BelowCurve::firstPointGain)},
    {"side detection, right, stereo, 32 kHz", 32000.0f, {512}, true, true, {}, true, false, false, 0,
     optionsOf(DetectorInput::side, true, 10.0f, false, 0.0f, BelowCurve::firstPointGain)},
    {"right detection, ceiling 0 dBTP, 48 kHz", 48000.0f, {128}, false, false, {{kGain, 1.0f}}, false, false, false, 0,
     optionsOf(DetectorInput::right, false, 0.0f, true, 0.0f, BelowCurve::cut40dB)},
};

const Case randomOptionCases[] = {
    {"sidechain choice without one, ceiling -1 dBTP, lookahead 5 ms, 48 kHz, random blocks (seed 33)", 48000.0f,
     randomBlocks(33), false, true, {{kGain, 0.5f}}, true, true, false, 0,
     optionsOf(DetectorInput::sidechain, true, 5.0f, true, -1.0f, BelowCurve::firstPointGain)},
};

TEST(BitExact, everyBuildGivesThePlainModelsResultsWithTheChoicesBeyondTheDesign)
{
    std::vector<const Case*> all;
    for (const Case& c : optionCases)
        all.push_back(&c);
    for (const Case& c : randomOptionCases)
        all.push_back(&c);
    for (const Case* c : all) {
        SCOPED_TRACE(c->name);
        const PassResult reference = runReference(*c);
        forEachBuild([&](InstructionSet build) { expectTheModelsResults(runPlugin(*c, build), reference); });
    }
}

TEST(BitExact, everyBuildGivesThePlainModelsSamplesAndReportsAndTheRecordedHashes)
{
    if (!hashesHold())
        std::printf("[  SKIPPED ] the recorded hashes: they hold for glibc 2.36, this is %s; the model only\n",
                    gnu_get_libc_version());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PassResult reference = runReference(c);
        forEachBuild([&](InstructionSet build) {
            const PassResult plugin = runPlugin(c, build);
            expectTheModelsResults(plugin, reference);
            if (hashesHold()) {
                EXPECT_EQ(plugin.hash, c.expected) << std::hex << "0x" << plugin.hash;
            }
        });
    }
}

TEST(BitExact, everyBuildGivesThePlainModelsResultsOnRandomBlockSizes)
{
    for (const Case& c : randomCases) {
        SCOPED_TRACE(c.name);
        const PassResult reference = runReference(c);
        forEachBuild([&](InstructionSet build) { expectTheModelsResults(runPlugin(c, build), reference); });
    }
}

} // namespace
