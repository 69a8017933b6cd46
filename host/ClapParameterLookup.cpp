/*
 * Turns a --param or --automate target into one entry of the plug-in's parameter list, and a
 * --param value into the plain number the plug-in takes. The lookup settles on a single parameter
 * or says why it cannot; resolving then refuses a read-only one, converts the number or text and
 * checks its range. Failures travel back through the error string. The pointers returned point
 * into the plug-in's own list and hold only as long as it does.
 */
#include "host/ClapParameterLookup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace {

// Blank text folds to an empty string; " Mix" and "MIX" both become "mix". The unsigned char
// matters because tolower is undefined for the negative values a plain char can hold.
std::string folded(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    std::string out = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string described(const SClapParameter& p) { return "parameter " + std::to_string(p.id) + " (" + p.name + ")"; }

std::string shown(const CClapModule& plugin, const SClapParameter& p, double value) {
    const std::string text = plugin.text(p.id, value);
    if (!text.empty())
        return text;
    char number[32];
    std::snprintf(number, sizeof number, "%.9g", value);
    return number;
}

} // namespace

// An index of 0 or more is taken as an id, and the name is then ignored. Otherwise whole matches
// beat beginnings: "mix" finds Mix even beside Mix Level, while "mi" is refused as fitting both.
const SClapParameter* findClapParameter(const CClapModule& plugin, int index, const std::string& name,
                                        std::string& error) {
    if (index >= 0) {
        if (const SClapParameter* p = plugin.parameter(clap_id(index)))
            return p;
        error = "the plug-in has no parameter with id " + std::to_string(index) + " (qvhost PLUGIN.clap --info lists them)";
        return nullptr;
    }
    const std::string wanted = folded(name);
    std::vector<const SClapParameter*> exact, prefixed;
    for (const SClapParameter& p : plugin.parameters()) {
        if (folded(p.name) == wanted || folded(p.symbol) == wanted)
            exact.push_back(&p);
        else if (folded(p.name).compare(0, wanted.size(), wanted) == 0)
            prefixed.push_back(&p);
    }
    const auto& found = exact.empty() ? prefixed : exact;
    if (found.size() == 1)
        return found[0];
    if (found.empty()) {
        error = "the plug-in has no parameter called '" + name + "' (qvhost PLUGIN.clap --info lists them)";
        return nullptr;
    }
    error = "'" + name + "' could be";
    for (size_t k = 0; k < found.size(); ++k)
        error += (k == 0 ? " " : k + 1 == found.size() ? " or " : ", ") + described(*found[k]);
    error += exact.empty() ? "; give more of the name or the id" : "; give the id";
    return nullptr;
}

const SClapParameter* findClapParameter(const CClapModule& plugin, const SParamRequest& request, std::string& error) {
    return findClapParameter(plugin, request.index, request.name, error);
}

// Positions outside 0 to 1 are held at the nearer end. Over a range of 0 to 4, 0.6 gives 2.4,
// which a stepped parameter rounds to 2.
double clapPlainValue(const SClapParameter& p, double normalised) {
    const double value = p.minimum + (p.maximum - p.minimum) * std::clamp(normalised, 0.0, 1.0);
    return p.stepped() ? std::round(value) : value;
}

bool resolveClapParameter(const CClapModule& plugin, const SParamRequest& request, SClapValue& value,
                          SAppliedParam& applied, std::string& error) {
    // After a failed lookup why refers to error itself; the new message is complete before the
    // assignment replaces it.
    auto refuse = [&](const std::string& why) {
        error = "--param " + request.text + ": " + why;
        return false;
    };
    const SClapParameter* p = findClapParameter(plugin, request, error);
    if (!p)
        return refuse(error);
    if (p->readOnly())
        return refuse(described(*p) + " is read-only (the plug-in's output)");
    double plain = 0.0;
    if (!request.isText && request.unit.empty()) {
        if (request.number < 0.0 || request.number > 1.0)
            return refuse("a number without a unit is a normalised value, 0 to 1 (" + described(*p) + " reaches " +
                          shown(plugin, *p, p->minimum) + " to " + shown(plugin, *p, p->maximum) + ")");
        plain = clapPlainValue(*p, request.number);
    } else if (!plugin.textToValue(p->id, request.value, plain)) {
        return refuse(described(*p) + " does not read '" + request.value + "'");
    } else if (plain < p->minimum || plain > p->maximum) {
        return refuse(described(*p) + " reaches " + shown(plugin, *p, p->minimum) + " to " +
                      shown(plugin, *p, p->maximum));
    }
    // Time 0 puts the change at a block's first frame. The event keeps the double, while the
    // record for the summary is narrowed to float.
    value = {0, p->id, plain};
    applied = {int(p->id), float(plain), p->name, shown(plugin, *p, plain)};
    return true;
}
