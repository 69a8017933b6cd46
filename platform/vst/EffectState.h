#pragma once
// What the faces that keep state (VST 3, CLAP) save of an effect they drive
// through its VST entry, and how they load it back: its user parameters by
// symbol in plain units and its editor-state document, in the one versioned
// stream of core/StateCodec.h under the face's tag. Any thread but the audio
// thread; the audio may run meanwhile.
#include <string>

#include "core/EffectDescription.h"
#include "core/StateCodec.h"
#include "platform/vst/AEffect.h"

// The face's stream: the description's parameters that the face shows and
// are no meters, with its tag, and the effect's unique id where the face's
// stream carries one.
core::SStateFormat effectStateFormat(const SEffectDescription& d, const char (&tag)[4], bool withUniqueId,
                                     uint8_t face);

// The effect's document (empty when it keeps none); false when it would not give it.
bool readEffectDocument(AEffect* fx, bool hasDocument, std::string& document);
// Applies a document whole, or changes nothing and returns false.
bool applyEffectDocument(AEffect* fx, bool hasDocument, const std::string& document);

// The stream of the effect's state now, at the face's rate; empty when the
// effect would not give its document.
std::string saveEffectState(AEffect* fx, bool hasDocument, const SEffectDescription& d,
                            const core::SStateFormat& format, double rate);
// Checks the whole stream, then applies it: the document first (the one
// step the effect may still refuse, so that a refused state changes
// nothing), the parameters, then the document again (a parameter such as
// the precision may change the curve). False with why, nothing changed,
// when the stream or its document is refused.
bool loadEffectState(AEffect* fx, bool hasDocument, const SEffectDescription& d, const core::SStateFormat& format,
                     double rate, const std::string& bytes, std::string& why);
