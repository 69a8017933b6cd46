#include "dsp/FloatingWindow.h"
#include "dsp/SimpleFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

// The parameter thread changes the smoother's times and the window's length,
// start and overlap while the audio thread runs them, as the host may do.
// Under ThreadSanitizer this shows that every shared field is an atomic; in
// any build, that the audio side stays consistent.
TEST(ParameterThreads, TimesAndWindowChangeWhileAudioRuns)
{
    const unsigned seed = 777;
    CSimpleSmooth smoother(0.005f, 0.015f, 48000.0f, 0.0f);
    CFloatingWindow window(14742, 0.0f);
    std::atomic<bool> done{false};

    std::thread parameters([&] {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < 20000; ++i)
        {
            smoother.setAttack(unit(random) * 0.0999f + 0.0001f, 48000.0f);
            smoother.setRelease(unit(random) * 0.99f + 0.01f, 44100.0f);
            window.setNextStart(0);
            window.setLength(64 + static_cast<uint32_t>(unit(random) * (48000 - 64)));
            window.setOverlap(0.75f * unit(random));
        }
        done = true;
    });

    std::mt19937 random(seed + 1);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::uniform_int_distribution<uint32_t> size(1, 2048);
    std::vector<float> block(2048), out;
    out.reserve(4096);
    int blocks = 0;
    while (!done || blocks < 100)
    {
        const uint32_t n = size(random);
        for (uint32_t i = 0; i < n; ++i)
        {
            block[i] = sample(random);
            ASSERT_TRUE(std::isfinite(smoother.process(block[i]))) << "seed " << seed;
        }
        out.clear();
        window.feed(block.data(), n, window.getLength(), out);
        for (size_t i = 0; i < window.pendingCount(); ++i)
            ASSERT_GT(window.pendingAt(i).remaining, 0u) << "seed " << seed;
        for (float q : out)
            ASSERT_TRUE(q >= 0.0f && q < 1.0f) << "seed " << seed;
        ++blocks;
    }
    parameters.join();
}
