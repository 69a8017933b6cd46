// Build tool: writes qvhost's table of an effect's factory presets (their
// documents as the effect writes them and their parameter values), so that
// --preset applies what the LV2 bundle's presets hold.
//   preset_data TABLE.cpp
#include <cstdio>
#include <string>

#include "core/EffectDescription.h"
#include "tools/PresetDocuments.h"

namespace {

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out + '"';
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: preset_data TABLE.cpp\n");
        return 2;
    }
    const SEffectDescription& d = effectDescription();
    std::string error;
    std::string table = "const SHostPreset kHostPresets[] = {\n";
    std::string out = "// Written by preset_data from the effect's factory presets.\n"
                      "#include \"host/FactoryPresets.h\"\n\nnamespace {\n\n";
    for (int32_t p = 0; p < d.presetCount; ++p) {
        std::string document;
        if (!effectWrittenDocument(d.presets[p], document, error)) {
            std::fprintf(stderr, "preset_data: preset \"%s\": %s\n", d.presets[p].name, error.c_str());
            return 1;
        }
        // The user parameters' values, not the meters': a run sets those its
        // plug-in has (the VST 2.4 face's eleven, a CLAP face's later ones too).
        const std::string values = "kValues" + std::to_string(p);
        out += "const SHostPresetValue " + values + "[] = {";
        int count = 0;
        for (int32_t i = 0; i < d.parameterCount; ++i) {
            const SParameter& row = d.parameters[i];
            if (row.meter || !(row.faces & (kFaceVst2 | kFaceClap)))
                continue;
            char text[64];
            std::snprintf(text, sizeof text, "{%u, %#.9gf}, ", row.id, d.presets[p].values[i]);
            out += text;
            ++count;
        }
        out += "};\n";
        table += "    {" + quoted(d.presets[p].name) + ",\n     " + quoted(document) + ",\n     " + values + ", " +
                 std::to_string(count) + "},\n";
    }
    out += "\n} // namespace\n\n" + table + "};\nconst int kHostPresetCount = " + std::to_string(d.presetCount) +
           ";\n";
    FILE* file = std::fopen(argv[1], "w");
    if (!file || std::fputs(out.c_str(), file) < 0 || std::fclose(file) != 0) {
        std::fprintf(stderr, "preset_data: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
