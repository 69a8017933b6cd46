#include "host/HostOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

const char* const kHostUsage =
    "usage: qvhost PLUGIN.so --info [--json] [--rate HZ]\n"
    "       qvhost PLUGIN.so IN.wav OUT.wav [--block N] [--rate HZ] [--param INDEX=VALUE ...]"
    " [--automate INDEX=FROM:TO ...] [--meters FILE.csv] [--plot FILE.png] [--reenter] [--vary SEED]\n"
    "       qvhost PLUGIN.so --editor [--scale S] [--screenshot FILE.png] [--for SECONDS] [IN.wav] [--block N]"
    " [--rate HZ] [--param INDEX=VALUE ...] [--automate INDEX=FROM:TO ...] [--meters FILE.csv] [--plot FILE.png]\n"
    "       qvhost --demo SECONDS OUT.wav\n";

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

bool parseParam(const char* text, std::pair<int, float>& param) {
    const char* equals = std::strchr(text, '=');
    if (!equals)
        return false;
    std::string index(text, equals);
    double value;
    if (!parseInt(index.c_str(), 0, 1 << 30, param.first) || !parseFloat(equals + 1, value) ||
        std::fabs(value) > 3.0e38)
        return false;
    param.second = static_cast<float>(value);
    return true;
}

// INDEX=FROM:TO with FROM and TO in 0..1.
bool parseAutomation(const char* text, SAutomationLane& lane) {
    const char* equals = std::strchr(text, '=');
    const char* colon = equals ? std::strchr(equals, ':') : nullptr;
    if (!colon)
        return false;
    std::string index(text, equals), from(equals + 1, colon);
    double a, b;
    if (!parseInt(index.c_str(), 0, 1 << 30, lane.index) || !parseFloat(from.c_str(), a) || !parseFloat(colon + 1, b) ||
        a < 0 || a > 1 || b < 0 || b > 1)
        return false;
    lane.from = static_cast<float>(a);
    lane.to = static_cast<float>(b);
    return true;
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
    return true;
}

}  // namespace

bool parseHostOptions(int argc, char** argv, SHostOptions& o, std::string& error) {
    if (argc >= 2 && std::strcmp(argv[1], "--demo") == 0)
        return parseDemo(argc, argv, o, error);
    if (argc < 2 || argv[1][0] == '-') {
        error = "the first argument must be the plug-in";
        return false;
    }
    o.plugin = argv[1];
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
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
        } else if (arg == "--param" && hasValue) {
            std::pair<int, float> param;
            if (!parseParam(argv[++i], param)) {
                error = std::string("bad --param '") + argv[i] + "' (INDEX=VALUE, a normalised float)";
                return false;
            }
            o.params.push_back(param);
        } else if (arg == "--automate" && hasValue) {
            SAutomationLane lane;
            if (!parseAutomation(argv[++i], lane)) {
                error = std::string("bad --automate '") + argv[i] + "' (INDEX=FROM:TO, normalised values 0 to 1)";
                return false;
            }
            for (const SAutomationLane& other : o.automations)
                if (other.index == lane.index) {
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
    if (o.mode == SHostOptions::Mode::kInfo) {
        if (!files.empty() || !o.params.empty() || !o.automations.empty() || !o.meters.empty() || !o.plot.empty()) {
            error = "--info takes no files, parameters, meters or plot";
            return false;
        }
        return true;
    }
    if (o.json) {
        error = "--json goes with --info";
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
    return true;
}
