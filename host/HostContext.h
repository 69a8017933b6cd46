#pragma once
// The host side of the plug-in's callback: what qvhost answers when the
// plug-in calls it, and where automation calls are recorded. qvhost runs
// one plug-in per process, so there is one context, reached by the callback
// through a static pointer (the record's user field is not set yet while
// the plug-in's constructor already calls the host).
#include "host/AutomationLog.h"
#include "platform/vst/AEffect.h"

#include <functional>

class CHostContext {
public:
    CHostContext();
    ~CHostContext();
    CHostContext(const CHostContext&) = delete;
    CHostContext& operator=(const CHostContext&) = delete;

    static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt);

    // The effect whose calls count; calls before it is known (from its constructor) are answered, not recorded.
    void attach(AEffect* loaded);
    void setRecording(bool on) { recording = on; }
    // Answers each automate call with getParameter and setParameter of the same value, as some hosts do.
    void setReenter(bool on) { reenter = on; }

    // audioMasterSizeWindow (width, height): resizes the editor's window, true when done; unset outside --editor.
    std::function<bool(int, int)> sizeWindow;

    CAutomationLog log;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 512;
    int64_t reentries = 0;

private:
    void automate(AEffect* from, VstInt32 index, float value);
    void reenterWith(VstInt32 index);

    AEffect* effect = nullptr;
    bool recording = false;
    bool reenter = false;
    bool inReentry = false;
};
