#include "curve/BezierCubic.h"
#include "curve/MiddleControlPoint.h"
#include "platform/gui/RecordingDrawContext.h"
#include "tests/curve/CurveFixture.h"
#include <cmath>
#include <utility>

namespace {

std::pair<int16_t, int16_t> linkedIndices(const CControlPoint* p) {
    int16_t a = -1, b = -1;
    p->getLinkedIndices(&a, &b);
    return {a, b};
}

class CurveEditing : public CurveFixture {
public:
    using CurveFixture::curve;
    using CurveFixture::drag;

protected:
    std::vector<float> breakpoints() const { return curve->getActiveBreakpoints(); }
    void expectSingleDiagonalLine() {
        ASSERT_EQ(set->getPointCount(), 4);
        ASSERT_EQ(curve->getSegmentCount(), 1);
        EXPECT_EQ(curve->getSegment(0)->getType(), kLine);
        EXPECT_AT(pixel(0), 100.0f, 370.0f);
        EXPECT_AT(pixel(3), 400.0f, 70.0f);
        EXPECT_EQ(breakpoints(), (std::vector<float>{-60.0f, 0.0f}));
        EXPECT_EQ(curve->getSpareBreakpoints(), breakpoints());
        ASSERT_EQ(curve->getJoints().size(), 1u);
        EXPECT_AT(curve->getJoints()[0], 400.0f, 70.0f);
        // The interior points next to the first and last point stay unlinked.
        EXPECT_EQ(linkedIndices(point(1)), std::make_pair(int16_t(1), int16_t(1)));
        EXPECT_EQ(linkedIndices(point(2)), std::make_pair(int16_t(2), int16_t(2)));
    }
    // The levels the lookup gives over a range of inputs, in dB.
    std::vector<float> outputs(float from, float to) {
        std::vector<float> out;
        for (int i = 0; i <= 120; ++i) {
            float x = from + (to - from) * i / 120.0f;
            out.push_back(x + 20.0f * std::log10(curve->gainFor(std::pow(10.0f, x / 20.0f))));
        }
        return out;
    }
    // The exact curve as drawn: the solid blue lines of a full drawing pass.
    std::vector<VSTGUI::RecordingDrawContext::Op> exactCurveLines() {
        VSTGUI::RecordingDrawContext ctx;
        curve->drawCurve(&ctx, nullptr, true);
        std::vector<VSTGUI::RecordingDrawContext::Op> lines;
        for (const auto& op : ctx.ops)
            if (op.colour == VSTGUI::CColor{0, 0, 255, 255} && op.style == VSTGUI::kLineSolid) lines.push_back(op);
        return lines;
    }
};

} // namespace

TEST_F(CurveEditing, SplitThroughTheJointHalvesTheFirstLine) {
    FloatPoint out1, out2;
    CControlPoint* joint = curve->splitSegment(3, 0.5f, &out1, &out2);
    ASSERT_EQ(set->getPointCount(), 10);
    ASSERT_EQ(curve->getSegmentCount(), 3);
    EXPECT_EQ(joint, point(3));
    EXPECT_EQ(joint->index, 3);
    for (uint16_t i : {2, 3, 4}) EXPECT_AT(pixel(i), 175.0f, 295.0f);
    EXPECT_AT(level(3), -45.0f, -45.0f);
    for (uint16_t s = 0; s < 3; ++s) {
        EXPECT_EQ(curve->getSegment(s)->getType(), kLine);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(curve->getSegment(s)->getControlPoint(k), point(3 * s + k));
    }
    EXPECT_EQ(breakpoints(), (std::vector<float>{-60.0f, -45.0f, -30.0f, 0.0f}));
    EXPECT_EQ(curve->getSpareBreakpoints(), breakpoints());
    ASSERT_EQ(curve->getJoints().size(), 3u);
    EXPECT_AT(curve->getJoints()[0], 175.0f, 295.0f);
    EXPECT_AT(curve->getJoints()[1], 250.0f, 220.0f);
    EXPECT_AT(out1, 250.0f, 220.0f);
    EXPECT_AT(out2, 175.0f, 295.0f);
    for (uint16_t i = 0; i < 10; ++i) EXPECT_EQ(set->getPixelPositions()[i], point(i)->pixelPosition);
}

TEST_F(CurveEditing, RemovalThroughJointOrLastPointLeavesOneLine) {
    for (uint16_t through : {3, 6}) {
        SCOPED_TRACE(through);
        set = new CControlPointSet(100.0f, 400.0f, 70.0f, 370.0f);
        curve.reset(new CStaticCurve(set));
        FloatPoint out1, out2{-1, -1};
        CControlPoint* end = curve->removeSegment(through, &out1, &out2);
        expectSingleDiagonalLine();
        EXPECT_EQ(end, point(3));
        EXPECT_AT(out1, 400.0f, 70.0f);
        EXPECT_AT(out2, -1.0f, -1.0f); // no next segment
    }
}

TEST_F(CurveEditing, RemovalOnASingleSegmentDoesNothing) {
    curve->removeSegment(3, nullptr, nullptr);
    EXPECT_EQ(curve->removeSegment(3, nullptr, nullptr), nullptr);
    expectSingleDiagonalLine();
}

TEST_F(CurveEditing, RemovalClearsASelectionItDeletes) {
    set->setSelected(point(3));
    curve->removeSegment(3, nullptr, nullptr);
    EXPECT_EQ(set->getSelected(), nullptr);
    curve->setSelectedPrecision(5.0f); // nothing selected: nothing happens
}

TEST_F(CurveEditing, ChangingToTheSameTypeChangesNothing) {
    curve->changeSegmentType(4, kPolyline);
    curve->changeSegmentType(0, kBezier);
    drag(1, 110, 240);
    const FloatPoint before1 = pixel(1), before4 = pixel(4);
    const C3OrderCurve* s0 = curve->getSegment(0);
    const C3OrderCurve* s1 = curve->getSegment(1);
    struct Case { uint16_t point; int16_t type; };
    for (Case c : {Case{0, kBezier}, Case{3, kBezier}, Case{4, kPolyline}, Case{6, kPolyline}}) {
        EXPECT_TRUE(curve->changeSegmentType(c.point, c.type).empty()) << c.point;
    }
    EXPECT_EQ(curve->getSegment(0), s0);
    EXPECT_EQ(curve->getSegment(1), s1);
    EXPECT_AT(pixel(1), before1.x, before1.y);
    EXPECT_AT(pixel(4), before4.x, before4.y);
    set = new CControlPointSet(100.0f, 400.0f, 70.0f, 370.0f);
    curve.reset(new CStaticCurve(set));
    EXPECT_TRUE(curve->changeSegmentType(2, kLine).empty());
}

TEST_F(CurveEditing, BezierNeighboursLinkTheirHandlesThroughTheJoint) {
    auto first = curve->changeSegmentType(0, kBezier);
    EXPECT_EQ(first, std::vector<CControlPoint*>{point(1)});
    EXPECT_AT(pixel(1), 150.0f, 320.0f);
    EXPECT_AT(pixel(2), 200.0f, 270.0f);
    EXPECT_FALSE(point(2)->isLinked() && point(4)->isLinked());
    EXPECT_EQ(point(2)->spanLast, 3);

    auto second = curve->changeSegmentType(6, kBezier); // the joint would select segment 0
    EXPECT_EQ(second, std::vector<CControlPoint*>{point(3)});
    EXPECT_TRUE(point(2)->isLinked());
    EXPECT_TRUE(point(4)->isLinked());
    EXPECT_FALSE(point(1)->isLinked());
    EXPECT_FALSE(point(5)->isLinked());
    EXPECT_EQ(linkedIndices(point(2)), std::make_pair(int16_t(4), int16_t(3)));
    EXPECT_EQ(linkedIndices(point(4)), std::make_pair(int16_t(2), int16_t(3)));
    // Each linked handle's span now covers both segments, and so do its bounds.
    for (uint16_t i : {2, 4}) {
        EXPECT_EQ(point(i)->spanFirst, 0) << i;
        EXPECT_EQ(point(i)->spanLast, 6) << i;
        EXPECT_EQ(point(i)->spanBounds->first, point(0)->pixelPosition) << i;
        EXPECT_EQ(point(i)->spanBounds->last, point(6)->pixelPosition) << i;
    }
    // Dragging one handle swings its partner through the joint.
    drag(2, 200, 250);
    const FloatPoint h2 = pixel(2), j = pixel(3), h4 = pixel(4);
    EXPECT_NEAR((j.x - h2.x) * (h4.y - j.y), (j.y - h2.y) * (h4.x - j.x), 1.0f);
}

TEST_F(CurveEditing, BezierToLineHidesHandlesAndBackPutsThemOnTheThirds) {
    curve->changeSegmentType(0, kBezier);
    drag(1, 110, 240);
    drag(2, 170, 225);
    EXPECT_EQ(curve->changeSegmentType(1, kLine), std::vector<CControlPoint*>{point(1)});
    EXPECT_EQ(curve->getSegment(0)->getObjectKind(), SegmentClass::piecewiseLinear);
    EXPECT_FALSE(point(1)->isVisible());
    EXPECT_FALSE(point(2)->isVisible());
    EXPECT_AT(pixel(1), 100.0f, 370.0f);
    EXPECT_AT(pixel(2), 250.0f, 220.0f);
    EXPECT_EQ(curve->changeSegmentType(1, kBezier), std::vector<CControlPoint*>{point(1)});
    EXPECT_AT(pixel(1), 150.0f, 320.0f);
    EXPECT_AT(pixel(2), 200.0f, 270.0f);
    EXPECT_TRUE(point(1)->isVisible());
}

TEST_F(CurveEditing, SplittingAPolylineKeepsItsShape) {
    curve->changeSegmentType(0, kPolyline);
    drag(2, 220, 240);
    drag(1, 130, 300);
    const FloatPoint v1 = pixel(1), v2 = pixel(2);
    const auto before = outputs(-59.5f, 0.0f);
    CControlPoint* joint = curve->splitSegment(1, 0.5f, nullptr, nullptr);
    EXPECT_AT(*joint->pixelPosition, (v1.x + v2.x) / 2, (v1.y + v2.y) / 2);
    EXPECT_AT(pixel(1), (100.0f + v1.x) / 2, (370.0f + v1.y) / 2);
    EXPECT_AT(pixel(5), (v2.x + 250.0f) / 2, (v2.y + 220.0f) / 2);
    for (uint16_t s = 0; s < 2; ++s) EXPECT_EQ(curve->getSegment(s)->getType(), kPolyline);
    const auto after = outputs(-59.5f, 0.0f);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-3f) << i;
}

TEST_F(CurveEditing, SplittingABezierKeepsItsShapeAndPrecision) {
    curve->changeSegmentType(0, kBezier);
    drag(1, 130, 240);
    drag(2, 170, 225);
    {
        CStaticCurve::EditLock guard(*curve);
        curve->getSegment(0)->setPrecision(2.0f);
    }
    const auto drawn = exactCurveLines();
    const auto before = outputs(-59.5f, -30.0f);
    CControlPoint* joint = curve->splitSegment(2, 0.5f, nullptr, nullptr);
    ASSERT_EQ(curve->getSegmentCount(), 3);
    EXPECT_EQ(joint, point(3));
    EXPECT_EQ(curve->getSegment(1)->getType(), kBezier);
    EXPECT_EQ(curve->getSegment(1)->getPrecision(), 2.0f);
    EXPECT_TRUE(point(2)->isLinked() && point(4)->isLinked());

    const auto split = exactCurveLines();
    ASSERT_EQ(split.size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(split[i].from, drawn[i].from) << i;
        EXPECT_EQ(split[i].to, drawn[i].to) << i;
    }
    // Both halves recomputed, as the view's redraw around the new joint does.
    VSTGUI::RecordingDrawContext ctx;
    curve->drawCurve(&ctx, joint, false);
    const auto after = outputs(-59.5f, -30.0f);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 2.0f) << i;
}

// The clamps keep 4 px between neighbouring points. An edit that would put
// new points closer cannot be settled by them (they would push end points
// past their neighbours and fold the curve), so it changes nothing.
TEST_F(CurveEditing, EditsWithoutRoomForTheClampsChangeNothing) {
    struct Case {
        const char* what;
        void (*prepare)(CurveEditing&);
        bool split;   // else a type change of segment 0
        int16_t type;
    };
    const Case cases[] = {
        {"line of 7 px split", [](CurveEditing& f) { f.drag(3, 107, 300); }, true, 0},
        {"line of 11 px made a polyline", [](CurveEditing& f) { f.drag(3, 111, 300); }, false, kPolyline},
        {"line of 11 px made a Bezier", [](CurveEditing& f) { f.drag(3, 111, 300); }, false, kBezier},
        {"polyline with 4 px edges split", [](CurveEditing& f) {
             f.drag(3, 112, 300);
             f.curve->changeSegmentType(0, kPolyline);
         }, true, 0},
        {"Bezier of 8 px split", [](CurveEditing& f) {
             f.curve->changeSegmentType(0, kBezier);
             f.drag(1, 0, 300);
             f.drag(2, 0, 300);
             f.drag(3, 0, 300);
         }, true, 0},
        {"Bezier with coinciding handles made a polyline", [](CurveEditing& f) {
             f.curve->changeSegmentType(0, kBezier);
             f.drag(1, 180, 300);
             f.drag(2, 180, 280);
         }, false, kPolyline},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set = new CControlPointSet(100.0f, 400.0f, 70.0f, 370.0f);
        curve.reset(new CStaticCurve(set));
        c.prepare(*this);
        curve->rebuildBreakpoints();
        const SegmentType type = curve->getSegment(0)->getType();
        std::vector<FloatPoint> before;
        for (uint16_t i = 0; i < set->getPointCount(); ++i) before.push_back(pixel(i));
        if (c.split) EXPECT_EQ(curve->splitSegment(1, 0.5f, nullptr, nullptr), nullptr);
        else EXPECT_TRUE(curve->changeSegmentType(1, c.type).empty());
        ASSERT_EQ(set->getPointCount(), before.size());
        EXPECT_EQ(curve->getSegment(0)->getType(), type);
        for (uint16_t i = 0; i < set->getPointCount(); ++i) EXPECT_AT(pixel(i), before[i].x, before[i].y);
    }
}
