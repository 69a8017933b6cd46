#pragma once
// `qvhost PLUGIN.so --info`: everything the plug-in says about itself,
// as aligned text or as one JSON object.
#include "host/PluginModule.h"

#include <cstdio>
#include <string>
#include <vector>

struct SPluginInfo {
    struct Parameter {
        std::string name, label, display;
        float value;
    };
    std::string path, effectName, vendor, product, program;
    VstInt32 vendorVersion, version, vstVersion, uniqueID, inputs, outputs, flags, category, programs,
        initialDelay;
    std::vector<Parameter> parameters;
};

// Asks an opened effect for its identity and every parameter.
SPluginInfo queryPluginInfo(const CPluginModule& plugin, const std::string& path);
void printPluginInfo(const SPluginInfo& info, std::FILE* out);
void printPluginInfoJson(const SPluginInfo& info, std::FILE* out);

// The unique id as its four characters, '?' for bytes that are not printable.
std::string uniqueIdText(VstInt32 id);
