#pragma once
// AEffGUIEditor: an effect's editor built on a toolkit frame. It holds the
// editor rectangle (top 0, left 0; the subclass sets bottom and right) and
// the frame, which the subclass creates in open and deletes in close (null
// while closed). Its constructor makes it the effect's editor.
#include "platform/vst/AEffEditor.h"

namespace VSTGUI { class CFrame; }

class AEffGUIEditor : public AEffEditor {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override = default;

    bool getRect(ERect** rect) override;
    bool open(void* ptr) override;   // stores the parent window
    void close() override;
    // Unless an idle pass is already running, lets the frame handle its events
    // and redraw what is dirty.
    void idle() override;
    bool isOpen() const override { return frame != nullptr; }
    // The idle work inside tracking loops: the frame's pending redraws and the
    // host's idle.
    virtual void doIdleStuff();

    VSTGUI::CFrame* getFrame() const { return frame; }

protected:
    ERect rect{0, 0, 0, 0};
    VSTGUI::CFrame* frame = nullptr;

private:
    bool inIdle = false;
};
