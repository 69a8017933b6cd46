#pragma once
// Writes an effect's LV2 bundle data at build time: manifest.ttl, the
// plug-in's own NAME.ttl (ports, the X11 editor) and the C++ port table the
// glue is built with, all from one description, so they cannot drift apart.
#include <string>
#include <vector>

#include "platform/lv2/PortMapping.h"

struct SLv2PluginData {
    std::string uri;
    std::string name;     // the effect's name
    std::string vendor;
    std::string binary;   // NAME: NAME.so and NAME.ttl in the bundle
    std::string category; // an lv2core plug-in class, such as "DynamicsPlugin"
    int minorVersion = 0, microVersion = 0;
    SAudioPort inputs[2], outputs[2]; // left, right
    std::vector<SLv2ControlPort> ports; // inputs first, then outputs
};

// False with a reason when a file cannot be written.
bool writeLv2Bundle(const SLv2PluginData& data, const std::string& bundleDir, const std::string& portTable,
                    std::string& error);
