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
