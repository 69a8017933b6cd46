#pragma once
// Compares an X window's pixels with a PNG (a qvhost --screenshot), or reads them.
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

// The number of pixels in the top-left width x height where the window
// differs from the PNG, from row firstRow on; -1 when either cannot be read.
long differingPixels(Display* display, Window window, const std::string& png, int width, int height,
                     int firstRow = 0);
// The same between two windows on the screen, neither covering the other.
long differingPixels(Display* display, Window a, Window b, int width, int height);
// The top-left width x height of a window, row by row as 0xRRGGBB; empty
// when it cannot be read.
std::vector<uint32_t> windowPixels(Display* display, Window window, int width, int height);
