#include "host/CurveOptions.h"

#include "host/ClapModule.h"
#include "host/FactoryPresets.h"
#include "host/HostContext.h"
#include "host/PrintableText.h"
#include "platform/vst/EditorStateExtension.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A letter with a diacritic (UTF-8) as its base letter: the presets' names
// are written without, and a user may type "Brána" or "Komprese" alike.
const struct {
    const char* letter;
    char base;
} kDiacritics[] = {
    {"á", 'a'}, {"ä", 'a'}, {"č", 'c'}, {"ď", 'd'}, {"é", 'e'}, {"ě", 'e'}, {"í", 'i'}, {"ĺ", 'l'}, {"ľ", 'l'},
    {"ň", 'n'}, {"ó", 'o'}, {"ô", 'o'}, {"ö", 'o'}, {"ŕ", 'r'}, {"ř", 'r'}, {"š", 's'}, {"ť", 't'}, {"ú", 'u'},
    {"ů", 'u'}, {"ü", 'u'}, {"ý", 'y'}, {"ž", 'z'}, {"Á", 'a'}, {"Ä", 'a'}, {"Č", 'c'}, {"Ď", 'd'}, {"É", 'e'},
    {"Ě", 'e'}, {"Í", 'i'}, {"Ĺ", 'l'}, {"Ľ", 'l'}, {"Ň", 'n'}, {"Ó", 'o'}, {"Ô", 'o'}, {"Ö", 'o'}, {"Ŕ", 'r'},
    {"Ř", 'r'}, {"Š", 's'}, {"Ť", 't'}, {"Ú", 'u'}, {"Ů", 'u'}, {"Ü", 'u'}, {"Ý", 'y'}, {"Ž", 'z'},
};

// Trimmed, in lower case, without diacritics.
std::string folded(const std::string& given) {
    std::string text;
    for (size_t i = 0; i < given.size();) {
        size_t taken = 1;
        char c = char(std::tolower(static_cast<unsigned char>(given[i])));
        for (const auto& d : kDiacritics)
            if (given.compare(i, std::strlen(d.letter), d.letter) == 0) {
                c = d.base;
                taken = std::strlen(d.letter);
                break;
            }
        text += c;
        i += taken;
    }
    return trimmed(text);
}

bool keepsEditorState(const CPluginModule& plugin, const std::string& path, const char* needs, std::string& error) {
    char canDo[] = "tervaneEditorState";
    if (plugin.dispatch(effCanDo, 0, 0, canDo) == 1) return true;
    error = "plug-in " + path + " keeps no editor state (Tervane's extension): " + needs;
    return false;
}

} // namespace

// The preset called name, else the only one whose name starts with it.
int findPreset(const std::string& name, std::string& error) {
    const std::string wanted = folded(name);
    std::vector<int> starts;
    for (int i = 0; i < kHostPresetCount; ++i) {
        const std::string candidate = folded(kHostPresets[i].name);
        if (candidate == wanted) return i;
        if (!wanted.empty() && candidate.compare(0, wanted.size(), wanted) == 0) starts.push_back(i);
    }
    if (starts.size() == 1) return starts[0];
    error = starts.empty() ? "no preset '" + name + "' (qvhost --list-presets lists them)"
                           : "--preset '" + name + "' could be \"" + kHostPresets[starts[0]].name + "\" or \"" +
                                 kHostPresets[starts[1]].name + "\"";
    return -1;
}

// "X:Y,X:Y,...": at least two points, each a pair of finite decimal numbers,
// as the curve's lines ("start X Y", then "line X Y"); false with what is
// wrong with the list.
namespace {

bool curveLinesFromPoints(const std::string& text, std::string& lines, std::string& error) {
    lines.clear();
    int points = 0;
    for (size_t at = 0; at <= text.size();) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string point = trimmed(text.substr(at, comma - at));
        const std::string where = "point " + std::to_string(++points) + " ";
        const size_t colon = point.find(':');
        if (colon == std::string::npos) {
            error = where + (point.empty() ? "is empty" : "\"" + point + "\" is no X:Y pair");
            return false;
        }
        const std::string x = trimmed(point.substr(0, colon)), y = trimmed(point.substr(colon + 1));
        for (const std::string* n : {&x, &y}) {
            double v = 0.0;
            const auto [end, ec] = std::from_chars(n->data(), n->data() + n->size(), v);
            const bool whole = !n->empty() && ec == std::errc() && end == n->data() + n->size();
            if (!whole || !std::isfinite(v)) {
                error = where + "\"" + point + "\": \"" + *n + "\" is " +
                        (whole ? "no finite level" : "no decimal number") + " in dB";
                return false;
            }
        }
        lines += (points == 1 ? "start " : "line ") + x + ' ' + y + '\n';
        at = comma + 1;
    }
    if (points >= 2) return true;
    error = "a curve needs at least two points, X:Y,X:Y,... in dB";
    return false;
}

} // namespace

bool parseCurvePoints(const SHostOptions& opt, std::string& lines, std::string& error) {
    if (opt.curve.find(':') == std::string::npos)
        error = "bad --curve '" + opt.curve + "': no such file, nor X:Y,X:Y,... points in dB";
    else if (!curveLinesFromPoints(opt.curve, lines, error))
        error = "bad --curve '" + opt.curve + "': " + error;
    else
        return true;
    return false;
}

bool readDocument(const std::string& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // One byte past the largest document is enough to have it refused.
    text.assign(size_t(kMaxEditorStateSize) + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    // Editors on other systems save UTF-8 behind a byte-order mark.
    if (text.compare(0, 3, "\xef\xbb\xbf") == 0) text.erase(0, 3);
    return true;
}

static bool getDocument(const CPluginModule& plugin, std::string& document) {
    SEditorStateRequest request;
    plugin.dispatch(effVendorSpecific, kEditorStateIndex, kGetEditorState, &request);
    if (request.size <= 0 || request.size > kMaxEditorStateSize) return false;
    document.assign(size_t(request.size), '\0');
    request.text = document.data();
    request.capacity = request.size;
    return plugin.dispatch(effVendorSpecific, kEditorStateIndex, kGetEditorState, &request) == 1 &&
           request.size == int64_t(document.size());
}

// The points' lines in place of the curve of the plug-in's document (its
// first three lines are the format, the detector and the bypass).
std::string withCurve(const std::string& document, const std::string& lines) {
    size_t end = 0;
    for (int line = 0; line < 3 && end != std::string::npos; ++line) {
        end = document.find('\n', end);
        if (end != std::string::npos) ++end;
    }
    return document.substr(0, end == std::string::npos ? document.size() : end) + lines;
}

// "line N: why" of the document built from the points, as "point N-3: why".
std::string forPoints(const std::string& message) {
    int line = 0;
    char rest[256] = {};
    if (std::sscanf(message.c_str(), "line %d: %255[^\n]", &line, rest) == 2 && line > 3)
        return "point " + std::to_string(line - 3) + ": " + rest;
    return message;
}

bool CCurveOptions::prepare(const CPluginModule& plugin, std::string& error) {
    if (opt.curve.empty() && opt.preset.empty() && opt.saveCurve.empty()) return true;
    if (opt.curvePoints && !parseCurvePoints(opt, curveLines, error)) return false;
    if (!keepsEditorState(plugin, opt.plugin, "--curve, --preset and --save-curve need it", error)) return false;
    if (!opt.preset.empty() && (preset = findPreset(opt.preset, error)) < 0) return false;
    if (!opt.curve.empty() && !opt.curvePoints && !readDocument(opt.curve, fileDocument, error)) return false;
    return opt.saveCurve.empty() || save.create(opt.saveCurve, error);
}

bool CCurveOptions::setDocument(const CPluginModule& plugin, const std::string& document, std::string& error) const {
    SEditorStateRequest request;
    request.text = const_cast<char*>(document.data());
    request.size = int64_t(document.size());
    if (plugin.dispatch(effVendorSpecific, kEditorStateIndex, kSetEditorState, &request) == 1) return true;
    error = request.message;
    return false;
}

bool CCurveOptions::apply(const CPluginModule& plugin, std::string& error) {
    if (preset >= 0) {
        const SHostPreset& p = kHostPresets[preset];
        AEffect* e = plugin.effect();
        for (int i = 0; i < p.paramCount; ++i)
            if (p.params[i].index < e->numParams) // a VST 2.4 face has the first release's eleven
                e->setParameter(e, p.params[i].index, p.params[i].value);
        if (!setDocument(plugin, p.document, error)) {
            error = "preset \"" + std::string(p.name) + "\": " + error;
            return false;
        }
    }
    if (opt.curve.empty()) return true;
    if (!opt.curvePoints) {
        if (setDocument(plugin, fileDocument, error)) return true;
        error = opt.curve + ": " + error;
        return false;
    }
    std::string document;
    if (!getDocument(plugin, document)) {
        error = "plug-in " + opt.plugin + " gave no editor state to put the curve in";
        return false;
    }
    if (setDocument(plugin, withCurve(document, curveLines), error)) return true;
    error = "bad --curve '" + opt.curve + "': " + forPoints(error);
    return false;
}

bool CCurveOptions::write(const CPluginModule& plugin, std::string& error) {
    if (opt.saveCurve.empty()) return true;
    std::string document;
    if (!getDocument(plugin, document)) {
        error = "plug-in " + opt.plugin + " gave no editor state for " + opt.saveCurve;
        return false;
    }
    std::ofstream out(save.path(), std::ios::binary | std::ios::trunc);
    out.write(document.data(), std::streamsize(document.size()));
    out.close();
    if (!out) {
        error = "cannot write " + opt.saveCurve;
        return false;
    }
    return true;
}

std::string CCurveOptions::presetName() const { return preset >= 0 ? kHostPresets[preset].name : ""; }

int listPresets(const SHostOptions& options, FILE* out) {
    if (!options.plugin.empty() && !isClapPluginPath(options.plugin)) {
        CHostContext host;
        CPluginModule plugin;
        std::string error;
        if (!plugin.load(options.plugin, CHostContext::callback, error)) return printError(error);
        host.attach(plugin.effect());
        plugin.dispatch(effOpen);
        const bool kept = keepsEditorState(plugin, options.plugin, "--list-presets needs it", error);
        plugin.close();
        if (!kept) return printError(error);
    }
    for (int i = 0; i < kHostPresetCount; ++i) std::fprintf(out, "%s\n", kHostPresets[i].name);
    return 0;
}
