#pragma once
// One instance of the CLAP face: our own effect, created through the
// module's VST entry and driven as a host drives it. The glue answers the
// effect's host callback and turns the host's CLAP calls into the effect's
// VST ones; the C tables that reach these members are in ClapEntry.cpp.
//
// Threads, as CLAP assigns them: process() and, while active, flush() run on
// the audio thread; everything else on the main thread. Values cross only
// through atomics and the event queue:
//   - host parameter events reach the effect where they arrive (process or
//     flush), but for the parameters the effect is not to be set on the audio
//     thread: those wait for the main thread;
//   - the bypass event switches the effect at its sample; what the host
//     last heard of it is the main thread's to record;
//   - what the editor changes (inside our calls of it on the main thread)
//     goes to the host through the queue, as gestures and values, handed out
//     in the next process or flush;
//   - the meters go out at the end of each block, only when changed.
// The main thread's share (the waiting parameters, the bypass, telling the
// host the state changed) is done at its next entry, whichever comes first:
// on_main_thread after request_callback, but also the editor's timer and fd
// calls, a flush while inactive and the state calls, since a host may never
// answer request_callback (Qtractor 0.9.31's does nothing). Each piece of
// it is taken from an atomic, so it is done once.
// The effect's callback tells which of our calls it comes from by a
// thread-local record of the caller.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/clap/ClapEventQueue.h"
#include "platform/clap/ClapExtensions.h"
#include "platform/vst/AEffect.h"
#include "core/EffectDescription.h"
#include "core/StateCodec.h"
#include "platform/vst/DeferredParameters.h"

class CClapGui;

class CClapPlugin {
public:
    CClapPlugin(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor);
    ~CClapPlugin(); // closes the editor and the effect
    CClapPlugin(const CClapPlugin&) = delete;
    CClapPlugin& operator=(const CClapPlugin&) = delete;

    // The record the host holds; its plugin_data is this instance.
    clap_plugin_t record{};
    static CClapPlugin* from(const clap_plugin_t* plugin) { return static_cast<CClapPlugin*>(plugin->plugin_data); }

    bool init(); // creates the effect; false when it cannot be made or does not fit
    bool activate(double rate, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    clap_process_status process(const clap_process_t& process);
    void onMainThread();

    bool value(clap_id id, double& value);
    void flush(const clap_input_events_t* in, const clap_output_events_t* out);
    bool save(const clap_ostream_t* stream);
    bool load(const clap_istream_t* stream);
    uint32_t latency(); // main thread: what the host is told now

    // The editor, while the host has created one.
    CClapGui* gui() const { return editor.get(); }
    bool createGui();
    void destroyGui();

    // A call of the effect's editor on the main thread: the parameters it
    // changes go to the host, each change inside one gesture per call (a
    // fader drag runs inside one idle call).
    VstIntPtr editorCall(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                         float opt = 0.0f);

    AEffect* effect() const { return fx; }
    const clap_host_t* host() const { return clapHost; }
    template <class T>
    const T* hostExtension(const char* id) const
    {
        return clapHost->get_extension ? static_cast<const T*>(clapHost->get_extension(clapHost, id)) : nullptr;
    }

private:
    static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt);
    void editorChanged(int32_t index);
    void applyEvents(const clap_input_events_t* in, uint32_t& next, uint32_t count, uint32_t until);
    void apply(const clap_event_header_t& event);
    void run(float** in, float** out, uint32_t start, uint32_t frames);
    void sendQueued(const clap_output_events_t* out);
    void sendValue(const clap_output_events_t* out, clap_id id, double value, uint32_t time);
    void sendChanges(const clap_output_events_t* out, uint32_t time);
    double shownValue(const SParameter& p) const;
    bool bypassed() const;
    void requestFlush() const;
    core::SStateFormat stateFormat() const;
    void doMainThreadWork();
    void setDeferred(); // main thread: the parameter changes the audio thread left
    uint32_t effectLatency() const; // any thread
    bool latencyChanged() const;    // since the host last asked
    void tellLatency();             // main thread: a restart, or the news while inactive

    const clap_host_t* clapHost;
    const SEffectDescription& description;
    AEffect* fx = nullptr;
    bool hasEditorState = false;
    double sampleRate;
    uint32_t maxBlock = 4096;
    std::atomic<bool> active{false}; // flush runs on the audio thread while set
    bool closing = false;            // the host is destroying us: nothing more to tell it
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    std::unique_ptr<CClapGui> editor;

    // Main thread.
    CClapEventQueue toHost;
    uint64_t openGestures = 0; // by parameter id, inside one editor call
    int editorDepth = 0;
    bool knownBypass = false;  // what the host last heard of the bypass
    bool restartRequested = false; // since the host last asked for the latency
    // Any thread to the main thread.
    std::atomic<int> pendingBypass{-1}; // the host's latest bypass value, until the main thread records it
    std::atomic<bool> documentChanged{false};
    std::atomic<uint32_t> reportedLatency{0}; // what the host last asked and heard
    CDeferredParameters deferred; // from the audio thread
    // Audio thread (or flush's).
    std::vector<float> sentMeters;  // by row of the description, what the host last heard
    std::vector<float> seenMeters;  // by row of the description, the effect's value behind it
    uint64_t changedByEffect = 0;   // by parameter id, those the effect moved itself in this block
};
