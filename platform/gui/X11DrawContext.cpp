#include "platform/gui/X11DrawContext.h"
#include "platform/gui/X11Window.h"
#include <chrono>
#include <cstdlib>
#include <thread>

namespace VSTGUI {

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr auto kIdleInterval = std::chrono::milliseconds(30);
} // namespace

int32_t CX11DrawContext::getMouseButtons() {
    CPoint where;
    int32_t buttons = 0;
    return window.queryPointer(where, buttons) ? buttons : 0;
}

CPoint CX11DrawContext::getMouseLocation() {
    CPoint where;
    int32_t buttons = 0;
    window.queryPointer(where, buttons);
    return where;
}

bool CX11DrawContext::waitDrag() {
    CPoint start, now;
    int32_t buttons = 0;
    if (!window.queryPointer(start, buttons) || !(buttons & kLButton)) {
        // Callers loop while modifiers are held: do not let them spin.
        std::this_thread::sleep_for(kPollInterval);
        return false;
    }
    auto lastIdle = std::chrono::steady_clock::now();
    for (;;) {
        std::this_thread::sleep_for(kPollInterval);
        window.serveEvents();
        if (!window.queryPointer(now, buttons) || !(buttons & kLButton)) return false;
        if (std::abs(now.h - start.h) > 2 || std::abs(now.v - start.v) > 2) return true;
        if (std::chrono::steady_clock::now() - lastIdle >= kIdleInterval) {
            window.runFrameIdle();
            lastIdle = std::chrono::steady_clock::now();
        }
    }
}

} // namespace VSTGUI
