#pragma once
// --curve, --preset and --save-curve for a CLAP plug-in: the editor-state
// document travels inside the plug-in's state (see ClapStateDocument.h), so
// it is read from a saved state and set by loading the state back with
// another document in it. The same steps and messages as the VST runs.
#include "host/ClapModule.h"
#include "host/HostOptions.h"
#include "host/PendingFile.h"

#include <string>

class CClapCurveOptions {
public:
    explicit CClapCurveOptions(const SHostOptions& options) : opt(options) {}
    // Before the files are written; false with a one-line reason.
    bool prepare(const CClapModule& plugin, std::string& error);
    // Once the plug-in is active, before the user's --param.
    bool apply(const CClapModule& plugin, std::string& error);
    // At the end of the run, into --save-curve's pending file.
    bool write(const CClapModule& plugin, std::string& error);
    CPendingFile& saveFile() { return save; }

private:
    bool setDocument(const CClapModule& plugin, const std::string& document) const;

    const SHostOptions& opt;
    int preset = -1;
    std::string curveLines;   // --curve X:Y,...'s points as the document's curve lines
    std::string fileDocument;
    CPendingFile save;
};
