#include "CurveFixture.h"
#include "platform/gui/RecordingDrawContext.h"
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

using StaticCurve = CurveFixture;

// The linear level whose dB value, computed as the lookup does, is exactly db.
float levelAt(float db) {
    float level = std::pow(10.0f, db / 20.0f);
    while (20.0f * std::log10(level) > db) level = std::nextafter(level, 0.0f);
    while (20.0f * std::log10(level) < db) level = std::nextafter(level, 1.0f);
    return level;
}

// The smallest level that the lookup puts above db.
float levelJustAbove(float db) {
    float level = levelAt(db);
    while (20.0f * std::log10(level) <= db) level = std::nextafter(level, 1.0f);
    return level;
}

TEST_F(StaticCurve, DefaultCurveHasTwoLinesAndThreeBreakpoints) {
    EXPECT_EQ(curve->getSegmentCount(), 2);
    const std::vector<float> expected = {-60, -30, 0};
    EXPECT_EQ(curve->getActiveBreakpoints(), expected);
    EXPECT_EQ(curve->getSpareBreakpoints(), expected);
    EXPECT_FLOAT_EQ(curve->getLastOutputLevel(), 0);
    ASSERT_EQ(curve->getJoints().size(), 2u);
    EXPECT_AT(curve->getJoints()[0], 250, 220);
    EXPECT_AT(curve->getJoints()[1], 400, 70);
    EXPECT_EQ(curve->getLastGain(), 1.0f);
}

TEST_F(StaticCurve, IdentityCurveGivesUnityGainAboveItsFirstPointAndTheFloorAtOrBelow) {
    const float firstBreakpoint = levelAt(-60);
    ASSERT_EQ(20.0f * std::log10(firstBreakpoint), -60.0f);
    struct Case { float level, gain; };
    const Case cases[] = {
        {0.0f, 0.01f},
        {std::numeric_limits<float>::denorm_min(), 0.01f},
        {levelAt(-80), 0.01f},
        {firstBreakpoint, 0.01f},
        {levelJustAbove(-60), 1.0f},
        {levelAt(-45), 1.0f},
        {levelAt(-30), 1.0f},
        {levelAt(-12.5f), 1.0f},
        {1.0f, 1.0f},
        {levelAt(6), 0.50118723f}, // held at the last point's 0 dB
        {std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_NEAR(curve->gainFor(c.level), c.gain, 2e-6f);
    }
}

TEST_F(StaticCurve, LevelOnABreakpointIsAnsweredByTheSegmentThatEndsThere) {
    drag(3, 250, 270);             // joint at (-30, -40): the two lines differ away from it
    curve->moveBreakpoint(1, -40); // segment 0 now answers up to -40 dB
    EXPECT_FLOAT_EQ(curve->getSpareBreakpoints()[1], -40);
    const float onSegment0 = -60.0f + 20.0f * 20.0f / 30.0f; // -46.67 dB out at -40 dB in
    EXPECT_NEAR(curve->gainFor(levelAt(-40)), std::pow(10.0f, (onSegment0 + 40.0f) / 20.0f), 1e-5);
}

TEST_F(StaticCurve, LookupFollowsADraggedJointAndTheLastPointsLevel) {
    drag(3, 250, 270);
    curve->moveBreakpoint(1, level(3).x);
    EXPECT_NEAR(curve->gainFor(levelAt(-30)), std::pow(10.0f, -10.0f / 20.0f), 1e-6);
    drag(6, 400, 100); // last point to -6 dB out
    curve->setLastOutputLevel(level(6).y);
    curve->moveBreakpoint(2, level(6).x);
    EXPECT_NEAR(curve->gainFor(levelAt(6)), std::pow(10.0f, -12.0f / 20.0f), 1e-6);
    EXPECT_NEAR(curve->gainFor(1.0f), std::pow(10.0f, -6.0f / 20.0f), 1e-6);
}

TEST_F(StaticCurve, RunsOfLevelsGetTheGainsOfSingleLookups) {
    // Runs on one line (worked in SIMD lanes), across the joint, at the
    // floor, above the last point (far enough for powers the library must
    // take) and with a NaN among them, on a curve whose lines are not the
    // identity: gainsFor against gainFor level by level, bit for bit, in
    // the processor's lanes and in the baseline's.
    drag(3, 250, 270);
    curve->moveBreakpoint(1, level(3).x);
    const struct {
        float fromDb, toDb;
    } runs[] = {{-25, -5}, {-50, -40}, {-45, -15}, {-70, -50}, {-10, 6}, {-20, -20}, {700, 770}};
    for (bool baseline : {false, true}) {
        if (baseline) curve->useBuild(InstructionSet::baseline);
        for (const BelowCurve below : {BelowCurve::cut40dB, BelowCurve::firstPointGain})
        for (const auto& run : runs) {
            curve->setBelowCurve(below);
            for (int32_t n : {64, 12, 7}) {
                std::vector<float> levels(static_cast<size_t>(n));
                for (int32_t k = 0; k < n; ++k)
                    levels[size_t(k)] = std::pow(10.0f, (run.fromDb + (run.toDb - run.fromDb) * float(k) / float(n)) / 20.0f);
                if (n == 12) levels[1] = levels[5] = std::numeric_limits<float>::quiet_NaN();
                std::vector<float> gains(static_cast<size_t>(n));
                curve->gainsFor(levels.data(), n, gains.data());
                for (int32_t k = 0; k < n; ++k)
                    ASSERT_EQ(gains[size_t(k)], curve->gainFor(levels[size_t(k)]))
                        << run.fromDb << " dB, " << n << " at " << k << (baseline ? ", baseline" : "")
                        << (below == BelowCurve::firstPointGain ? ", first point's gain below" : "");
            }
        }
    }
}

TEST_F(StaticCurve, BelowTheFirstPointTheGainIsTheCutOrTheFirstPointsGainAsChosen) {
    EXPECT_EQ(curve->getBelowCurve(), BelowCurve::cut40dB);
    curve->setBelowCurve(BelowCurve::firstPointGain);
    const float below[] = {0.0f, std::numeric_limits<float>::denorm_min(), levelAt(-80), levelAt(-60)};
    for (const float level : below) EXPECT_EQ(curve->gainFor(level), 1.0f) << level; // the identity stays one
    drag(0, 100, 320); // first point to -50 dB out: +10 dB there and below
    ASSERT_AT(level(0), -60, -50);
    for (const float level : below) EXPECT_NEAR(curve->gainFor(level), std::pow(10.0f, 0.5f), 2e-6f) << level;
    EXPECT_NEAR(curve->gainFor(levelJustAbove(-60)), std::pow(10.0f, 0.5f), 2e-5f); // continuous into the curve
    curve->setBelowCurve(BelowCurve::cut40dB);
    for (const float level : below) EXPECT_EQ(curve->gainFor(level), 0.01f) << level;
}

TEST_F(StaticCurve, UndefinedLevelsKeepTheLastGain) {
    EXPECT_EQ(curve->gainFor(std::numeric_limits<float>::quiet_NaN()), 1.0f); // before any lookup
    drag(3, 250, 270);
    curve->moveBreakpoint(1, -30);
    const float gain = curve->gainFor(levelAt(-30));
    EXPECT_EQ(curve->gainFor(std::numeric_limits<float>::quiet_NaN()), gain);
    EXPECT_EQ(curve->gainFor(-0.5f), gain);
    EXPECT_EQ(curve->getLastGain(), gain);
}

TEST_F(StaticCurve, LookupKeepsTheLastGainWhileAnEditHoldsTheLock) {
    const float before = curve->gainFor(levelAt(-80));
    ASSERT_EQ(before, 0.01f);
    {
        CStaticCurve::EditLock guard(*curve);
        CStaticCurve::EditLock nested(*curve); // writers may nest
        curve->moveBreakpoint(1, -31);         // a locking entry point inside the guard
        EXPECT_EQ(curve->gainFor(levelAt(-20)), before);
        std::thread audio([&] { EXPECT_EQ(curve->gainFor(levelAt(-20)), before); });
        audio.join();
    }
    EXPECT_NEAR(curve->gainFor(levelAt(-20)), 1.0f, 1e-6);
}

TEST_F(StaticCurve, RebuiltBreakpointsAgreeInBothArrays) {
    drag(3, 200, 250);
    drag(6, 400, 90);
    curve->rebuildBreakpoints();
    const std::vector<float> expected = {-60, level(3).x, 0};
    EXPECT_EQ(curve->getActiveBreakpoints(), expected);
    EXPECT_EQ(curve->getSpareBreakpoints(), expected);
    EXPECT_FLOAT_EQ(curve->getLastOutputLevel(), -4);
}

TEST_F(StaticCurve, FindSegmentGivesTheFirstSegmentHoldingThePoint) {
    struct Case { uint16_t index; int16_t segment; };
    for (const Case& c : {Case{0, 0}, Case{2, 0}, Case{3, 0}, Case{4, 1}, Case{6, 1}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(curve->findSegment(point(c.index)), c.segment);
    }
    CControlPointSet other(100, 400, 70, 370);
    EXPECT_EQ(curve->findSegment(other.getPoint(3)), -1);
    EXPECT_EQ(curve->findSegment(nullptr), -1);
}

TEST_F(StaticCurve, PrecisionOfLinesAndOfMissingPointsIsMinusOne) {
    set->setSelected(point(3));
    curve->setSelectedPrecision(5.0f); // lines ignore it
    EXPECT_EQ(curve->getPrecisionOf(point(3)), -1.0f);
    EXPECT_EQ(curve->getPrecisionAt(3), -1.0f);
    EXPECT_EQ(curve->getPrecisionAt(7), -1.0f);
    set->setSelected(nullptr);
    curve->setSelectedPrecision(5.0f); // nothing selected: nothing happens
}

TEST_F(StaticCurve, HitTestPrefersTheLowerIndexAndSkipsHiddenPoints) {
    curve->getSegment(0)->setType(kPolyline);
    drag(2, 246, 222); // vertex 2 within reach of the joint
    ASSERT_AT(pixel(2), 246, 222);
    EXPECT_EQ(set->hitTest(248.9f, 221), point(2));
    EXPECT_EQ(set->grabOffsetX, 2); // truncated toward zero
    EXPECT_EQ(set->grabOffsetY, -1);

    int16_t hits[8];
    set->hitTestAll(248.9f, 221, hits);
    EXPECT_EQ(hits[0], 2);
    EXPECT_EQ(hits[1], 2);
    EXPECT_EQ(hits[2], 3);
    set->hitTestAll(400, 70, hits); // the last point, its hidden follower not counted
    EXPECT_EQ(hits[0], 1);
    EXPECT_EQ(hits[1], 6);

    EXPECT_EQ(set->hitTest(300, 300), nullptr);
    EXPECT_EQ(set->grabOffsetX, 2); // a miss leaves the offsets
}

TEST_F(StaticCurve, DragMovesTheSelectedPointLessTheGrabOffset) {
    set->dragSelected(200, 200); // nothing selected: nothing moves
    for (uint16_t i = 0; i < 7; ++i) EXPECT_EQ(point(i)->index, i);
    EXPECT_AT(pixel(3), 250, 220);

    set->setSelected(set->hitTest(252, 217));
    ASSERT_EQ(set->getSelected(), point(3));
    set->dragSelected(282, 197);
    EXPECT_AT(pixel(3), 280, 200);
}

TEST_F(StaticCurve, AffectedRectIsTheSpanWidenedByHitSizeAndMargin) {
    EXPECT_EQ(set->affectedRect(point(3)), VSTGUI::CRect(76, 46, 424, 394));
    EXPECT_EQ(set->affectedRect(point(5)), VSTGUI::CRect(226, 46, 424, 244));
}

TEST_F(StaticCurve, DrawCurveDrawsEverySegmentInBlueAndRefreshesTheJoints) {
    VSTGUI::RecordingDrawContext ctx;
    set->getPoint(3)->moveTo(300, 200); // moved without telling the joints
    curve->drawCurve(&ctx, point(3), false);
    ASSERT_EQ(ctx.ops.size(), 2u);
    for (const auto& op : ctx.ops) EXPECT_EQ(op.colour, (VSTGUI::CColor{0, 0, 255, 255}));
    EXPECT_EQ(ctx.ops[0].to, VSTGUI::CPoint(300, 200));
    EXPECT_AT(curve->getJoints()[0], 300, 200);

    ctx.ops.clear();
    set->drawAll(&ctx); // three visible points, four lines each
    EXPECT_EQ(ctx.ops.size(), 12u);
}

} // namespace
