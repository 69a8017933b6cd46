#pragma once
// A small CLAP host for the tests: loads quorvala.clap through clap_entry as
// hosts do, creates the plug-in from its factory, offers the host extensions
// the plug-in may ask for (params, state, gui, timers, fd watch) and records
// what the plug-in asks of them; processes blocks with parameter events at
// sample offsets and keeps the events the plug-in sends back. Main-thread
// callbacks run when the test says, as a host's event loop would.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clap/ClapExtensions.h"

struct SSentEvent {
    uint16_t type;
    uint32_t time;
    clap_id id;
    double value; // value events only
};

class CClapTestHost {
public:
    CClapTestHost();
    ~CClapTestHost();

    bool create(); // entry, factory, plug-in, init; false with a failure added
    bool activate(double rate, uint32_t maxFrames);
    void destroy();

    // One block of frames from in to out, with value events (id, value) at
    // their offsets, in order of time. What the plug-in sends goes to sent.
    struct SChange {
        uint32_t time;
        clap_id id;
        double value;
    };
    clap_process_status process(uint32_t frames, const std::vector<SChange>& changes = {});
    // The same with events made beforehand, for a block that must not allocate.
    clap_process_status process(uint32_t frames, const clap_input_events_t& events,
                                const clap_output_events_t& sink);
    void flush(const std::vector<SChange>& changes = {});
    // Runs on_main_thread while the plug-in asked for it.
    void runCallbacks();
    void fireTimers();

    double value(clap_id id) const;
    std::string save() const; // empty when the plug-in refuses
    bool load(const std::string& bytes) const;

    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_audio_ports_t* audioPorts = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timerSupport = nullptr;
    const clap_plugin_posix_fd_support_t* fdSupport = nullptr;

    std::vector<float> in[2], out[2];
    std::vector<SSentEvent> sent;
    // What the plug-in asked of the host.
    std::atomic<int> callbacksRequested{0}, flushesRequested{0}; // from any thread
    int dirtyMarks = 0;
    int restartsRequested = 0, latencyChanges = 0; // main thread
    std::vector<uint32_t> rescans;
    std::vector<uint32_t> timerPeriods; // by timer id
    std::vector<int> fds;
    std::vector<std::pair<uint32_t, uint32_t>> resizes;
    bool offerTimers = true;

private:
    static const void* hostExtension(const clap_host_t* host, const char* id);
    static CClapTestHost& of(const clap_host_t* host) { return *static_cast<CClapTestHost*>(host->host_data); }

    void* library = nullptr;
    clap_host_t record{};
    std::atomic<bool> callbackPending{false};
    bool active = false, processing = false;
};
