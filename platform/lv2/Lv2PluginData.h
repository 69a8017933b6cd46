#pragma once
// What the glue knows of the effect it wraps: its URIs, names and control ports.
// Defined by the port table generated at build time with the bundle's data.
// Port indices: the audio inputs L, R, the audio outputs L, R, the control
// ports in table order, then (for an effect with an editor state) the
// notify port, then (for an effect that may leave its audio late) the
// latency port.
#include <cstdint>

#include "platform/lv2/PortMapping.h"

constexpr uint32_t kLv2AudioPorts = 4;
constexpr uint32_t kLv2FirstControlPort = kLv2AudioPorts;

extern const char kLv2PluginUri[];
extern const char kLv2UiUri[];
// How the glue names itself as the effect's host.
extern const char kLv2HostVendor[];
extern const char kLv2HostProduct[];
extern const SLv2ControlPort kLv2ControlPorts[];
extern const uint32_t kLv2ControlPortCount;
// Whether the effect keeps an editor state: the state interface and the notify port.
extern const bool kLv2EditorState;
// Whether the effect may leave its audio late: a latency port after all the others.
extern const bool kLv2ReportsLatency;
