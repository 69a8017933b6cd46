// Quorvala's keywords in the CLAP descriptor: hosts sort and search by them.
#include "platform/clap/ClapPluginData.h"

const char* const kClapFeatures[] = {"audio-effect", "compressor", "analyzer", "stereo", nullptr};
