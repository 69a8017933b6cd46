// The three symbols a VST 3 module exports on Linux: its factory, and the
// entry and exit calls around the module's use, which have nothing to do here.
#include "platform/vst3/Vst3Factory.h"

#define VST3_EXPORT extern "C" __attribute__((visibility("default")))

VST3_EXPORT vst3::IPluginFactory* GetPluginFactory() { return &vst3::CVst3Factory::instance(); }
VST3_EXPORT bool ModuleEntry(void*) { return true; }
VST3_EXPORT bool ModuleExit() { return true; }
