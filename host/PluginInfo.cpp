#include "host/PluginInfo.h"

#include "host/JsonText.h"
#include "host/PrintableText.h"

#include <cmath>

namespace {

const struct { VstInt32 bit; const char* name; } kFlagNames[] = {
    {effFlagsHasEditor, "HasEditor"},        {effFlagsCanReplacing, "CanReplacing"},
    {effFlagsProgramChunks, "ProgramChunks"}, {effFlagsIsSynth, "IsSynth"},
    {effFlagsNoSoundInStop, "NoSoundInStop"}, {effFlagsCanDoubleReplacing, "CanDoubleReplacing"},
};

}  // namespace

std::string uniqueIdText(VstInt32 id) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xff);
        text += c >= 0x20 && c < 0x7f ? c : '?';
    }
    return text;
}

SPluginInfo queryPluginInfo(const CPluginModule& plugin, const std::string& path) {
    const AEffect* e = plugin.effect();
    SPluginInfo info;
    info.path = path;
    info.effectName = plugin.text(effGetEffectName);
    info.vendor = plugin.text(effGetVendorString);
    info.product = plugin.text(effGetProductString);
    info.program = plugin.text(effGetProgramName);
    info.vendorVersion = static_cast<VstInt32>(plugin.dispatch(effGetVendorVersion));
    info.vstVersion = static_cast<VstInt32>(plugin.dispatch(effGetVstVersion));
    info.category = static_cast<VstInt32>(plugin.dispatch(effGetPlugCategory));
    info.version = e->version;
    info.uniqueID = e->uniqueID;
    info.inputs = e->numInputs;
    info.outputs = e->numOutputs;
    info.flags = e->flags;
    info.programs = e->numPrograms;
    info.initialDelay = e->initialDelay;
    for (VstInt32 i = 0; i < e->numParams; ++i)
        info.parameters.push_back({plugin.parameterName(i), plugin.parameterLabel(i), plugin.parameterDisplay(i),
                                   e->getParameter(const_cast<AEffect*>(e), i)});
    return info;
}

void printPluginInfo(const SPluginInfo& info, std::FILE* out) {
    std::fprintf(out, "plugin         %s\n", printable(info.path).c_str());
    std::fprintf(out, "effect         %s\n", printable(info.effectName).c_str());
    std::fprintf(out, "vendor         %s\n", printable(info.vendor).c_str());
    std::fprintf(out, "product        %s\n", printable(info.product).c_str());
    std::fprintf(out, "vendor version %d\n", info.vendorVersion);
    std::fprintf(out, "version        %d (VST %d)\n", info.version, info.vstVersion);
    std::fprintf(out, "unique id      '%s' (0x%08x)\n", uniqueIdText(info.uniqueID).c_str(),
                 static_cast<unsigned>(info.uniqueID));
    std::fprintf(out, "inputs         %d\n", info.inputs);
    std::fprintf(out, "outputs        %d\n", info.outputs);
    std::fprintf(out, "flags          0x%x", static_cast<unsigned>(info.flags));
    for (const auto& f : kFlagNames)
        if (info.flags & f.bit)
            std::fprintf(out, " %s", f.name);
    std::fprintf(out, "\ncategory       %d\n", info.category);
    std::fprintf(out, "initial delay  %d\n", info.initialDelay);
    std::fprintf(out, "programs       %d (current \"%s\")\n", info.programs, printable(info.program).c_str());
    std::fprintf(out, "parameters     %zu\n", info.parameters.size());
    if (!info.parameters.empty())
        std::fprintf(out, "  %5s  %-24s %-8s %-12s %s\n", "index", "name", "label", "display", "value");
    for (size_t i = 0; i < info.parameters.size(); ++i) {
        const auto& p = info.parameters[i];
        std::fprintf(out, "  %5zu  %-24s %-8s %-12s %.9g\n", i, printable(p.name).c_str(), printable(p.label).c_str(),
                     printable(p.display).c_str(), p.value);
    }
}

void printPluginInfoJson(const SPluginInfo& info, std::FILE* out) {
    std::string flags;
    for (const auto& f : kFlagNames)
        if (info.flags & f.bit)
            flags += std::string(flags.empty() ? "" : ", ") + jsonString(f.name);
    std::fprintf(out,
                 "{\n  \"plugin\": %s,\n  \"effect\": %s,\n  \"vendor\": %s,\n  \"product\": %s,\n"
                 "  \"vendorVersion\": %d,\n  \"version\": %d,\n  \"vstVersion\": %d,\n"
                 "  \"uniqueId\": %s,\n  \"uniqueIdNumber\": %d,\n  \"inputs\": %d,\n  \"outputs\": %d,\n"
                 "  \"flags\": %d,\n  \"flagNames\": [%s],\n  \"category\": %d,\n  \"initialDelay\": %d,\n"
                 "  \"programs\": %d,\n  \"program\": %s,\n  \"parameters\": [",
                 jsonString(info.path).c_str(), jsonString(info.effectName).c_str(), jsonString(info.vendor).c_str(),
                 jsonString(info.product).c_str(), info.vendorVersion, info.version, info.vstVersion,
                 jsonString(uniqueIdText(info.uniqueID)).c_str(), info.uniqueID, info.inputs, info.outputs,
                 info.flags, flags.c_str(), info.category, info.initialDelay, info.programs,
                 jsonString(info.program).c_str());
    for (size_t i = 0; i < info.parameters.size(); ++i) {
        const auto& p = info.parameters[i];
        std::fprintf(out, "%s\n    {\"index\": %zu, \"name\": %s, \"label\": %s, \"display\": %s, \"value\": %s}",
                     i ? "," : "", i, jsonString(p.name).c_str(), jsonString(p.label).c_str(),
                     jsonString(p.display).c_str(), jsonNumber(p.value).c_str());
    }
    std::fprintf(out, "%s]\n}\n", info.parameters.empty() ? "" : "\n  ");
}
