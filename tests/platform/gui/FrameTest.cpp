// Views in an offscreen frame: drawing what is dirty, clipped redraws,
// reference counting, and clicks and drags from the scripted mouse.
#include "platform/gui/Frame.h"
#include "platform/gui/OffscreenContext.h"
#include <gtest/gtest.h>
#include <vector>

using namespace VSTGUI;

namespace {
constexpr CColor kBlue{0, 0, 255, 255};
constexpr CColor kGreen{0, 192, 0, 255};

// Fills its rectangle; records draws, deletion, and the drag path of each click.
class Patch : public CView {
public:
    Patch(const CRect& r, CColor colour, bool* deleted = nullptr) : CView(r), colour(colour), deleted(deleted) {}
    ~Patch() override { if (deleted) *deleted = true; }
    void draw(CDrawContext* c) override {
        ++draws;
        c->setFillColor(colour);
        CRect r = getViewSize();
        // The fill covers left+1..right-1 and top+1..bottom-1, so the rectangle is passed one
        // pixel further up and left. CRect(10, 10, 30, 20) goes in as (9, 9, 30, 20) and colours x
        // 10..29, y 10..19, the whole view.
        c->fillRect(CRect(r.left - 1, r.top - 1, r.right, r.bottom));
    }
    // The tracking loop of the editor's views.
    void mouse(CDrawContext* c, CPoint& where, int32_t buttons) override {
        presses.push_back({where, buttons});
        // Runs until the script releases the button. A false waitDrag() means no drag was
        // reported, so the loop tests the button again and records nothing. Idling after each
        // recorded point keeps the frame alive during the drag.
        while (c->getMouseButtons()) {
            if (!c->waitDrag()) continue;
            CPoint p;
            getMouseLocation(c, p);
            drags.push_back(p);
            getFrame()->doIdleStuff();
        }
    }
    struct Press { CPoint where; int32_t buttons; };
    CColor colour;
    // Optional flag belonging to the test, null when deletion is of no interest. The destructor
    // writes through it, so it must outlive the view.
    bool* deleted;
    int draws = 0;
    std::vector<Press> presses;
    std::vector<CPoint> drags;
};

struct OffscreenFrame : ::testing::Test {
    CFrame frame{CRect(0, 0, 100, 80), nullptr, nullptr};
    // A reference into the context that frame owns. Members are initialised in declaration order,
    // so frame has to stay above it.
    COffscreenContext& screen = *frame.getOffscreen();
};
} // namespace

TEST_F(OffscreenFrame, IdleDrawsBackgroundAndViewsOnlyWhenDirty) {
    auto* patch = new Patch(CRect(10, 10, 30, 20), kBlue);
    frame.setBackgroundColor(kGreen);
    frame.addView(patch);
    frame.idle();
    EXPECT_EQ(patch->draws, 1);
    EXPECT_EQ(screen.getPixel(0, 0), kGreen);
    EXPECT_EQ(screen.getPixel(99, 79), kGreen);
    // The view's right and bottom are exclusive: (29, 19) is its last pixel and (30, 19) already
    // shows the background.
    EXPECT_EQ(screen.getPixel(10, 10), kBlue);
    EXPECT_EQ(screen.getPixel(29, 19), kBlue);
    EXPECT_EQ(screen.getPixel(30, 19), kGreen);
    frame.idle();
    EXPECT_EQ(patch->draws, 1) << "nothing dirty, nothing drawn";
    patch->setDirty();
    frame.idle();
    EXPECT_EQ(patch->draws, 2);
    EXPECT_FALSE(frame.isDirty());
}

TEST_F(OffscreenFrame, RedrawRectDrawsAtOnceClippedOverTheBackground) {
    auto* patch = new Patch(CRect(0, 0, 100, 80), kBlue);
    frame.addView(patch);
    frame.idle();
    patch->colour = kGreen;
    // No idle follows, so the checks below see only what this call drew itself. The clip is
    // half-open too: x 20..39 and y 20..29 turn green, while the pixels next to it keep the blue
    // of the first pass.
    patch->redrawRect(&screen, CRect(20, 20, 40, 30));
    EXPECT_EQ(screen.getPixel(20, 20), kGreen);
    EXPECT_EQ(screen.getPixel(39, 29), kGreen);
    EXPECT_EQ(screen.getPixel(19, 20), kBlue);
    EXPECT_EQ(screen.getPixel(40, 29), kBlue);
    EXPECT_EQ(screen.getPixel(39, 30), kBlue);
    // A transparent view drawing nothing shows the frame background there.
    patch->colour = kWhiteCColor;
    frame.setBackgroundColor(kGreen);
    auto* nothing = new CView(CRect(0, 0, 100, 80));
    frame.removeView(patch, true);
    frame.addView(nothing);
    nothing->redrawRect(&screen, CRect(50, 50, 60, 60));
    EXPECT_EQ(screen.getPixel(55, 55), kGreen);
    // Still blue although the patch is gone and the background has changed: neither repaints the
    // canvas before the next idle, and this pixel lies outside the redrawn rectangle.
    EXPECT_EQ(screen.getPixel(45, 55), kBlue);
}

TEST_F(OffscreenFrame, ViewsAreKeptInOrderAndReleasedOnRequest) {
    // The fixture's frame outlives these locals. Both views must be deleted before the body ends,
    // or their destructors would write to flags that no longer exist.
    bool firstDeleted = false, secondDeleted = false;
    auto* first = new Patch(CRect(0, 0, 10, 10), kBlue, &firstDeleted);
    auto* second = new Patch(CRect(0, 0, 10, 10), kBlue, &secondDeleted);
    frame.addView(first);
    frame.addView(second);
    EXPECT_EQ(frame.getView(0), first);
    EXPECT_EQ(frame.getView(1), second);
    EXPECT_EQ(frame.getView(2), nullptr);
    EXPECT_EQ(frame.getView(-1), nullptr);
    EXPECT_EQ(first->getFrame(), &frame);
    // The refused call must not take another reference, otherwise the single forget() below would
    // not delete the view.
    EXPECT_FALSE(frame.addView(first)) << "a view is in one frame once";

    // With false the frame lets go of the view without releasing it. The reference from new is the
    // test's again, and forget() then drops the last one.
    EXPECT_TRUE(frame.removeView(first, false));
    EXPECT_FALSE(firstDeleted);
    EXPECT_EQ(first->getFrame(), nullptr);
    EXPECT_EQ(frame.getView(0), second);
    EXPECT_FALSE(frame.removeView(first, true)) << "no longer in the frame";
    first->forget();
    EXPECT_TRUE(firstDeleted);

    // The second reference is what lets the view survive removeAll(true), which releases only the
    // frame's.
    second->remember();
    frame.removeAll(true);
    EXPECT_FALSE(secondDeleted) << "someone else still holds it";
    EXPECT_EQ(frame.getNbViews(), 0);
    second->forget();
    EXPECT_TRUE(secondDeleted);
}

TEST_F(OffscreenFrame, ScriptedClicksReachTheTopmostViewUnderThePointer) {
    auto* below = new Patch(CRect(0, 0, 100, 80), kBlue);
    auto* above = new Patch(CRect(50, 0, 100, 80), kGreen);
    frame.addView(below);
    frame.addView(above);
    // Clicks are queued here and delivered by idle(). The view added further down is therefore in
    // place for all three, but only the click at (10, 70) falls inside it, and that one passes
    // through to the view below because its mouse is disabled.
    screen.click(CPoint(10, 10));
    screen.click(CPoint(60, 10), kRButton | kShift);
    auto* hidden = new Patch(CRect(0, 60, 100, 80), kGreen);
    hidden->setMouseEnabled(false);
    frame.addView(hidden);
    screen.click(CPoint(10, 70), kLButton | kControl | kAlt);
    frame.idle();
    ASSERT_EQ(below->presses.size(), 2u);
    EXPECT_EQ(below->presses[0].where, CPoint(10, 10));
    EXPECT_EQ(below->presses[0].buttons, kLButton);
    EXPECT_EQ(below->presses[1].buttons, kLButton | kControl | kAlt);
    ASSERT_EQ(above->presses.size(), 1u);
    EXPECT_EQ(above->presses[0].buttons, kRButton | kShift);
    EXPECT_TRUE(screen.scriptDone());
    EXPECT_EQ(screen.getMouseButtons(), 0);
}

TEST_F(OffscreenFrame, ScriptedDragFollowsMovesBeyondTheDragSquare) {
    auto* patch = new Patch(CRect(0, 0, 100, 80), kBlue);
    frame.addView(patch);
    screen.press(CPoint(20, 20));
    // Two pixels away on each axis stays inside the square, while three, as in the next move,
    // leaves it. After a reported move the square is centred on the new point.
    screen.moveTo(CPoint(22, 18)); // inside the 4 x 4 square: no drag yet
    screen.moveTo(CPoint(23, 20)); // leaves it
    screen.moveTo(CPoint(40, 50));
    screen.moveTo(CPoint(41, 50)); // within the square around (40, 50)
    screen.release();
    screen.press(CPoint(5, 5), kRButton); // a right drag is no drag
    screen.moveTo(CPoint(30, 30));
    screen.release();
    screen.press(CPoint(70, 70));
    screen.moveTo(CPoint(90, 70)); // the script ends with the button held: it counts as released
    frame.idle();
    ASSERT_EQ(patch->presses.size(), 3u);
    // The first press yields (23, 20) and (40, 50), the right-button press nothing, and the third
    // (90, 70).
    EXPECT_EQ(patch->drags, (std::vector<CPoint>{{23, 20}, {40, 50}, {90, 70}}));
    EXPECT_EQ(screen.getMouseButtons(), 0);
    EXPECT_EQ(screen.getMouseLocation(), CPoint(90, 70));
}

namespace {
// Closes the window from inside its own click, as a host may do from idle.
class Closer : public CView {
public:
    // Takes the test's pointer by reference, so that the handler can null it and the test can see
    // that the frame is gone.
    Closer(CFrame*& owner, bool& deleted) : CView(CRect(0, 0, 100, 80)), owner(owner), deleted(deleted) {}
    ~Closer() override { deleted = true; }
    void mouse(CDrawContext* c, CPoint&, int32_t) override {
        // Runs while the frame's own idle() is still on the stack. The view and the context have
        // to survive this line, since the handler goes on using both.
        delete owner;
        owner = nullptr;
        EXPECT_FALSE(deleted) << "the frame keeps a clicked view until its handler returns";
        EXPECT_EQ(getFrame(), nullptr);
        c->getMouseButtons(); // the context is still there
    }
    CFrame*& owner;
    bool& deleted;
};
} // namespace

TEST(OffscreenFrameLifetime, FrameDeletedInsideAClickHandler) {
    bool deleted = false;
    CFrame* owner = new CFrame(CRect(0, 0, 100, 80), nullptr, nullptr);
    owner->addView(new Closer(owner, deleted));
    owner->getOffscreen()->click(CPoint(5, 5));
    owner->getOffscreen()->click(CPoint(6, 6)); // never delivered: the frame is gone
    // Called through owner, which is null by the time it returns. The reference that kept the
    // clicked view alive is dropped by then as well, so the deleted flag can be checked right
    // after.
    owner->idle();
    EXPECT_EQ(owner, nullptr);
    EXPECT_TRUE(deleted);
}
