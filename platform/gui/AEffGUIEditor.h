#pragma once
// AEffGUIEditor: an effect's editor built on a toolkit frame. It holds the
// editor rectangle (top 0, left 0; the subclass sets bottom and right) and
// the frame, which the subclass creates in open and deletes in close (null
// while closed). Its constructor makes it the effect's editor.
// The content scale: the host's request when it made a usable one, otherwise
// the environment's (scaleFromEnvironment, read once when first needed).
// The rectangle stays in window pixels of the design space; the host sees it
// scaled, and the frame draws at the scale.
#include "platform/gui/Scaling.h"
#include "platform/vst/AEffEditor.h"

namespace VSTGUI { class CFrame; }

class AEffGUIEditor : public AEffEditor {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override = default;

    bool getRect(ERect** rect) override; // scaled
    // Snapped to a step of 0.25; a factor outside 1..4 is refused and leaves
    // the environment's. An open window is resized, and the host told.
    bool setContentScale(float factor) override;
    const VSTGUI::CScaling& getScaling();
    bool open(void* ptr) override;   // stores the parent window
    void close() override;
    // Unless an idle pass is already running, lets the frame handle its events
    // and redraw what is dirty.
    void idle() override;
    bool isOpen() const override { return frame != nullptr; }
    int eventDescriptor() override; // the open frame's window's
    // The idle work inside tracking loops: the frame's pending redraws and the
    // host's idle.
    virtual void doIdleStuff();

    VSTGUI::CFrame* getFrame() const { return frame; }

protected:
    ERect rect{0, 0, 0, 0};
    VSTGUI::CFrame* frame = nullptr;

private:
    void applyScaling();

    bool inIdle = false;
    double hostScale = 0.0;        // 0 while the host asked for no usable scale
    double environmentScale = 0.0; // 0 until read
    VSTGUI::CScaling scaling;
    ERect scaledRect{0, 0, 0, 0};
};
