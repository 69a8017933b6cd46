#pragma once
// Text between our byte strings (UTF-8) and the interface's UTF-16 fields.
#include <cstddef>
#include <string>

#include "platform/vst3/Vst3Interfaces.h"

namespace vst3 {

// Copies text into a field of capacity characters, cut where it must be and
// always terminated. Characters outside the 16-bit plane become '?'.
void copyText(TChar* field, size_t capacity, const char* text);
// A terminated UTF-16 string, read up to capacity characters, as UTF-8.
std::string utf8Of(const TChar* text, size_t capacity);
// Copies a byte string into a fixed char field, cut and terminated.
void copyBytes(char8* field, size_t capacity, const char* text);

} // namespace vst3
