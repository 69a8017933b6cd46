#pragma once
// What a plug-in module provides to the entry point: its one effect, created
// for the host that loads it and the face that host sees (EFace: the VST 2.4
// face, or the LV2, VST 3 or CLAP face that drives the effect). Defined once
// by each plug-in.
#include <cstdint>

#include "core/ParameterTable.h"
#include "platform/vst/AudioEffect.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster, uint8_t face);

// The effect for a face, after the version query every VST 2 host answers;
// null for a host that does not.
AudioEffect* createVersionedEffect(audioMasterCallback audioMaster, uint8_t face);

// How the LV2, VST 3 and CLAP faces create the module's effect: after the
// same version query VSTPluginMain makes, checked against the module's
// description (the effect record, the replacing pass, two inputs and two
// outputs, a parameter for every id of the face's rows: the record of a face
// other than VST 2.4's counts them by id); null when it is not the described
// effect. The effect's own calls to audioMaster during its
// construction come before any face knows the record.
AEffect* createFaceEffect(audioMasterCallback audioMaster, uint8_t face);
