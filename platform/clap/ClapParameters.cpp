#include "platform/clap/ClapParameters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void copyName(char* to, size_t size, const char* from)
{
    std::snprintf(to, size, "%s", from ? from : "");
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

} // namespace

uint32_t clapParameterCount(const SEffectDescription& effect) { return uint32_t(parametersIn(effect, kFaceClap)) + 1; }

clap_id clapBypassId(const SEffectDescription& effect) { return clap_id(effect.bypass.id); }

const SParameter* describedParameter(const SEffectDescription& effect, clap_id id)
{
    const SParameter* p = findParameter(effect, id);
    return p && (p->faces & kFaceClap) ? p : nullptr;
}

namespace {

bool isKnownId(const SEffectDescription& effect, clap_id id)
{
    return describedParameter(effect, id) || id == clapBypassId(effect);
}

} // namespace

bool clapParameterInfo(const SEffectDescription& effect, uint32_t index, clap_param_info_t& info)
{
    if (index >= clapParameterCount(effect))
        return false;
    info = clap_param_info_t{};
    // The face's rows in id order, then the bypass.
    const SParameter* p = nullptr;
    for (int32_t i = 0, seen = 0; i < effect.parameterCount && !p; ++i)
        if ((effect.parameters[i].faces & kFaceClap) && uint32_t(seen++) == index)
            p = &effect.parameters[i];
    info.id = p ? p->id : clapBypassId(effect);
    if (p) {
        info.flags = p->meter ? kClapParamIsReadonly : kClapParamIsAutomatable;
        copyName(info.name, sizeof info.name, p->name);
        info.min_value = p->minimum;
        info.max_value = p->maximum;
        info.default_value = p->defaultValue;
        if (choiceCount(*p) > 1)
            info.flags |= kClapParamIsStepped;
    } else {
        info.flags = kClapParamIsAutomatable | kClapParamIsStepped | kClapParamIsBypass;
        copyName(info.name, sizeof info.name, effect.bypass.name);
        info.max_value = 1.0;
    }
    return true;
}

double heldToRange(const SParameter& p, double value)
{
    return std::isnan(value) ? value : std::fmin(std::fmax(value, double(p.minimum)), double(p.maximum));
}

bool clapValueToText(const SEffectDescription& effect, clap_id id, double value, char* text, uint32_t capacity)
{
    if (!text || capacity == 0 || !isKnownId(effect, id))
        return false;
    std::string shown;
    const SParameter* p = describedParameter(effect, id);
    char number[64];
    if (!p)
        shown = value >= 0.5 ? "On" : "Off";
    else if (p->meter && !(value > p->minimum)) // silence, and NaN
        shown = std::string("-oo ") + p->unit;
    else if (const char* label = labelFor(*p, value))
        shown = label;
    else {
        std::snprintf(number, sizeof number, "%.2f", value);
        shown = number;
        if (std::strcmp(p->unit, "-") != 0) // the effect's label for "no unit"
            shown = shown + " " + p->unit;
    }
    if (shown.size() >= capacity)
        return false;
    std::memcpy(text, shown.c_str(), shown.size() + 1);
    return true;
}

bool clapTextToValue(const SEffectDescription& effect, clap_id id, const char* text, double& value)
{
    if (!text || !isKnownId(effect, id))
        return false;
    while (*text == ' ')
        ++text;
    const SParameter* p = describedParameter(effect, id);
    if (!p) {
        if (startsWith(text, "On") || startsWith(text, "Off")) {
            value = text[1] == 'n' ? 1.0 : 0.0;
            return true;
        }
    } else if (p->meter && (startsWith(text, "-oo") || startsWith(text, "-inf"))) {
        value = p->minimum;
        return true;
    } else if (plainForLabel(*p, text, value)) {
        return true;
    }
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    if (end == text || !std::isfinite(number))
        return false;
    value = p ? heldToRange(*p, number) : (number >= 0.5 ? 1.0 : 0.0);
    return true;
}
