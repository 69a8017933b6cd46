#pragma once
// CX11Window: the X11 backend of a frame. It opens its own Display
// connection, creates a child window of the host's parent window, draws with
// cairo into a back buffer and copies it to the window (XPutImage). Events
// are handled only when the frame idles: there is no thread. When the window
// is destroyed under us (the host closed its parent) the backend turns inert:
// no buttons, no drags, menus dismissed. At a content scale the window and
// its back buffer have the scaled size; events and drawing are mapped at this
// border, so the frame and its views see window pixels of the design space.
#include "platform/gui/PlatformWindow.h"
#include "platform/gui/X11DrawContext.h"
#include <X11/Xlib.h>
#include <cstdint>
#include <memory>

namespace VSTGUI {

class CFrame;

class CX11Window : public CPlatformWindow {
public:
    // Null when there is no X display or the parent is no window.
    static std::unique_ptr<CX11Window> open(CFrame* frame, unsigned long parent, int32_t width, int32_t height,
                                            const CScaling& scaling);
    ~CX11Window() override;

    CDrawContext* getContext() override { return context.get(); }
    bool nextMouseDown(CPoint& where, int32_t& buttons, float& wheel) override;
    void showPainted(const CRect& rect) override;
    void setScaling(const CScaling& scaling) override;
    const CScaling& getScaling() const { return context->getScaling(); }
    bool popupMenu(COptionMenu* menu, CPoint where, COptionMenu*& chosenMenu, int32_t& chosenIndex) override;

    void serveEvents() override;
    int eventDescriptor() const override { return ConnectionNumber(display); }
    // The frame is gone: destroy the window now and stay inert.
    void detach() override;

    // For the tracking loops: the pointer now (false when the window is lost).
    bool queryPointer(CPoint& where, int32_t& buttons);
    void runFrameIdle();
    bool isLost() const { return lost; }
    Display* getDisplay() const { return display; }
    unsigned long getWindow() const { return window; }

    CX11Window(CFrame* frame, Display* display, unsigned long window, int32_t width, int32_t height,
               const CScaling& scaling);
    CX11Window(const CX11Window&) = delete;
    CX11Window& operator=(const CX11Window&) = delete;

    // Copies rect (device pixels) of an RGB24 image to a window of this connection.
    void blit(unsigned long target, GC targetGC, Visual* targetVisual, int targetDepth, cairo_surface_t* image,
              const CRect& rect);
    // Handles one event of this connection; true for a press or a wheel
    // notch in the window (as nextMouseDown reports them).
    bool handleEvent(const XEvent& event, CPoint& where, int32_t& buttons, float& wheel);

private:
    bool checkErrors(); // true when the window was lost to an X error
    void showDevice(const CRect& rect);

    CFrame* frame;
    Display* display;
    unsigned long window;
    std::unique_ptr<CX11DrawContext> context;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    bool lost = false;
};

} // namespace VSTGUI
