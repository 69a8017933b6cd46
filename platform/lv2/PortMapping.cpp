#include "platform/lv2/PortMapping.h"

#include <algorithm>
#include <cmath>

namespace {

// One second of samples as the effect counts it: the rate truncated.
double longestWindow(double rate) { return std::max(std::floor(rate), 1.0); }

} // namespace

float normalisedFor(const SLv2ControlPort& port, float units, double rate)
{
    const double u = units;
    switch (port.mapping) {
    case EPortMapping::kLinear:
        return float((u - port.offset) / port.scale);
    case EPortMapping::kDecibels:
        return float((std::pow(10.0, u / 20.0) - port.offset) / port.scale);
    case EPortMapping::kWindowMs: {
        // The effect truncates its count of samples: aiming half a sample
        // above the nearest whole count lands on that count despite the
        // effect's single-precision arithmetic; the longest is exactly 1.
        const double shortest = port.scale, longest = longestWindow(rate);
        const double samples = std::clamp(std::round(u * rate / 1000.0), shortest, longest);
        if (samples >= longest || longest <= shortest)
            return 1.0f;
        return float((samples - shortest + 0.5) / (longest - shortest));
    }
    case EPortMapping::kMeter: {
        if (!(units > port.minimum))
            return 0.0f;
        const double middle = port.scale, top = port.offset, level = std::pow(10.0, u / 20.0);
        return float(level >= middle ? 0.5 + 0.5 * (level - middle) / (top - middle) : 0.5 * level / middle);
    }
    }
    return 0.0f;
}

float unitsFor(const SLv2ControlPort& port, float normalised, double rate)
{
    const double v = normalised;
    switch (port.mapping) {
    case EPortMapping::kLinear:
        return float(port.scale * v + port.offset);
    case EPortMapping::kDecibels:
        return float(20.0 * std::log10(port.scale * v + port.offset));
    case EPortMapping::kWindowMs: {
        const double shortest = port.scale, longest = longestWindow(rate);
        const float length = float(shortest) + normalised * float(longest - shortest);
        const double samples = std::clamp(std::floor(double(length)), shortest, longest);
        return float(samples * 1000.0 / rate);
    }
    case EPortMapping::kMeter: {
        const double middle = port.scale, top = port.offset;
        const double level = v >= 0.5 ? middle + (v - 0.5) * (top - middle) / 0.5 : v * middle / 0.5;
        return float(20.0 * std::log10(float(level)));
    }
    }
    return 0.0f;
}
