// The audio thread's lookup against a random editing session on the editor
// thread and precision changes from a host parameter thread: every gain
// finite and positive, and (under ThreadSanitizer) no data race.
#include "tests/curve/RandomCurveEdits.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

TEST(CurveEditStress, LookupStaysSoundWhileTheCurveIsEditedAndPrecisionsChange) {
    const uint32_t seed = uint32_t(std::random_device{}());
    auto curve = std::make_unique<CStaticCurve>(new CControlPointSet(100.0f, 400.0f, 70.0f, 370.0f));
    std::atomic<bool> stop{false};
    std::atomic<long> lookups{0}, badGains{0};
    float badGain = 0.0f;

    std::thread audio([&] {
        float db = -70.0f;
        while (!stop.load(std::memory_order_relaxed)) {
            db = db > 6.0f ? -70.0f : db + 0.37f;
            float g = curve->gainFor(std::pow(10.0f, db / 20.0f));
            if (!std::isfinite(g) || !(g > 0.0f)) {
                if (badGains.fetch_add(1) == 0) badGain = g;
            }
            lookups.fetch_add(1, std::memory_order_relaxed);
        }
    });
    std::thread parameters([&] {
        std::mt19937 random(seed + 1);
        std::uniform_real_distribution<float> precision(1.0f, 20.0f);
        while (!stop.load(std::memory_order_relaxed)) {
            curve->setSelectedPrecision(precision(random));
            curve->getPrecisionAt(uint16_t(random() % 64));
            std::this_thread::yield();
        }
    });

    RandomCurveEdits edits(*curve, seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int steps = 0;
    while (std::chrono::steady_clock::now() < end) {
        edits.step();
        ++steps;
    }
    stop = true;
    audio.join();
    parameters.join();

    EXPECT_EQ(badGains.load(), 0) << "seed " << seed << ", first bad gain " << badGain;
    EXPECT_GT(lookups.load(), 0);
    EXPECT_GT(steps, 0);
}
