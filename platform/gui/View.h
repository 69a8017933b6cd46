#pragma once
// CView: a rectangle of the editor window that draws itself and takes mouse
// clicks. Views are reference-counted as the toolkit does: `new` gives one
// reference, `remember` adds one, `forget` drops one and deletes the view at
// zero. A frame takes over the caller's reference in addView.
// Coordinates are window pixels of the design space at every content scale
// (the frame has no nested containers).
#include "platform/gui/DrawContext.h"
#include <atomic>

class AEffGUIEditor;

namespace VSTGUI {

class CFrame;

class CView {
public:
    explicit CView(const CRect& size);
    virtual ~CView() = default;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    void remember() { ++references; }
    void forget();
    int32_t getNbReference() const { return references; }

    virtual void draw(CDrawContext* context);
    // buttons: the CButton mask of the press.
    virtual void mouse(CDrawContext* context, CPoint& where, int32_t buttons = -1);
    // A wheel turned over the view by distance notches (positive away from
    // the user); buttons holds the modifiers. False when the view ignores it.
    virtual bool onWheel(CDrawContext*, const CPoint&, float /*distance*/, int32_t /*buttons*/) { return false; }

    // The dirty mark may be set from any thread; the frame's idle draws it.
    virtual void setDirty(bool state = true) { dirty = state; }
    virtual bool isDirty() const { return dirty; }

    void setTransparency(bool state) { transparent = state; }
    bool getTransparency() const { return transparent; }
    void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    CRect& getMouseableArea(CRect& rect) const { return rect = mouseableArea; }
    void setMouseEnabled(bool state) { mouseEnabled = state; }
    bool getMouseEnabled() const { return mouseEnabled; }

    // Moves/resizes the view; the mouseable area follows. invalid marks it dirty.
    virtual void setViewSize(const CRect& rect, bool invalid = true);
    CRect& getViewSize(CRect& rect) const { return rect = size; }
    const CRect& getViewSize() const { return size; }

    // Draws rect at once with context, clipped to rect and the view, over the
    // frame's background (nothing happens outside a frame).
    void redrawRect(CDrawContext* context, const CRect& rect);
    // The pointer position now, in window pixels.
    void getMouseLocation(CDrawContext* context, CPoint& point);

    CFrame* getFrame() const { return frame; }
    // The editor the frame was created with (null outside a frame).
    AEffGUIEditor* getEditor() const;

protected:
    friend class CFrame;
    CRect size;
    CRect mouseableArea;
    CFrame* frame = nullptr; // set while the view is in a frame
    bool transparent = false;
    bool mouseEnabled = true;

private:
    std::atomic<bool> dirty{false};
    int32_t references = 1;
};

} // namespace VSTGUI
