#pragma once
// qvhost's command line.
#include <cstdint>
#include <string>
#include <vector>

// --param PARAMETER=VALUE: the parameter by its index or its name, the value
// as a normalised number or as a number in the parameter's unit.
struct SParamRequest {
    std::string text;  // as given, for messages
    int index = -1;  // -1: found by name
    std::string name;
    double number = 0.0;
    std::string unit;  // "" for a normalised value
    std::string value;  // VALUE as given, for a CLAP plug-in's text_to_value
    bool isText = false;  // VALUE is no number: only a CLAP plug-in may read it
};

// --automate PARAMETER=FROM:TO: the parameter, by its index or its name,
// ramps from FROM to TO over the run. Each end is a normalised number or a
// number in the parameter's unit, as --param takes it.
struct SAutomationLane {
    int index = -1;  // -1: found by name once the plug-in is loaded
    std::string name;
    SParamRequest ends[2];  // FROM and TO as given, for the lookup of a unit
    float from = 0.0f, to = 0.0f;  // normalised, once looked up
};

struct SHostOptions {
    enum class Mode { kInfo, kProcess, kDemo, kEditor, kHelp, kVersion, kListPresets };
    Mode mode = Mode::kProcess;
    std::string plugin, input, output, meters, plot, screenshot;
    bool json = false;
    bool reenter = false;
    bool vary = false;  // --vary SEED: block sizes and parameters change during the run
    uint32_t varySeed = 0;
    int block = 512;
    int rate = 0;  // 0: the input file's rate
    int bits = 0;  // --bits: 0 for the output container's default
    int channels = 0;  // --channels: the output's (1: the plug-in's left output); 0 for the input's
    int outputFormat = 0;  // libsndfile's, from the output's extension and --bits
    double demoSeconds = 0.0;
    double forSeconds = 0.0;  // --editor: 0 until the window closes (or the screenshot)
    double scale = 0.0;       // --editor --scale: the content scale asked of the editor; 0 asks none
    std::vector<SParamRequest> params;  // in the order given
    std::vector<SAutomationLane> automations;  // at most one per parameter
    // --curve FILE or --curve "X:Y,...", --preset NAME, --save-curve FILE:
    // the plug-in's editor state through Tervane's extension.
    std::string curve;         // as given
    bool curvePoints = false;  // curve is "X:Y,..." rather than a file's name
    std::string preset, saveCurve;
    std::string sidechain;  // --sidechain FILE: a CLAP plug-in's second input port
};

constexpr int kMinRate = 8000, kMaxRate = 384000;
constexpr int kMaxBlock = 1 << 20;
constexpr double kMaxDemoSeconds = 3600.0;
constexpr double kMinScale = 1.0, kMaxScale = 4.0;

// The synopsis, printed with every argument error; the help adds one line per option.
extern const char* const kHostUsage;
extern const char* const kHostOptionsHelp;

// False with a one-line reason; the caller adds the usage.
bool parseHostOptions(int argc, char** argv, SHostOptions& options, std::string& error);
