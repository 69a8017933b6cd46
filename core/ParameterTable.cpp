/*
 * Converts parameter values between the normalised form and plain units, and matches plain values
 * with the texts that stand for them. The formulas sit in plainOf and normalisedOf, which undo
 * each other mapping by mapping, so a change to one needs the same change in the other. The
 * ranges, the derived fields and the label lookups are all worked out from plainOf. Nothing is
 * stored between calls.
 */
#include "core/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One second of samples as the effect counts it: the rate truncated, and
// never below the shortest window.
double longestWindow(double rate, double shortest) { return std::max(std::floor(rate), shortest); }

} // namespace

int32_t choiceCount(const SParameter& p)
{
    int32_t n = 0;
    if (p.kind == EParameterKind::kChoice && p.labels)
        while (p.labels[n])
            ++n;
    return n;
}

const char* labelFor(const SParameter& p, double plain)
{
    if (!p.labels || std::isnan(plain))
        return nullptr;
    if (p.kind == EParameterKind::kChoice) {
        const int32_t n = choiceCount(p);
        // With three labels, 1.6 rounds to index 2 and 7.0 is clamped to 2. NaN had to be turned
        // away above, as the clamp would let it through to the integer conversion.
        return n > 0 ? p.labels[int32_t(std::clamp(std::round(plain), 0.0, double(n - 1)))] : nullptr;
    }
    double lowest = 0.0, highest = 0.0;
    plainBounds(p, lowest, highest);
    return plain < lowest + 0.5 ? p.labels[0] : nullptr;
}

bool plainForLabel(const SParameter& p, const char* text, double& plain)
{
    if (!p.labels || !text)
        return false;
    while (*text == ' ')
        ++text;
    double lowest = 0.0, highest = 0.0;
    plainBounds(p, lowest, highest);
    const bool choice = p.kind == EParameterKind::kChoice;
    // Past the first text only a choice goes on, as its index is the plain value. When nothing
    // matches, plain is left untouched.
    for (int32_t i = 0; p.labels[i] && (choice || i == 0); ++i)
        if (std::strcmp(text, p.labels[i]) == 0) {
            plain = choice ? double(i) : lowest;
            return true;
        }
    return false;
}

SParameter derived(const SParameter& row, double rate)
{
    SParameter p = row;
    if (p.meter) {
        // The mapping would give minus infinity at 0, so a meter takes its finite floor instead.
        p.minimum = p.defaultValue = kMeterFloor;
        p.maximum = row.top;
    } else {
        p.minimum = unitsFor(row, 0.0f, rate);
        p.maximum = unitsFor(row, 1.0f, rate);
        p.defaultValue = unitsFor(row, row.defaultNormalised, rate);
    }
    return p;
}

float normalisedFor(const SParameter& p, float units, double rate) { return normalisedOf(p, units, rate); }

float normalisedOf(const SParameter& p, double u, double rate)
{
    switch (p.mapping) {
    case EUnitMapping::kLinear:
        return float((u - p.offset) / p.scale);
    case EUnitMapping::kDecibels:
        return float((std::pow(10.0, u / 20.0) - p.offset) / p.scale);
    case EUnitMapping::kWindowMs: {
        // The effect truncates its count of samples: aiming half a sample
        // above the nearest whole count lands on that count despite the
        // effect's single-precision arithmetic; the longest is exactly 1.
        const double shortest = p.scale, longest = longestWindow(rate, shortest);
        const double samples = std::clamp(std::round(u * rate / 1000.0), shortest, longest);
        // Also keeps the division below from a zero or negative span when a low rate leaves one
        // window length.
        if (samples >= longest || longest <= shortest)
            return 1.0f;
        // At 48000 Hz with a shortest of 48, 10 ms is 480 samples and gives 432.5 / 47952; plainOf
        // gets 480.5 back and floors it to 480.
        return float((samples - shortest + 0.5) / (longest - shortest));
    }
    case EUnitMapping::kMeter: {
        // Written as a negation so that NaN gives 0 too.
        if (!(u > kMeterFloor))
            return 0.0f;
        const double middle = p.scale, top = p.offset, level = std::pow(10.0, u / 20.0);
        return float(level >= middle ? 0.5 + 0.5 * (level - middle) / (top - middle) : 0.5 * level / middle);
    }
    }
    return 0.0f;
}

float unitsFor(const SParameter& p, float normalised, double rate) { return float(plainOf(p, normalised, rate)); }

double plainOf(const SParameter& p, float normalised, double rate)
{
    const double v = normalised;
    switch (p.mapping) {
    case EUnitMapping::kLinear:
        return p.scale * v + p.offset;
    case EUnitMapping::kDecibels:
        return 20.0 * std::log10(p.scale * v + p.offset);
    case EUnitMapping::kWindowMs: {
        const double shortest = p.scale, longest = longestWindow(rate, shortest);
        const float length = float(shortest) + normalised * float(longest - shortest);
        const double samples = std::clamp(std::floor(double(length)), shortest, longest);
        return samples * 1000.0 / rate;
    }
    case EUnitMapping::kMeter: {
        const double middle = p.scale, top = p.offset;
        const double level = v >= 0.5 ? middle + (v - 0.5) * (top - middle) / 0.5 : v * middle / 0.5;
        // A level of 0 gives minus infinity here.
        return 20.0 * std::log10(float(level));
    }
    }
    return 0.0;
}

void plainBounds(const SParameter& p, double& lowest, double& highest)
{
    if (p.mapping == EUnitMapping::kWindowMs) { // one second at most, at every rate
        lowest = 0.0;
        highest = 1000.0;
        return;
    }
    // These mappings ignore the rate, so 1.0 is only a placeholder. A negative scale makes the
    // value at 0 the higher one, hence the min and max.
    const double a = plainOf(p, 0.0f, 1.0), b = plainOf(p, 1.0f, 1.0);
    lowest = std::min(a, b);
    highest = std::max(a, b);
}
