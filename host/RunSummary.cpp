#include "host/RunSummary.h"

#include "host/JsonText.h"
#include "host/PrintableText.h"

#include <cmath>

namespace {

std::string dBFS(float peak) {
    char text[32];
    if (peak <= 0.0f)
        return "-inf dBFS";
    std::snprintf(text, sizeof text, "%.2f dBFS", 20.0 * std::log10(peak));
    return text;
}

// A loudness figure: "-inf" for silence, "-" when it could not be measured.
std::string figure(double v, const char* unit) {
    if (std::isnan(v))
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %s", v, unit);
    return text;
}

void printLoudness(const char* caption, const SLoudness& l, std::FILE* out) {
    std::fprintf(out, "  %-13s %s integrated (the file, all channels, gated), LRA %s, max momentary %s, max short-term %s, true peak %s\n", caption,
                 figure(l.integrated, "LUFS").c_str(), figure(l.range, "LU").c_str(),
                 figure(l.momentaryMax, "LUFS").c_str(), figure(l.shortTermMax, "LUFS").c_str(),
                 figure(l.truePeak, "dBTP").c_str());
}

// One figure per channel of the file.
void printPeaks(const char* caption, const SRunSummary::File& f, std::FILE* out) {
    std::fprintf(out, "  %-13s %s", caption, dBFS(f.peak[0]).c_str());
    if (f.channels > 1)
        std::fprintf(out, ", %s", dBFS(f.peak[1]).c_str());
    std::fprintf(out, "\n");
}

std::string jsonLevel(float peak) {
    return jsonNumber(20.0 * std::log10(peak), 6);
}

std::string jsonFile(const SRunSummary::File& f) {
    const SLoudness& l = f.loudness;
    std::string peaks = jsonLevel(f.peak[0]);
    if (f.channels > 1)
        peaks += ", " + jsonLevel(f.peak[1]);
    return "{\"path\": " + jsonString(f.path) + ", \"channels\": " + std::to_string(f.channels) + ", \"peak\": [" +
           peaks + "], \"integrated\": " + jsonNumber(l.integrated, 6) + ", \"loudnessRange\": " +
           jsonNumber(l.range, 6) + ", \"momentaryMax\": " + jsonNumber(l.momentaryMax, 6) +
           ", \"shortTermMax\": " + jsonNumber(l.shortTermMax, 6) + ", \"truePeak\": " + jsonNumber(l.truePeak, 6) + "}";
}

}  // namespace

void printRunSummary(const SRunSummary& s, std::FILE* out) {
    const double seconds = static_cast<double>(s.frames) / s.rate;
    std::fprintf(out, "qvhost: %s -> %s through %s\n", printable(s.input.path).c_str(),
                 printable(s.output.path).c_str(), printable(s.effect).c_str());
    std::fprintf(out, "  audio         %lld frames (%.3f s) at %d Hz, %d -> %d channels, %lld blocks of %s%d\n",
                 s.frames, seconds, s.rate, s.input.channels, s.output.channels, s.blocks, s.varied ? "up to " : "",
                 s.block);
    printPeaks("input peak", s.input, out);
    printPeaks("output peak", s.output, out);
    if (s.latency >= 0)
        std::fprintf(out, "  latency       %lld frames (%.2f ms), as late as the output file starts\n", s.latency,
                     s.rate ? 1e3 * double(s.latency) / s.rate : 0.0);
    if (s.clipped)
        std::fprintf(out, "  clipped       %lld samples at full scale, as the file holds them\n", s.clipped);
    printLoudness("loudness in", s.input.loudness, out);
    printLoudness("loudness out", s.output.loudness, out);
    std::fprintf(out, "  processing    CPU time in %s %.3f ms, %.4f us per frame, %.0fx real time\n",
                 s.processCall.c_str(), s.cpuSeconds * 1e3, s.frames ? s.cpuSeconds * 1e6 / s.frames : 0.0,
                 s.cpuSeconds > 0 ? seconds / s.cpuSeconds : 0.0);
    std::fprintf(out, "  wall time     whole run %.3f s, %.0fx real time\n", s.wallSeconds,
                 s.wallSeconds > 0 ? seconds / s.wallSeconds : 0.0);
    for (size_t i = 0; i < s.parameters.size(); ++i)
        std::fprintf(out, "  parameter     %d %s = %.9g (%s)\n", s.parameters[i].index,
                     printable(s.parameters[i].name).c_str(), s.parameters[i].value,
                     printable(s.parameters[i].shown).c_str());
    if (!s.preset.empty())
        std::fprintf(out, "  preset        %s\n", printable(s.preset).c_str());
    if (!s.curve.empty())
        std::fprintf(out, "  curve         %s\n", printable(s.curve).c_str());
    std::fprintf(out, "  automation    %lld calls (the plug-in's own reports: its meters as it measures them)",
                 s.automationCalls);
    if (s.outOfRange)
        std::fprintf(out, ", %lld with an index out of range", s.outOfRange);
    std::fprintf(out, "\n");
    for (const auto& a : s.automated) {
        std::fprintf(out, "    %d %s: %lld calls, last %.9g (%s)", a.index, printable(a.name).c_str(), a.calls, a.last,
                     printable(a.lastShown).c_str());
        if (a.ranged)
            std::fprintf(out, ", min %.9g (%s), max %.9g (%s)", a.minimum, printable(a.minimumShown).c_str(), a.maximum,
                         printable(a.maximumShown).c_str());
        std::fprintf(out, "\n");
    }
    for (const auto& lane : s.lanes)
        std::fprintf(out, "  automated     %d %s from %g to %g\n", lane.index, printable(lane.name).c_str(), lane.from,
                     lane.to);
    if (s.varied)
        std::fprintf(out, "  varied        %lld parameter changes (seed %u)\n", s.variedChanges, s.seed);
    if (s.reentered)
        std::fprintf(out, "  reentered     %lld times\n", s.reentries);
    if (!s.meters.empty())
        std::fprintf(out, "  meters        %s\n", printable(s.meters).c_str());
    if (!s.plot.empty())
        std::fprintf(out, "  plot          %s (%zu panels)\n", printable(s.plot).c_str(), s.plotPanels);
    if (!s.savedCurve.empty())
        std::fprintf(out, "  saved curve   %s\n", printable(s.savedCurve).c_str());
}

void printRunSummaryJson(const SRunSummary& s, std::FILE* out) {
    const double seconds = static_cast<double>(s.frames) / s.rate;
    std::fprintf(out, "{\n  \"plugin\": %s,\n  \"effect\": %s,\n  \"input\": %s,\n  \"output\": %s,\n",
                 jsonString(s.plugin).c_str(), jsonString(s.effect).c_str(), jsonFile(s.input).c_str(),
                 jsonFile(s.output).c_str());
    std::fprintf(out, "  \"clippedSamples\": %lld,\n", s.clipped);
    if (s.latency >= 0)
        std::fprintf(out, "  \"latency\": %lld,\n", s.latency);
    if (!s.preset.empty())
        std::fprintf(out, "  \"preset\": %s,\n", jsonString(s.preset).c_str());
    if (!s.curve.empty())
        std::fprintf(out, "  \"curve\": %s,\n", jsonString(s.curve).c_str());
    std::fprintf(out, "  \"frames\": %lld,\n  \"seconds\": %s,\n  \"rate\": %d,\n  \"blocks\": %lld,\n  \"block\": %d,\n",
                 s.frames, jsonNumber(seconds).c_str(), s.rate, s.blocks, s.block);
    // realTime is by the CPU time in the plug-in, wallRealTime by the wall clock over the whole run.
    std::fprintf(out, "  \"cpuSeconds\": %s,\n  \"realTime\": %s,\n", jsonNumber(s.cpuSeconds, 6).c_str(),
                 jsonNumber(s.cpuSeconds > 0 ? seconds / s.cpuSeconds : 0.0, 6).c_str());
    std::fprintf(out, "  \"wallSeconds\": %s,\n  \"wallRealTime\": %s,\n  \"parameters\": [",
                 jsonNumber(s.wallSeconds, 6).c_str(), jsonNumber(s.wallSeconds > 0 ? seconds / s.wallSeconds : 0.0, 6).c_str());
    for (size_t i = 0; i < s.parameters.size(); ++i)
        std::fprintf(out, "%s{\"index\": %d, \"name\": %s, \"value\": %s, \"display\": %s}", i ? ", " : "",
                     s.parameters[i].index, jsonString(s.parameters[i].name).c_str(),
                     jsonNumber(s.parameters[i].value).c_str(), jsonString(s.parameters[i].shown).c_str());
    std::fprintf(out, "],\n  \"automationCalls\": %lld,\n  \"automationOutOfRange\": %lld,\n  \"automated\": [",
                 s.automationCalls, s.outOfRange);
    for (size_t i = 0; i < s.automated.size(); ++i) {
        const auto& a = s.automated[i];
        std::fprintf(out, "%s\n    {\"index\": %d, \"name\": %s, \"calls\": %lld, \"last\": %s, \"lastDisplay\": %s", i ? "," : "",
                     a.index, jsonString(a.name).c_str(), a.calls, jsonNumber(a.last).c_str(),
                     jsonString(a.lastShown).c_str());
        if (a.ranged)
            std::fprintf(out, ", \"min\": %s, \"minDisplay\": %s, \"max\": %s, \"maxDisplay\": %s",
                         jsonNumber(a.minimum).c_str(), jsonString(a.minimumShown).c_str(),
                         jsonNumber(a.maximum).c_str(), jsonString(a.maximumShown).c_str());
        std::fprintf(out, "}");
    }
    std::fprintf(out, "%s],\n  \"lanes\": [", s.automated.empty() ? "" : "\n  ");
    for (size_t i = 0; i < s.lanes.size(); ++i)
        std::fprintf(out, "%s{\"index\": %d, \"name\": %s, \"from\": %s, \"to\": %s}", i ? ", " : "", s.lanes[i].index,
                     jsonString(s.lanes[i].name).c_str(), jsonNumber(s.lanes[i].from).c_str(),
                     jsonNumber(s.lanes[i].to).c_str());
    std::fprintf(out, "]");
    if (s.varied)
        std::fprintf(out, ",\n  \"variedChanges\": %lld,\n  \"seed\": %u", s.variedChanges, s.seed);
    if (s.reentered)
        std::fprintf(out, ",\n  \"reentries\": %lld", s.reentries);
    if (!s.meters.empty())
        std::fprintf(out, ",\n  \"meters\": %s", jsonString(s.meters).c_str());
    if (!s.plot.empty())
        std::fprintf(out, ",\n  \"plot\": %s", jsonString(s.plot).c_str());
    if (!s.savedCurve.empty())
        std::fprintf(out, ",\n  \"savedCurve\": %s", jsonString(s.savedCurve).c_str());
    std::fprintf(out, "\n}\n");
}
