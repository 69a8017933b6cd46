#include "tests/platform/lv2/WindowPixels.h"

#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdint>

long differingPixels(Display* display, Window window, const std::string& png, int width, int height, int firstRow)
{
    cairo_surface_t* expected = cairo_image_surface_create_from_png(png.c_str());
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    long differing = -1;
    if (image && cairo_surface_status(expected) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(expected) >= width && cairo_image_surface_get_height(expected) >= height) {
        differing = 0;
        const unsigned char* data = cairo_image_surface_get_data(expected);
        const int stride = cairo_image_surface_get_stride(expected);
        for (int y = firstRow; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t want = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x) & 0xffffff;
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
