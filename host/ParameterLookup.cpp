#include "host/ParameterLookup.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

std::string folded(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    std::string out = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string described(const CPluginModule& plugin, int index) {
    return "parameter " + std::to_string(index) + " (" + plugin.parameterName(index) + ")";
}

// A display text as a number: "-oo" and "-inf" are minus infinity, as the
// plug-ins write them, and "-0.00000" lies below zero (a truncated negative
// value). False for anything but a number alone.
bool displayNumber(const std::string& display, double& number) {
    const std::string text = folded(display);
    if (text == "-oo" || text == "-inf" || text == "+oo" || text == "oo" || text == "inf") {
        number = text[0] == '-' ? -INFINITY : INFINITY;
        return true;
    }
    char* end = nullptr;
    number = std::strtod(text.c_str(), &end);
    if (number == 0.0 && std::signbit(number))
        number = -DBL_MIN;
    return end != text.c_str() && !*end && !std::isnan(number);
}

// One unit of the last digit a display shows ("99.99999": 1e-5; "100": 1).
double lastDigit(const std::string& display) {
    const size_t point = display.find('.');
    if (point == std::string::npos)
        return 1.0;
    const size_t digits = display.find_first_not_of("0123456789", point + 1);
    return std::pow(10.0, -static_cast<double>((digits == std::string::npos ? display.size() : digits) - point - 1));
}

class CDisplayCurve {
public:
    CDisplayCurve(const CPluginModule& p, int i) : plugin(p), index(i) {}
    // The display at v as a number; false when it is none.
    bool at(float v, double& number, std::string& text) const {
        AEffect* e = plugin.effect();
        e->setParameter(e, index, v);
        text = plugin.parameterDisplay(index);
        return displayNumber(text, number);
    }

private:
    const CPluginModule& plugin;
    int index;
};

// Why a bare number beyond 0..1 is refused, and the unit form when the
// plug-in's display reaches that number (12 for a gain in dB: "12dB").
std::string outsideNormalised(const CPluginModule& plugin, int index, const SParamRequest& request) {
    std::string reason = "a number without a unit is a normalised value, 0 to 1";
    const std::string label = plugin.parameterLabel(index);
    if (label.empty())
        return reason;
    const std::string number = folded(request.text.substr(request.text.find('=') + 1));
    float value;
    std::string unreachable;
    if (findParameterValue(plugin, index, request.number, value, unreachable))
        return reason + "; did you mean " + number + label + "?";
    return reason + " (in " + label + ", " + unreachable + ")";
}

}  // namespace

int findParameter(const CPluginModule& plugin, const std::string& name, std::string& error) {
    const std::string wanted = folded(name);
    std::vector<int> exact, prefixed;
    for (int i = 0; i < plugin.effect()->numParams; ++i) {
        const std::string candidate = folded(plugin.parameterName(i));
        if (candidate == wanted)
            exact.push_back(i);
        else if (candidate.compare(0, wanted.size(), wanted) == 0)
            prefixed.push_back(i);
    }
    const std::vector<int>& found = exact.empty() ? prefixed : exact;
    if (found.size() == 1)
        return found[0];
    if (found.empty()) {
        error = "the plug-in has no parameter called '" + name + "' (qvhost PLUGIN.so --info lists them)";
    } else {
        error = "'" + name + "' could be";
        for (size_t k = 0; k < found.size(); ++k)
            error += (k == 0 ? " " : k + 1 == found.size() ? " or " : ", ") + described(plugin, found[k]);
        error += exact.empty() ? "; give more of the name or the index" : "; give the index";
    }
    return -1;
}

bool findParameterValue(const CPluginModule& plugin, int index, double number, float& value, std::string& error) {
    // The displays at 65 points tell whether the search can work at all.
    const CDisplayCurve curve(plugin, index);
    constexpr int kSteps = 64;
    double shown[kSteps + 1];
    std::string lowText, highText, text;
    for (int k = 0; k <= kSteps; ++k) {
        if (!curve.at(static_cast<float>(k) / kSteps, shown[k], text)) {
            error = "the display of " + described(plugin, index) + " is no number ('" + text +
                    "'); give a normalised value";
            return false;
        }
        (k == 0 ? lowText : highText) = text;
    }
    const bool rising = shown[kSteps] > shown[0];
    bool steady = shown[kSteps] != shown[0];
    for (int k = 0; k < kSteps; ++k)
        steady = steady && (rising ? shown[k + 1] >= shown[k] : shown[k + 1] <= shown[k]);
    if (!steady) {
        error = "the display of " + described(plugin, index) +
                " does not rise or fall steadily with its value; give a normalised value";
        return false;
    }
    // The ends count as reached to the last digit they show (100 ms shows as 99.99999).
    const double low = rising ? shown[0] : shown[kSteps], high = rising ? shown[kSteps] : shown[0];
    const std::string& lowEnd = rising ? lowText : highText;
    const std::string& highEnd = rising ? highText : lowText;
    if (number < low - lastDigit(lowEnd) || number > high + lastDigit(highEnd)) {
        const std::string label = plugin.parameterLabel(index);
        error = described(plugin, index) + " reaches " + lowEnd + " to " + highEnd + (label.empty() ? "" : " " + label);
        return false;
    }
    // Bisection between a (showing less than number, or the end) and b.
    auto before = [&](double shownValue) { return rising ? shownValue < number : shownValue > number; };
    float a = 0.0f, b = 1.0f;
    double shownA = shown[0], shownB = shown[kSteps];
    for (;;) {
        const float middle = a + (b - a) / 2;
        if (middle == a || middle == b)
            break;
        double shownMiddle;
        curve.at(middle, shownMiddle, text);
        if (before(shownMiddle)) {
            a = middle;
            shownA = shownMiddle;
        } else {
            b = middle;
            shownB = shownMiddle;
        }
    }
    value = std::fabs(shownA - number) < std::fabs(shownB - number) ? a : b;
    return true;
}

bool valueInUnits(const CPluginModule& plugin, int index, const SParamRequest& request, float& value,
                  std::string& error) {
    const std::string label = plugin.parameterLabel(index);
    if (folded(label) != folded(request.unit)) {
        error = described(plugin, index) +
                (label.empty() ? " has no unit; give a normalised value" : " is in " + label + ", not " + request.unit);
        return false;
    }
    return findParameterValue(plugin, index, request.number, value, error);
}

bool applyParameter(const CPluginModule& plugin, const SParamRequest& request, SAppliedParam& applied,
                    std::string& error) {
    AEffect* e = plugin.effect();
    applied.index = request.index >= 0 ? request.index : findParameter(plugin, request.name, error);
    if (applied.index >= e->numParams)
        error = "the plug-in has " + std::to_string(e->numParams) + " parameters";
    if (applied.index < 0 || applied.index >= e->numParams) {
        error = "--param " + request.text + ": " + error;
        return false;
    }
    applied.value = static_cast<float>(request.number);
    if (request.unit.empty() && (request.number < 0.0 || request.number > 1.0)) {
        error = "--param " + request.text + ": " + outsideNormalised(plugin, applied.index, request);
        return false;
    }
    if (!request.unit.empty() && !valueInUnits(plugin, applied.index, request, applied.value, error)) {
        error = "--param " + request.text + ": " + error;
        return false;
    }
    e->setParameter(e, applied.index, applied.value);
    const std::string label = plugin.parameterLabel(applied.index);
    applied.name = plugin.parameterName(applied.index);
    applied.shown = plugin.parameterDisplay(applied.index) + (label.empty() ? "" : " " + label);
    return true;
}
