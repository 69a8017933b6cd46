// `qvhost PLUGIN.clap --info`: the descriptor, the audio ports, the latency
// and every parameter, as aligned text or as one JSON object.
#include "host/ClapModule.h"
#include "host/ClapRun.h"
#include "host/ClapRunParts.h"
#include "host/JsonText.h"
#include "host/PrintableText.h"

#include <cstdio>

namespace {

// The plug-in's words as the terminal may show them.
std::string text(const char* s) { return printable(s ? s : ""); }

// A null pointer ends the descriptor's feature array; a null array and an empty one both give "".
// The words are joined exactly as the plug-in wrote them, so the caller has to pass the result
// through printable(), as printInfo() does.
std::string features(const clap_plugin_descriptor_t& d) {
    std::string list;
    for (const char* const* f = d.features; f && *f; ++f)
        list += (list.empty() ? "" : ", ") + std::string(*f);
    return list;
}

// Port 0 named Main with 2 channels, type stereo and the main flag gives: 0 "Main", 2 channels,
// stereo, main. An empty type drops out together with its comma. Name and type are still raw here;
// printInfo() cleans the finished line.
std::string portLine(const SClapPort& p) {
    return std::to_string(p.id) + " \"" + p.name + "\", " + std::to_string(p.channels) + " channel" +
           (p.channels == 1 ? "" : "s") + (p.type.empty() ? "" : ", " + p.type) + (p.main() ? ", main" : "");
}

// Names come out in the order of the table, and bits the table doesn't list are passed over.
// Stepped plus automatable gives "stepped,automatable"; no known bit gives "".
std::string flagNames(const SClapParameter& p) {
    const struct { uint32_t bit; const char* name; } names[] = {
        {kClapParamIsStepped, "stepped"}, {kClapParamIsHidden, "hidden"}, {kClapParamIsReadonly, "read-only"},
        {kClapParamIsBypass, "bypass"},   {kClapParamIsAutomatable, "automatable"}};
    std::string list;
    for (const auto& n : names)
        if (p.flags & n.bit) list += (list.empty() ? "" : ",") + std::string(n.name);
    return list;
}

// Every string that comes from the plug-in or the command line goes through printable() before it
// reaches printf. Keep that up for new lines.
void printInfo(const CClapModule& plugin, const std::string& path) {
    const clap_plugin_descriptor_t& d = plugin.descriptor();
    std::printf("plugin         %s\n", printable(path).c_str());
    std::printf("id             %s\n", text(d.id).c_str());
    std::printf("effect         %s\n", text(d.name).c_str());
    std::printf("vendor         %s\n", text(d.vendor).c_str());
    std::printf("version        %s (CLAP %u.%u.%u)\n", text(d.version).c_str(), d.clap_version.major,
                d.clap_version.minor, d.clap_version.revision);
    std::printf("features       %s\n", printable(features(d)).c_str());
    // Both labels are 12 characters, the input one by a trailing space, so with the three spaces
    // of the format the counts start in the same column as the values above.
    for (bool input : {true, false}) {
        const auto& ports = input ? plugin.inputPorts() : plugin.outputPorts();
        std::printf("%s   %zu\n", input ? "input ports " : "output ports", ports.size());
        for (const SClapPort& p : ports) std::printf("  %s\n", printable(portLine(p)).c_str());
    }
    // latency() returns 0 for a plug-in without the extension too, so the line is left out there
    // instead of showing a 0 the plug-in never reported.
    if (plugin.hasLatency()) std::printf("latency        %u frames\n", plugin.latency());
    std::printf("parameters     %zu\n", plugin.parameters().size());
    // The heading shares its column widths with the rows below, so change both formats together.
    // The widths are minimums: a name over 24 characters pushes the rest of its row to the right
    // and isn't cut.
    if (!plugin.parameters().empty())
        std::printf("  %5s  %-24s %-14s %-14s %-14s %s\n", "id", "name", "minimum", "maximum", "default", "flags");
    // Minimum, maximum and default are shown in the plug-in's own wording, through text(); where
    // it offers none, the column stays blank.
    for (const SClapParameter& p : plugin.parameters())
        std::printf("  %5u  %-24s %-14s %-14s %-14s %s\n", p.id, printable(p.name).c_str(),
                    printable(plugin.text(p.id, p.minimum)).c_str(), printable(plugin.text(p.id, p.maximum)).c_str(),
                    printable(plugin.text(p.id, p.defaultValue)).c_str(),
                    flagNames(p).c_str());
}

// Returns the whole array with its brackets, so no ports gives []. A separator is written only
// once out holds an earlier port.
std::string jsonPorts(const std::vector<SClapPort>& ports) {
    std::string out;
    for (const SClapPort& p : ports)
        out += std::string(out.empty() ? "" : ", ") + "{\"id\": " + std::to_string(p.id) + ", \"name\": " +
               jsonString(p.name) + ", \"channels\": " + std::to_string(p.channels) + ", \"type\": " +
               jsonString(p.type) + ", \"main\": " + (p.main() ? "true" : "false") + "}";
    return "[" + out + "]";
}

// The object is printed piece by piece, and each member before "parameters" ends with its own
// comma. "parameters" is always printed and must stay last, so that leaving out "latency" can't
// leave a stray comma.
void printInfoJson(const CClapModule& plugin, const std::string& path) {
    const clap_plugin_descriptor_t& d = plugin.descriptor();
    std::printf("{\n  \"plugin\": %s,\n  \"format\": \"CLAP\",\n  \"id\": %s,\n  \"effect\": %s,\n  \"vendor\": %s,\n"
                "  \"version\": %s,\n  \"features\": [",
                jsonString(path).c_str(), jsonString(text(d.id)).c_str(), jsonString(text(d.name)).c_str(),
                jsonString(text(d.vendor)).c_str(), jsonString(text(d.version)).c_str());
    bool first = true;
    // first is cleared in the loop's step, after the body, so the comma starts with the second
    // feature. A null array prints [].
    for (const char* const* f = d.features; f && *f; ++f, first = false)
        std::printf("%s%s", first ? "" : ", ", jsonString(*f).c_str());
    std::printf("],\n  \"inputPorts\": %s,\n  \"outputPorts\": %s,\n", jsonPorts(plugin.inputPorts()).c_str(),
                jsonPorts(plugin.outputPorts()).c_str());
    if (plugin.hasLatency()) std::printf("  \"latency\": %u,\n", plugin.latency());
    std::printf("  \"parameters\": [");
    first = true;
    for (const SClapParameter& p : plugin.parameters()) {
        // The range and default are written as plain numbers for programs, while defaultDisplay
        // carries the plug-in's own text for the default and is an empty string when it gives
        // none.
        std::printf("%s\n    {\"id\": %u, \"name\": %s, \"module\": %s, \"minimum\": %s, \"maximum\": %s, "
                    "\"default\": %s, \"defaultDisplay\": %s, \"flags\": %s}",
                    first ? "" : ",", p.id, jsonString(p.name).c_str(), jsonString(p.module).c_str(),
                    jsonNumber(p.minimum).c_str(), jsonNumber(p.maximum).c_str(), jsonNumber(p.defaultValue).c_str(),
                    jsonString(plugin.text(p.id, p.defaultValue)).c_str(), jsonString(flagNames(p)).c_str());
        first = false;
    }
    // After parameters, the closing bracket goes on an indented line of its own; with none, the
    // array closes at once as [].
    std::printf("%s]\n}\n", plugin.parameters().empty() ? "" : "\n  ");
}

} // namespace

// Loading is enough for everything printed here, so the plug-in is never activated. It is
// destroyed and its library closed when the local module goes out of scope, on the failure path
// too.
int runClapInfo(const SHostOptions& options) {
    CClapModule plugin;
    std::string error;
    if (!plugin.load(options.plugin, error)) return clapFail(error);
    (options.json ? printInfoJson : printInfo)(plugin, options.plugin);
    return 0;
}

