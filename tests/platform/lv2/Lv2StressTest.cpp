// The host's audio thread runs the plug-in, moving its inputs and reading its
// meters, while another thread changes and reads the effect's parameters as
// the editor does (the effect then reports to the glue from that thread).
// Run under ThreadSanitizer; seeded, and the seed is printed on failure.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "tests/platform/lv2/Lv2TestHost.h"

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

} // namespace
