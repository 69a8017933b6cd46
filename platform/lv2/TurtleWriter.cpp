#include "platform/lv2/TurtleWriter.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// A decimal that Turtle and C++ both read as a floating-point literal.
std::string number(double value, int digits)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    std::string s = text;
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

std::string quoted(const std::string& text)
{
    std::string s = "\"";
    for (char c : text) {
        if (c == '\n') {
            s += "\\n";
            continue;
        }
        if (c == '"' || c == '\\')
            s += '\\';
        s += c;
    }
    return s + "\"";
}

// A choice's values by name (whole numbers only), or the text that stands
// for the bottom of a range.
std::string scalePoints(const SParameter& p)
{
    if (!p.labels)
        return "";
    std::ostringstream t;
    const bool choice = p.kind == EParameterKind::kChoice;
    if (choice)
        t << " ;\n        lv2:portProperty lv2:integer , lv2:enumeration";
    for (int i = 0; p.labels[i] && (choice || i == 0); ++i)
        t << " ;\n        lv2:scalePoint [ rdfs:label " << quoted(p.labels[i]) << " ; rdf:value "
          << number(choice ? double(i) : p.minimum, 9) << " ]";
    return t.str();
}

// The lv2 units for the effect's labels; others are declared in place, and a
// control without a unit ("-") says so with a unit that has no symbol.
std::string unitFor(const std::string& label, const std::string& unitless)
{
    if (label == "ms")
        return "units:ms";
    if (label == "dB")
        return "units:db";
    if (label == "%")
        return "units:pc";
    if (label.empty() || label == "-")
        return "[ a units:Unit ; rdfs:label " + quoted(unitless) + " ; units:symbol \"\" ; units:render \"%f\" ]";
    return "[ a units:Unit ; rdfs:label " + quoted(label) + " ; units:symbol " + quoted(label) +
           " ; units:render " + quoted("%f " + label) + " ]";
}

const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n\n";

// URI#preset-NAME, the label in lower case with a hyphen for each run of
// other characters: "Komprese 2:1 od -20 dB" gives #preset-komprese-2-1-od-20-db.
std::string presetUri(const SLv2PluginData& d, const SLv2Preset& p)
{
    std::string slug;
    for (char c : p.label) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            slug += char(std::tolower(static_cast<unsigned char>(c)));
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    return d.uri + "#preset-" + slug;
}

// LV2 versions a plug-in by its URI (the major) and lv2:minorVersion,
// lv2:microVersion: "1.2.0" gives 2 and 0. False unless three whole numbers.
bool lv2VersionOf(const std::string& version, int& minor, int& micro)
{
    const char* at = version.data();
    const char* const end = at + version.size();
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && (at == end || *at++ != '.'))
            return false;
        const auto [next, ec] = std::from_chars(at, end, parts[i]);
        if (ec != std::errc() || parts[i] < 0)
            return false;
        at = next;
    }
    minor = parts[1];
    micro = parts[2];
    return at == end;
}

struct SAudioPortData {
    const char* direction;
    const SAudioPort& port;
    const char* group;
    const char* designation;
};

// A stereo input or output group: hosts that take a plug-in as a stereo
// filter (GStreamer) look for its main input and output groups.
std::string group(const SLv2PluginData& d, const SAudioPort& g, const char* direction)
{
    return "<" + d.uri + "#" + g.symbol + ">\n    a pg:StereoGroup , pg:" + direction + "Group ;\n    lv2:symbol " +
           quoted(g.symbol) + " ;\n    rdfs:label " + quoted(g.name) + " .\n\n";
}

std::string manifest(const SLv2PluginData& d)
{
    std::ostringstream t;
    t << kPrefixes;
    t << "<" << d.uri << ">\n    a lv2:Plugin ;\n    lv2:binary <" << d.binary << ".so> ;\n"
      << "    rdfs:seeAlso <" << d.binary << ".ttl> .\n\n";
    if (d.editor)
        t << "<" << d.uri << "#ui>\n    a ui:X11UI ;\n    lv2:binary <" << d.binary << ".so> ;\n"
          << "    rdfs:seeAlso <" << d.binary << ".ttl> .\n";
    for (const SLv2Preset& p : d.presets)
        t << "\n<" << presetUri(d, p) << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << d.uri << "> ;\n"
          << "    rdfs:label " << quoted(p.label) << " ;\n    rdfs:seeAlso <presets.ttl> .\n";
    return t.str();
}

std::string presets(const SLv2PluginData& d)
{
    std::ostringstream t;
    t << kPrefixes;
    if (d.editorState)
        t << "<" << d.uri << kLv2EditorStateKey << ">\n    a rdf:Property ;\n"
          << "    rdfs:label \"editor state\" ;\n"
          << "    rdfs:comment \"The effect's editor-state document: what the user sets in its editor that is no "
             "port.\" .\n\n";
    for (const SLv2Preset& p : d.presets) {
        t << "<" << presetUri(d, p) << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << d.uri << "> ;\n"
          << "    rdfs:label " << quoted(p.label) << " ;\n    lv2:port";
        const char* separator = " ";
        for (const auto& [symbol, value] : p.ports) {
            t << separator << "[\n        lv2:symbol " << quoted(symbol) << " ;\n        pset:value "
              << number(value, 9) << "\n    ]";
            separator = " , ";
        }
        t << " ;\n    state:state [\n        <" << d.uri << kLv2EditorStateKey << "> " << quoted(p.document)
          << "\n    ] .\n\n";
    }
    return t.str();
}

std::string pluginData(const SLv2PluginData& d, int minorVersion, int microVersion)
{
    std::ostringstream t;
    t << kPrefixes;
    // The vendor stands as the project's maintainer, with its mail and home
    // page; the licence is described here, as doap:license asks.
    t << "<" << d.uri << "#project>\n    a doap:Project ;\n    doap:name " << quoted(d.name) << " ;\n"
      << "    doap:homepage <" << d.homepage << "> ;\n    doap:license <" << d.uri << "#licence> ;\n"
      << "    doap:maintainer [\n        a foaf:Organization ;\n        foaf:name " << quoted(d.vendor)
      << " ;\n        foaf:mbox <mailto:" << d.mail << "> ;\n        foaf:homepage <" << d.homepage
      << ">\n    ] .\n\n";
    t << "<" << d.uri << "#licence>\n    rdfs:label " << quoted(d.licence) << " .\n\n";
    t << group(d, d.inputGroup, "Input") << group(d, d.outputGroup, "Output");
    t << "<" << d.uri << ">\n    a lv2:" << d.category << " ;\n"
      << "    doap:name " << quoted(d.name) << " ;\n"
      << "    doap:license <" << d.uri << "#licence> ;\n"
      << "    lv2:project <" << d.uri << "#project> ;\n"
      << "    lv2:minorVersion " << minorVersion << " ;\n    lv2:microVersion " << microVersion << " ;\n"
      << "    lv2:optionalFeature lv2:hardRTCapable , urid:map , work:schedule ;\n"
      << "    lv2:extensionData work:interface" << (d.editorState ? " , state:interface" : "") << " ;\n"
      << "    pg:mainInput <" << d.uri << "#" << d.inputGroup.symbol << "> ;\n"
      << "    pg:mainOutput <" << d.uri << "#" << d.outputGroup.symbol << "> ;\n"
      << (d.editor ? "    ui:ui <" + d.uri + "#ui> ;\n" : std::string()) << "    lv2:port";
    int index = 0;
    const char* separator = " ";
    const std::string in = "<" + d.uri + "#" + d.inputGroup.symbol + ">";
    const std::string out = "<" + d.uri + "#" + d.outputGroup.symbol + ">";
    const SAudioPortData audioPorts[] = {
        {"lv2:InputPort", d.inputs[0], in.c_str(), "pg:left"},
        {"lv2:InputPort", d.inputs[1], in.c_str(), "pg:right"},
        {"lv2:OutputPort", d.outputs[0], out.c_str(), "pg:left"},
        {"lv2:OutputPort", d.outputs[1], out.c_str(), "pg:right"},
    };
    for (const SAudioPortData& p : audioPorts) {
        t << separator << "[\n        a lv2:AudioPort , " << p.direction << " ;\n        lv2:index " << index++
          << " ;\n        lv2:symbol " << quoted(p.port.symbol) << " ;\n        lv2:name " << quoted(p.port.name)
          << " ;\n        pg:group " << p.group << " ;\n        lv2:designation " << p.designation << "\n    ]";
        separator = " , ";
    }
    for (const SLv2ControlPort& p : d.ports) {
        t << separator << "[\n        a lv2:ControlPort , " << (p.meter ? "lv2:OutputPort" : "lv2:InputPort")
          << " ;\n        lv2:index " << index++ << " ;\n        lv2:symbol " << quoted(p.symbol)
          << " ;\n        lv2:name " << quoted(p.name) << " ;\n        lv2:default " << number(p.defaultValue, 9)
          << " ;\n        lv2:minimum " << number(p.minimum, 9) << " ;\n        lv2:maximum "
          << number(p.maximum, 9);
        const std::string unit = unitFor(p.unit, d.unitless);
        if (!unit.empty())
            t << " ;\n        units:unit " << unit;
        t << scalePoints(p) << "\n    ]";
    }
    if (d.editorState)
        t << separator << "[\n        a atom:AtomPort , lv2:OutputPort ;\n        atom:bufferType atom:Sequence ;\n"
          << "        atom:supports state:StateChanged ;\n        lv2:portProperty lv2:connectionOptional ;\n"
          << "        lv2:index " << index++
          << " ;\n        lv2:symbol " << quoted(kLv2NotifySymbol) << " ;\n        lv2:name " << quoted(d.notifyName) << "\n    ]";
    if (d.latency)
        t << separator << "[\n        a lv2:ControlPort , lv2:OutputPort ;\n        lv2:index " << index++
          << " ;\n        lv2:symbol " << quoted(kLv2LatencySymbol) << " ;\n        lv2:name \"Latence\" ;\n"
          << "        lv2:designation lv2:latency ;\n        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
          << "        lv2:minimum 0 ;\n        lv2:maximum 192000 ;\n        units:unit units:frame\n    ]";
    t << " .\n\n";
    if (!d.editor)
        return t.str();
    // The editor needs the running effect and embeds in the host's window.
    t << "<" << d.uri << "#ui>\n    a ui:X11UI ;\n"
      << "    lv2:requiredFeature ui:parent , ui:idleInterface , <http://lv2plug.in/ns/ext/instance-access> ;\n"
      << "    lv2:optionalFeature ui:resize , ui:noUserResize ;\n"
      << "    lv2:extensionData ui:idleInterface .\n";
    return t.str();
}

std::string portTable(const SLv2PluginData& d)
{
    static const char* const kMappings[] = {"kLinear", "kDecibels", "kWindowMs", "kMeter"};
    static const char* const kKinds[] = {"kUserValue", "kSwitch", "kChoice", "kMeter"};
    std::ostringstream t;
    t << "// Generated with the bundle's data from the effect's parameter table.\n"
      << "#include \"platform/lv2/Lv2PluginData.h\"\n\n"
      << "const char kLv2PluginUri[] = " << quoted(d.uri) << ";\n"
      << "const char kLv2UiUri[] = " << quoted(d.uri + "#ui") << ";\n"
      << "const char kLv2HostVendor[] = " << quoted(d.vendor) << ";\n"
      << "const char kLv2HostProduct[] = " << quoted(d.name + " LV2") << ";\n"
      ;
    for (const SLv2ControlPort& p : d.ports) {
        if (!p.labels)
            continue;
        t << "static const char* const kLabels" << p.id << "[] = {";
        for (int i = 0; p.labels[i]; ++i)
            t << quoted(p.labels[i]) << ", ";
        t << "nullptr};\n";
    }
    t << "const SLv2ControlPort kLv2ControlPorts[] = {\n";
    for (const SLv2ControlPort& p : d.ports)
        t << "    {" << p.id << ", " << quoted(p.symbol) << ", " << quoted(p.name) << ", " << quoted(p.unit)
          << ", EParameterKind::" << kKinds[int(p.kind)] << ", EUnitMapping::" << kMappings[int(p.mapping)] << ", "
          << number(p.scale, 17) << ", " << number(p.offset, 17) << ", " << number(p.defaultNormalised, 9) << "f, "
          << number(p.top, 9) << "f, " << int(p.faces) << ", " << int(p.group) << ", "
          << number(p.legacyNormalised, 9) << "f, " << (p.setOffAudioThread ? "true" : "false") << ", "
          << (p.labels ? "kLabels" + std::to_string(p.id) : std::string("nullptr")) << ", "
          << (p.meter ? "true" : "false") << ", "
          << number(p.minimum, 9) << "f, " << number(p.maximum, 9) << "f, " << number(p.defaultValue, 9) << "f},\n";
    t << "};\nconst uint32_t kLv2ControlPortCount = " << d.ports.size() << ";\n"
      << "const bool kLv2EditorState = " << (d.editorState ? "true" : "false") << ";\n"
      << "const bool kLv2ReportsLatency = " << (d.latency ? "true" : "false") << ";\n";
    return t.str();
}

bool writeFile(const std::string& path, const std::string& text, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace

bool writeLv2Bundle(const SLv2PluginData& data, const std::string& bundleDir, const std::string& portTablePath,
                    std::string& error)
{
    int minor = 0, micro = 0;
    if (!lv2VersionOf(data.version, minor, micro)) {
        error = "version \"" + data.version + "\" is no major.minor.micro";
        return false;
    }
    return writeFile(bundleDir + "/manifest.ttl", manifest(data), error) &&
           writeFile(bundleDir + "/presets.ttl", presets(data), error) &&
           writeFile(bundleDir + "/" + data.binary + ".ttl", pluginData(data, minor, micro), error) &&
           writeFile(portTablePath, portTable(data), error);
}
