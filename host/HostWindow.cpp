/*
 * Holds the X11 side of an editor run: it opens a window of fixed size, watches for its closing,
 * loads the sound to loop and saves the window's pixels as a PNG. A CHostWindow must be connected
 * before it is opened, and both closed() and the destructor depend on its window being 0 once the
 * server has destroyed it. The sound loader and the screenshot keep no state between calls.
 */
#include "host/HostWindow.h"

#include "host/Drawing.h"
#include "host/WavFile.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr long long kMaxLoopSeconds = 600;
}

CHostWindow::~CHostWindow() {
    // The window goes before its connection. A window already reported as destroyed is 0 here, as
    // destroying it again would raise an X error, which by default ends the process.
    if (window) XDestroyWindow(display, window);
    if (display) XCloseDisplay(display);
}

bool CHostWindow::connect() {
    display = XOpenDisplay(nullptr);
    return display != nullptr;
}

void CHostWindow::open(int width, int height, const std::string& title) {
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0,
                                 WhitePixel(display, DefaultScreen(display)));
    XStoreName(display, window, title.c_str());
    // Without this protocol a window manager typically cuts the client's connection on close; with
    // it, closed() receives a message instead.
    deleteMessage = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteMessage, 1);
    // Needed for DestroyNotify to arrive; the close message is delivered without any mask.
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    // Waits until the server has handled the requests, so the window exists for any other
    // connection that is given its id.
    XSync(display, False);
}

bool CHostWindow::resize(int width, int height) {
    if (!window || width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    XSizeHints* hints = XAllocSizeHints(); // the editor has a fixed size
    // Equal minimum and maximum sizes keep the user from resizing the window. They are set before
    // the resize so that a window manager does not hold the window to an earlier fixed size.
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
    XResizeWindow(display, window, width, height);
    XSync(display, False);
    return true;
}

bool CHostWindow::closed() {
    // Empties the queue without blocking, so it can be called from an idle loop. Events other than
    // the two below are dropped. After a close message the window still exists; only DestroyNotify
    // clears the handle.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteMessage) return true;
        if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
            window = 0;
            return true;
        }
    }
    return false;
}

bool loadLoopSound(const SHostOptions& opt, SLoopSound& sound, int& rate, std::string& error) {
    rate = opt.rate ? opt.rate : 44100;
    if (!opt.input.empty()) {
        CWavReader reader;
        if (!reader.open(opt.input, error)) return false;
        if (reader.channels() > 2) {
            error = opt.input + " has " + std::to_string(reader.channels()) + " channels; qvhost takes mono or stereo";
            return false;
        }
        sound.channels = reader.channels();
        rate = opt.rate ? opt.rate : reader.sampleRate();
        // The loop is held in memory: at most its first ten minutes.
        const long long frames = std::min<long long>(reader.frames(), kMaxLoopSeconds * reader.sampleRate());
        sound.samples.resize(static_cast<size_t>(frames) * sound.channels);
        if (reader.read(sound.samples.data(), frames) != frames) {
            error = "cannot read " + opt.input + ": " + reader.lastError();
            return false;
        }
        if (sound.samples.empty()) {
            error = opt.input + " holds no audio";
            return false;
        }
    }
    // --rate was checked while parsing and 44100 is in range, so only a file's own rate can fail
    // here.
    if (rate < kMinRate || rate > kMaxRate) {
        error = opt.input + " has a sample rate of " + std::to_string(rate) + " Hz; give --rate 8000 to 384000";
        return false;
    }
    return true;
}

bool writeScreenshot(Display* display, Window window, int width, int height, const std::string& path,
                     std::string& error) {
    XSync(display, False);
    // The server reads a window's pixels only where it is on the screen.
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    if (width > screenWidth || height > screenHeight) {
        error = "the window (" + std::to_string(width) + " x " + std::to_string(height) +
                ") is larger than the screen (" + std::to_string(screenWidth) + " x " + std::to_string(screenHeight) +
                "): no screenshot";
        return false;
    }
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) {
        error = "cannot read the window's pixels for " + path;
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto channel = [](unsigned long pixel, unsigned long mask) {
        // A mask of zero has no lowest bit, and the loop below would not find an end.
        if (!mask) return 0ul;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long top = mask >> shift;
        // Scales a channel of any width to 0 to 255: for the mask 0xF800 shift is 11 and top 31,
        // so 31 becomes 255 and 16 becomes 131.
        return ((pixel & mask) >> shift) * 255 / top;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            uint32_t rgb = (channel(p, image->red_mask) << 16) | (channel(p, image->green_mask) << 8) |
                           channel(p, image->blue_mask);
            // Cairo's RGB24 pixel is a 32-bit word in the machine's byte order, and rows are
            // stride bytes apart.
            std::memcpy(data + y * stride + 4 * x, &rgb, 4);
        }
    // Cairo has to be told that the pixels were changed behind its back.
    cairo_surface_mark_dirty(surface);
    XDestroyImage(image);
    return writePngAndDestroy(surface, path, error);
}
