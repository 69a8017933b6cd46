// run() must not allocate, also while the host moves every control input.
// This executable exports its counting allocation functions, so that the
// module it loads allocates through them too.
#include <cmath>

#include <gtest/gtest.h>

#include "tests/plugin/CountingAllocator.h"
#include "tests/platform/lv2/Lv2TestHost.h"

namespace {

TEST(Lv2Allocation, runAllocatesNothingWhileEveryInputMoves)
{
    CLv2TestHost host(48000.0);
    const int frames = 512;
    auto play = [&](int runs) {
        for (int r = 0; r < runs; ++r) {
            for (int i = 0; i < frames; ++i)
                host.in(0)[i] = host.in(1)[i] = float(0.3 * std::sin(0.05 * (r * frames + i)));
            const bool odd = r % 2;
            host.control("attack") = odd ? 10.0f : 20.0f;
            host.control("release") = odd ? 50.0f : 500.0f;
            host.control("gain") = odd ? 3.0f : 9.0f;
            host.control("precision") = odd ? 0.25f : 0.75f;
            host.control("window_length") = odd ? 100.0f : 400.0f;
            host.control("overlap") = odd ? 25.0f : 75.0f;
            host.run(frames);
        }
    };
    play(4); // the effect sizes its storage in its first blocks
    startCountingAllocations();
    play(200);
    EXPECT_EQ(stopCountingAllocations(), 0);
}

} // namespace
