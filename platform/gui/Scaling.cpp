#include "platform/gui/Scaling.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace VSTGUI {

namespace {
constexpr double kSmallest = 1.0, kLargest = 4.0, kStepsPerUnit = 4.0;
} // namespace

int32_t CScaling::toDevice(int32_t v) const {
    return static_cast<int32_t>(std::floor(v * factor + 0.5));
}

int32_t CScaling::toDesign(int32_t v) const {
    return static_cast<int32_t>(std::floor(v / factor));
}

int32_t CScaling::pen() const {
    return std::max(1, toDevice(1));
}

double CScaling::snap(double requested) {
    if (!std::isfinite(requested)) return 0.0;
    const double snapped = std::round(requested * kStepsPerUnit) / kStepsPerUnit;
    return snapped >= kSmallest && snapped <= kLargest ? snapped : 0.0;
}

double CScaling::parse(const char* text, double unit) {
    if (!text) return 0.0;
    // from_chars ignores the locale: a host's decimal comma must not change the scale.
    const char* end = text + std::strlen(text);
    double value = 0.0;
    auto [rest, error] = std::from_chars(text, end, value);
    if (error != std::errc() || rest != end) return 0.0;
    return snap(value / unit);
}
} // namespace VSTGUI
