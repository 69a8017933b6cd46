// Build tool: writes qvhost's table of the factory presets (their documents
// as the effect writes them and their parameter values), so that --preset
// applies what the LV2 bundle's presets hold.
//   quorvala_preset_data TABLE.cpp
#include <cstdio>
#include <string>

#include "plugin/FactoryPresets.h"
#include "plugin/Parameters.h"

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

constexpr int32_t kUserParameters[] = {kAttack, kRelease, kGain, kPrecision, kWindowLength, kWindowOverlap};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvala_preset_data TABLE.cpp\n");
        return 2;
    }
    std::string out = "// Written by quorvala_preset_data from plugin/FactoryPresets.cpp.\n"
                      "#include \"host/FactoryPresets.h\"\n\nconst SHostPreset kHostPresets[] = {\n";
    for (int32_t p = 0; p < kFactoryPresetCount; ++p) {
        const SFactoryPreset& preset = kFactoryPresets[p];
        std::string error;
        const std::string document = presetDocument(preset, error);
        if (document.empty()) {
            std::fprintf(stderr, "quorvala_preset_data: preset \"%s\": %s\n", preset.name, error.c_str());
            return 1;
        }
        out += "    {" + quoted(preset.name) + ",\n     " + quoted(document) + ",\n     {";
        for (int32_t index : kUserParameters) {
            char value[64];
            std::snprintf(value, sizeof value, "{%d, %#.9gf}, ", index, presetValue(preset, index));
            out += value;
        }
        out += "}},\n";
    }
    out += "};\nconst int kHostPresetCount = " + std::to_string(kFactoryPresetCount) + ";\n";
    FILE* file = std::fopen(argv[1], "w");
    if (!file || std::fputs(out.c_str(), file) < 0 || std::fclose(file) != 0) {
        std::fprintf(stderr, "quorvala_preset_data: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
