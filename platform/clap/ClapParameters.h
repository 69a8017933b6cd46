#pragma once
// The CLAP parameters of a described effect: each of the effect's parameters
// under its own index as id, in the units it shows (meters read-only, from
// silence at their minimum up to the top of their scale), then a bypass
// switch, which the glue ties to the editor's (0 runs, 1 bypasses).
// Values from hosts are held to each parameter's range.
#include <cstdint>

#include "platform/clap/ClapExtensions.h"
#include "core/EffectDescription.h"

uint32_t clapParameterCount(const SEffectDescription& effect);
clap_id clapBypassId(const SEffectDescription& effect);
// The effect's parameter behind an id; null for the bypass and unknown ids.
const SParameter* describedParameter(const SEffectDescription& effect, clap_id id);
bool clapParameterInfo(const SEffectDescription& effect, uint32_t index, clap_param_info_t& info);
// A value held to the parameter's range; NaN stays NaN.
double heldToRange(const SParameter& p, double value);
// The value as text in its unit ("-oo" for a meter at silence, "On"/"Off" for
// the bypass), and the value a text names (its leading number; the unit may
// follow). False for an unknown id, a text without a number or a buffer too small.
bool clapValueToText(const SEffectDescription& effect, clap_id id, double value, char* text, uint32_t capacity);
bool clapTextToValue(const SEffectDescription& effect, clap_id id, const char* text, double& value);
