#pragma once
// Tervane's private extension of the VST 2.4 interface: what the user sets in
// an effect's editor that is no parameter (for Quorvala the curve, the
// detector switch and bypass), as one text document that hosts of our own
// (qvhost, the LV2, VST 3 and CLAP glue) keep, share and restore. Hosts that
// do not know the extension never call it, so the VST 2.4 face is unchanged.
//
// The effect answers effCanDo with kEditorStateCanDo by 1 where it has it.
// Every call is effVendorSpecific with index kEditorStateIndex and one of the
// requests below as value, made from a thread other than the audio thread
// (the bypass requests from any thread: they only read or store a flag);
// the audio may run meanwhile.
//   kGetEditorState, ptr an SEditorStateRequest: size becomes the document's
//     length in bytes (no terminator); when it is at most capacity the
//     document is copied into text and the call returns 1, else 0.
//   kSetEditorState, ptr an SEditorStateRequest with text and size: the
//     document is applied whole and the call returns 1, or it is refused
//     whole, nothing changes, message holds why (terminated) and it returns 0.
//   kGetBypass: returns 1 while the effect is bypassed, else 0.
//   kSetBypass: bypasses the effect for opt >= 0.5, else runs it; returns 1.
//   kGetLatency: returns the samples the audio leaves late with the current
//     settings and rate (any thread); an effect without the request: 0.
// The effect tells its host that the document changed (a user's edit, not a
// set) with audioMasterVendorSpecific, index kEditorStateIndex, value
// kEditorStateChanged, on the thread that made the change; never from inside
// a configuration call of the host.
#include <cstdint>

#include "platform/vst/AEffect.h"

constexpr char kEditorStateCanDo[] = "tervaneEditorState";
constexpr VstInt32 kEditorStateIndex = 0x54766e65; // 'Tvne'

enum EEditorStateRequest : VstIntPtr {
    kGetEditorState = 0x54764773,     // 'TvGs'
    kSetEditorState = 0x54765373,     // 'TvSs'
    kGetBypass = 0x54764762,          // 'TvGb'
    kSetBypass = 0x54765362,          // 'TvSb'
    kGetLatency = 0x5476476c,         // 'TvGl'
    kEditorStateChanged = 0x54764368, // 'TvCh', from the effect to its host
};

// Documents are refused above this size.
constexpr int64_t kMaxEditorStateSize = 64 * 1024;

struct SEditorStateRequest {
    char* text = nullptr;  // get: where the document goes; set: the document
    int64_t size = 0;      // the document's length in bytes
    int64_t capacity = 0;  // get: the bytes text can hold
    char message[256] = {}; // set: why a document was refused
};
