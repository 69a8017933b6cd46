// The GUI editor base as the effect base and a host drive it: attachment,
// rectangle, idle, and the host closing the editor from inside a drag.
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/Frame.h"
#include "platform/gui/OffscreenContext.h"
#include "platform/vst/AudioEffect.h"
#include <functional>
#include <gtest/gtest.h>

using namespace VSTGUI;

namespace {
std::function<void()> onHostIdle;
int hostIdles = 0;

VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode == audioMasterIdle) {
        ++hostIdles;
        if (onHostIdle) onHostIdle();
    }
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
            getEditor()->doIdleStuff();
        }
        redrawRect(c, getViewSize()); // harmless once the window is gone
    }
    bool& deleted;
    int draws = 0, moves = 0;
};

class Editor : public AEffGUIEditor {
public:
    explicit Editor(AudioEffect* e) : AEffGUIEditor(e) { rect.bottom = 40; rect.right = 50; }
    bool open(void* parent) override {
        AEffGUIEditor::open(parent);
        frame = new CFrame(CRect(0, 0, rect.right, rect.bottom), parent, this);
        view = new Dragger(viewDeleted);
        frame->addView(view);
        return true;
    }
    void close() override {
        frame->removeView(frame->getView(0), true);
        delete frame;
        frame = nullptr;
        AEffGUIEditor::close();
    }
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
    EXPECT_EQ(hostIdles, 1);
    // The host idling the editor from inside its own idle finds a pass running.
    onHostIdle = [&] { editor->view->setDirty(); effect.dispatcher(effEditIdle, 0, 0, nullptr, 0); };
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
    for (int x = 20; x < 40; x += 5) screen.moveTo(CPoint(x, 10));
    screen.release();
    onHostIdle = [&] { effect.dispatcher(effEditClose, 0, 0, nullptr, 0); };
    effect.dispatcher(effEditIdle, 0, 0, nullptr, 0);
    EXPECT_TRUE(editor->viewDeleted);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(hostIdles, 1) << "the drag ended when the window went away";
    onHostIdle = nullptr;
    // And the editor opens again as new.
    effect.dispatcher(effEditOpen, 0, 0, nullptr, 0);
    effect.dispatcher(effEditIdle, 0, 0, nullptr, 0);
    EXPECT_EQ(editor->view->draws, 1);
    effect.dispatcher(effEditClose, 0, 0, nullptr, 0);
}
