#pragma once
// What a plug-in module provides to the entry point: its one effect,
// created for the host that loads it. Defined once by each plug-in.
#include "platform/vst/AudioEffect.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
