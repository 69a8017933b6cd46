// The host's audio thread processes with parameter and bypass events while
// its main thread reads values and texts, saves and loads the state and runs
// the callbacks the plug-in asks for. Run under ThreadSanitizer; seeded, and
// the seed is printed on failure.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "tests/platform/clap/ClapTestHost.h"

namespace {

TEST(ClapStress, processAndTheMainThreadsCallsMeetSafely)
{
    const unsigned seed = 2525;
    SCOPED_TRACE("seed " + std::to_string(seed));
    CClapTestHost host;
    ASSERT_TRUE(host.create());
    ASSERT_TRUE(host.activate(48000.0, 256));
    const std::string saved = host.save();
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> level(-0.5f, 0.5f);
        host.sent.reserve(1 << 16);
        for (int block = 0; block < 400; ++block) {
            for (int i = 0; i < 256; ++i)
                host.in[0][size_t(i)] = host.in[1][size_t(i)] = level(random);
            host.sent.clear();
            host.process(256, {{0, clap_id(random() % 12), double(random() % 100)},
                               {uint32_t(random() % 256), 11, double(random() % 2)}});
        }
        done = true;
    });
    std::mt19937 random(seed + 1);
    char text[64];
    while (!done) {
        const clap_id id = clap_id(random() % 12);
        const double v = host.value(id);
        host.params->value_to_text(host.plugin, id, v, text, sizeof text);
        host.runCallbacks();
        if (random() % 8 == 0) {
            EXPECT_TRUE(host.load(random() % 2 ? saved : host.save()));
        }
    }
    audio.join();
    for (clap_id meter : {3u, 5u, 9u, 10u})
        EXPECT_FALSE(std::isnan(host.value(meter)));
}

} // namespace
