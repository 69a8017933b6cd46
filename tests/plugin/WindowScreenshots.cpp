#include "tests/plugin/WindowScreenshots.h"

#include <cstdio>
#include <cstdlib>

Surface readPng(const std::string& path) {
    return Surface(cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
}

Rgb pixel(cairo_surface_t* s, int x, int y) {
    const unsigned char* p = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x;
    return {p[2], p[1], p[0]};
}

int curveTop(cairo_surface_t* s, int x, double scale) {
    for (int y = static_cast<int>(71 * scale); y < static_cast<int>(369 * scale); ++y)
        if (isCurveBlue(pixel(s, x, y))) return y;
    return -1;
}

bool popupRight(int x, int y, int& right, const std::string& display) {
    const std::string command = (display.empty() ? "" : "DISPLAY=" + display + " ") + "xwininfo -root -children";
    std::FILE* list = popen(command.c_str(), "r");
    if (!list) return false;
    char line[512];
    const std::string corner = "+" + std::to_string(x) + "+" + std::to_string(y);
    bool found = false;
    while (std::fgets(line, sizeof line, list)) {
        std::string l = line;
        const size_t at = l.find(corner + " ");
        if (at == std::string::npos) continue;
        const size_t start = l.rfind(' ', at) + 1;
        right = x + std::atoi(l.substr(start).c_str()); // "WxH+X+Y": W
        found = true;
    }
    pclose(list);
    return found;
}
