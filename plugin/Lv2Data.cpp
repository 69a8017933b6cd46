// Build tool: writes the LV2 bundle's data and the glue's port table from the
// parameter table, so that the LV2 ports carry the names, units, ranges and
// defaults the VST shows.
//   quorvala_lv2_data BUNDLE_DIR PORT_TABLE.cpp
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/lv2/TurtleWriter.h"
#include "plugin/Parameters.h"

namespace {

// The rate a new instance starts at: the window length's range and default
// are the ones it shows there.
constexpr double kReferenceRate = 44100.0;
constexpr double kShortestWindow = 64.0; // samples
constexpr float kSilence = -120.0f;      // what a meter port shows for "-oo"

struct SPortChoice {
    int32_t parameter;
    const char* symbol;
    EPortMapping mapping;
    double scale, offset;
    float maximum; // meters only: the top of their display range
};

// User parameters in their display units, then the meters.
const SPortChoice kChoices[] = {
    {kAttack, "attack", EPortMapping::kLinear, 99.9, 0.1, 0},        // ms
    {kRelease, "release", EPortMapping::kLinear, 990.0, 10.0, 0},    // ms
    {kGain, "gain", EPortMapping::kDecibels, 9.0, 1.0, 0},           // dB of the make-up gain
    {kPrecision, "precision", EPortMapping::kLinear, 1.0, 0.0, 0},   // the value itself
    {kWindowLength, "window_length", EPortMapping::kWindowMs, kShortestWindow, 0.0, 0},
    {kWindowOverlap, "overlap", EPortMapping::kLinear, 75.0, 0.0, 0}, // %
    {kControlSignal, "control_signal", EPortMapping::kMeter, 0, 0, 60.0f}, // the curve may lift by 60 dB
    {kRmsLevel, "rms_level", EPortMapping::kMeter, 0, 0, 20.0f},
    {kPeakLevel, "peak_level", EPortMapping::kMeter, 0, 0, 20.0f},
    {kLoudness, "loudness", EPortMapping::kMeter, 0, 0, 20.0f},
    {kTruePeak, "true_peak", EPortMapping::kMeter, 0, 0, 20.0f},
};

SLv2ControlPort portFor(const SPortChoice& c)
{
    const CParameterInfo& info = *parameterInfo(c.parameter);
    SLv2ControlPort p{c.parameter, info.meterScale != nullptr, c.symbol, info.name, info.label,
                      c.mapping, c.scale, c.offset, 0, 0, 0};
    if (p.output) {
        p.scale = info.meterScale->middle;
        p.offset = info.meterScale->top;
        p.minimum = p.defaultValue = kSilence;
        p.maximum = c.maximum;
    } else {
        p.minimum = unitsFor(p, 0.0f, kReferenceRate);
        p.maximum = unitsFor(p, 1.0f, kReferenceRate);
        p.defaultValue = unitsFor(p, info.defaultValue, kReferenceRate);
    }
    return p;
}

// The effect's own maps, in display units, for the ports' mappings to match.
double effectUnits(int32_t parameter, float v)
{
    switch (parameter) {
    case kAttack: return attackTimeFor(v) * 1000.0;
    case kRelease: return releaseTimeFor(v) * 1000.0;
    case kGain: return 20.0 * std::log10(makeUpGainFor(v));
    case kPrecision: return v;
    case kWindowOverlap: return requestedOverlapFor(v) * 100.0;
    default: return NAN; // the window length is counted in the effect, the meters are outputs
    }
}

bool mappingsMatchEffect(const std::vector<SLv2ControlPort>& ports)
{
    for (const SLv2ControlPort& p : ports)
        for (float v : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            const double expected = effectUnits(p.parameter, v);
            if (std::isnan(expected))
                continue;
            const double got = unitsFor(p, v, kReferenceRate);
            if (std::fabs(got - expected) > 1e-5 * std::max(1.0, std::fabs(expected))) {
                std::fprintf(stderr, "quorvala_lv2_data: port %s shows %.9g at %g, the effect %.9g\n", p.symbol,
                             got, v, expected);
                return false;
            }
        }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvala_lv2_data BUNDLE_DIR PORT_TABLE.cpp\n");
        return 2;
    }
    SLv2PluginData data;
    data.uri = "urn:tervane:quorvala";
    data.name = "Quorvala";
    data.vendor = "Tervane";
    data.binary = "quorvala";
    data.category = "DynamicsPlugin";
    for (const SPortChoice& c : kChoices)
        data.ports.push_back(portFor(c));
    if (!mappingsMatchEffect(data.ports))
        return 1;
    std::string error;
    if (!writeLv2Bundle(data, argv[1], argv[2], error)) {
        std::fprintf(stderr, "quorvala_lv2_data: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
