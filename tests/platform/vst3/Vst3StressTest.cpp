// The host's audio thread processes blocks with changes inside them and takes
// the meters as output changes, while its UI thread sets, reads and shows the
// parameters, switches bypass and saves and loads the state, as a VST 3 host
// does with a single component. Run under ThreadSanitizer; seeded, and the
// seed is printed on failure.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <string>
#include <thread>

#include "platform/vst3/Vst3Effect.h"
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

} // namespace
