// The GUI editor base as the effect base and a host drive it: attachment,
// rectangle, idle, the host closing the editor from inside a drag, and the
// content scale from the host's request and the environment.
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/Frame.h"
#include "platform/gui/OffscreenContext.h"
#include "platform/vst/AudioEffectX.h"
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

using namespace VSTGUI;

namespace {
// Extra work for the host's idle callback, set by a test. It is a global because the callback is a
// plain function and gets no pointer to the fixture. The lambdas stored here capture test objects
// by reference, so the fixture clears it before and after each test.
std::function<void()> onHostIdle;
int hostIdles = 0;
std::vector<std::pair<int, int>> sizeRequests; // audioMasterSizeWindow's width and height

VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*, float) {
    if (opcode == audioMasterIdle) {
        // Counted before the hook runs, so an idle in which the hook closes the editor is
        // included.
        ++hostIdles;
        if (onHostIdle) onHostIdle();
    }
    if (opcode == audioMasterSizeWindow) sizeRequests.emplace_back(index, static_cast<int>(value));
    return 0;
}

struct Effect : AudioEffect {
    Effect() : AudioEffect(host, 1, 1) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

// A view that drags like the editor's curve view, with the editor's idle work.
class Dragger : public CView {
public:
    explicit Dragger(bool& deleted) : CView(CRect(0, 0, 50, 40)), deleted(deleted) {}
    ~Dragger() override { deleted = true; }
    void draw(CDrawContext*) override { ++draws; }
    void mouse(CDrawContext* c, CPoint&, int32_t) override {
        while (c->getMouseButtons()) {
            if (!c->waitDrag()) continue;
            ++moves;
            // This reaches the host's idle callback, which may close the editor and delete the
            // frame while the loop is running. The next getMouseButtons() must then answer 0,
            // because the view no longer has an editor to ask.
            getEditor()->doIdleStuff();
        }
        redrawRect(c, getViewSize()); // harmless once the window is gone
    }
    bool& deleted;
    int draws = 0, moves = 0;
};

class Editor : public AEffGUIEditor {
public:
    // The size at scale 1 is 50 wide and 40 high. The expected sizes in the scale tests are
    // multiples of these two numbers.
    explicit Editor(AudioEffect* e) : AEffGUIEditor(e) { rect.bottom = 40; rect.right = 50; }
    bool open(void* parent) override {
        AEffGUIEditor::open(parent);
        // Passing this as the editor is what lets the view reach doIdleStuff() through
        // getEditor(). The frame takes over the view added below.
        frame = new CFrame(CRect(0, 0, rect.right, rect.bottom), parent, this);
        view = new Dragger(viewDeleted);
        frame->addView(view);
        return true;
    }
    void close() override {
        // The view goes first, then the frame, and the pointer is nulled before the base class
        // closes. This may run from inside the view's own mouse handler, so the view can outlive
        // its removal until that handler returns.
        frame->removeView(frame->getView(0), true);
        delete frame;
        frame = nullptr;
        AEffGUIEditor::close();
    }
    // Valid only between open() and close(). After closing, tests look at viewDeleted, which lives
    // in the editor and not in the view.
    Dragger* view = nullptr;
    bool viewDeleted = false;
};

struct GUIEditor : ::testing::Test {
    Effect effect;
    Editor* editor = new Editor(&effect); // the effect deletes it
    void SetUp() override { hostIdles = 0; onHostIdle = nullptr; }
    void TearDown() override { onHostIdle = nullptr; }
};
} // namespace

TEST_F(GUIEditor, AttachesToItsEffectAndAnswersItsRectangle) {
    EXPECT_EQ(effect.getEditor(), editor);
    EXPECT_TRUE(effect.getAeffect()->flags & effFlagsHasEditor);
    ERect* r = nullptr;
    // The dispatcher stores the address of the editor's own rectangle in r, so there is nothing to
    // free.
    ASSERT_EQ(effect.dispatcher(effEditGetRect, 0, 0, &r, 0), 1);
    EXPECT_EQ(r->top, 0);
    EXPECT_EQ(r->left, 0);
    EXPECT_EQ(r->bottom, 40);
    EXPECT_EQ(r->right, 50);
    EXPECT_FALSE(editor->isOpen());
    effect.dispatcher(effEditIdle, 0, 0, nullptr, 0); // closed: nothing to do
}

TEST_F(GUIEditor, IdleDrawsTheOpenWindowAndDoIdleStuffServesTheHost) {
    ASSERT_EQ(effect.dispatcher(effEditOpen, 0, 0, nullptr, 0), 1);
    ASSERT_TRUE(editor->isOpen());
    effect.dispatcher(effEditIdle, 0, 0, nullptr, 0);
    EXPECT_EQ(editor->view->draws, 1);
    editor->view->setDirty();
    editor->doIdleStuff();
    EXPECT_EQ(editor->view->draws, 2);
    // One call, from doIdleStuff(): the effEditIdle above drew the window without calling the host
    // back.
    EXPECT_EQ(hostIdles, 1);
    // The host idling the editor from inside its own idle finds a pass running.
    onHostIdle = [&] { editor->view->setDirty(); effect.dispatcher(effEditIdle, 0, 0, nullptr, 0); };
    // Nothing is dirty before this call. The hook makes the mark and then idles the editor again
    // within the running pass, and the count shows that this ends in exactly one more draw.
    editor->doIdleStuff();
    EXPECT_EQ(editor->view->draws, 3);
    effect.dispatcher(effEditClose, 0, 0, nullptr, 0);
    EXPECT_TRUE(editor->viewDeleted);
    EXPECT_FALSE(editor->isOpen());
}

TEST_F(GUIEditor, HostClosingTheEditorDuringADragEndsTheDrag) {
    effect.dispatcher(effEditOpen, 0, 0, nullptr, 0);
    COffscreenContext& screen = *editor->getFrame()->getOffscreen();
    screen.press(CPoint(10, 10));
    // Queues moves to x 20, 25, 30 and 35, each far enough from the last to count as a drag. The
    // host closes the editor at the first, so the other three must not reach the loop.
    for (int x = 20; x < 40; x += 5) screen.moveTo(CPoint(x, 10));
    screen.release();
    onHostIdle = [&] { effect.dispatcher(effEditClose, 0, 0, nullptr, 0); };
    // The close happens inside this call and destroys the context, so screen must not be used
    // afterwards.
    effect.dispatcher(effEditIdle, 0, 0, nullptr, 0);
    EXPECT_TRUE(editor->viewDeleted);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(hostIdles, 1) << "the drag ended when the window went away";
    onHostIdle = nullptr;
    // And the editor opens again as new.
    effect.dispatcher(effEditOpen, 0, 0, nullptr, 0);
    effect.dispatcher(effEditIdle, 0, 0, nullptr, 0);
    // The count belongs to the new view that open() created, so it starts from zero again.
    EXPECT_EQ(editor->view->draws, 1);
    effect.dispatcher(effEditClose, 0, 0, nullptr, 0);
}

namespace {
struct EffectX : AudioEffectX {
    EffectX() : AudioEffectX(host, 1, 1) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

// The editor's rectangle as the host reads it: width x height.
std::pair<int, int> hostSize(AudioEffect& effect) {
    // Stays null unless an editor answers, so callers attach one to the effect first.
    ERect* r = nullptr;
    effect.dispatcher(effEditGetRect, 0, 0, &r, 0);
    return {r->right - r->left, r->bottom - r->top};
}

VstIntPtr askScale(AudioEffect& effect, float factor) {
    // Index and value together mark the request as a content scale, and the factor travels in the
    // float argument. The reply is 1 when the factor is accepted and 0 when it is refused.
    return effect.dispatcher(effVendorSpecific, kVstContentScaleIndex, kVstContentScaleValue, nullptr, factor);
}

// The scale's sources outside the host: QV_SCALE as given, no X server (so no Xft.dpi).
struct ScaleEnvironment : ::testing::Test {
    // Read while the fixture is constructed, before SetUp() overwrites the variable. It is copied
    // into a string because the pointer from getenv may not survive a later setenv.
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    void SetUp() override {
        setenv("DISPLAY", "", 1);
        unsetenv("QV_SCALE");
        sizeRequests.clear();
    }
    void TearDown() override {
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("QV_SCALE");
    }
};
} // namespace

TEST_F(ScaleEnvironment, HostRequestsScaleTheRectangleInStepsAndBadOnesFallBack) {
    EffectX effect;
    new Editor(&effect);
    // All rows run on one effect, so their order matters: 0.5 after 4.0 shows that a refused
    // factor drops the earlier scale instead of keeping it. Accepted factors are rounded to a
    // step: 1.1 gives 1.0, and 1.2 gives 1.25, so 50 x 40 becomes 62.5 x 50, reported as 63 x 50.
    struct Case { float factor; VstIntPtr reply; int width, height; } cases[] = {
        {2.0f, 1, 100, 80},   {1.5f, 1, 75, 60},    {1.1f, 1, 50, 40},     {1.2f, 1, 63, 50},
        {4.0f, 1, 200, 160},  {0.5f, 0, 50, 40},    {4.2f, 0, 50, 40},     {NAN, 0, 50, 40},
        {INFINITY, 0, 50, 40}, {3.0f, 1, 150, 120}, {-2.0f, 0, 50, 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(askScale(effect, c.factor), c.reply) << c.factor;
        EXPECT_EQ(hostSize(effect), std::make_pair(c.width, c.height)) << c.factor;
    }
    // Other vendor-specific calls are not ours.
    EXPECT_EQ(effect.dispatcher(effVendorSpecific, kVstContentScaleIndex, 0, nullptr, 2.0f), 0);
    // The last row was refused and left the size at 50 x 40. A factor of 2 accepted by mistake
    // would show as 100 x 80.
    EXPECT_EQ(hostSize(effect), std::make_pair(50, 40));
    EXPECT_TRUE(sizeRequests.empty()) << "no window, nothing to resize";
}

TEST_F(ScaleEnvironment, QvScaleAppliesWhereTheHostAsksNoneAndUnusableValuesFallBack) {
    // The text has to be a number to its last character, so "2x" and "1,5" count as unusable, like
    // "9", which is a number but too large. All of these leave the width at 50.
    struct Case { const char* value; int width; } cases[] = {
        {"1.5", 75}, {"3", 150}, {"2.0", 100}, {"1,5", 50}, {"abc", 50}, {"9", 50}, {"", 50}, {"2x", 50},
    };
    for (const Case& c : cases) {
        setenv("QV_SCALE", c.value, 1);
        // Built anew for each value and after setenv, so no scale carries over from the previous
        // row.
        EffectX effect;
        new Editor(&effect);
        EXPECT_EQ(hostSize(effect).first, c.width) << "QV_SCALE=" << c.value;
    }
    setenv("QV_SCALE", "1.5", 1);
    EffectX effect;
    new Editor(&effect);
    EXPECT_EQ(askScale(effect, 2.0f), 1);
    EXPECT_EQ(hostSize(effect).first, 100) << "the host's request comes first";
    // Refusing 7 also cancels the accepted 2. The environment's 1.5 takes over, giving 50 * 1.5 =
    // 75.
    EXPECT_EQ(askScale(effect, 7.0f), 0);
    EXPECT_EQ(hostSize(effect).first, 75) << "then the environment's";
}

TEST_F(ScaleEnvironment, ARequestWhileOpenResizesTheWindowAndTellsTheHost) {
    EffectX effect;
    auto* editor = new Editor(&effect);
    effect.dispatcher(effEditOpen, 0, 0, nullptr, 0);
    effect.dispatcher(effEditIdle, 0, 0, nullptr, 0);
    ASSERT_EQ(editor->getFrame()->getOffscreen()->getWidth(), 50);
    EXPECT_EQ(askScale(effect, 2.0f), 1);
    // The host is told during the request itself, before the next idle, with the new size in its
    // own pixels: 50 * 2 by 40 * 2.
    EXPECT_EQ(sizeRequests, (std::vector<std::pair<int, int>>{{100, 80}}));
    effect.dispatcher(effEditIdle, 0, 0, nullptr, 0);
    // Fetched again after the resize rather than held across it.
    COffscreenContext& screen = *editor->getFrame()->getOffscreen();
    EXPECT_EQ(screen.getWidth(), 100);
    EXPECT_EQ(screen.getHeight(), 80);
    EXPECT_EQ(editor->view->draws, 2) << "drawn again at the new size";
    EXPECT_EQ(askScale(effect, 2.0f), 1);
    EXPECT_EQ(sizeRequests.size(), 1u) << "the same scale resizes nothing";
    effect.dispatcher(effEditClose, 0, 0, nullptr, 0);
    effect.dispatcher(effEditOpen, 0, 0, nullptr, 0);
    // Closing deleted the resized frame, so the scale must have been kept outside it.
    EXPECT_EQ(editor->getFrame()->getOffscreen()->getWidth(), 100) << "it opens again at its scale";
    effect.dispatcher(effEditClose, 0, 0, nullptr, 0);
}
