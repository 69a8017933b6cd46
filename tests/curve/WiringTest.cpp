#include "CurveFixture.h"

namespace {

struct Links { uint16_t index; int16_t partner, anchor; };

void expectLinks(const CControlPointSet& set, std::initializer_list<Links> cases) {
    for (const Links& c : cases) {
        SCOPED_TRACE(c.index);
        int16_t a = -1, b = -1;
        set.getPoint(c.index)->getLinkedIndices(&a, &b);
        EXPECT_EQ(a, c.partner);
        EXPECT_EQ(b, c.anchor);
    }
}

TEST(Wiring, SevenPointsLinkHandlesAcrossTheJointAndEndHandlesToThemselves) {
    CControlPointSet set(100, 400, 70, 370);
    // For the joint: its left and right handle.
    expectLinks(set, {{1, 1, 1}, {2, 4, 3}, {3, 2, 4}, {4, 2, 3}, {5, 5, 5}});
}

TEST(Wiring, OneSegmentHasNoJointAndNoPartners) {
    CControlPointSet set(100, 400, 70, 370, 1);
    ASSERT_EQ(set.getPointCount(), 4);
    expectLinks(set, {{1, 1, 1}, {2, 2, 2}});
}

TEST(Wiring, ThreeSegmentsLinkEveryJointsHandles) {
    CControlPointSet set(100, 400, 70, 370, 3);
    expectLinks(set, {{1, 1, 1}, {2, 4, 3}, {3, 2, 4}, {4, 2, 3}, {5, 7, 6}, {6, 5, 7}, {7, 5, 6}, {8, 8, 8}});
}

TEST(Wiring, PositionTableAndSpanBoundsFollowThePoints) {
    CControlPointSet set(100, 400, 70, 370);
    const auto& table = set.getPixelPositions();
    ASSERT_EQ(table.size(), 7u);
    for (uint16_t i = 0; i < 7; ++i) EXPECT_EQ(table[i], set.getPoint(i)->pixelPosition);

    // Span bounds: the end points use a corner of their own on the outer side.
    struct Case { uint16_t index; int16_t first, last; FloatPoint boundFirst, boundLast; };
    const Case cases[] = {
        {0, 0, 3, {100, 370}, {250, 220}}, {1, 0, 3, {100, 370}, {250, 220}},
        {3, 0, 6, {100, 370}, {400, 70}},  {5, 3, 6, {250, 220}, {400, 70}},
        {6, 3, 6, {250, 220}, {400, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const CControlPoint* p = set.getPoint(c.index);
        EXPECT_EQ(p->spanFirst, c.first);
        EXPECT_EQ(p->spanLast, c.last);
        EXPECT_AT(*p->spanBounds->first, c.boundFirst.x, c.boundFirst.y);
        EXPECT_AT(*p->spanBounds->last, c.boundLast.x, c.boundLast.y);
    }
    EXPECT_NE(set.getPoint(0)->spanBounds->first, set.getPoint(0)->pixelPosition); // its own corner
    EXPECT_EQ(set.getPoint(3)->spanBounds->first, set.getPoint(0)->pixelPosition);
}

TEST(Wiring, SpanBoundsOutsideThePointsAreIgnored) {
    CControlPointSet set(100, 400, 70, 370);
    const SpanBounds before = *set.getPoint(3)->spanBounds;
    set.updateSpanBoundsAt(-1);
    set.updateSpanBoundsAt(7);
    set.updateSpanBounds(-5, 20); // clipped to the points that exist
    EXPECT_EQ(set.getPoint(3)->spanBounds->first, before.first);
    EXPECT_EQ(set.getPoint(3)->spanBounds->last, before.last);
}

} // namespace
