// The LV2 ports drive the effect in its own units, send only what changed,
// and the meter outputs read what the VST build's meters show.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/ParameterIndex.h"
#include "tests/platform/lv2/Lv2TestHost.h"

namespace {

constexpr double kRate = 48000.0;

struct SUnitsCase {
    const char* symbol;
    int parameter;
    float units;
    double shown; // what the effect then displays
};

TEST(Lv2Ports, portValuesReachTheEffectAsTheValuesItDisplays)
{
    const SUnitsCase cases[] = {
        {"attack", 0, 20.0f, 20.0},       {"attack", 0, 0.1f, 0.1},          {"attack", 0, 100.0f, 100.0},
        {"release", 1, 100.0f, 100.0},    {"release", 1, 1000.0f, 1000.0},   {"gain", 2, 6.0f, 6.0},
        {"gain", 2, 20.0f, 20.0},         {"gain", 2, 35.0f, 20.0},          // held at the port's maximum
        {"precision", 4, 0.5f, 0.5},      {"window_length", 7, 400.0f, 400.0}, // 19200 samples exactly
        {"window_length", 7, 2.0f, 2.0},  {"window_length", 7, 1000.0f, 1000.0},
        {"overlap", 8, 50.0f, 50.0},
    };
    for (const SUnitsCase& c : cases) {
        CLv2TestHost host(kRate);
        host.control(c.symbol) = c.units;
        host.run(64);
        EXPECT_NEAR(host.display(c.parameter), c.shown, 1e-4 * std::max(1.0, c.shown)) << c.symbol << " " << c.units;
    }
}

TEST(Lv2Ports, portsAtTheirDefaultsLeaveTheEffectsOwnValues)
{
    CLv2TestHost host(kRate);
    AEffect* fx = host.effect();
    std::vector<float> fresh;
    for (int i = 0; i < fx->numParams; ++i)
        fresh.push_back(fx->getParameter(fx, i));
    host.run(64);
    for (int i : {0, 1, 2, 4, 7, 8})
        EXPECT_EQ(fx->getParameter(fx, i), fresh[size_t(i)]) << "parameter " << i;
}

TEST(Lv2Ports, anUnchangedPortIsNotSentAgain)
{
    CLv2TestHost host(kRate);
    AEffect* fx = host.effect();
    host.control("gain") = 6.0f;
    host.run(64);
    fx->setParameter(fx, 2, 0.75f); // another caller changes it meanwhile
    host.run(64);
    EXPECT_EQ(fx->getParameter(fx, 2), 0.75f);
    host.control("gain") = 12.0f;
    host.run(64);
    EXPECT_NEAR(host.display(2), 12.0, 1e-4);
}

// The editor's change reaches the effect first; the host's copy of it, in
// units, must not move the effect again (an overlap would snap a step lower).
TEST(Lv2Ports, theHostsCopyOfAValueTheEffectHasIsNotSentBack)
{
    CLv2TestHost host(kRate);
    AEffect* fx = host.effect();
    for (float overlap : {0.2f, 0.61f, 0.9f, 1.0f}) {
        fx->setParameter(fx, 8, overlap);
        const float stored = fx->getParameter(fx, 8);
        host.control("overlap") = unitsFor(kLv2ControlPorts[5], stored, kRate);
        host.run(64);
        EXPECT_EQ(fx->getParameter(fx, 8), stored) << overlap;
    }
}

TEST(Lv2Ports, aNaNPortValueKeepsTheLastOne)
{
    CLv2TestHost host(kRate);
    host.control("release") = 200.0f;
    host.run(64);
    host.control("release") = NAN;
    host.run(64);
    EXPECT_NEAR(host.display(1), 200.0, 1e-3);
}

// The VST build driven by hand with the same blocks: its meters' display.
class CVstReference {
public:
    CVstReference()
    {
        library = dlopen(QUORVALA_PATH, RTLD_NOW | RTLD_LOCAL);
        auto entry = library ? reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"))
                             : nullptr;
        fx = entry ? entry(callback) : nullptr;
        if (!fx)
            return;
        fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.0f);
        fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, float(kRate));
        fx->dispatcher(fx, effSetBlockSize, 0, 512, nullptr, 0.0f);
        fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    ~CVstReference()
    {
        if (fx)
            fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
        if (library)
            dlclose(library);
    }
    double display(int parameter) const
    {
        char text[64] = {};
        fx->dispatcher(fx, effGetParamDisplay, parameter, 0, text, 0.0f);
        return displayedNumber(text);
    }
    static VstIntPtr VSTCALLBACK callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
    {
        return opcode == audioMasterVersion ? kVstVersion : 0;
    }
    void* library = nullptr;
    AEffect* fx = nullptr;
};

TEST(Lv2Ports, meterOutputsReadWhatTheVstMetersShow)
{
    CLv2TestHost host(kRate);
    CVstReference vst;
    ASSERT_NE(vst.fx, nullptr);
    const int block = 480;
    std::vector<float> vstIn[2] = {std::vector<float>(block), std::vector<float>(block)};
    std::vector<float> vstOut[2] = {std::vector<float>(block), std::vector<float>(block)};
    float* in[2] = {vstIn[0].data(), vstIn[1].data()};
    float* out[2] = {vstOut[0].data(), vstOut[1].data()};
    long long frame = 0;
    for (int b = 0; b < 300; ++b) { // 3 s of a -20 dBFS 997 Hz tone
        for (int i = 0; i < block; ++i, ++frame) {
            const float x = float(0.1 * std::sin(2.0 * M_PI * 997.0 * double(frame) / kRate));
            host.in(0)[i] = host.in(1)[i] = in[0][i] = in[1][i] = x;
        }
        host.run(block);
        vst.fx->processReplacing(vst.fx, in, out, block);
    }
    struct {
        const char* symbol;
        int parameter;
    } meters[] = {{"control_signal", 3}, {"rms_level", 5}, {"loudness", 9}, {"true_peak", 10}};
    for (const auto& m : meters)
        EXPECT_NEAR(host.control(m.symbol), vst.display(m.parameter), 0.01) << m.symbol;
    EXPECT_NEAR(host.control("loudness"), -23.01, 0.05);
    EXPECT_NEAR(host.control("true_peak"), -20.0, 0.05);
    EXPECT_EQ(host.control("peak_level"), kMeterFloor)
        << "the peak meter is off in RMS mode: -oo";
}

} // namespace

namespace {

// The latency port reports the settings of the run it ends, and the audio
// leaves exactly that late; the ceiling needs its own 1 ms at least.
TEST(Lv2Ports, theLatencyPortTellsHowLateTheAudioLeaves)
{
    const struct {
        float lookaheadMs, ceilingDbtp;
        float latency; // at 48 kHz
    } cases[] = {{0.0f, -21.0f, 0.0f}, {5.0f, -21.0f, 240.0f}, {0.0f, -1.0f, 48.0f}, {2.0f, -1.0f, 96.0f}};
    for (const auto& c : cases) {
        CLv2TestHost host(kRate);
        host.control("lookahead") = c.lookaheadMs;
        host.control("ceiling") = c.ceilingDbtp;
        std::vector<float> left(512);
        for (int i = 0; i < 512; ++i)
            host.in(0)[i] = host.in(1)[i] = left[size_t(i)] = i == 0 ? 0.01f : 0.0f;
        host.run(512);
        EXPECT_EQ(host.latency(), c.latency) << c.lookaheadMs << " ms, " << c.ceilingDbtp << " dBTP";
        int first = -1;
        for (int i = 0; i < 512 && first < 0; ++i)
            if (host.out(0)[i] != 0.0f)
                first = i;
        EXPECT_EQ(first, int(c.latency)) << c.lookaheadMs << " ms, " << c.ceilingDbtp << " dBTP";
    }
}

// The ports follow the effect's stored meters, not only the audio pass's
// reports: a meter set between runs (the pass leaves the peak meter alone in
// RMS mode) shows at the next run, and again after the host wrote over its
// port in a run that moved nothing.
TEST(Lv2Ports, metersReachTheirPortsWhateverMovedThem)
{
    CLv2TestHost host(kRate);
    for (int i = 0; i < 480; ++i)
        host.in(0)[i] = host.in(1)[i] = float(0.1 * std::sin(2.0 * M_PI * 997.0 * i / kRate));
    for (int b = 0; b < 10; ++b)
        host.run(480);
    AEffect* fx = host.effect();
    fx->setParameter(fx, kPeakLevel, 0.25f);
    const SLv2ControlPort* port = nullptr;
    for (uint32_t c = 0; c < kLv2ControlPortCount; ++c)
        if (std::string(kLv2ControlPorts[c].symbol) == "peak_level")
            port = &kLv2ControlPorts[c];
    ASSERT_NE(port, nullptr);
    const float shown = unitsFor(*port, 0.25f, kRate);
    host.run(480);
    EXPECT_FLOAT_EQ(host.control("peak_level"), shown);
    host.control("peak_level") = 5.0f;
    host.run(480);
    EXPECT_FLOAT_EQ(host.control("peak_level"), shown);
}

} // namespace
