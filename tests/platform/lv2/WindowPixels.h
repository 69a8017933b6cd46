#pragma once
// Compares an X window's pixels with a PNG (a qvhost --screenshot), reads
// them or keeps them as one, and finds a host's editor window.
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

// The number of pixels in the top-left width x height where the window
// differs from the PNG, from row firstRow on; -1 when either cannot be read.
long differingPixels(Display* display, Window window, const std::string& png, int width, int height,
                     int firstRow = 0);
struct SArea {
    int x, y, width, height;
};
// The same within an area of both.
long differingPixels(Display* display, Window window, const std::string& png, SArea area);
// The same between two windows on the screen, neither covering the other.
long differingPixels(Display* display, Window a, Window b, int width, int height);
// The top-left width x height of a window, row by row as 0xRRGGBB; empty
// when it cannot be read.
std::vector<uint32_t> windowPixels(Display* display, Window window, int width, int height);
// Writes the window's top-left width x height as a PNG; false when it cannot.
bool savePixels(Display* display, Window window, int width, int height, const std::string& png);
// The first viewable window of the given size below a top-level window of
// the title (from the root, below = false), other than except; 0 when there
// is none.
Window findEditor(Display* display, Window from, const std::string& title, bool below, int width, int height,
                  Window except = 0);
