#pragma once
// qvhost's command line.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// --automate INDEX=FROM:TO: parameter INDEX ramps from FROM to TO over the run.
struct SAutomationLane {
    int index;
    float from, to;
};

struct SHostOptions {
    enum class Mode { kInfo, kProcess, kDemo, kEditor };
    Mode mode = Mode::kProcess;
    std::string plugin, input, output, meters, plot, screenshot;
    bool json = false;
    bool reenter = false;
    bool vary = false;  // --vary SEED: block sizes and parameters change during the run
    uint32_t varySeed = 0;
    int block = 512;
    int rate = 0;  // 0: the input file's rate
    double demoSeconds = 0.0;
    double forSeconds = 0.0;  // --editor: 0 until the window closes (or the screenshot)
    double scale = 0.0;       // --editor --scale: the content scale asked of the editor; 0 asks none
    std::vector<std::pair<int, float>> params;  // in the order given
    std::vector<SAutomationLane> automations;   // at most one per parameter
};

constexpr int kMinRate = 8000, kMaxRate = 384000;
constexpr int kMaxBlock = 1 << 20;
constexpr double kMaxDemoSeconds = 3600.0;
constexpr double kMinScale = 1.0, kMaxScale = 4.0;

extern const char* const kHostUsage;

// False with a one-line reason; the caller adds the usage.
bool parseHostOptions(int argc, char** argv, SHostOptions& options, std::string& error);
