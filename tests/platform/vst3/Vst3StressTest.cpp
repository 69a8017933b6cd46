// The host's audio thread processes blocks with changes inside them and takes
// the meters as output changes, while its UI thread sets, reads and shows the
// parameters, switches bypass and saves and loads the state, as a VST 3 host
// does with a single component; and a host's precision change inside a block
// never makes the audio thread wait for the curve the UI thread edits. Run
// under ThreadSanitizer; seeded, and the seed is printed on failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <random>
#include <string>
#include <thread>

#include "platform/vst3/Vst3Effect.h"
#include "tests/platform/vst/HeldCurve.h"
#include "tests/platform/vst3/Vst3TestHost.h"

namespace {

using namespace vst3test;

TEST(Vst3Stress, processAndTheControllersCallsMeetSafely)
{
    const unsigned seed = 2424;
    SCOPED_TRACE("seed " + std::to_string(seed));
    CVst3TestHost host(48000.0, 256);
    const std::string saved = host.state();
    std::atomic<bool> done{false};
    std::thread ui([&] {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> value(0.0, 1.0);
        String128 text{};
        for (int n = 0; !done.load(); ++n) {
            const ParamID id = n % 13 == 12 ? vst3::kBypassId : ParamID(random() % 11);
            host.controller->setParamNormalized(id, value(random));
            host.controller->getParamNormalized(id);
            host.controller->getParamStringByValue(id, host.controller->getParamNormalized(id), text);
            if (n % 50 == 0) {
                const std::string state = host.state();
                EXPECT_EQ(host.setState(n % 100 ? state : saved), kResultOk);
            }
        }
    });
    std::mt19937 random(seed + 1);
    std::uniform_real_distribution<float> level(-0.5f, 0.5f);
    CParamChanges changes;
    for (int b = 0; b < 2000; ++b) {
        for (int i = 0; i < 256; ++i)
            host.in(0)[i] = host.in(1)[i] = level(random);
        changes.clear();
        changes.add(2, int32(random() % 256), double(b % 20) / 20.0);
        changes.add(7, 128, double(b % 7) / 7.0);
        host.process(256, &changes);
        for (const CParamQueue& q : host.outputChanges.queues())
            ASSERT_FALSE(std::isnan(q.points.at(0).second)) << q.id;
    }
    done = true;
    ui.join();
}

constexpr ParamID kPrecisionId = 4;

// An instance made in this program, whose effect the test reaches.
struct SBuiltIn {
    vst3::CVst3Effect* effect = vst3::CVst3Effect::create();
    CVst3TestHost host{effect, 48000.0, 256};
    AEffect* fx = effect->effect();
};

// The precision recomputes the selected segment under the curve's writer
// lock. A block that changes it while the user drags (the UI thread holds
// the lock) ends without the lock; the effect takes the value at the UI
// thread's next call, and the host is not told the old one meanwhile.
TEST(Vst3Stress, aPrecisionChangeInsideABlockNeverWaitsForTheCurve)
{
    SBuiltIn builtIn;
    CVst3TestHost& host = builtIn.host;
    AEffect* fx = builtIn.fx;
    const float before = fx->getParameter(fx, int32(kPrecisionId));
    std::future<void> block;
    bool ended = false;
    {
        CHeldCurve held(fx);
        block = std::async(std::launch::async, [&host] {
            CParamChanges changes;
            changes.add(kPrecisionId, 10, 0.75);
            host.process(256, &changes);
        });
        // A watch for a block stuck on the lock, not a measure of speed.
        ended = block.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }
    block.wait();
    ASSERT_TRUE(ended) << "the block waited for the curve's lock";
    for (const CParamQueue& q : host.outputChanges.queues())
        EXPECT_NE(q.id, kPrecisionId) << "the host's own change is not answered with the old value";
    EXPECT_EQ(fx->getParameter(fx, int32(kPrecisionId)), before) << "the audio thread left the change";
    EXPECT_EQ(host.controller->getParamNormalized(kPrecisionId), 0.75);
    EXPECT_EQ(fx->getParameter(fx, int32(kPrecisionId)), 0.75f);
    host.process(256);
    for (const CParamQueue& q : host.outputChanges.queues())
        EXPECT_NE(q.id, kPrecisionId) << "nothing to tell once the effect has it";
}

// Precision changes in every block while the UI thread reads and shows the
// precision and saves: the effect ends with the last change.
TEST(Vst3Stress, precisionChangesFromTheAudioThreadReachTheEffectFromTheUiThread)
{
    const unsigned seed = 2626;
    SCOPED_TRACE("seed " + std::to_string(seed));
    SBuiltIn builtIn;
    CVst3TestHost& host = builtIn.host;
    std::atomic<bool> done{false};
    std::thread ui([&] {
        std::mt19937 random(seed);
        String128 text{};
        for (int n = 0; !done.load(); ++n) {
            host.controller->getParamStringByValue(kPrecisionId, host.controller->getParamNormalized(kPrecisionId),
                                                   text);
            if (random() % 50 == 0)
                host.state();
        }
    });
    CParamChanges changes;
    for (int b = 0; b < 2000; ++b) {
        changes.clear();
        changes.add(kPrecisionId, b % 256, double(b % 10) / 10.0);
        host.process(256, &changes);
    }
    done = true;
    ui.join();
    EXPECT_FLOAT_EQ(float(host.controller->getParamNormalized(kPrecisionId)), 0.9f);
    EXPECT_EQ(builtIn.fx->getParameter(builtIn.fx, int32(kPrecisionId)), 0.9f);
}

} // namespace
