#pragma once
// A control port of an effect's LV2 face: one of the effect's parameters as
// its description gives it, in the units the effect displays it in. The
// tables of ports are generated at build time from that description; the
// glue only reads them.
#include "core/EffectDescription.h"

using SLv2ControlPort = SParameter;
