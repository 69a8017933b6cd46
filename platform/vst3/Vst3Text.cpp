#include "platform/vst3/Vst3Text.h"

namespace vst3 {

namespace {

// The code point at text, advancing it; a malformed sequence reads as '?'.
char32_t nextCodePoint(const unsigned char*& text)
{
    const unsigned char lead = *text++;
    if (lead < 0x80)
        return lead;
    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0)
        return U'?';
    char32_t c = lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        if ((*text & 0xC0) != 0x80)
            return U'?';
        c = (c << 6) | (*text++ & 0x3F);
    }
    return c;
}

} // namespace

void copyText(TChar* field, size_t capacity, const char* text)
{
    if (capacity == 0)
        return;
    size_t n = 0;
    for (auto* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p && n + 1 < capacity;) {
        const char32_t c = nextCodePoint(p);
        field[n++] = c > 0xFFFF || (c >= 0xD800 && c < 0xE000) ? u'?' : TChar(c);
    }
    field[n] = 0;
}

std::string utf8Of(const TChar* text, size_t capacity)
{
    std::string out;
    for (size_t i = 0; text && i < capacity && text[i]; ++i) {
        const char32_t c = text[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void copyBytes(char8* field, size_t capacity, const char* text)
{
    if (capacity == 0)
        return;
    size_t n = 0;
    for (; text && text[n] && n + 1 < capacity; ++n)
        field[n] = text[n];
    for (size_t i = n; i < capacity; ++i)
        field[i] = 0;
}

} // namespace vst3
