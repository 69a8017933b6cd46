#include "curve/BezierCubic.h"
#include "curve/BezierPieces.h"
#include "platform/gui/RecordingDrawContext.h"
#include "tests/curve/CurveFixture.h"
#include <cmath>
#include <stdexcept>

using VSTGUI::RecordingDrawContext;

namespace {

float levelOf(float db) { return std::pow(10.0f, db / 20.0f); }

class BezierSegment : public CurveFixture {
protected:
    // Segment 0 of the default curve as a Bezier, its handles dragged to bend it.
    CBezierCubic* bentSegment0(float precision = 10.0f) {
        curve->changeSegmentType(0, kBezier);
        drag(1, 110, 240);
        drag(2, 170, 225);
        auto* b = dynamic_cast<CBezierCubic*>(curve->getSegment(0));
        CStaticCurve::EditLock guard(*curve);
        b->setPrecision(precision);
        return b;
    }
    size_t pieces(const CBezierCubic* b) const { return (b->getApproximation().size() - 1) / 3; }
};

} // namespace

TEST_F(BezierSegment, StartsAtPrecisionTenWithNoApproximation) {
    curve->changeSegmentType(0, kBezier);
    auto* b = dynamic_cast<CBezierCubic*>(curve->getSegment(0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getType(), kBezier);
    EXPECT_EQ(b->getObjectKind(), SegmentClass::bezierCubic);
    EXPECT_EQ(b->getPrecision(), 10.0f);
    EXPECT_TRUE(b->getApproximation().empty());
    float y = 0;
    EXPECT_THROW(b->evaluate(-45.0f), std::out_of_range);
    EXPECT_FALSE(b->tryEvaluate(-45.0f, y));
    // The lookup keeps its last gain until the first recompute.
    EXPECT_FLOAT_EQ(curve->gainFor(levelOf(-20.0f)), 1.0f);
    drag(1, 110, 240);
    EXPECT_FLOAT_EQ(curve->gainFor(levelOf(-45.0f)), 1.0f);
}

TEST_F(BezierSegment, LineBecomesABezierOnTheSameLineWithOnePiece) {
    curve->changeSegmentType(0, kBezier);
    EXPECT_AT(pixel(1), 150.0f, 320.0f);
    EXPECT_AT(pixel(2), 200.0f, 270.0f);
    auto* b = dynamic_cast<CBezierCubic*>(curve->getSegment(0));
    for (float precision : {1.0f, 10.0f, 20.0f}) {
        CStaticCurve::EditLock guard(*curve);
        b->setPrecision(precision);
        EXPECT_EQ(pieces(b), 1u) << precision;
    }
    for (float x : {-59.0f, -50.0f, -40.0f, -30.0f}) EXPECT_NEAR(b->evaluate(x), x, 1e-4f);
}

TEST_F(BezierSegment, FinerPrecisionGivesMorePiecesAndStaysWithinIt) {
    auto* b = bentSegment0(20.0f);
    size_t coarse = pieces(b);
    {
        CStaticCurve::EditLock guard(*curve);
        b->setPrecision(1.0f);
    }
    EXPECT_LT(coarse, pieces(b));
    const auto& a = b->getApproximation();
    EXPECT_FLOAT_EQ(a.front().x, level(0).x);
    EXPECT_FLOAT_EQ(a.back().x, level(3).x);
    EXPECT_FLOAT_EQ(a.back().y, level(3).y);
    // A piece boundary belongs to the piece that ends there.
    for (size_t k = 3; k < a.size(); k += 3) EXPECT_EQ(b->evaluate(a[k].x), a[k].y);
    EXPECT_THROW(b->evaluate(level(3).x + 0.01f), std::out_of_range);
}

TEST_F(BezierSegment, StaleApproximationKeepsTheLastGainUntilRecomputed) {
    bentSegment0();
    const float held = curve->gainFor(levelOf(-45.0f));
    drag(3, 280, 200); // the joint moves right, as in a drag step before the redraw
    curve->moveBreakpoint(1, level(3).x);
    EXPECT_EQ(curve->gainFor(levelOf(-28.0f)), held); // beyond the old approximation's end
    RecordingDrawContext ctx;
    curve->drawCurve(&ctx, point(3), false); // the redraw recomputes around the joint
    EXPECT_NE(curve->gainFor(levelOf(-28.0f)), held);
}

TEST_F(BezierSegment, DrawsPolygonApproximationAndExactCurveInTheirColours) {
    auto* b = bentSegment0();
    RecordingDrawContext ctx;
    ctx.offset = VSTGUI::CPoint(3, 5);
    {
        CStaticCurve::EditLock guard(*curve);
        b->draw(&ctx);
    }
    const VSTGUI::CColor orange{255, 140, 0, 200}, magenta{255, 0, 255, 255}, blue{0, 0, 255, 255};
    ASSERT_GT(ctx.ops.size(), 5u);
    const uint16_t polygon[4] = {0, 1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        const auto& op = ctx.ops[i];
        EXPECT_EQ(op.colour, orange);
        EXPECT_EQ(op.style, VSTGUI::kLineOnOffDash);
        EXPECT_EQ(op.from, VSTGUI::CPoint(int32_t(pixel(polygon[i]).x) + 3, int32_t(pixel(polygon[i]).y) + 5));
        EXPECT_EQ(op.to, VSTGUI::CPoint(int32_t(pixel(polygon[i + 1]).x) + 3, int32_t(pixel(polygon[i + 1]).y) + 5));
    }
    size_t i = 3, magentaLines = 0, blueLines = 0;
    for (; i < ctx.ops.size() && ctx.ops[i].colour == magenta; ++i, ++magentaLines)
        EXPECT_EQ(ctx.ops[i].style, VSTGUI::kLineSolid);
    for (; i < ctx.ops.size() && ctx.ops[i].colour == blue; ++i, ++blueLines)
        EXPECT_EQ(ctx.ops[i].style, VSTGUI::kLineSolid);
    EXPECT_EQ(i, ctx.ops.size());
    EXPECT_GT(magentaLines, 2u);
    EXPECT_GT(blueLines, 2u);
    // Both polylines end on the segment's right end point.
    VSTGUI::CPoint end(int32_t(pixel(3).x) + 3, int32_t(pixel(3).y) + 5);
    EXPECT_EQ(ctx.ops[3 + magentaLines - 1].to, end);
    EXPECT_EQ(ctx.ops.back().to, end);
    EXPECT_EQ(ctx.getFrameColor(), blue);
    EXPECT_EQ(ctx.getLineStyle(), VSTGUI::kLineSolid);
    EXPECT_TRUE(b->getOutline().empty());
}

// The narrowest Bezier segments a user can make: handles dragged against one
// end, then that end's neighbouring joint dragged against the handles. The
// segment is then 8 px wide with both handles on its middle, and the handles
// dragged to the far corners sit at their clamps' limits.
TEST_F(BezierSegment, NarrowestReachableSegmentsStayFiniteAtEveryPrecision) {
    struct Case { uint16_t segmentPoint; float towards; const char* what; };
    const Case cases[] = {
        {0, 0.0f, "segment 0 squeezed against the first point"},
        {6, 500.0f, "segment 1 squeezed against the last point"},
    };
    for (const auto& c : cases) {
        set = new CControlPointSet(100.0f, 400.0f, 70.0f, 370.0f);
        curve.reset(new CStaticCurve(set));
        curve->changeSegmentType(c.segmentPoint, kBezier);
        C3OrderCurve* b = curve->getSegment(c.segmentPoint / 6);
        uint16_t h = c.segmentPoint == 0 ? 1 : 4;
        drag(h, c.towards, 300.0f);
        drag(h + 1, c.towards, 300.0f);
        drag(3, c.towards, 300.0f);
        curve->rebuildBreakpoints();
        const float p0 = b->getControlPoint(0)->pixelPosition->x, p3 = b->getControlPoint(3)->pixelPosition->x;
        ASSERT_FLOAT_EQ(p3 - p0, 8.0f) << c.what;
        EXPECT_FLOAT_EQ(pixel(h).x, p0 + 4.0f) << c.what;
        EXPECT_FLOAT_EQ(pixel(h + 1).x, p0 + 4.0f) << c.what;
        drag(h, 0.0f, 0.0f);
        drag(h + 1, 500.0f, 500.0f);
        const float lo = b->getControlPoint(0)->levelPosition->x, hi = b->getControlPoint(3)->levelPosition->x;
        for (float precision : {1.0f, 10.0f, 20.0f}) {
            {
                CStaticCurve::EditLock guard(*curve);
                b->setPrecision(precision);
            }
            for (int k = 0; k <= 50; ++k) {
                float x = k < 50 ? lo + (hi - lo) * k / 50.0f : hi;
                float y = NAN;
                ASSERT_TRUE(b->tryEvaluate(x, y)) << c.what << " at " << x;
                EXPECT_TRUE(std::isfinite(y)) << c.what << " at " << x;
                float g = curve->gainFor(levelOf(x));
                EXPECT_TRUE(std::isfinite(g) && g > 0.0f) << c.what << " at " << x;
            }
            RecordingDrawContext ctx;
            curve->drawCurve(&ctx, nullptr, true);
            EXPECT_FALSE(ctx.ops.empty());
        }
    }
}
