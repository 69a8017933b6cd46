#pragma once
// CFrame: the editor window. It holds the views (taking over the reference
// given to addView), paints its background under them and draws what is dirty
// at idle. Its backend is chosen by the parent window:
//   - a non-null parent is an X11 window id (what the host passes to the
//     editor-open opcode): the frame is a child window of it, drawn with cairo;
//   - a null parent (or no X display) gives the offscreen backend, a pixel
//     buffer with a scripted mouse and menu (getOffscreen), for tests and images.
// Both draw at the editor's content scale (1 without an editor); the views'
// coordinates are those of the frame's size at every scale.
#include "platform/gui/PlatformWindow.h"
#include "platform/gui/Scaling.h"
#include "platform/gui/View.h"
#include <memory>
#include <vector>

namespace VSTGUI {

class COffscreenContext;

class CFrame : public CView {
public:
    CFrame(const CRect& size, void* parentWindow, AEffGUIEditor* editor);
    ~CFrame() override;

    void setBackgroundColor(const CColor& colour) { background = colour; }
    CColor getBackgroundColor() const { return background; }

    bool addView(CView* view);
    // release: drop the frame's reference (deleting the view at zero).
    bool removeView(CView* view, bool release = true);
    bool removeAll(bool release = true);
    CView* getView(int32_t index) const; // in order of addition; null outside
    int32_t getNbViews() const { return static_cast<int32_t>(views.size()); }

    void setDirty(bool state = true) override; // marks or clears every view too
    bool isDirty() const override;             // the frame or any view

    // Handles the window's events (clicks reach the views' mouse; inside a
    // click's tracking loop only exposes) and draws the whole frame when
    // anything is dirty.
    void idle();
    // The editor's and the host's idle work, for tracking loops; without an
    // editor the frame's own pending redraws.
    void doIdleStuff();
    AEffGUIEditor* getEditor() const { return editor; }

    void draw(CDrawContext* context) override;   // background, then the views
    // A click or a wheel notch goes to the last-added view whose mouseable area holds it.
    void mouse(CDrawContext* context, CPoint& where, int32_t buttons = -1) override;
    bool onWheel(CDrawContext* context, const CPoint& where, float distance, int32_t buttons) override;
    // Draws rect at once, clipped, background first, and shows it.
    void drawRect(CDrawContext* context, const CRect& rect);

    // Resizes the window (and its back buffer) to the frame's size at the
    // scale and redraws everything; the views keep their coordinates.
    void setScaling(const CScaling& scaling);

    CDrawContext* getContext() const { return window->getContext(); }
    CPlatformWindow* getPlatformWindow() const { return window.get(); }
    // The offscreen backend, or null when the frame is an X11 window.
    COffscreenContext* getOffscreen() const { return offscreen; }
    bool isTracking() const { return trackingDepth > 0; }

private:
    void drawDirty();

    AEffGUIEditor* editor;
    CColor background = kWhiteCColor;
    std::vector<CView*> views;
    std::shared_ptr<CPlatformWindow> window;
    COffscreenContext* offscreen = nullptr;
    std::shared_ptr<bool> alive; // false once destroyed, seen by a running idle
    int32_t trackingDepth = 0;   // > 0 while a click is being handled
};

} // namespace VSTGUI
