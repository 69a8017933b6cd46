// qvhost: an offline VST 2.4 host for the command line.
#include "host/DemoSignal.h"
#include "host/HostOptions.h"
#include "host/OfflineRun.h"
#include "host/PlotWriter.h"

#include <cstdio>

int main(int argc, char** argv) {
    SHostOptions options;
    std::string error;
    if (!parseHostOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "qvhost: %s\n%s", error.c_str(), kHostUsage);
        return 2;
    }
    switch (options.mode) {
    case SHostOptions::Mode::kDemo: return writeDemoSignal(options.demoSeconds, options.output);
    case SHostOptions::Mode::kInfo: return runInfo(options);
    case SHostOptions::Mode::kProcess: break;
    }
    int code = runOffline(options);
    releaseDrawingCaches();
    return code;
}
