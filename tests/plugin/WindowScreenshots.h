#pragma once
// Reading qvhost's screenshots of Quorvala's editor in the window tests: the
// pixels, the curve's place in a column, and where xdotool finds the popup.
#include <cairo.h>
#include <memory>
#include <string>

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface readPng(const std::string& path);

struct Rgb {
    int r, g, b;
};

Rgb pixel(cairo_surface_t* s, int x, int y);

inline bool isCurveBlue(Rgb c) { return c.b > 150 && c.r < 120 && c.g < 120; }

// The topmost row of column x inside the plot (at the editor's scale) where the curve is drawn, or -1.
int curveTop(cairo_surface_t* s, int x, double scale = 1.0);

// The right edge of the popup (a child of the root) whose top-left corner is
// at x, y on the X display named (the environment's when empty).
bool popupRight(int x, int y, int& right, const std::string& display = "");
