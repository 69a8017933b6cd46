#pragma once
// What qvhost reports after an offline run, as aligned text or as one JSON
// object: the files with their peaks and loudness, the processing time, the
// parameters set, what the plug-in automated and the host's lanes.
#include "host/LoudnessScan.h"
#include "host/ParameterLookup.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct SRunSummary {
    struct File {
        std::string path;
        int channels = 0;
        float peak[2] = {0, 0};  // linear, one per channel
        SLoudness loudness{};
    };
    // A parameter the plug-in automated; the texts are its displays with the label.
    struct Automated {
        int index;
        std::string name;
        long long calls;
        float last, minimum, maximum;
        std::string lastShown, minimumShown, maximumShown;
        bool ranged;  // minimum and maximum were seen
    };

    // An --automate lane.
    struct Lane {
        int index;
        std::string name;
        float from, to;
    };

    std::string plugin, effect;
    File input, output;
    long long clipped = 0;  // output samples beyond full scale, clipped in the file
    std::string preset, curve, savedCurve;  // --preset (its full name), --curve and --save-curve as given
    long long frames = 0, blocks = 0;
    int rate = 0, block = 0;
    double cpuSeconds = 0.0;  // CPU time in processReplacing
    std::string processCall = "processReplacing";  // the plug-in's call that cpuSeconds counts
    double wallSeconds = 0.0;  // wall time of the whole run: loading, files, loudness scans
    long long latency = -1;  // the frames the plug-in told it leaves its output late; -1: it tells none
    std::vector<SAppliedParam> parameters;  // the --param settings
    long long automationCalls = 0, outOfRange = 0;
    std::vector<Automated> automated;
    std::vector<Lane> lanes;
    bool varied = false, reentered = false;
    long long variedChanges = 0, reentries = 0;
    uint32_t seed = 0;
    std::string meters, plot;
    size_t plotPanels = 0;
};

void printRunSummary(const SRunSummary& s, std::FILE* out);
void printRunSummaryJson(const SRunSummary& s, std::FILE* out);
