// Texts from files, plug-ins and the command line as qvhost prints them:
// what a terminal would obey is shown as \xNN, readable text stays as it is.
#include "host/PrintableText.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintableText, ControlBytesAndBrokenUtf8AreEscapedTextStays) {
    const struct {
        const char* what;
        std::string text, shown;
    } cases[] = {
        {"plain", "Komprese 4:1 od -20 dB", "Komprese 4:1 od -20 dB"},
        {"title and clear screen", "\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
        {"return, tab, newline", "a\rb\tc\n", "a\\x0db\\x09c\\x0a"},
        {"nul and delete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"UTF-8 letters", "P\xc5\x99\xc3\xadli\xc5\xa1 \xe2\x80\x93 \xf0\x9f\x8e\xb5",
         "P\xc5\x99\xc3\xadli\xc5\xa1 \xe2\x80\x93 \xf0\x9f\x8e\xb5"},
        {"no-break space, the first printable above ASCII", "\xc2\xa0", "\xc2\xa0"},
        {"C1 control CSI as UTF-8", "\xc2\x9b" "2J", "\\xc2\\x9b2J"},
        {"CSI as a Latin-1 byte", "\x9b" "2J", "\\x9b2J"},
        {"Latin-1 letter", "caf\xe9", "caf\\xe9"},
        {"sequence cut short at the end", "a\xe2\x80", "a\\xe2\\x80"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.what;
}

}  // namespace
