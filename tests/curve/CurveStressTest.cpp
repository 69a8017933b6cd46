// The audio thread's lookup against an editor dragging every kind of point
// and changing segment types, and a parameter thread setting precisions.
#include "CurveFixture.h"
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

using CurveStress = CurveFixture;

TEST_F(CurveStress, LookupStaysFiniteAndPositiveWhileTheCurveIsEdited) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::atomic<bool> running{true};
    std::atomic<long> lookups{0}, badGains{0};
    float firstBad = 0.0f;

    std::thread audio([&] {
        std::vector<float> levels = {0.0f};
        for (int i = 0; i <= 200; ++i) levels.push_back(std::pow(10.0f, (-90.0f + 0.5f * i) / 20.0f));
        while (running.load(std::memory_order_relaxed)) {
            for (float level : levels) {
                const float gain = curve->gainFor(level);
                if (!(std::isfinite(gain) && gain > 0.0f) && badGains++ == 0) firstBad = gain;
            }
            lookups += static_cast<long>(levels.size());
        }
    });
    std::thread parameters([&] {
        std::mt19937 random(seed + 1);
        while (running.load(std::memory_order_relaxed)) {
            curve->setSelectedPrecision(std::uniform_real_distribution<float>(1.0f, 20.0f)(random));
            std::this_thread::yield();
        }
    });

    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(80.0f, 420.0f), y(50.0f, 390.0f);
    std::uniform_int_distribution<int> pick(0, 6), typeOf(kLine, kBezier), coin(0, 9);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    long edits = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (coin(random) == 0) {
            // A CPiecewiseLinearCurve told kBezier puts its points in handle
            // mode: linked handles swing their partners while dragged.
            CStaticCurve::EditLock guard(*curve);
            curve->getSegment(coin(random) % 2)->setType(static_cast<SegmentType>(typeOf(random)));
            curve->rebuildBreakpoints(); // the new limits may push the end points of a narrow segment
            continue;
        }
        // One drag step as the view makes it, under one guard, so that the
        // point and its breakpoint reach the lookup together.
        const uint16_t i = static_cast<uint16_t>(pick(random));
        CControlPoint* p = point(i);
        CStaticCurve::EditLock step(*curve);
        set->setSelected(p);
        p->refreshPosition();
        set->dragSelected(x(random), y(random));
        if (i % 3 == 0) {
            if (i == 6) curve->setLastOutputLevel(p->levelPosition->y);
            curve->moveBreakpoint(i / 3, p->levelPosition->x);
        }
        ++edits;
    }
    running = false;
    audio.join();
    parameters.join();

    EXPECT_EQ(badGains.load(), 0) << "first bad gain " << firstBad;
    EXPECT_GT(lookups.load(), 0);
    EXPECT_GT(edits, 0);
}

} // namespace
