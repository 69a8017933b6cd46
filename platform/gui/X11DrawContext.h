#pragma once
// CX11DrawContext: the X11 backend's context. It draws into a back buffer
// (so the window shows exactly the offscreen render) that CX11Window copies
// to the window; the pointer state is polled from the X server (XQueryPointer).
#include "platform/gui/ImageDrawContext.h"

namespace VSTGUI {

class CX11Window;

class CX11DrawContext : public CImageDrawContext {
public:
    CX11DrawContext(CX11Window& window, int32_t width, int32_t height, const CScaling& scaling)
        : CImageDrawContext(width, height, scaling), window(window) {}

    int32_t getMouseButtons() override;
    // Polls the pointer every few milliseconds, serving exposes and the
    // frame's idle work, until it leaves the 4 x 4 square centred on its
    // position with the left button held (true) or the button is up (false).
    bool waitDrag() override;
    CPoint getMouseLocation() override;

private:
    CX11Window& window;
};

} // namespace VSTGUI
