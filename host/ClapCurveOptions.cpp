/*
 * Gives a CLAP plug-in a preset or a curve by saving its state, exchanging the document inside and
 * loading the result back. prepare checks the options and reads the inputs, apply changes the
 * plug-in, and write copies the document out of the state it has then. apply and write use what
 * prepare stored, so it must have succeeded first.
 */
#include "host/ClapCurveOptions.h"

#include "host/ClapStateDocument.h"
#include "host/CurveOptions.h"
#include "host/FactoryPresets.h"

#include <fstream>

namespace {

bool savedParts(const CClapModule& plugin, SClapStateParts& parts) {
    std::string bytes;
    return plugin.saveState(bytes) && splitClapState(bytes, parts);
}

} // namespace

bool CClapCurveOptions::prepare(const CClapModule& plugin, std::string& error) {
    // Comes before the state is asked for, so a plug-in without such a document still runs when
    // none of the three options is used.
    if (opt.curve.empty() && opt.preset.empty() && opt.saveCurve.empty()) return true;
    SClapStateParts parts;
    if (!savedParts(plugin, parts)) {
        error = "plug-in " + opt.plugin + " keeps no editor state in its CLAP state (a Tervane plug-in's): --curve, "
                "--preset and --save-curve need it";
        return false;
    }
    if (opt.curvePoints && !parseCurvePoints(opt, curveLines, error)) return false;
    if (!opt.preset.empty() && (preset = findPreset(opt.preset, error)) < 0) return false;
    if (!opt.curve.empty() && !opt.curvePoints && !readDocument(opt.curve, fileDocument, error)) return false;
    return opt.saveCurve.empty() || save.create(opt.saveCurve, error);
}

// The state as the plug-in has it now, with the document in place of its own.
bool CClapCurveOptions::setDocument(const CClapModule& plugin, const std::string& document) const {
    SClapStateParts parts;
    // Saved afresh at each call, so what an earlier load changed in the other parts is kept.
    if (!savedParts(plugin, parts)) return false;
    parts.document = document;
    return plugin.loadState(joinClapState(parts));
}

bool CClapCurveOptions::apply(const CClapModule& plugin, std::string& error) {
    // The preset goes first, so that a curve given with it wins.
    if (preset >= 0) {
        const SHostPreset& p = kHostPresets[preset];
        SClapStateParts parts;
        std::vector<std::pair<int32_t, float>> values;
        for (int i = 0; i < p.paramCount; ++i) values.emplace_back(p.params[i].index, p.params[i].value);
        if (!savedParts(plugin, parts) || !plugin.loadState(clapPresetState(parts, values, p.document))) {
            error = "preset \"" + std::string(p.name) + "\": the plug-in refused its state";
            return false;
        }
    }
    if (opt.curve.empty()) return true;
    if (!opt.curvePoints) {
        if (setDocument(plugin, fileDocument)) return true;
        error = opt.curve + ": the plug-in refused the document";
        return false;
    }
    SClapStateParts parts;
    if (!savedParts(plugin, parts)) {
        error = "plug-in " + opt.plugin + " gave no editor state to put the curve in";
        return false;
    }
    // Points replace the curve in the current document, while a file replaces the whole document.
    if (setDocument(plugin, withCurve(parts.document, curveLines))) return true;
    error = "bad --curve '" + opt.curve + "': the plug-in refused the curve";
    return false;
}

bool CClapCurveOptions::write(const CClapModule& plugin, std::string& error) {
    if (opt.saveCurve.empty()) return true;
    SClapStateParts parts;
    if (!savedParts(plugin, parts)) {
        error = "plug-in " + opt.plugin + " gave no editor state for " + opt.saveCurve;
        return false;
    }
    std::ofstream out(save.path(), std::ios::binary | std::ios::trunc);
    out.write(parts.document.data(), std::streamsize(parts.document.size()));
    // Closed before the test, so an error in writing out the last buffered bytes counts too.
    out.close();
    if (!out) {
        error = "cannot write " + opt.saveCurve;
        return false;
    }
    return true;
}
