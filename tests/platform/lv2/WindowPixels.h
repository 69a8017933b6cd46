#pragma once
// Compares an X window's pixels with a PNG (a qvhost --screenshot).
#include <X11/Xlib.h>

#include <string>

// The number of pixels in the top-left width x height where the window
// differs from the PNG, from row firstRow on; -1 when either cannot be read.
long differingPixels(Display* display, Window window, const std::string& png, int width, int height,
                     int firstRow = 0);
// The same between two windows on the screen, neither covering the other.
long differingPixels(Display* display, Window a, Window b, int width, int height);
