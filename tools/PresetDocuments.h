#pragma once
// The build tools' view of an effect's factory presets: each preset's
// editor-state document as the effect itself writes it (its text applied
// to a fresh instance and read back), so that the data the tools write holds
// what a host would save.
#include <string>

#include "core/EffectDescription.h"

// Empty for an empty document; false with why when the effect refuses it.
bool effectWrittenDocument(const SPresetDescription& preset, std::string& document, std::string& why);
