// The host's audio thread runs the plug-in, moving its inputs and reading its
// meters, while another thread changes and reads the effect's parameters as
// the editor does (the effect then reports to the glue from that thread);
// and a precision change never makes run() wait for the curve. Run under
// ThreadSanitizer; seeded, and the seed is printed on failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <random>
#include <thread>

#include "tests/platform/lv2/Lv2TestHost.h"
#include "tests/platform/vst/HeldCurve.h"

namespace {

TEST(Lv2Stress, runAndTheEditorsParameterChangesMeetSafely)
{
    const unsigned seed = 1717;
    SCOPED_TRACE("seed " + std::to_string(seed));
    CLv2TestHost host(48000.0);
    AEffect* fx = host.effect();
    std::atomic<bool> done{false};
    std::thread editor([&] {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        char text[64];
        while (!done.load()) {
            const int index = int(random() % 11);
            fx->setParameter(fx, index, value(random));
            fx->dispatcher(fx, effGetParamDisplay, index, 0, text, 0.0f);
        }
    });
    std::mt19937 random(seed + 1);
    std::uniform_real_distribution<float> level(-0.5f, 0.5f);
    for (int r = 0; r < 400; ++r) {
        for (int i = 0; i < 256; ++i)
            host.in(0)[i] = host.in(1)[i] = level(random);
        host.control("gain") = float(r % 20);
        host.control("window_length") = 50.0f + float(r % 7) * 100.0f;
        host.run(256);
        for (const char* meter : {"control_signal", "rms_level", "peak_level", "loudness", "true_peak"})
            ASSERT_FALSE(std::isnan(host.control(meter))) << meter;
    }
    done = true;
    editor.join();
}

constexpr int kPrecision = 4;

// The precision recomputes the selected segment under the curve's writer
// lock. A run() with a new precision while the user drags (the editor holds
// the lock) ends without the lock and leaves the value to the host's worker.
TEST(Lv2Stress, aPrecisionChangeNeverMakesRunWaitForTheCurve)
{
    CLv2TestHost host(48000.0);
    host.workAfterRun = false;
    AEffect* fx = host.effect();
    const float before = fx->getParameter(fx, kPrecision);
    host.control("precision") = 0.75f;
    std::future<void> block;
    bool ended = false;
    {
        CHeldCurve held(fx);
        block = std::async(std::launch::async, [&host] { host.run(256); });
        // A watch for a run() stuck on the lock, not a measure of speed.
        ended = block.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }
    block.wait();
    ASSERT_TRUE(ended) << "run() waited for the curve's lock";
    EXPECT_EQ(fx->getParameter(fx, kPrecision), before) << "run() left the change";
    EXPECT_EQ(host.workScheduled, 1) << "and asked the host's worker for it";
    host.work();
    EXPECT_EQ(fx->getParameter(fx, kPrecision), 0.75f);
    host.run(256);
    EXPECT_EQ(host.workScheduled, 0) << "an unchanged port asks for nothing";
}

// Precision changes in every run while the host's worker works meanwhile:
// the effect ends with the last one.
TEST(Lv2Stress, precisionChangesReachTheEffectThroughTheWorker)
{
    CLv2TestHost host(48000.0);
    host.workAfterRun = false;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int r = 0; r < 1000; ++r) {
            host.control("precision") = float(r % 10) / 10.0f;
            host.run(256);
        }
        done = true;
    });
    while (!done)
        host.work();
    audio.join();
    host.work();
    AEffect* fx = host.effect();
    EXPECT_FLOAT_EQ(fx->getParameter(fx, kPrecision), 0.9f);
}

} // namespace
