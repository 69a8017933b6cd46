// Writes qvhost(1) at build time: the synopsis and the options come from
// the texts --help prints, so the page cannot fall behind them.
//   qvhost_manual VERSION OUT.1
#include "host/HostOptions.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

// Text as roff shows it: backslashes and minus signs escaped, no line
// starting with a control character.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return !out.empty() && (out[0] == '.' || out[0] == '\'') ? "\\&" + out : out;
}

// "--param P=VALUE": the words that are options in bold, their arguments in italics.
std::string optionTag(const std::string& words) {
    std::istringstream in(words);
    std::string out;
    for (std::string word; in >> word;)
        out += (out.empty() ? "" : " ") + std::string(word[0] == '-' ? "\\fB" : "\\fI") + roff(word) + "\\fR";
    return out;
}

const char* const kDescription = R"(.SH DESCRIPTION
qvhost loads a VST 2.4 plug-in (a Linux shared object with the entry point
VSTPluginMain or main) and runs it as a host would: over a sound file
offline, or with its editor in an X11 window, or only to print what the
plug-in says about itself.
.PP
An offline run reads IN (any file libsndfile reads, mono or stereo), sends
it through the plug-in in blocks and writes OUT, whose extension picks its
container (.wav, .flac, .aif, .aiff, .ogg). A mono input feeds both of the
plug-in's inputs and gives a mono file of its left output, unless
\fB\-\-channels 2\fR asks for both outputs. The summary on standard output
gives the peaks and the loudness of both files (integrated, range, largest
momentary and short-term, true peak, as libebur128 measures them), the CPU
time spent in the plug-in and the wall time of the run, every parameter set
and what the plug-in automated.
.PP
A bare number given to \fB\-\-param\fR is a normalised value, 0 to 1; a
number with the parameter's unit (6dB, "10 ms") is found through the
plug-in's own display.
.PP
Every file qvhost writes appears only when the whole run succeeded: an
error or an interrupt leaves no partial file, and an older file as it was.
)";

const char* const kExitStatus = R"(.SH EXIT STATUS
.TP
.B 0
the run, the information or the help was complete
.TP
.B 1
an error; one line on standard error, starting with "qvhost:", says what
failed
.TP
.B 2
bad arguments; the usage follows the error line
.TP
.B 130
interrupted by Ctrl-C (143 for a TERM signal); no file was written. With
\fB\-\-editor\fR, Ctrl-C closes the window as its close button does.
)";

const char* const kExamples = R"(.SH EXAMPLES
.nf
qvhost \-\-info /usr/lib/vst/quorvala.so
qvhost \-\-demo 6 demo.wav
qvhost /usr/lib/vst/quorvala.so demo.wav out.wav \-\-param Zesileni=6dB
qvhost /usr/lib/vst/quorvala.so demo.wav out.flac \-\-bits 16 \-\-json
qvhost /usr/lib/vst/quorvala.so \-\-editor demo.wav
.fi
)";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvhost_manual VERSION OUT.1\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, ".TH QVHOST 1 \"\" \"qvhost %s\" \"User Commands\"\n", argv[1]);
    std::fprintf(out, ".SH NAME\nqvhost \\- run a VST 2.4 plug-in over sound files and report what it measures\n");
    // One paragraph per form, so that the long ones wrap.
    std::fprintf(out, ".SH SYNOPSIS\n");
    std::istringstream usage(kHostUsage);
    for (std::string line; std::getline(usage, line);)
        std::fprintf(out, ".PP\n%s\n", roff(line.substr(line.find("qvhost"))).c_str());
    std::fprintf(out, "%s.SH OPTIONS\n", kDescription);
    // Each option line of the help: "  --option ARG    what it does".
    std::istringstream options(kHostOptionsHelp);
    for (std::string line; std::getline(options, line);) {
        if (line.rfind("  ", 0) != 0)
            continue;
        const size_t gap = std::min(line.find("  ", 2), line.size());
        const size_t text = std::min(line.find_first_not_of(' ', gap), line.size());
        std::fprintf(out, ".TP\n%s\n%s\n", optionTag(line.substr(2, gap - 2)).c_str(),
                     roff(line.substr(text)).c_str());
    }
    std::fprintf(out, "%s%s", kExitStatus, kExamples);
    return std::fclose(out) == 0 ? 0 : 1;
}
