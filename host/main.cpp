// qvhost: a VST 2.4 and CLAP host for the command line: offline runs over sound
// files, and the plug-in's editor in a window of its own.
#include "host/ClapModule.h"
#include "host/ClapRun.h"
#include "host/CurveOptions.h"
#include "host/DemoSignal.h"
#include "host/EditorWindow.h"
#include "host/HostOptions.h"
#include "host/OfflineRun.h"
#include "host/PrintableText.h"
#include "host/Drawing.h"

#include <cstdio>

int main(int argc, char** argv) {
    SHostOptions options;
    std::string error;
    if (!parseHostOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "qvhost: %s\n%s", printable(error).c_str(), kHostUsage);
        return 2;
    }
    int code = 0;
    const bool clap = isClapPluginPath(options.plugin);
    switch (options.mode) {
    case SHostOptions::Mode::kHelp: std::printf("%s%s", kHostUsage, kHostOptionsHelp); return 0;
    case SHostOptions::Mode::kVersion: std::printf("qvhost %s\n", QV_VERSION); return 0;
    case SHostOptions::Mode::kDemo: return writeDemoSignal(options.demoSeconds, options.output, options.outputFormat);
    case SHostOptions::Mode::kInfo: return clap ? runClapInfo(options) : runInfo(options);
    case SHostOptions::Mode::kListPresets: return listPresets(options, stdout);
    case SHostOptions::Mode::kProcess: code = clap ? runClapOffline(options) : runOffline(options); break;
    case SHostOptions::Mode::kEditor: code = clap ? runClapEditor(options) : runEditor(options); break;
    }
    releaseDrawingCaches();
    return code;
}
