#include "tests/editor/EditorFixture.h"
#include <cmath>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {
constexpr CColor kOrange{255, 192, 0, 255};
constexpr CColor kLightGrey{232, 232, 232, 255};
} // namespace

using EditorMouse = EditorFixture;

TEST_F(EditorMouse, DetectorSwitchesOnlyStrictlyInsideTheNameCells) {
    struct Case { CPoint where; int switches; bool rms; } cases[] = {
        {CPoint(50, 532), 1, true}, {CPoint(50, 554), 1, false},
        {CPoint(0, 532), 0, false}, {CPoint(100, 532), 0, false},
        {CPoint(50, 524), 0, false}, {CPoint(50, 540), 0, false},
    };
    float gain = 0.0f;
    for (auto& c : cases) {
        effect.rmsMode = false;
        effect.detectorSwitches = 0;
        float shown = editor->getFader(2)->getValue();
        effect.values[2] = gain += 0.125f;
        effect.sent.clear();
        click(c.where);
        EXPECT_EQ(effect.detectorSwitches, c.switches) << c.where.h << "," << c.where.v;
        EXPECT_EQ(effect.rmsMode.load(), c.rms) << c.where.h << "," << c.where.v;
        // A switch shows the plug-in's gain again on row 2, and sends nothing.
        EXPECT_EQ(editor->getFader(2)->getValue(), c.switches ? gain : shown);
        EXPECT_TRUE(effect.sent.empty());
    }
}

TEST_F(EditorMouse, BypassCellTogglesTextHeaderColourAndPlugin) {
    render();
    click(CPoint(480, 400));
    EXPECT_TRUE(effect.bypass);
    EXPECT_STREQ(editor->getText(41), "On");
    EXPECT_EQ(pixel(3, 8), kLightGrey);
    EXPECT_EQ(pixel(3, 400), kLightGrey);
    EXPECT_EQ(pixel(3, 580), kOrange); // the second heading keeps its colour
    editor->close();                   // and it survives a close and reopen
    ASSERT_TRUE(editor->open(nullptr));
    render();
    EXPECT_STREQ(editor->getText(41), "On");
    EXPECT_EQ(pixel(3, 8), kLightGrey);
    EXPECT_EQ(pixel(3, 400), kLightGrey);
    click(CPoint(480, 400));
    EXPECT_FALSE(effect.bypass);
    EXPECT_STREQ(editor->getText(41), "Off");
    EXPECT_EQ(pixel(3, 8), kOrange);
    EXPECT_EQ(pixel(3, 400), kOrange);
}

// The cell shows the switch: a click turns it from what the plug-in has, even
// when a host changed it since the last idle and the text still says otherwise.
TEST_F(EditorMouse, BypassCellTogglesTheSwitchNotItsText) {
    render();
    effect.bypass = true; // by the host, not yet shown
    EXPECT_STREQ(editor->getText(41), "Off");
    click(CPoint(480, 400));
    EXPECT_FALSE(effect.bypass);
    EXPECT_STREQ(editor->getText(41), "Off");
    EXPECT_EQ(pixel(3, 8), kOrange);
}

TEST_F(EditorMouse, PressNearThePointPicksItWithItsGrabOffset) {
    drag(CPoint(103, 367), {CPoint(103, 300)});
    EXPECT_EQ(view()->getCurrentPoint(), point(0));
    EXPECT_EQ(curve()->getControlPointSet()->getSelected(), point(0));
    EXPECT_FLOAT_EQ(pixelOf(0).y, 303.0f); // the mouse less the offset (3, -3)
    EXPECT_FLOAT_EQ(pixelOf(0).x, 100.0f);
    EXPECT_EQ(curve()->getControlPointSet()->grabOffsetX, 0); // cleared after the drag
    EXPECT_EQ(curve()->getControlPointSet()->grabOffsetY, 0);
}

TEST_F(EditorMouse, PressJustOutOfReachPicksNothingAndDragsNoFader) {
    drag(CPoint(105, 370), {CPoint(150, 300)});
    EXPECT_EQ(view()->getCurrentPoint(), nullptr);
    EXPECT_FLOAT_EQ(pixelOf(0).y, 370.0f);
    EXPECT_TRUE(effect.sent.empty());
}

TEST_F(EditorMouse, DraggedJointsMoveTheBreakpointsAndTheLastPointTheEndLevel) {
    drag(CPoint(250, 220), {CPoint(230, 220), CPoint(220, 220)});
    EXPECT_FLOAT_EQ(pixelOf(3).x, 220.0f);
    EXPECT_FLOAT_EQ(curve()->getActiveBreakpoints()[1], point(3)->levelPosition->x);
    EXPECT_FLOAT_EQ(curve()->getSpareBreakpoints()[1], point(3)->levelPosition->x);
    EXPECT_NEAR(point(3)->levelPosition->x, -36.0f, 1e-4);
    EXPECT_FALSE(sentIndex(4)); // a line point shows no precision

    drag(CPoint(400, 70), {CPoint(400, 120), CPoint(400, 170)});
    EXPECT_FLOAT_EQ(pixelOf(6).y, 170.0f);
    EXPECT_NEAR(curve()->getLastOutputLevel(), -20.0f, 1e-4);
    // Above the last point the output is held at its new level: +6 dB in, -20 dB out.
    EXPECT_NEAR(curve()->gainFor(std::pow(10.0f, 6.0f / 20.0f)), std::pow(10.0f, -26.0f / 20.0f), 1e-5);
}

TEST_F(EditorMouse, FaderDragSendsValuesPerRow) {
    struct Case { int32_t row; bool automated; } cases[] = {{0, true}, {7, true}, {4, false}, {3, false}};
    for (auto& c : cases) {
        effect.sent.clear();
        int32_t top = editor->getFader(c.row)->getRect().top;
        int32_t left = knobLeft(c.row);
        drag(CPoint(left + 5, top + 8), {CPoint(left + 5 + 100, top + 8), CPoint(5000, top + 30)});
        EXPECT_EQ(knobLeft(c.row), 390) << c.row;
        EXPECT_EQ(editor->getFader(c.row)->getStripeColour(), (CColor{0, 0, 255, 255})) << c.row;
        if (c.row == 3) { // a meter row only displays
            EXPECT_TRUE(effect.sent.empty());
            continue;
        }
        ASSERT_FALSE(effect.sent.empty()) << c.row;
        EXPECT_EQ(effect.sent.back().index, c.row == 7 ? 8 : c.row);
        EXPECT_EQ(effect.sent.back().automated, c.automated) << c.row;
        EXPECT_FLOAT_EQ(effect.values[c.row], 1.0f) << c.row;
    }
}

TEST_F(EditorMouse, RightClickListsThePointsInReachOrOpensNothing) {
    menu(CPoint(160, 160), {});
    EXPECT_TRUE(screen()->menuPopups.empty());
    menu(CPoint(251, 219), {});
    ASSERT_EQ(screen()->menuPopups.size(), 1u);
    EXPECT_EQ(screen()->menuPopups[0], CPoint(251, 219));
    EXPECT_EQ(pointMenuEntries(), std::vector<std::string>{"3"});
}

TEST_F(EditorMouse, PendingPointIsPlacedByTheNextClickEvenOnAKnob) {
    menu(CPoint(250, 220), {0, 0}); // "Vyber kontrolni bod" -> "3"
    EXPECT_EQ(view()->getPendingPoint(), 3);
    click(CPoint(119, 420)); // the attack fader's knob
    EXPECT_EQ(view()->getPendingPoint(), -1);
    EXPECT_EQ(view()->getCurrentPoint(), point(3));
    EXPECT_NE(pixelOf(3).x, 250.0f);
    EXPECT_FLOAT_EQ(curve()->getActiveBreakpoints()[1], point(3)->levelPosition->x);
    EXPECT_TRUE(effect.sent.empty()); // no fader was dragged
    drag(CPoint(119, 420), {CPoint(219, 420)}); // the next click behaves normally
    EXPECT_EQ(knobLeft(0), 214);
}

TEST_F(EditorMouse, BezierFromTheFirstPointsMenuShowsItsPrecisionOnRow4) {
    render();
    menu(CPoint(100, 370), {1, 2}); // "Nastav druh krivky" -> "Bezeirova krivka"
    ASSERT_EQ(curve()->getSegment(0)->getType(), kBezier);
    EXPECT_EQ(curve()->getSegment(1)->getType(), kLine);
    EXPECT_EQ(view()->getCurrentPoint(), point(1));
    EXPECT_NEAR(editor->getFader(4)->getValue(), 10.0f / 19.0f, 1e-6);
    ASSERT_EQ(effect.sent.size(), 1u); // the display-only form, straight to the plug-in
    EXPECT_LT(effect.sent[0].value, 0.0f);
    EXPECT_FALSE(effect.sent[0].automated);
    EXPECT_EQ(curve()->getPrecisionAt(0), 10.0f); // shown, not changed
    // The redrawn region shows the handles, which a line hides.
    EXPECT_EQ(pixel(146, 320), kInteriorPointColour.red == 0 ? (CColor{0, 128, 0, 255}) : CColor{});

    editor->setParameter(4, -2.0f); // row 4 back to 0, then a handle drag shows it again
    effect.sent.clear();
    drag(CPoint(150, 320), {CPoint(150, 330)});
    EXPECT_EQ(view()->getCurrentPoint(), point(1));
    EXPECT_NEAR(editor->getFader(4)->getValue(), 10.0f / 19.0f, 1e-6);
    EXPECT_EQ(curve()->getPrecisionAt(1), 10.0f);
}

TEST_F(EditorMouse, SplitMakesTheMiddlePointCurrentAndRemoveKeepsTheLastSegment) {
    menu(CPoint(100, 370), {2}); // "Rozdel krivku"
    ASSERT_EQ(curve()->getSegmentCount(), 3);
    EXPECT_EQ(view()->getCurrentPoint(), point(3));
    EXPECT_FLOAT_EQ(pixelOf(3).x, 175.0f);
    EXPECT_FLOAT_EQ(pixelOf(3).y, 295.0f);
    render();
    EXPECT_EQ(pixel(171, 295), (CColor{255, 0, 0, 255})); // the new joint's square

    for (int i = 0; i < 2; ++i) menu(CPoint(100, 370), {3}); // "Odeber krivku", twice
    ASSERT_EQ(curve()->getSegmentCount(), 1);
    EXPECT_NE(view()->getCurrentPoint(), nullptr);
    menu(CPoint(100, 370), {3}); // a single segment stays
    EXPECT_EQ(curve()->getSegmentCount(), 1);
    EXPECT_EQ(view()->getCurrentPoint(), nullptr);
}

TEST_F(EditorMouse, ChosenPointGoesToTheNextClickAndTheClickAfterIsNormal) {
    menu(CPoint(250, 220), {0, 0});
    click(CPoint(280, 200));
    EXPECT_FLOAT_EQ(pixelOf(3).x, 280.0f);
    EXPECT_FLOAT_EQ(pixelOf(3).y, 200.0f);
    EXPECT_FLOAT_EQ(curve()->getActiveBreakpoints()[1], point(3)->levelPosition->x);
    click(CPoint(150, 200)); // nothing there: nothing moves
    EXPECT_FLOAT_EQ(pixelOf(3).x, 280.0f);
    EXPECT_EQ(view()->getPendingPoint(), -1);
}

TEST_F(EditorMouse, StaleChosenPointPlacesNothing) {
    menu(CPoint(400, 70), {0, 0}); // point 6, the last point
    menu(CPoint(250, 220), {3});   // removing a segment renumbers the points
    EXPECT_EQ(view()->getPendingPoint(), -1);
    FloatPoint last = pixelOf(3);
    click(CPoint(300, 300));
    EXPECT_FLOAT_EQ(pixelOf(3).y, last.y);

    menu(CPoint(100, 370), {1, 1}); // a polyline: its vertices can be chosen
    menu(CPoint(200, 270), {0, 0}); // its first vertex
    ASSERT_EQ(view()->getPendingPoint(), 1);
    menu(CPoint(100, 370), {1, 0}); // a line again: the vertex is hidden
    FloatPoint hidden = pixelOf(1);
    click(CPoint(7, 563));
    EXPECT_EQ(view()->getPendingPoint(), -1);
    EXPECT_FLOAT_EQ(pixelOf(1).x, hidden.x);
    EXPECT_FLOAT_EQ(pixelOf(1).y, hidden.y);
}

TEST_F(EditorMouse, TwoPointsInReachAreListedLowerFirstAndTheLowerIsActedOn) {
    menu(CPoint(400, 70), {1, 1}); // the last segment becomes a polyline
    ASSERT_EQ(curve()->getSegment(1)->getType(), kPolyline);
    drag(CPoint(300, 170), {CPoint(280, 200), CPoint(250, 220)}); // its first vertex next to the joint
    ASSERT_FLOAT_EQ(pixelOf(4).x, 254.0f);
    ASSERT_FLOAT_EQ(pixelOf(4).y, 220.0f);
    menu(CPoint(252, 220), {1, 2});
    EXPECT_EQ(pointMenuEntries(), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(curve()->getSegment(0)->getType(), kBezier); // the joint's first segment
    EXPECT_EQ(curve()->getSegment(1)->getType(), kPolyline);
}

TEST_F(EditorMouse, HostClosingTheWindowDuringADragEndsIt) {
    const CPoint starts[] = {CPoint(250, 220), CPoint(119, 420)}; // a joint, a fader knob
    for (CPoint start : starts) {
        effect.closeOnHostIdle = true;
        drag(start, {CPoint(start.h + 20, start.v), CPoint(start.h + 40, start.v)});
        EXPECT_EQ(editor->getFrame(), nullptr);
        effect.closeOnHostIdle = false;
        ASSERT_TRUE(editor->open(nullptr));
        render();
        EXPECT_EQ(editor->getFader(0)->getStripeColour(), (CColor{0, 0, 255, 255}));
    }
}
