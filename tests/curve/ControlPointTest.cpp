#include "CurveFixture.h"
#include "curve/MiddleControlPoint.h"
#include "platform/gui/RecordingDrawContext.h"
#include <cmath>

namespace {

using ControlPoints = CurveFixture;

TEST_F(ControlPoints, DefaultCurveSitsOnTheDiagonalWithHiddenPointsOnTheirEndPoints) {
    struct Case { uint16_t index; float x, y; bool visible; };
    const Case cases[] = {
        {0, 100, 370, true}, {1, 100, 370, false}, {2, 250, 220, false}, {3, 250, 220, true},
        {4, 250, 220, false}, {5, 400, 70, false}, {6, 400, 70, true},
    };
    ASSERT_EQ(set->getPointCount(), 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(point(c.index)->index, c.index);
        EXPECT_AT(pixel(c.index), c.x, c.y);
        EXPECT_EQ(point(c.index)->isVisible(), c.visible);
    }
    // Only a point's own moves refresh its levels; those of the visible points count.
    EXPECT_AT(level(0), -60, -60);
    EXPECT_AT(level(3), -30, -30);
    EXPECT_AT(level(6), 0, 0);
}

TEST_F(ControlPoints, JointBetweenLinesKeepsFourPixelsFromItsLeftNeighbourWhenCloserThanEight) {
    drag(0, 150, 370); // the first point on the bottom edge at x 150, its hidden point follows
    ASSERT_AT(pixel(1), 150, 370);
    struct Case { float target, expected; };
    for (const Case& c : {Case{157, 154}, Case{158, 158}, Case{140, 154}}) {
        SCOPED_TRACE(c.target);
        drag(3, c.target, 220);
        EXPECT_AT(pixel(3), c.expected, 220);
        EXPECT_AT(pixel(2), c.expected, 220); // hidden followers of both lines
        EXPECT_AT(pixel(4), c.expected, 220);
    }
}

TEST_F(ControlPoints, FirstPointSnapsToTheNearerPlotEdge) {
    struct Case { float x, y, ex, ey; };
    const Case cases[] = {
        {130, 360, 130, 370}, // nearer the bottom edge
        {110, 340, 100, 340}, // nearer the left edge
        {120, 350, 120, 370}, // a tie goes to the bottom edge
        {80, 400, 100, 370},  // outside the plot
        {249, 300, 246, 370}, // 4 px before the other end of its line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        drag(0, c.x, c.y);
        EXPECT_AT(pixel(0), c.ex, c.ey);
        EXPECT_AT(pixel(1), c.ex, c.ey); // a line's hidden point 1 follows
    }
}

TEST_F(ControlPoints, LastPointMovesOnlyVerticallyAndStaysInsideThePlot) {
    drag(6, 300, 100);
    EXPECT_AT(pixel(6), 400, 100);
    EXPECT_AT(level(6), 0, -6);
    drag(6, 250, 20);
    EXPECT_AT(pixel(6), 400, 70);
    EXPECT_AT(pixel(5), 400, 70);
    drag(6, 400, 300); // not below its left neighbour, the joint
    EXPECT_AT(pixel(6), 400, 220);
}

TEST_F(ControlPoints, EndPointsStayBetweenTheirNeighboursLevels) {
    drag(3, 250, 400);
    EXPECT_AT(pixel(3), 250, 370); // the left neighbour end point's y
    drag(3, 250, 10);
    EXPECT_AT(pixel(3), 250, 70); // the right neighbour end point's y
    EXPECT_AT(level(3), -30, 0);
}

TEST_F(ControlPoints, JointNextToALineStopsBeforeTheLinesOtherEnd) {
    curve->getSegment(0)->setType(kPolyline);
    drag(3, 397, 220);
    EXPECT_AT(pixel(3), 396, 220);
    EXPECT_AT(pixel(4), 396, 220); // the right line's hidden point 1 takes the joint's place
}

// All nine type pairs of a joint: a line limits it by the line's far end, a
// polyline by its nearest vertex, a Bezier by the nearer of its handles.
TEST(JointLimits, EachSegmentTypeBoundsTheJointByItsOwnInteriorPoints) {
    const float leftStop[] = {104, 204, 234}, rightStop[] = {396, 296, 266};
    for (SegmentType lt : {kLine, kPolyline, kBezier}) {
        for (SegmentType rt : {kLine, kPolyline, kBezier}) {
            SCOPED_TRACE(testing::Message() << "types " << lt << ", " << rt);
            CControlPointSet* set = new CControlPointSet(100, 400, 70, 370);
            CStaticCurve curve(set);
            curve.getSegment(0)->setType(lt);
            curve.getSegment(1)->setType(rt);
            set->setSelected(set->getPoint(1));
            if (lt == kBezier) set->dragSelected(230, 300); // handle 1 beyond handle 2 at x 200
            set->setSelected(set->getPoint(5));
            if (rt == kBezier) set->dragSelected(270, 150); // handle 2 before handle 1 at x 300
            set->setSelected(set->getPoint(3));
            set->dragSelected(0, 220);
            EXPECT_EQ(set->getPoint(3)->pixelPosition->x, leftStop[lt]);
            set->dragSelected(500, 220);
            EXPECT_EQ(set->getPoint(3)->pixelPosition->x, rightStop[rt]);
            if (lt == kLine) { EXPECT_EQ(set->getPoint(2)->pixelPosition->x, rightStop[rt]); }
            if (rt == kLine) { EXPECT_EQ(set->getPoint(4)->pixelPosition->x, rightStop[rt]); }
        }
    }
}

TEST(EndPointLimits, CurveEndsAreBoundedByTheirSegmentsInteriorPointsByType) {
    const float firstStopX[] = {246, 146, 196}, lastStopY[] = {220, 120, 170};
    for (SegmentType t : {kLine, kPolyline, kBezier}) {
        SCOPED_TRACE(t);
        CControlPointSet* set = new CControlPointSet(100, 400, 70, 370);
        CStaticCurve curve(set);
        curve.getSegment(0)->setType(t);
        curve.getSegment(1)->setType(t);
        if (t == kBezier) {
            // The unlinked handles next to the ends, past their siblings.
            set->setSelected(set->getPoint(1));
            set->dragSelected(230, 300); // right of handle 2 at x 200
            set->setSelected(set->getPoint(5));
            set->dragSelected(350, 200); // below handle 1 at y 170
        }
        set->setSelected(set->getPoint(0));
        set->dragSelected(500, 380);
        EXPECT_EQ(set->getPoint(0)->pixelPosition->x, firstStopX[t]);
        EXPECT_EQ(set->getPoint(0)->pixelPosition->y, 370);
        set->setSelected(set->getPoint(6));
        set->dragSelected(0, 400);
        EXPECT_EQ(set->getPoint(6)->pixelPosition->y, lastStopY[t]);
        EXPECT_EQ(set->getPoint(6)->pixelPosition->x, 400);
    }
}

TEST_F(ControlPoints, LineTurnedIntoPolylineShowsItsVerticesOnTheThirds) {
    curve->getSegment(0)->setType(kPolyline);
    EXPECT_AT(pixel(1), 150, 320);
    EXPECT_AT(pixel(2), 200, 270);
    EXPECT_AT(level(1), -50, -50);
    EXPECT_TRUE(point(1)->isVisible());
    drag(1, 230, 200); // bounded by its sibling on the right, 4 px off
    EXPECT_AT(pixel(1), 196, 270);
    curve->getSegment(0)->setType(kLine);
    EXPECT_FALSE(point(1)->isVisible());
    EXPECT_AT(pixel(1), 100, 370);
    EXPECT_AT(pixel(2), 250, 220);
    EXPECT_EQ(set->hitTest(100, 370), point(0));
}

class BezierHandles : public CurveFixture {
protected:
    // Both segments as Bezier curves: handles at the thirds of their chords,
    // handles 2 and 4 linked across the joint.
    void SetUp() override {
        curve->getSegment(0)->setType(kBezier);
        curve->getSegment(1)->setType(kBezier);
    }
    CMiddleControlPoint* handle(uint16_t i) { return static_cast<CMiddleControlPoint*>(point(i)); }
};

TEST_F(BezierHandles, DraggedHandleSwingsItsPartnerOntoTheLineThroughTheJoint) {
    ASSERT_TRUE(point(2)->isLinked() && point(4)->isLinked());
    const float remembered = handle(2)->getAnchorDistance();
    EXPECT_NEAR(remembered, 50.0f * std::sqrt(2.0f), 1e-4);
    drag(4, 320, 170);
    const FloatPoint a = pixel(4), j = pixel(3), b = pixel(2);
    EXPECT_NEAR((j.x - a.x) * (b.y - a.y) - (j.y - a.y) * (b.x - a.x), 0.0f, 1e-2); // collinear
    EXPECT_LT(b.x, j.x);                                                          // beyond the joint
    EXPECT_NEAR(std::hypot(b.x - j.x, b.y - j.y), remembered, 1e-3);
    EXPECT_NEAR(handle(4)->getAnchorDistance(), std::hypot(70.0f, 50.0f), 1e-3);
}

TEST_F(BezierHandles, HandlesNextToTheCurveEndsAreNeverLinked) {
    const FloatPoint before[] = {pixel(2), pixel(4), pixel(5)};
    drag(1, 120, 300);
    EXPECT_FALSE(point(1)->isLinked());
    EXPECT_AT(pixel(1), 120, 300);
    EXPECT_AT(pixel(2), before[0].x, before[0].y);
    EXPECT_AT(pixel(4), before[1].x, before[1].y);
    EXPECT_AT(pixel(5), before[2].x, before[2].y);
}

TEST_F(BezierHandles, LinkedHandlesSpanBothSegmentsAroundTheJoint) {
    struct Case { uint16_t index; int16_t first, last; };
    for (const Case& c : {Case{1, 0, 3}, Case{2, 0, 6}, Case{4, 0, 6}, Case{5, 3, 6}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(point(c.index)->spanFirst, c.first);
        EXPECT_EQ(point(c.index)->spanLast, c.last);
    }
}

TEST_F(ControlPoints, DrawsAnEightPixelOutlineSquareShiftedByTheContextOffset) {
    VSTGUI::RecordingDrawContext ctx;
    ctx.offset = VSTGUI::CPoint(10, 5);
    point(3)->draw(&ctx);
    const VSTGUI::CPoint corners[] = {{256, 221}, {263, 221}, {263, 228}, {256, 228}, {256, 221}};
    ASSERT_EQ(ctx.ops.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ctx.ops[i].kind, VSTGUI::RecordingDrawContext::kLine);
        EXPECT_EQ(ctx.ops[i].from, corners[i]);
        EXPECT_EQ(ctx.ops[i].to, corners[i + 1]);
        EXPECT_EQ(ctx.ops[i].colour, kEndPointColour);
    }
    ctx.ops.clear();
    point(2)->draw(&ctx); // hidden
    EXPECT_TRUE(ctx.ops.empty());
}

} // namespace
