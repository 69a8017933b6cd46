#include "CurveFixture.h"
#include "curve/PiecewiseLinearCurve.h"
#include "platform/gui/RecordingDrawContext.h"

namespace {

using Segments = CurveFixture;

TEST_F(Segments, PolylineAnswersAVertexLevelAtTheVertexAndInterpolatesBetween) {
    C3OrderCurve* s = curve->getSegment(0);
    s->setType(kPolyline);       // vertices at (-50, -50) and (-40, -40)
    drag(2, 200, 250);           // vertex 2 raised to (-40, -36)
    ASSERT_AT(level(2), -40, -36);
    struct Case { float in, out; };
    for (const Case& c : {Case{-40, -36}, Case{-50, -50}, Case{-45, -43}, Case{-35, -33}, Case{-30, -30}}) {
        SCOPED_TRACE(c.in);
        EXPECT_FLOAT_EQ(s->evaluate(c.in), c.out);
    }
}

TEST_F(Segments, LineInterpolatesBetweenItsEndPoints) {
    drag(3, 250, 270); // joint to (-30, -40)
    EXPECT_FLOAT_EQ(curve->getSegment(0)->evaluate(-45), -50);
    EXPECT_FLOAT_EQ(curve->getSegment(1)->evaluate(-15), -20);
}

TEST_F(Segments, BezierTurnedIntoPolylineOrdersItsInteriorPoints) {
    struct Case { FloatPoint a, b, expectA, expectB; };
    const Case cases[] = {
        {{200, 300}, {150, 350}, {150, 350}, {200, 300}}, // right of and above: swapped
        {{200, 350}, {150, 300}, {150, 350}, {200, 300}}, // right of only: x exchanged
        {{150, 300}, {200, 350}, {150, 350}, {200, 300}}, // above only: y exchanged
        {{150, 350}, {200, 300}, {150, 350}, {200, 300}}, // already in order
    };
    for (const Case& c : cases) {
        CControlPointSet* set = new CControlPointSet(100, 400, 70, 370);
        CStaticCurve curve(set);
        C3OrderCurve* s = curve.getSegment(0);
        s->setType(kBezier);
        set->getPoint(1)->setPosition(c.a.x, c.a.y);
        set->getPoint(2)->setPosition(c.b.x, c.b.y);
        s->setType(kPolyline);
        EXPECT_AT(*set->getPoint(1)->pixelPosition, c.expectA.x, c.expectA.y);
        EXPECT_AT(*set->getPoint(2)->pixelPosition, c.expectB.x, c.expectB.y);
    }
}

TEST_F(Segments, SplittingALineGivesItsMidpointThreeTimesAndMovesNothing) {
    FloatPoint out[3];
    EXPECT_EQ(curve->getSegment(0)->split(0.25f, out), point(2));
    for (const FloatPoint& p : out) EXPECT_AT(p, 175, 295);
    EXPECT_AT(pixel(1), 100, 370);
    EXPECT_AT(pixel(2), 250, 220);
}

TEST_F(Segments, SplittingAPolylineKeepsItsShape) {
    C3OrderCurve* s = curve->getSegment(0);
    s->setType(kPolyline);
    drag(2, 200, 250); // vertices (150, 320) and (200, 250)
    FloatPoint out[3];
    EXPECT_EQ(s->split(0.5f, out), point(2));
    EXPECT_AT(out[0], 150, 320);
    EXPECT_AT(out[1], 175, 285);
    EXPECT_AT(out[2], 200, 250);
    EXPECT_AT(pixel(1), 125, 345); // middle of the first edge
    EXPECT_AT(pixel(2), 225, 235); // middle of the last edge
}

TEST_F(Segments, LinesHaveNoPrecision) {
    C3OrderCurve* s = curve->getSegment(0);
    s->setPrecision(5.0f);
    EXPECT_EQ(s->getPrecision(), -1.0f);
    EXPECT_EQ(s->getObjectKind(), SegmentClass::piecewiseLinear);
}

TEST_F(Segments, ConvertedSegmentSharesThePointsAndAppliesTheNewType) {
    C3OrderCurve* s = curve->getSegment(0);
    CPiecewiseLinearCurve converted(*s, kPolyline);
    EXPECT_EQ(converted.getControlPoints(), s->getControlPoints());
    EXPECT_EQ(converted.getType(), kPolyline);
    EXPECT_AT(pixel(1), 150, 320); // the line's chord at the thirds
    converted.setType(kLine);      // leave the points as the curve's own segment expects
}

TEST_F(Segments, DrawingALineStrokesItsChordAndEmptiesTheOutline) {
    VSTGUI::RecordingDrawContext ctx;
    ctx.setFrameColor(VSTGUI::CColor{1, 2, 3, 255});
    C3OrderCurve* s = curve->getSegment(0);
    s->draw(&ctx);
    ASSERT_EQ(ctx.ops.size(), 1u);
    EXPECT_EQ(ctx.ops[0].from, VSTGUI::CPoint(100, 370));
    EXPECT_EQ(ctx.ops[0].to, VSTGUI::CPoint(250, 220));
    EXPECT_EQ(ctx.ops[0].colour, (VSTGUI::CColor{1, 2, 3, 255}));
    EXPECT_TRUE(s->getOutline().empty());

    ctx.ops.clear();
    s->setType(kPolyline);
    drag(1, 150.7f, 320.9f); // coordinates truncate toward zero
    s->draw(&ctx);
    ASSERT_EQ(ctx.ops.size(), 3u);
    EXPECT_EQ(ctx.ops[0].to, VSTGUI::CPoint(150, 320));
    EXPECT_EQ(ctx.ops[2].to, VSTGUI::CPoint(250, 220));
}

} // namespace
