#pragma once
// Writes an effect's LV2 bundle data at build time: manifest.ttl, the
// plug-in's own NAME.ttl (ports, the X11 editor), presets.ttl and the C++
// port table the glue is built with, all from one description, so they
// cannot drift apart.
#include <string>
#include <vector>

#include "platform/lv2/PortMapping.h"

// A factory preset: its control inputs' values in their units and the
// effect's editor-state document.
struct SLv2Preset {
    std::string label;
    std::vector<std::pair<std::string, float>> ports; // symbol, value
    std::string document;
};

struct SLv2PluginData {
    std::string uri;
    std::string name;     // the effect's name
    std::string vendor;
    std::string version;  // major.minor.micro: the major is the URI's, minor and micro are LV2's
    std::string mail;     // the vendor's address and home page
    std::string homepage;
    std::string licence;  // the licence statement, in words
    std::string binary;   // NAME: NAME.so and NAME.ttl in the bundle
    std::string category; // an lv2core plug-in class, such as "DynamicsPlugin"
    SAudioPort inputs[2], outputs[2]; // left, right
    SAudioPort inputGroup, outputGroup; // the stereo pairs' symbols and labels
    std::vector<SLv2ControlPort> ports; // inputs first, then outputs
    std::string unitless; // the label of the unit of a control that has none
    // The effect keeps an editor state (Tervane's extension): the LV2 state
    // interface saves it under URI#editorState, and an atom output after the
    // control ports tells the host of the user's changes.
    bool editorState = false;
    std::string notifyName; // the notify port's name
    bool editor = true;     // the effect has an editor window: the bundle offers it as the X11 UI
    bool latency = false;   // a latency output port, the last of all
    std::vector<SLv2Preset> presets;
};

// The editor state's key and the notify port's symbol.
constexpr char kLv2EditorStateKey[] = "#editorState";
constexpr char kLv2NotifySymbol[] = "notify";
constexpr char kLv2LatencySymbol[] = "latency";

// False with a reason when the version is no major.minor.micro or a file
// cannot be written.
bool writeLv2Bundle(const SLv2PluginData& data, const std::string& bundleDir, const std::string& portTable,
                    std::string& error);
