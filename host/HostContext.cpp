#include "host/HostContext.h"

#include <cstring>

namespace {
CHostContext* current = nullptr;
// The context of this thread, if it is the host thread: a thread-local read
// per automate call instead of asking for the thread's identity.
thread_local const CHostContext* hostThreadOf = nullptr;
}

CHostContext::CHostContext() {
    current = this;
    hostThreadOf = this;
}

CHostContext::~CHostContext() {
    current = nullptr;
    hostThreadOf = nullptr;
}

void CHostContext::attach(AEffect* loaded) {
    effect = loaded;
    log.resize(loaded->numParams);
}

// Small enough to be inlined into the callback; the re-entry, which only a
// test option asks for, is kept apart.
inline void CHostContext::automate(AEffect* from, VstInt32 index, float value) {
    // Calls from the plug-in's own threads are not recorded: the log belongs to the host thread.
    if (from != effect || !effect || hostThreadOf != this)
        return;
    if (recording)
        log.record(index, value);
    if (reenter)
        reenterWith(index);
}

void CHostContext::reenterWith(VstInt32 index) {
    if (inReentry || index < 0 || index >= effect->numParams)
        return;
    inReentry = true;
    effect->setParameter(effect, index, effect->getParameter(effect, index));
    inReentry = false;
    ++reentries;
}

VstIntPtr VSTCALLBACK CHostContext::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                             void* ptr, float opt) {
    CHostContext* host = current;
    if (!host)
        return 0;
    switch (opcode) {
    case audioMasterVersion: return kVstVersion;
    case audioMasterAutomate: host->automate(effect, index, opt); return 0;
    case audioMasterGetSampleRate: return static_cast<VstIntPtr>(host->sampleRate);
    case audioMasterGetBlockSize: return host->blockSize;
    case audioMasterGetVendorVersion: return 1000;
    case audioMasterSizeWindow: // a user-interface call: from another thread it would race the window's Xlib calls
        return hostThreadOf == host && host->sizeWindow && host->sizeWindow(index, static_cast<int>(value)) ? 1 : 0;
    case audioMasterCanDo:
        return ptr && host->sizeWindow && std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0 ? 1 : 0;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        if (!ptr)
            return 0;
        std::strncpy(static_cast<char*>(ptr), opcode == audioMasterGetVendorString ? "Tervane" : "qvhost",
                     kVstMaxVendorStrLen);
        return 1;
    default: return 0;
    }
}
