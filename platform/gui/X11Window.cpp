#include "platform/gui/X11Window.h"
#include "platform/gui/Frame.h"
#include "platform/gui/X11PopupMenu.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <cstdlib>
#include <map>
#include <mutex>

namespace VSTGUI {

namespace {
// X errors on our own connections (a window destroyed by the host, a stale
// parent id) are recorded instead of ending the process, as Xlib's default
// handler would; errors on the host's connections go to its handler.
std::mutex errorLock;
std::map<Display*, int> errorsByDisplay;
XErrorHandler previousHandler = nullptr;

int onXError(Display* display, XErrorEvent* event) {
    {
        std::lock_guard<std::mutex> lock(errorLock);
        auto it = errorsByDisplay.find(display);
        if (it != errorsByDisplay.end()) {
            it->second = event->error_code;
            return 0;
        }
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

void registerDisplay(Display* display) {
    std::lock_guard<std::mutex> lock(errorLock);
    XErrorHandler current = XSetErrorHandler(onXError);
    if (current != onXError) previousHandler = current;
    errorsByDisplay[display] = 0;
}

void unregisterDisplay(Display* display) {
    std::lock_guard<std::mutex> lock(errorLock);
    errorsByDisplay.erase(display);
    if (!errorsByDisplay.empty()) return;
    // The host may unload the plug-in once its windows are gone: hand the
    // handler back, unless someone installed another over ours meanwhile.
    XErrorHandler current = XSetErrorHandler(previousHandler);
    if (current != onXError) XSetErrorHandler(current);
    previousHandler = nullptr;
}

int takeError(Display* display) {
    std::lock_guard<std::mutex> lock(errorLock);
    int& code = errorsByDisplay[display];
    int result = code;
    code = 0;
    return result;
}

int32_t buttonsFromState(unsigned int state) {
    int32_t b = 0;
    if (state & Button1Mask) b |= kLButton;
    if (state & Button2Mask) b |= kMButton;
    if (state & Button3Mask) b |= kRButton;
    if (state & ShiftMask) b |= kShift;
    if (state & ControlMask) b |= kControl;
    if (state & Mod1Mask) b |= kAlt;
    return b;
}
} // namespace

std::unique_ptr<CX11Window> CX11Window::open(CFrame* frame, unsigned long parent, int32_t width, int32_t height,
                                             const CScaling& scaling) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    registerDisplay(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
    Window child = XCreateWindow(display, parent, 0, 0, scaling.toDevice(width), scaling.toDevice(height), 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XMapWindow(display, child);
    // Some hosts reparent or map their window late: make sure the server has
    // our child before the first draw, and learn now whether the parent exists.
    XSync(display, False);
    if (takeError(display)) {
        XDestroyWindow(display, child);
        XSync(display, False);
        unregisterDisplay(display);
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<CX11Window>(new CX11Window(frame, display, child, width, height, scaling));
}

CX11Window::CX11Window(CFrame* frame, Display* display, unsigned long window, int32_t width, int32_t height,
                       const CScaling& scaling)
    : frame(frame), display(display), window(window), context(new CX11DrawContext(*this, width, height, scaling)) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    visual = attributes.visual;
    depth = attributes.depth;
    gc = XCreateGC(display, window, 0, nullptr);
}

CX11Window::~CX11Window() {
    detach();
    XFreeGC(display, gc);
    XSync(display, False);
    unregisterDisplay(display);
    XCloseDisplay(display);
}

void CX11Window::detach() {
    frame = nullptr;
    if (!lost) XDestroyWindow(display, window);
    lost = true;
    XSync(display, False);
    takeError(display);
}

bool CX11Window::checkErrors() {
    if (takeError(display)) lost = true;
    return lost;
}

bool CX11Window::handleEvent(const XEvent& event, CPoint& where, int32_t& buttons, float& wheel) {
    if (event.xany.window != window) return false;
    switch (event.type) {
    case Expose:
        showDevice(CRect(event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                         event.xexpose.y + event.xexpose.height));
        return false;
    case DestroyNotify:
        lost = true;
        return false;
    case ButtonPress: {
        const unsigned int b = event.xbutton.button;
        int32_t button = b == Button1 ? kLButton : b == Button2 ? kMButton : b == Button3 ? kRButton : 0;
        wheel = b == Button4 ? 1.0f : b == Button5 ? -1.0f : 0.0f;
        if (!button && wheel == 0.0f) return false; // the horizontal wheel, extra buttons
        where = getScaling().toDesign(CPoint(event.xbutton.x, event.xbutton.y));
        buttons = button | buttonsFromState(event.xbutton.state & ~(Button1Mask | Button2Mask | Button3Mask));
        return true;
    }
    default:
        return false; // releases and motion matter only to tracking loops, which poll
    }
}

bool CX11Window::nextMouseDown(CPoint& where, int32_t& buttons, float& wheel) {
    if (checkErrors()) return false;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (handleEvent(event, where, buttons, wheel) && !lost) return true;
    }
    checkErrors();
    return false;
}

void CX11Window::serveEvents() {
    CPoint where;
    int32_t buttons;
    float wheel;
    while (nextMouseDown(where, buttons, wheel)) {
    }
}

void CX11Window::showPainted(const CRect& rect) {
    showDevice(getScaling().toDevice(rect));
}

void CX11Window::showDevice(const CRect& rect) {
    if (lost) return;
    blit(window, gc, visual, depth, context->getSurface(), rect);
    XFlush(display);
}

void CX11Window::setScaling(const CScaling& scaling) {
    context->setScaling(scaling);
    if (lost) return;
    XResizeWindow(display, window, context->getWidth(), context->getHeight());
    XSync(display, False);
    checkErrors();
}

namespace {
// value (0..255) scaled into the bits of a visual's channel mask.
unsigned long channel(unsigned long mask, uint32_t value) {
    if (!mask) return 0;
    int shift = __builtin_ctzl(mask);
    unsigned long top = mask >> shift;
    return ((value * top + 127) / 255) << shift;
}
} // namespace

void CX11Window::blit(unsigned long target, GC targetGC, Visual* targetVisual, int targetDepth, cairo_surface_t* image,
                      const CRect& rect) {
    cairo_surface_flush(image);
    int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    CRect area = rect.intersection(CRect(0, 0, width, height));
    if (area.isEmpty()) return;
    char* pixels = reinterpret_cast<char*>(cairo_image_surface_get_data(image));
    int stride = cairo_image_surface_get_stride(image);
    XImage* xi = XCreateImage(display, targetVisual, targetDepth, ZPixmap, 0, nullptr, width, height, 32, 0);
    if (!xi) return;
    // The back buffer holds 0x00RRGGBB in 32-bit pixels: the layout of the
    // usual TrueColor visuals, which take it as it is; others pixel by pixel.
    bool direct = xi->bits_per_pixel == 32 && xi->bytes_per_line == stride && xi->byte_order == LSBFirst &&
                  targetVisual->red_mask == 0xff0000 && targetVisual->green_mask == 0xff00 &&
                  targetVisual->blue_mask == 0xff;
    if (direct) {
        xi->data = pixels;
    } else {
        xi->data = static_cast<char*>(std::calloc(size_t(xi->bytes_per_line) * height, 1));
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                uint32_t p = reinterpret_cast<const uint32_t*>(pixels + y * stride)[x];
                XPutPixel(xi, x, y,
                          channel(targetVisual->red_mask, (p >> 16) & 0xff) |
                              channel(targetVisual->green_mask, (p >> 8) & 0xff) |
                              channel(targetVisual->blue_mask, p & 0xff));
            }
    }
    XPutImage(display, target, targetGC, xi, area.left, area.top, area.left, area.top, area.width(), area.height());
    if (direct) xi->data = nullptr; // the pixels are cairo's
    XDestroyImage(xi);
}

bool CX11Window::queryPointer(CPoint& where, int32_t& buttons) {
    if (lost) return false;
    Window root, child;
    int rootX, rootY, x, y;
    unsigned int mask;
    if (!XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask) || checkErrors()) return false;
    where = getScaling().toDesign(CPoint(x, y));
    buttons = buttonsFromState(mask);
    return true;
}

void CX11Window::runFrameIdle() {
    if (frame) frame->doIdleStuff();
}

bool CX11Window::popupMenu(COptionMenu* menu, CPoint where, COptionMenu*& chosenMenu, int32_t& chosenIndex) {
    if (lost) return false;
    return CX11PopupMenu::run(*this, menu, where, chosenMenu, chosenIndex);
}

} // namespace VSTGUI
