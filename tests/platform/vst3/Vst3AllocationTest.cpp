// process() must not allocate, also while the host moves every parameter
// within the block and the meters go out as output changes. This executable
// exports its counting allocation functions, so that the module it loads
// allocates through them too.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/vst3/Vst3Effect.h"
#include "tests/platform/vst3/Vst3TestHost.h"
#include "tests/plugin/CountingAllocator.h"

namespace {

using namespace vst3test;

TEST(Vst3Allocation, processAllocatesNothingWhileEveryParameterMoves)
{
    CVst3TestHost host(48000.0, 512);
    CParamChanges changes;
    const int frames = 512;
    auto play = [&](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < frames; ++i)
                host.in(0)[i] = host.in(1)[i] = float(0.3 * std::sin(0.05 * (b * frames + i)));
            changes.clear();
            const ParamID moving[] = {0, 1, 2, 4, 7, 8, vst3::kBypassId};
            for (ParamID id : moving) {
                changes.add(id, 0, b % 2 ? 0.2 : 0.8);
                changes.add(id, 100 + int(id % 50), b % 2 ? 0.7 : 0.3);
            }
            host.process(frames, &changes);
        }
    };
    play(4); // the effect sizes its storage in its first blocks
    startCountingAllocations();
    play(200);
    EXPECT_EQ(stopCountingAllocations(), 0);
}

} // namespace
