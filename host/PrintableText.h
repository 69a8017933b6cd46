#pragma once
// Text that came from a file, a plug-in or the command line, made safe to
// print on a terminal: such text must not set the window's title, move the
// cursor or clear the screen.
#include <string>
#include <string_view>

// The text with every control byte (C0, DEL, C1 as UTF-8) and every byte
// that is no part of valid UTF-8 written as \xNN; the rest as it is.
std::string printable(std::string_view text);

// "qvhost: MESSAGE" on standard error, the message made printable; returns 1,
// the exit code of an error.
int printError(const std::string& message);
