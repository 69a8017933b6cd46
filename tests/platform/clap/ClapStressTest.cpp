// The host's audio thread processes with parameter and bypass events while
// its main thread reads values and texts, saves and loads the state and runs
// the callbacks the plug-in asks for; and a precision event never makes the
// audio thread wait for the curve the main thread edits. Run under
// ThreadSanitizer; seeded, and the seed is printed on failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <random>
#include <thread>

#include "platform/clap/ClapPlugin.h"
#include "tests/platform/clap/ClapTestHost.h"
#include "tests/platform/vst/HeldCurve.h"

namespace {

constexpr clap_id kIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16};
clap_id anyId(uint32_t draw) { return kIds[draw % (sizeof kIds / sizeof kIds[0])]; }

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
            // Any id, the later ones too: a new lookahead or ceiling makes the
            // main thread tell the host of the latency while audio runs.
            host.process(256, {{0, anyId(random()), double(random() % 100)},
                               {uint32_t(random() % 256), 11, double(random() % 2)}});
        }
        done = true;
    });
    std::mt19937 random(seed + 1);
    char text[64];
    while (!done) {
        const clap_id id = anyId(random());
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

constexpr clap_id kPrecision = 4;

AEffect* effectOf(const CClapTestHost& host) { return CClapPlugin::from(host.plugin)->effect(); }

// The precision recomputes the selected segment under the curve's writer
// lock. A block with a precision event while the user drags (the main
// thread holds the lock) ends without the lock; the effect takes the value
// on the main thread, at its next entry even when the host never runs the
// callback it was asked for.
TEST(ClapStress, aPrecisionEventNeverMakesTheAudioThreadWaitForTheCurve)
{
    CClapTestHost host;
    ASSERT_TRUE(host.create());
    ASSERT_TRUE(host.activate(48000.0, 256));
    AEffect* fx = effectOf(host);
    const float before = fx->getParameter(fx, int32_t(kPrecision));
    std::future<void> block;
    bool ended = false;
    {
        CHeldCurve held(fx);
        block = std::async(std::launch::async, [&host] { host.process(256, {{10, kPrecision, 0.75}}); });
        // A watch for a block stuck on the lock, not a measure of speed.
        ended = block.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }
    block.wait();
    ASSERT_TRUE(ended) << "the block waited for the curve's lock";
    EXPECT_EQ(fx->getParameter(fx, int32_t(kPrecision)), before) << "the audio thread left the change";
    EXPECT_GT(host.callbacksRequested, 0);
    host.save(); // a main-thread entry, with no callback run
    EXPECT_EQ(fx->getParameter(fx, int32_t(kPrecision)), 0.75f);
    EXPECT_DOUBLE_EQ(host.value(kPrecision), double(0.75f));
}

// Precision events in every block while the main thread reads, saves and
// runs callbacks: the effect ends with the last one.
TEST(ClapStress, precisionEventsReachTheEffectOnTheMainThread)
{
    CClapTestHost host;
    ASSERT_TRUE(host.create());
    ASSERT_TRUE(host.activate(48000.0, 256));
    std::atomic<bool> done{false};
    std::thread audio([&] {
        host.sent.reserve(1 << 16);
        for (int block = 0; block < 1000; ++block) {
            host.sent.clear();
            host.process(256, {{uint32_t(block % 256), kPrecision, double(block % 10) / 10.0}});
        }
        done = true;
    });
    char text[64];
    for (int n = 0; !done; ++n) {
        host.params->value_to_text(host.plugin, kPrecision, host.value(kPrecision), text, sizeof text);
        if (n % 3 == 0)
            host.runCallbacks();
        if (n % 50 == 0) {
            EXPECT_FALSE(host.save().empty());
        }
    }
    audio.join();
    host.runCallbacks();
    AEffect* fx = effectOf(host);
    EXPECT_FLOAT_EQ(fx->getParameter(fx, int32_t(kPrecision)), 0.9f);
}

} // namespace
