#include "editor/MyControl.h"
#include "platform/gui/RecordingDrawContext.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace VSTGUI;

namespace {
constexpr CColor kBlue{0, 0, 255, 255};
constexpr CColor kGreen{0, 192, 0, 255};
const CRect kRow0(100, 414, 400, 430);

CMyHorizontalFader fader(float value) { return CMyHorizontalFader(0, value, kBlue, kGreen, kRow0); }
} // namespace

TEST(Fader, KnobSitsAtTheValuesPositionAndFollowsTheTrackMiddle) {
    struct Case { float value; int32_t left; } cases[] = {
        {0.0f, 100}, {1.0f, 390}, {0.5f, 245}, {1.2f, 390}, {-0.1f, 100}, // on the track beyond 0..1
    };
    for (auto c : cases) {
        auto f = fader(c.value);
        EXPECT_EQ(f.getKnobRect(), CRect(c.left, 414, c.left + 10, 430)) << c.value;
        EXPECT_EQ(f.getStripeRect(), CRect(c.left, 420, c.left + 10, 424)) << c.value;
        EXPECT_EQ(f.getTrackRect(), CRect(100, 420, 400, 424));
        EXPECT_EQ(f.getStripeColour(), kBlue);
    }
}

TEST(Fader, UpdateKnobMovesToANewValueAndSurvivesNonFiniteValues) {
    auto f = fader(0.0f);
    f.setValue(1.2f); // a value set through the editor is kept, its knob stays on the track
    f.updateKnob();
    EXPECT_EQ(f.getValue(), 1.2f);
    EXPECT_EQ(f.getKnobRect(), CRect(390, 414, 400, 430));
    f.setValue(-0.5f);
    f.updateKnob();
    EXPECT_EQ(f.getKnobRect(), CRect(100, 414, 110, 430));
    f.setValue(0.5f);
    f.updateKnob();
    EXPECT_EQ(f.getKnobRect(), CRect(245, 414, 255, 430));
    for (float bad : {NAN, INFINITY, -INFINITY, 1e30f}) {
        f.setValue(bad);
        f.updateKnob(); // defined behaviour only: no overflowing conversion
        EXPECT_EQ(f.getKnobRect().width(), 10);
        EXPECT_GE(f.getKnobRect().left, 100);
        EXPECT_LE(f.getKnobRect().right, 400);
    }
}

TEST(Fader, OnlyTheKnobWithInclusiveBordersGrabs) {
    struct Case { int32_t x, y; bool grabs; } cases[] = {
        {245, 420, true}, {255, 420, true}, {244, 420, false}, {256, 420, false},
        {250, 414, true}, {250, 430, true}, {250, 413, false}, {250, 431, false},
        {150, 422, false}, // the track beside the knob is no hit
    };
    for (auto c : cases) {
        auto f = fader(0.5f);
        EXPECT_EQ(f.tryGrab(c.x, c.y), c.grabs) << c.x << "," << c.y;
        EXPECT_EQ(f.getStripeColour(), c.grabs ? kGreen : kBlue);
        EXPECT_EQ(f.getGrabOffsetX(), c.grabs ? 245 - c.x : 0);
    }
}

TEST(Fader, DragKeepsTheGrabOffsetAndStopsAtTheTravelEnds) {
    auto f = fader(0.5f);
    ASSERT_TRUE(f.tryGrab(250, 420)); // grab offset -5
    EXPECT_FLOAT_EQ(f.dragTo(250 + 29, 0), 29.0f / 290.0f + 0.5f);
    EXPECT_EQ(f.getKnobRect().left, 274);
    EXPECT_EQ(f.dragTo(-5000, 420), 0.0f);
    EXPECT_EQ(f.getKnobRect(), CRect(100, 414, 110, 430));
    EXPECT_EQ(f.getStripeRect(), CRect(100, 420, 110, 424));
    EXPECT_EQ(f.dragTo(5000, 420), 1.0f);
    EXPECT_EQ(f.getKnobRect(), CRect(390, 414, 400, 430));
    EXPECT_EQ(f.getValue(), 1.0f);
    f.endDrag();
    EXPECT_EQ(f.getStripeColour(), kBlue);
    EXPECT_EQ(f.getGrabOffsetX(), 0);
}

TEST(Fader, DrawsOutlineTrackKnobStripeInThatOrder) {
    auto f = fader(0.5f);
    RecordingDrawContext ctx;
    ctx.setFrameColor(kBlackCColor);
    f.draw(&ctx);
    using R = RecordingDrawContext;
    struct Expected { R::Kind kind; CRect rect; CColor colour; } expected[] = {
        {R::kRectOutline, kRow0, kBlackCColor},
        {R::kRectFill, CRect(100, 420, 400, 424), kBlue},
        {R::kRectOutline, CRect(100, 420, 400, 424), kBlackCColor},
        {R::kRectFill, CRect(245, 414, 255, 430), CColor{232, 232, 232, 255}},
        {R::kRectOutline, CRect(245, 414, 255, 430), kBlackCColor},
        {R::kRectFill, CRect(245, 420, 255, 424), kBlue},
        {R::kRectOutline, CRect(245, 420, 255, 424), kBlackCColor},
    };
    ASSERT_EQ(ctx.ops.size(), std::size(expected));
    for (size_t i = 0; i < ctx.ops.size(); ++i) {
        EXPECT_EQ(ctx.ops[i].kind, expected[i].kind) << i;
        EXPECT_EQ(ctx.ops[i].rect, expected[i].rect) << i;
        EXPECT_EQ(ctx.ops[i].colour, expected[i].colour) << i;
    }
}
