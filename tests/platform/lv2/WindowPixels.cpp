#include "tests/platform/lv2/WindowPixels.h"

#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdint>

long differingPixels(Display* display, Window window, const std::string& png, int width, int height, int firstRow)
{
    return differingPixels(display, window, png, SArea{0, firstRow, width, height - firstRow});
}

long differingPixels(Display* display, Window window, const std::string& png, SArea area)
{
    cairo_surface_t* expected = cairo_image_surface_create_from_png(png.c_str());
    XImage* image = XGetImage(display, window, area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
    long differing = -1;
    if (image && cairo_surface_status(expected) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(expected) >= area.x + area.width &&
        cairo_image_surface_get_height(expected) >= area.y + area.height) {
        differing = 0;
        const unsigned char* data = cairo_image_surface_get_data(expected);
        const int stride = cairo_image_surface_get_stride(expected);
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x) {
                const unsigned char* at = data + (area.y + y) * stride + 4 * (area.x + x);
                const uint32_t want = *reinterpret_cast<const uint32_t*>(at) & 0xffffff;
                differing += (XGetPixel(image, x, y) & 0xffffff) != want;
            }
    }
    if (image)
        XDestroyImage(image);
    cairo_surface_destroy(expected);
    return differing;
}

long differingPixels(Display* display, Window a, Window b, int width, int height)
{
    XImage* first = XGetImage(display, a, 0, 0, width, height, AllPlanes, ZPixmap);
    XImage* second = XGetImage(display, b, 0, 0, width, height, AllPlanes, ZPixmap);
    long differing = -1;
    if (first && second) {
        differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                differing += (XGetPixel(first, x, y) & 0xffffff) != (XGetPixel(second, x, y) & 0xffffff);
    }
    for (XImage* image : {first, second})
        if (image)
            XDestroyImage(image);
    return differing;
}

std::vector<uint32_t> windowPixels(Display* display, Window window, int width, int height)
{
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xffffff));
    XDestroyImage(image);
    return pixels;
}

bool savePixels(Display* display, Window window, int width, int height, const std::string& png)
{
    const std::vector<uint32_t> pixels = windowPixels(display, window, width, height);
    if (pixels.empty())
        return false;
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(copy);
    const int stride = cairo_image_surface_get_stride(copy);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *reinterpret_cast<uint32_t*>(data + y * stride + 4 * x) = pixels[size_t(y * width + x)];
    cairo_surface_mark_dirty(copy);
    const bool written = cairo_surface_write_to_png(copy, png.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(copy);
    return written;
}

namespace {

Window searchBelow(Display* display, Window from, const std::string& title, bool below, int width, int height,
                  Window except)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, from, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        bool inside = below;
        char* name = nullptr;
        if (!inside && XFetchName(display, children[i], &name) && name)
            inside = title == name;
        if (name)
            XFree(name);
        XWindowAttributes a;
        if (inside && XGetWindowAttributes(display, children[i], &a) && a.width == width && a.height == height &&
            a.map_state == IsViewable && below && children[i] != except)
            found = children[i];
        else
            found = searchBelow(display, children[i], title, inside, width, height, except);
    }
    if (children)
        XFree(children);
    return found;
}

// A host's windows come and go while the tree is walked: a window gone
// between the listing and a look at it is no error of the search.
int ignoreGoneWindows(Display*, XErrorEvent*) { return 0; }

} // namespace

Window findEditor(Display* display, Window from, const std::string& title, bool below, int width, int height,
                  Window except)
{
    XSync(display, False);
    const auto previous = XSetErrorHandler(ignoreGoneWindows);
    const Window found = searchBelow(display, from, title, below, width, height, except);
    XSync(display, False);
    XSetErrorHandler(previous);
    return found;
}
