#include "platform/gui/EnvironmentScale.h"
#include "platform/gui/Scaling.h"
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <cstdlib>

namespace VSTGUI {

namespace {
constexpr double kBaseDpi = 96.0;

double xftDpiScale() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0.0;
    double scale = 0.0;
    if (const char* resources = XResourceManagerString(display)) {
        XrmInitialize();
        XrmDatabase database = XrmGetStringDatabase(resources);
        char* type = nullptr;
        XrmValue value{};
        if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
            scale = CScaling::parse(value.addr, kBaseDpi);
        XrmDestroyDatabase(database);
    }
    XCloseDisplay(display);
    return scale;
}
} // namespace

double scaleFromEnvironment() {
    if (double scale = CScaling::parse(std::getenv("QV_SCALE"))) return scale;
    if (double scale = xftDpiScale()) return scale;
    return 1.0;
}

} // namespace VSTGUI
