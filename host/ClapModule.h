#pragma once
// One CLAP plug-in module for qvhost: the library, its clap_entry, the first
// plug-in of its factory and the host record it talks to, with the
// extensions qvhost reads (audio ports, parameters, state, latency, gui) and
// those it offers (parameters, state, gui, timers, fd watch). qvhost calls
// everything from one main thread; only process() may run on another, and
// the plug-in's request_callback may come from any thread.
#include "platform/clap/ClapExtensions.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

struct SClapParameter {
    clap_id id;
    uint32_t flags;
    std::string name, module;
    // CLAP carries no symbol of its own: the name serves as it.
    std::string symbol;
    double minimum, maximum, defaultValue;
    bool readOnly() const { return flags & kClapParamIsReadonly; }
    bool stepped() const { return flags & kClapParamIsStepped; }
};

struct SClapPort {
    clap_id id;
    std::string name, type;
    uint32_t flags, channels;
    bool main() const { return flags & kClapAudioPortIsMain; }
};

// A value event the plug-in sent, or one for it.
struct SClapValue {
    uint32_t time;
    clap_id id;
    double value;
};

class CClapModule {
public:
    CClapModule();
    ~CClapModule(); // destroys the plug-in, deinitialises the entry, unloads
    CClapModule(const CClapModule&) = delete;
    CClapModule& operator=(const CClapModule&) = delete;

    // Loads the module and creates and initialises its first plug-in; false
    // with a one-line reason.
    bool load(const std::string& path, std::string& error);
    bool activate(double rate, uint32_t maxFrames, std::string& error);
    bool startProcessing();
    // Stops processing and deactivates, as far as started.
    void stop();

    // One block: inputs and outputs by port, in the ports' order (an input
    // port without buffers gets none, as an unconnected one); events in
    // order of time. What the plug-in sends is added to sent. Allocates
    // nothing once the port and event lists have reached their sizes.
    clap_process_status process(uint32_t frames, const std::vector<std::vector<float*>>& inputs,
                                const std::vector<std::vector<float*>>& outputs, const std::vector<SClapValue>& events,
                                std::vector<SClapValue>& sent);
    // Parameter values outside processing, through the parameters' flush.
    void flush(const std::vector<SClapValue>& events, std::vector<SClapValue>& sent);
    // Runs on_main_thread while the plug-in asks for it.
    void runCallbacks();
    // Whether the plug-in asked for a flush since the last call (from any thread).
    bool takeFlushRequest() { return flushPending.exchange(false); }

    const clap_plugin_descriptor_t& descriptor() const { return *plugin->desc; }
    std::string name() const { return plugin->desc->name ? plugin->desc->name : ""; }
    const std::vector<SClapParameter>& parameters() const { return params; }
    const SClapParameter* parameter(clap_id id) const;
    const std::vector<SClapPort>& inputPorts() const { return inputs; }
    const std::vector<SClapPort>& outputPorts() const { return outputs; }
    bool hasLatency() const { return latencyExtension != nullptr; }
    uint32_t latency() const;
    double value(clap_id id) const;  // NaN when the plug-in gives none
    // The plug-in's text for a value; "" when it has none.
    std::string text(clap_id id, double value) const;
    bool textToValue(clap_id id, const std::string& text, double& value) const;
    bool hasState() const { return stateExtension != nullptr; }
    bool saveState(std::string& bytes) const;
    bool loadState(const std::string& bytes) const;

    // The editor, embedded in a window of ours.
    const clap_plugin_gui_t* gui() const { return guiExtension; }
    const clap_plugin_t* record() const { return plugin; }
    // The plug-in's timers and watched descriptors, which the window's loop serves.
    struct STimer {
        clap_id id;
        uint32_t periodMs;
    };
    std::vector<STimer> timers;
    std::vector<int> fds;
    void fireTimer(clap_id id) const;
    void fdReady(int fd, uint32_t flags) const;
    // The editor's request for another size; unset outside --editor.
    std::function<bool(uint32_t, uint32_t)> requestResize;

private:
    static const void* hostExtension(const clap_host_t* host, const char* id);
    static CClapModule& of(const clap_host_t* host) { return *static_cast<CClapModule*>(host->host_data); }
    bool describe(const std::string& path, std::string& error);
    bool readPorts(bool input, std::vector<SClapPort>& ports, std::string& error);

    void* library = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* paramsExtension = nullptr;
    const clap_plugin_audio_ports_t* portsExtension = nullptr;
    const clap_plugin_state_t* stateExtension = nullptr;
    const clap_plugin_latency_t* latencyExtension = nullptr;
    const clap_plugin_gui_t* guiExtension = nullptr;
    const clap_plugin_timer_support_t* timerExtension = nullptr;
    const clap_plugin_posix_fd_support_t* fdExtension = nullptr;
    clap_host_t host{};
    std::vector<SClapParameter> params;
    std::vector<SClapPort> inputs, outputs;
    std::atomic<bool> callbackPending{false}, flushPending{false};
    // process()'s records, kept from block to block.
    std::vector<clap_audio_buffer_t> inBuffers, outBuffers;
    std::vector<clap_event_param_value_t> blockEvents;
    clap_id nextTimer = 0;
    bool active = false, processing = false;
};

// A plug-in file qvhost loads as CLAP: its name ends in .clap.
bool isClapPluginPath(const std::string& path);
