// Quorvala's keywords in the CLAP descriptor: hosts sort and search by them.
// No "analyzer", though the plug-in meters: hosts that take it before the
// effect's kind (Carla) would file a dynamics processor under utilities.
#include "platform/clap/ClapPluginData.h"

const char* const kClapFeatures[] = {"audio-effect", "compressor", "stereo", nullptr};
