#include "host/Drawing.h"

#include <fontconfig/fontconfig.h>

bool writePngAndDestroy(cairo_surface_t* image, const std::string& path, std::string& error) {
    const cairo_status_t status = cairo_surface_write_to_png(image, path.c_str());
    cairo_surface_destroy(image);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = "cannot write " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

void releaseDrawingCaches() {
    // Only where LeakSanitizer looks: a foreign plug-in may keep cairo fonts
    // alive past its close (cairo then asserts), and at a normal exit the
    // system reclaims the caches anyway.
#if defined(__SANITIZE_ADDRESS__)
    cairo_debug_reset_static_data();
    FcFini();
#endif
}
