#include "host/PrintableText.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at text[at] that encodes no
// control character; 0 if there is none.
size_t printableSequence(std::string_view text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead >= 0x20 && lead < 0x7f) return 1;
    const size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    uint32_t code = lead & (0x7f >> length);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[at + k]);
        if ((c >> 6) != 0x2) return 0;
        code = code << 6 | (c & 0x3f);
    }
    // Overlong forms, surrogates and C1 controls (U+0080..U+009F) are no text.
    static const uint32_t kSmallest[] = {0, 0, 0xa0, 0x800, 0x10000};
    if (code < kSmallest[length] || (code >= 0xd800 && code < 0xe000) || code > 0x10ffff) return 0;
    return length;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (const size_t length = printableSequence(text, at)) {
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[at++]));
        out += escaped;
    }
    return out;
}

int printError(const std::string& message) {
    std::fprintf(stderr, "qvhost: %s\n", printable(message).c_str());
    return 1;
}
