#pragma once
// What qvhost's pictures share: writing a cairo image to PNG and, at exit,
// releasing the drawing libraries' caches.
#include <cairo.h>

#include <string>

// Writes the image and destroys it; false with a one-line reason.
bool writePngAndDestroy(cairo_surface_t* image, const std::string& path, std::string& error);

// Releases cairo's and fontconfig's process-wide caches in sanitizer builds:
// at exit, once no drawing object is left (the plug-in closed), so that
// LeakSanitizer reports only real leaks.
void releaseDrawingCaches();
