#pragma once
// --curve, --preset and --save-curve: the editor state of a plug-in that has
// Tervane's private extension (its curve, detector and bypass as one
// document), set before the run and written after it; --list-presets.
#include "host/HostOptions.h"
#include "host/PendingFile.h"
#include "host/PluginModule.h"

#include <cstdio>
#include <string>

class CCurveOptions {
public:
    explicit CCurveOptions(const SHostOptions& options) : opt(options) {}
    // Before the files are written: the extension is there when asked for,
    // the preset exists, the document file reads, --save-curve's file is
    // created. False with a one-line reason.
    bool prepare(const CPluginModule& plugin, std::string& error);
    // Once the plug-in runs, before the user's --param: the preset's
    // parameters and document, or the --curve document.
    bool apply(const CPluginModule& plugin, std::string& error);
    // At the end of the run: the document into --save-curve's file, then
    // committed with the run's other files.
    bool write(const CPluginModule& plugin, std::string& error);
    CPendingFile& saveFile() { return save; }
    // What ran, once prepared: the preset's full name, else --curve as given.
    std::string presetName() const;

private:
    bool setDocument(const CPluginModule& plugin, const std::string& document, std::string& error) const;

    const SHostOptions& opt;
    int preset = -1;
    std::string fileDocument; // --curve FILE's contents
    std::string curveLines;   // --curve X:Y,...'s points as the document's curve lines
    CPendingFile save;
};

// --list-presets: the factory presets' names, one a line; with a plug-in,
// only once it is known to keep an editor state. The exit code.
int listPresets(const SHostOptions& options, FILE* out);

// Shared with the CLAP runs. The factory preset called name, else the only
// one whose name starts with it; -1 with a one-line reason.
int findPreset(const std::string& name, std::string& error);
// --curve "X:Y,X:Y,..." as the document's curve lines; false with a
// one-line reason that says what is wrong with the list.
bool parseCurvePoints(const SHostOptions& options, std::string& lines, std::string& error);
// A document file (behind a UTF-8 byte-order mark or not), at most one byte past the largest document.
bool readDocument(const std::string& path, std::string& text, std::string& error);
// The curve lines in place of the document's curve (its first three lines
// are the format, the detector and the bypass).
std::string withCurve(const std::string& document, const std::string& lines);
// "line N: why" of a document built from --curve's points, as "point N-3: why".
std::string forPoints(const std::string& message);
