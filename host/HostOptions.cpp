#include "host/HostOptions.h"

#include "host/ClapModule.h"
#include "host/WavFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

const char* const kHostUsage =
    "usage: qvhost PLUGIN.so --info [--json] [--rate HZ]\n"
    "       qvhost PLUGIN.so IN.wav OUT.wav [--json] [--bits 16|24|32] [--channels 1|2] [--block N] [--rate HZ] [--param P=VALUE ...]"
    " [--automate P=FROM:TO ...] [--meters FILE.csv] [--plot FILE.png] [--reenter] [--vary SEED]"
    " [--curve FILE|X:Y,... | --preset NAME] [--save-curve FILE]\n"
    "       qvhost PLUGIN.so --editor [--scale S] [--screenshot FILE.png] [--for SECONDS] [IN.wav] [--block N]"
    " [--rate HZ] [--param P=VALUE ...] [--automate P=FROM:TO ...] [--meters FILE.csv] [--plot FILE.png]"
    " [--curve FILE|X:Y,... | --preset NAME] [--save-curve FILE]\n"
    "       qvhost [PLUGIN.so] --list-presets\n"
    "       qvhost --demo SECONDS OUT.wav\n"
    "       qvhost --help | --version\n";

const char* const kHostOptionsHelp =
    "\n"
    "options:\n"
    "  --info              print the plug-in's identity and every parameter (a PLUGIN.clap runs as CLAP)\n"
    "  --json              print the information or the run's summary as JSON instead of text\n"
    "  --rate HZ           sample rate sent to the plug-in, 8000 to 384000 (default: the input file's)\n"
    "  --block N           frames per processReplacing call, 1 to 1048576 (default 512)\n"
    "  --param P=VALUE     set parameter P (an index or a name) to a normalised VALUE, 0 to 1, or one in its unit: 6dB, \"10 ms\"\n"
    "  --automate P=FROM:TO  ramp a parameter from FROM to TO (normalised or with its unit) over the run\n"
    "  --bits 16|24|32     output sample format, 32 is float; OUT's extension picks .wav .flac .aif .aiff or .ogg\n"
    "  --channels 1|2      output channels: 1 the plug-in's left output, 2 both (default: as many as IN has)\n"
    "  --meters FILE.csv   write every automated parameter, one row per parameter per block\n"
    "  --plot FILE.png     draw what the plug-in reported over the run\n"
    "  --reenter           call back into the plug-in from the host callback, as some hosts do\n"
    "  --vary SEED         change the block size every block and a random parameter every few\n"
    "  --editor            open the plug-in's editor in a window; with IN.wav, loop it through\n"
    "  --scale S           with --editor: ask the editor for a content scale of S, 1 to 4 (HiDPI)\n"
    "  --screenshot FILE.png  with --editor: write the window to a picture and close\n"
    "  --for SECONDS       with --editor: keep the window open that long\n"
    "  --curve FILE        load an editor-state document (a Tervane plug-in's curve, detector, bypass) first\n"
    "  --curve X:Y,...     the curve as straight lines through points in dB: first, joints, last\n"
    "  --preset NAME       apply a factory preset: its curve and parameters (a unique start of the name will do)\n"
    "  --list-presets      print the factory presets' names\n"
    "  --save-curve FILE   write the editor-state document at the end (with --editor: what you drew)\n"
    "  --sidechain FILE    feed a mono or stereo FILE, as long as IN or longer, to a CLAP plug-in's sidechain port\n"
    "  --demo SECONDS OUT.wav  write a stereo 48 kHz demo signal of stepping levels\n"
    "  -h, --help          print this help\n"
    "  --version           print qvhost's version\n";

namespace {

bool parseInt(const char* text, long minimum, long maximum, int& value) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end || v < minimum || v > maximum)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool parseFloat(const char* text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return !errno && end != text && !*end && std::isfinite(value);
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// PARAMETER=VALUE: a parameter that is a whole number is an index, anything
// else a name; VALUE is a number, with the parameter's unit or without, or a
// text that only a CLAP plug-in's text_to_value may read.
bool parseParam(const char* text, SParamRequest& param) {
    const char* equals = std::strchr(text, '=');
    if (!equals)
        return false;
    param.text = text;
    param.name = trimmed(std::string(text, equals));
    char* end = nullptr;
    errno = 0;
    long index = std::strtol(param.name.c_str(), &end, 10);
    if (param.name.empty() || (!*end && (errno || index < 0 || index > 1 << 30)))
        return false;
    if (!*end)
        param.index = static_cast<int>(index);
    param.value = trimmed(equals + 1);
    errno = 0;
    param.number = std::strtod(equals + 1, &end);
    param.unit = trimmed(end);
    param.isText = errno || end == equals + 1 || !std::isfinite(param.number) || std::fabs(param.number) > 3.0e38;
    return !param.value.empty();
}

// PARAMETER=FROM:TO, each end as --param's VALUE (a normalised one in
// 0..1); a parameter that is a whole number is an index, anything else a name.
bool parseAutomation(const char* text, SAutomationLane& lane) {
    const char* equals = std::strchr(text, '=');
    const char* colon = equals ? std::strchr(equals, ':') : nullptr;
    if (!colon)
        return false;
    lane.name = trimmed(std::string(text, equals));
    const std::string ends[2] = {std::string(equals + 1, colon), colon + 1};
    for (int k = 0; k < 2; ++k) {
        SParamRequest& end = lane.ends[k];
        if (!parseParam((lane.name + "=" + ends[k]).c_str(), end) || end.isText ||
            (end.unit.empty() && (end.number < 0.0 || end.number > 1.0)))
            return false;
    }
    const bool numeric = lane.name.find_first_not_of("0123456789") == std::string::npos;
    if (numeric && !parseInt(lane.name.c_str(), 0, 1 << 30, lane.index))
        return false;
    lane.from = static_cast<float>(lane.ends[0].number);
    lane.to = static_cast<float>(lane.ends[1].number);
    return true;
}

// --curve's value is a list of points unless a file of that name exists:
// made of a list's characters, or of pairs with a colon in them and no
// folder (so that "nan:0,0:0" is told what is wrong with it, not that there
// is no such file).
bool looksLikePoints(const std::string& text) {
    if (text.empty() || std::ifstream(text)) return false;
    return text.find_first_not_of("0123456789.+-eE:, ") == std::string::npos ||
           (text.find(':') != std::string::npos && text.find('/') == std::string::npos);
}

bool parseDemo(int argc, char** argv, SHostOptions& o, std::string& error) {
    o.mode = SHostOptions::Mode::kDemo;
    if (argc != 4) {
        error = "--demo takes SECONDS and OUT.wav";
        return false;
    }
    if (!parseFloat(argv[2], o.demoSeconds) || o.demoSeconds <= 0 || o.demoSeconds > kMaxDemoSeconds) {
        error = std::string("bad --demo length '") + argv[2] + "' (seconds, at most 3600)";
        return false;
    }
    o.output = argv[3];
    return outputFormatFor(o.output, 0, o.outputFormat, error);
}

}  // namespace

bool parseHostOptions(int argc, char** argv, SHostOptions& o, std::string& error) {
    // Asking for help or the version wins over everything else on the line.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help" || arg == "--version") {
            o.mode = arg == "--version" ? SHostOptions::Mode::kVersion : SHostOptions::Mode::kHelp;
            return true;
        }
    }
    if (argc >= 2 && std::strcmp(argv[1], "--demo") == 0)
        return parseDemo(argc, argv, o, error);
    // --list-presets alone, or with the plug-in before or after it.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--list-presets") != 0) continue;
        o.mode = SHostOptions::Mode::kListPresets;
        const char* other = argc == 3 ? argv[i == 1 ? 2 : 1] : nullptr;
        if (argc == 2 || (other && other[0] != '-')) {
            o.plugin = other ? other : "";
            return true;
        }
        error = "--list-presets takes nothing else but the plug-in";
        return false;
    }
    // The plug-in is the first argument that is no option, wherever the
    // options stand (qvhost --info PLUGIN.so); the files follow it.
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--info") {
            o.mode = SHostOptions::Mode::kInfo;
        } else if (arg == "--editor") {
            o.mode = SHostOptions::Mode::kEditor;
        } else if (arg == "--screenshot" && hasValue) {
            o.screenshot = argv[++i];
        } else if (arg == "--for" && hasValue) {
            if (!parseFloat(argv[++i], o.forSeconds) || o.forSeconds <= 0 || o.forSeconds > kMaxDemoSeconds) {
                error = std::string("bad --for '") + argv[i] + "' (seconds, at most 3600)";
                return false;
            }
        } else if (arg == "--scale" && hasValue) {
            if (!parseFloat(argv[++i], o.scale) || o.scale < kMinScale || o.scale > kMaxScale) {
                error = std::string("bad --scale '") + argv[i] + "' (a factor, 1 to 4)";
                return false;
            }
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--reenter") {
            o.reenter = true;
        } else if (arg == "--block" && hasValue) {
            if (!parseInt(argv[++i], 1, kMaxBlock, o.block)) {
                error = std::string("bad --block '") + argv[i] + "' (frames, 1 to 1048576)";
                return false;
            }
        } else if (arg == "--rate" && hasValue) {
            if (!parseInt(argv[++i], kMinRate, kMaxRate, o.rate)) {
                error = std::string("bad --rate '") + argv[i] + "' (Hz, 8000 to 384000)";
                return false;
            }
        } else if (arg == "--bits" && hasValue) {
            if (!parseInt(argv[++i], 16, 32, o.bits) || o.bits % 8 != 0) {
                error = std::string("bad --bits '") + argv[i] + "' (16, 24 or 32)";
                return false;
            }
        } else if (arg == "--channels" && hasValue) {
            if (!parseInt(argv[++i], 1, 2, o.channels)) {
                error = std::string("bad --channels '") + argv[i] + "' (1 or 2)";
                return false;
            }
        } else if (arg == "--param" && hasValue) {
            SParamRequest param;
            if (!parseParam(argv[++i], param)) {
                error = std::string("bad --param '") + argv[i] + "' (INDEX=VALUE or NAME=VALUE, VALUE normalised or with its unit)";
                return false;
            }
            o.params.push_back(param);
        } else if (arg == "--automate" && hasValue) {
            SAutomationLane lane;
            if (!parseAutomation(argv[++i], lane)) {
                error = std::string("bad --automate '") + argv[i] + "' (INDEX=FROM:TO or NAME=FROM:TO, each a normalised value, 0 to 1, or one with its unit)";
                return false;
            }
            for (const SAutomationLane& other : o.automations)
                if (lane.index >= 0 && other.index == lane.index) {
                    error = "--automate " + std::to_string(lane.index) + " is given twice";
                    return false;
                }
            o.automations.push_back(lane);
        } else if (arg == "--meters" && hasValue) {
            o.meters = argv[++i];
        } else if (arg == "--vary" && hasValue) {
            int seed = 0;
            if (!parseInt(argv[++i], 0, 2147483647, seed)) {
                error = std::string("bad --vary '") + argv[i] + "' (a seed, 0 to 2147483647)";
                return false;
            }
            o.vary = true;
            o.varySeed = static_cast<uint32_t>(seed);
        } else if (arg == "--plot" && hasValue) {
            o.plot = argv[++i];
        } else if (arg == "--curve" && hasValue) {
            o.curve = argv[++i];
            o.curvePoints = looksLikePoints(o.curve);
        } else if (arg == "--preset" && hasValue) {
            o.preset = argv[++i];
        } else if (arg == "--save-curve" && hasValue) {
            o.saveCurve = argv[++i];
        } else if (arg == "--sidechain" && hasValue) {
            o.sidechain = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown or incomplete option '" + arg + "'";
            return false;
        } else {
            files.push_back(arg);
        }
    }
    if (o.mode != SHostOptions::Mode::kEditor && (!o.screenshot.empty() || o.forSeconds > 0 || o.scale > 0)) {
        error = "--scale, --screenshot and --for go with --editor";
        return false;
    }
    if (!o.curve.empty() && !o.preset.empty()) {
        error = "give --curve or --preset, not both";
        return false;
    }
    if (files.empty()) {
        error = "give the plug-in (PLUGIN.so) to load";
        return false;
    }
    o.plugin = files.front();
    files.erase(files.begin());
    if (!isClapPluginPath(o.plugin)) {
        for (const SParamRequest& param : o.params)
            if (param.isText) {
                error = "bad --param '" + param.text + "' (INDEX=VALUE or NAME=VALUE, VALUE normalised or with its unit)";
                return false;
            }
        if (!o.sidechain.empty()) {
            error = "--sidechain goes with a CLAP plug-in (PLUGIN.clap)";
            return false;
        }
    } else if (o.reenter) {
        error = "--reenter goes with a VST plug-in: a CLAP plug-in has no host callback to reenter";
        return false;
    }
    if (!o.sidechain.empty() && o.mode != SHostOptions::Mode::kProcess) {
        error = "--sidechain goes with a run over files";
        return false;
    }
    if (o.mode != SHostOptions::Mode::kProcess && o.bits) {
        error = "--bits goes with an output file";
        return false;
    }
    if (o.mode != SHostOptions::Mode::kProcess && o.channels) {
        error = "--channels goes with an output file";
        return false;
    }
    if (o.mode == SHostOptions::Mode::kInfo) {
        if (!files.empty() || !o.params.empty() || !o.automations.empty() || !o.meters.empty() || !o.plot.empty() ||
            !o.curve.empty() || !o.preset.empty() || !o.saveCurve.empty()) {
            error = "--info takes no files, parameters, meters, plot or curve";
            return false;
        }
        return true;
    }
    if (o.json && o.mode == SHostOptions::Mode::kEditor) {
        error = "--json goes with --info or a run over files";
        return false;
    }
    if (o.mode == SHostOptions::Mode::kEditor) {
        if (files.size() > 1 || o.reenter || o.vary) {
            error = "--editor takes at most IN.wav, and no --reenter or --vary";
            return false;
        }
        o.input = files.empty() ? "" : files[0];
        if (!o.automations.empty() && o.input.empty() && o.forSeconds <= 0) {
            error = "--automate with --editor needs --for or IN.wav: the ramp runs over their length";
            return false;
        }
        return true;
    }
    if (files.size() != 2) {
        error = "give IN.wav and OUT.wav";
        return false;
    }
    o.input = files[0];
    o.output = files[1];
    return outputFormatFor(o.output, o.bits, o.outputFormat, error);
}
