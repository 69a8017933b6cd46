/*
 * Loads a CLAP plug-in from a shared library and drives it through its C function tables. load()
 * takes the library, the entry point and the plug-in instance in turn, then describe() reads
 * extensions, ports and parameters; the destructor gives them back in reverse. Most methods use
 * the instance unchecked, so load() must have succeeded first. Audio then needs activate(),
 * startProcessing() and process(), in that order, until stop(). Calls from the plug-in find their
 * object through the host structure and mostly just set a flag or edit a list, to be acted on
 * later.
 */
#include "host/ClapModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// Counts beyond these are a broken plug-in, not a real one.
constexpr uint32_t kMaxParameters = 100000;
// This limit holds for each direction, as readPorts() runs once for inputs and once for outputs.
constexpr uint32_t kMaxPorts = 64;
// A port with 64 channels is accepted; one with 65 makes the load fail.
constexpr uint32_t kMaxPortChannels = 64;

// Building a std::string from a null pointer is undefined, and a plug-in may leave optional
// strings null.
std::string orEmpty(const char* s) { return s ? s : ""; }

// A fixed-size name as the plug-in wrote it, ended whatever it wrote.
std::string fixed(const char* s, size_t size) { return std::string(s, strnlen(s, size)); }

using EventList = std::vector<clap_event_param_value_t>;

// The list's ctx must point at an EventList; process() and flush() set it so.
uint32_t inputSize(const clap_input_events_t* list) {
    return uint32_t(static_cast<const EventList*>(list->ctx)->size());
}

// The returned pointer leads into the vector itself, so the list mustn't change while the plug-in
// reads it. The header is the event's first member, which lets the plug-in cast it back to the
// full event. With 2 events, index 2 gives null.
const clap_event_header_t* inputGet(const clap_input_events_t* list, uint32_t index) {
    const auto& events = *static_cast<const EventList*>(list->ctx);
    return index < events.size() ? &events[index].header : nullptr;
}

// Only value events are kept: gestures and other events carry nothing qvhost reports.
bool outputPush(const clap_output_events_t* list, const clap_event_header_t* e) {
    // Events that aren't kept still return true, because false would tell the plug-in that the
    // event could not be queued. The size is tested last but before the cast below, so a short
    // event is never read as a full value event.
    if (!e || e->space_id != kClapCoreEventSpace || e->type != kClapEventParamValue ||
        e->size < sizeof(clap_event_param_value_t))
        return true;
    const auto& v = *reinterpret_cast<const clap_event_param_value_t*>(e);
    static_cast<std::vector<SClapValue>*>(list->ctx)->push_back({e->time, v.param_id, v.value});
    return true;
}

// Order and times are taken over unchanged. CLAP expects events sorted by time, so the caller must
// pass them sorted. clear() keeps the vector's capacity, which spares process() an allocation once
// the list has grown.
void fillEvents(const std::vector<SClapValue>& values, EventList& list) {
    list.clear();
    for (const SClapValue& v : values) {
        clap_event_param_value_t e{};
        // The size is that of the whole event, not of the header alone: the plug-in relies on it
        // to know how much it may read.
        e.header = {sizeof e, v.time, kClapCoreEventSpace, kClapEventParamValue, 0};
        e.param_id = v.id;
        // In CLAP, -1 is the wildcard: the value applies to the parameter as a whole, not to one
        // note, port, channel or key.
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = v.value;
        list.push_back(e);
    }
}

// The ctx behind both state streams. Saving only appends to bytes; loading moves at forward, and
// at never passes the end of bytes.
struct SStreamBytes {
    std::string bytes;
    size_t at = 0;
};

} // namespace

// Judges by the name alone, case included, without looking at the disk. "a.clap" passes with 6
// characters, while a bare ".clap" has only 5 and doesn't.
bool isClapPluginPath(const std::string& path) {
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".clap") == 0;
}

// The plug-in keeps a pointer to host, and host_data leads back to this object, so the object must
// stay at one address for as long as the plug-in lives.
CClapModule::CClapModule() {
    host.clap_version = kClapVersion;
    host.host_data = this;
    host.name = "qvhost";
    host.vendor = "Tervane";
    host.url = "";
    host.version = "1";
    host.get_extension = hostExtension;
    host.request_restart = [](const clap_host_t*) {};
    host.request_process = [](const clap_host_t*) {};
    // A plug-in may ask for a callback from any thread, so the request only sets an atomic flag;
    // runCallbacks() does the work later.
    host.request_callback = [](const clap_host_t* h) { of(h).callbackPending.store(true); };
}

// The order matters: the instance must be stopped before it is destroyed, destroyed before deinit,
// and all of that code lives in the library closed last. Each pointer is set only once its step of
// load() has got that far, so this also cleans up after a load that failed halfway.
CClapModule::~CClapModule() {
    if (plugin) {
        stop();
        plugin->destroy(plugin);
    }
    if (entry)
        entry->deinit();
    if (library)
        dlclose(library);
}

bool CClapModule::load(const std::string& path, std::string& error) {
    // Checked ahead of dlopen so that a missing or unreadable file is reported with the system's
    // own reason from errno.
    if (access(path.c_str(), R_OK) != 0) {
        error = "cannot open plug-in " + path + ": " + std::strerror(errno);
        return false;
    }
    // A path without a slash would make dlopen search the library path instead of the file named.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves the symbols here, so a missing one fails the load and not a later call.
    // RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded afterwards.
    library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = "cannot load plug-in " + path + ": " + (why ? why : "not a shared library");
        return false;
    }
    // clap_entry is a structure, not a function. Its three function pointers are checked here
    // because all later code, the destructor included, calls them without asking.
    const auto* found = static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry"));
    if (!found || !found->init || !found->deinit || !found->get_factory) {
        error = "plug-in " + path + " has no CLAP entry point (clap_entry)";
        return false;
    }
    if (!clapVersionIsCompatible(found->clap_version)) {
        error = "plug-in " + path + " is written for CLAP " + std::to_string(found->clap_version.major) +
                ", qvhost hosts CLAP 1";
        return false;
    }
    if (!found->init(path.c_str())) {
        error = "plug-in " + path + " refused to initialise (clap_entry's init failed)";
        return false;
    }
    // Set only after init succeeded, since the destructor takes a non-null entry as the duty to
    // call deinit.
    entry = found;
    // A library may hold several plug-ins; only the first, index 0, is hosted. The count is asked
    // for before the descriptor, so an empty factory ends in the error below.
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(kClapPluginFactoryId));
    const clap_plugin_descriptor_t* d =
        factory && factory->get_plugin_count && factory->get_plugin_count(factory) > 0
            ? factory->get_plugin_descriptor(factory, 0)
            : nullptr;
    if (!d || !d->id) {
        error = "plug-in " + path + " offers no plug-in in its factory";
        return false;
    }
    plugin = factory->create_plugin(factory, &host, d->id);
    if (!plugin) {
        error = "plug-in " + path + " refused to create its plug-in \"" + d->id + "\"";
        return false;
    }
    // An instance whose init failed is destroyed at once, and the pointer cleared so that the
    // destructor doesn't destroy it a second time.
    if (!plugin->init(plugin)) {
        error = "plug-in " + path + " refused to initialise its plug-in \"" + d->id + "\"";
        plugin->destroy(plugin);
        plugin = nullptr;
        return false;
    }
    return describe(path, error);
}

// Runs only after the plug-in's init, because CLAP forbids asking for extensions earlier. An
// extension the plug-in lacks stays null, so the pointer has to be tested before each use.
bool CClapModule::describe(const std::string& path, std::string& error) {
    auto ext = [&](const char* id) { return plugin->get_extension ? plugin->get_extension(plugin, id) : nullptr; };
    paramsExtension = static_cast<const clap_plugin_params_t*>(ext(kClapExtParams));
    portsExtension = static_cast<const clap_plugin_audio_ports_t*>(ext(kClapExtAudioPorts));
    stateExtension = static_cast<const clap_plugin_state_t*>(ext(kClapExtState));
    latencyExtension = static_cast<const clap_plugin_latency_t*>(ext(kClapExtLatency));
    guiExtension = static_cast<const clap_plugin_gui_t*>(ext(kClapExtGui));
    timerExtension = static_cast<const clap_plugin_timer_support_t*>(ext(kClapExtTimerSupport));
    fdExtension = static_cast<const clap_plugin_posix_fd_support_t*>(ext(kClapExtPosixFdSupport));
    if (!plugin->desc) {
        error = "plug-in " + path + " has no descriptor";
        return false;
    }
    // readPorts() words its error without a subject; the path is put in front here, giving for
    // example "plug-in x.clap claims an impossible 65 audio ports".
    if (!readPorts(true, inputs, error) || !readPorts(false, outputs, error)) {
        error = "plug-in " + path + " " + error;
        return false;
    }
    // No parameter extension means no parameters, which is not an error. The count is checked
    // before the loop so that a nonsense number can't fill memory.
    const uint32_t count = paramsExtension && paramsExtension->count ? paramsExtension->count(plugin) : 0;
    if (count > kMaxParameters) {
        error = "plug-in " + path + " claims an impossible " + std::to_string(count) + " parameters";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        clap_param_info_t info{};
        if (!paramsExtension->get_info(plugin, i, &info)) {
            error = "plug-in " + path + " gives no information on its parameter " + std::to_string(i);
            return false;
        }
        const std::string name = fixed(info.name, sizeof info.name);
        // The values are matched to the members of SClapParameter by position, and the name is
        // given twice, so reordering that structure means changing this line as well.
        params.push_back({info.id, info.flags, name, fixed(info.module, sizeof info.module), name, info.min_value,
                          info.max_value, info.default_value});
    }
    return true;
}

// Appends to ports and expects it empty at the start. A plug-in without the audio ports extension
// has 0 ports and still loads; a single unusable port fails the whole load.
bool CClapModule::readPorts(bool input, std::vector<SClapPort>& ports, std::string& error) {
    const uint32_t count = portsExtension ? portsExtension->count(plugin, input) : 0;
    if (count > kMaxPorts) {
        error = "claims an impossible " + std::to_string(count) + " audio ports";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        clap_audio_port_info_t info{};
        if (!portsExtension->get(plugin, i, input, &info) || info.channel_count > kMaxPortChannels) {
            error = "gives no usable information on its " + std::string(input ? "input" : "output") + " port " +
                    std::to_string(i);
            return false;
        }
        ports.push_back({info.id, fixed(info.name, sizeof info.name), orEmpty(info.port_type), info.flags,
                         info.channel_count});
    }
    return true;
}

// The plug-in is promised blocks of 1 to maxFrames frames, so process() must stay within that. The
// result is remembered in active, which startProcessing() and stop() go by. The message cuts the
// rate to whole hertz: 44100.5 reads as 44100.
bool CClapModule::activate(double rate, uint32_t maxFrames, std::string& error) {
    active = plugin->activate(plugin, rate, 1, maxFrames);
    if (!active)
        error = "refused to activate at " + std::to_string(static_cast<long long>(rate)) + " Hz with blocks of " +
                std::to_string(maxFrames);
    return active;
}

// Without a successful activate() this returns false and doesn't call the plug-in.
bool CClapModule::startProcessing() {
    processing = active && plugin->start_processing(plugin);
    return processing;
}

// Undoes startProcessing() and activate() in reverse, each only if it had succeeded. Clearing both
// flags makes a second call harmless, which matters as the destructor calls this again.
void CClapModule::stop() {
    if (processing)
        plugin->stop_processing(plugin);
    if (active)
        plugin->deactivate(plugin);
    processing = active = false;
}

// in and out hold one entry per port, each a list of channel pointers: one stereo port is one
// entry with two pointers. The samples aren't copied, so they must outlast the call. Reported
// values are added to sent, whose earlier contents stay.
clap_process_status CClapModule::process(uint32_t frames, const std::vector<std::vector<float*>>& in,
                                         const std::vector<std::vector<float*>>& out,
                                         const std::vector<SClapValue>& events, std::vector<SClapValue>& sent) {
    // The buffer lists are members so that, with an unchanged number of ports, later blocks reuse
    // their memory. The second field, the 64-bit sample pointer, stays null because only float
    // samples are passed.
    inBuffers.resize(in.size());
    outBuffers.resize(out.size());
    for (size_t p = 0; p < in.size(); ++p)
        inBuffers[p] = {in[p].empty() ? nullptr : const_cast<float**>(in[p].data()), nullptr,
                        uint32_t(in[p].size()), 0, 0};
    for (size_t p = 0; p < out.size(); ++p)
        outBuffers[p] = {const_cast<float**>(out[p].data()), nullptr, uint32_t(out[p].size()), 0, 0};
    fillEvents(events, blockEvents);
    const clap_input_events_t inEvents{&blockEvents, inputSize, inputGet};
    const clap_output_events_t outEvents{&sent, outputPush};
    clap_process_t block{};
    // In CLAP, -1 says that the host has no steady sample clock to offer.
    block.steady_time = -1;
    block.frames_count = frames;
    block.audio_inputs = inBuffers.data();
    block.audio_outputs = outBuffers.data();
    block.audio_inputs_count = uint32_t(inBuffers.size());
    block.audio_outputs_count = uint32_t(outBuffers.size());
    // Both lists are locals, so the plug-in may use them only until its process() returns.
    block.in_events = &inEvents;
    block.out_events = &outEvents;
    return plugin->process(plugin, &block);
}

// Passes parameter changes without an audio block. If the plug-in has no flush, the events are
// dropped and sent stays as it was.
void CClapModule::flush(const std::vector<SClapValue>& events, std::vector<SClapValue>& sent) {
    if (!paramsExtension || !paramsExtension->flush)
        return;
    EventList list; // apart from process()'s: the editor's thread flushes while no block runs
    fillEvents(events, list);
    const clap_input_events_t inEvents{&list, inputSize, inputGet};
    const clap_output_events_t outEvents{&sent, outputPush};
    paramsExtension->flush(plugin, &inEvents, &outEvents);
}

void CClapModule::runCallbacks() {
    // The flag is cleared before the call, not after it, so a request the plug-in makes from
    // within on_main_thread is seen on the next turn and not lost.
    while (callbackPending.exchange(false))
        plugin->on_main_thread(plugin);
}

// The pointer leads into params, which is filled during load(); an unknown id gives null, so
// callers have to test it.
const SClapParameter* CClapModule::parameter(clap_id id) const {
    for (const SClapParameter& p : params)
        if (p.id == id)
            return &p;
    return nullptr;
}

// 0 stands both for no latency and for no latency extension.
uint32_t CClapModule::latency() const {
    return latencyExtension && latencyExtension->get ? latencyExtension->get(plugin) : 0;
}

// NAN marks a value the plug-in couldn't give. It compares unequal even to itself, so callers must
// test with std::isnan.
double CClapModule::value(clap_id id) const {
    double v = NAN;
    if (!paramsExtension || !paramsExtension->get_value || !paramsExtension->get_value(plugin, id, &v))
        return NAN;
    return v;
}

// Any failure gives an empty string. The last byte is set to zero whatever the plug-in wrote,
// which limits the text to 255 bytes.
std::string CClapModule::text(clap_id id, double v) const {
    char buffer[256] = {};
    if (!paramsExtension || !paramsExtension->value_to_text ||
        !paramsExtension->value_to_text(plugin, id, v, buffer, sizeof buffer))
        return "";
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

// Infinity and NaN count as failure. The plug-in writes straight into v, so v may have changed
// even when the result is false.
bool CClapModule::textToValue(clap_id id, const std::string& t, double& v) const {
    return paramsExtension && paramsExtension->text_to_value &&
           paramsExtension->text_to_value(plugin, id, t.c_str(), &v) && std::isfinite(v);
}

// The plug-in may write in several pieces, which are joined: 10 bytes and then 6 give 16. The
// caller's bytes are replaced only when the save succeeds, so a failed one leaves them as they
// were.
bool CClapModule::saveState(std::string& bytes) const {
    if (!stateExtension || !stateExtension->save)
        return false;
    SStreamBytes written;
    const clap_ostream_t stream{&written, [](const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
                                    static_cast<SStreamBytes*>(s->ctx)->bytes.append(static_cast<const char*>(data),
                                                                                     size_t(size));
                                    // Reporting the full size tells the plug-in that nothing is
                                    // left over to write again.
                                    return int64_t(size);
                                }};
    if (!stateExtension->save(plugin, &stream))
        return false;
    bytes = std::move(written.bytes);
    return true;
}

bool CClapModule::loadState(const std::string& bytes) const {
    if (!stateExtension || !stateExtension->load)
        return false;
    SStreamBytes source{bytes};
    const clap_istream_t stream{&source, [](const clap_istream_t* s, void* data, uint64_t size) -> int64_t {
                                    auto& from = *static_cast<SStreamBytes*>(s->ctx);
                                    // Hands out what is left at most. Of 10 bytes, reads of 4 get
                                    // 4, 4 and 2, and then 0, which means the end of the stream.
                                    const size_t n = size_t(std::min<uint64_t>(size, from.bytes.size() - from.at));
                                    std::memcpy(data, from.bytes.data() + from.at, n);
                                    from.at += n;
                                    return int64_t(n);
                                }};
    return stateExtension->load(plugin, &stream);
}

// Passes on a timer that has run out; id is the one handed out when the plug-in registered it
// through the timer table in hostExtension().
void CClapModule::fireTimer(clap_id id) const {
    if (timerExtension && timerExtension->on_timer)
        timerExtension->on_timer(plugin, id);
}

void CClapModule::fdReady(int fd, uint32_t flags) const {
    if (fdExtension && fdExtension->on_fd)
        fdExtension->on_fd(plugin, fd, flags);
}

// The plug-in keeps the returned pointers, so the tables are static. All modules share them, which
// is why each callback that needs a module finds it through of(h).
const void* CClapModule::hostExtension(const clap_host_t*, const char* id) {
    // Rescan and clear requests are ignored. A flush request only raises flushPending, so flush()
    // is never entered from inside the plug-in's own call.
    static const clap_host_params_t params{
        [](const clap_host_t*, uint32_t) {},
        [](const clap_host_t*, clap_id, uint32_t) {},
        [](const clap_host_t* h) { of(h).flushPending.store(true); },
    };
    static const clap_host_state_t state{[](const clap_host_t*) {}};
    static const clap_host_gui_t gui{
        [](const clap_host_t*) {},
        [](const clap_host_t* h, uint32_t width, uint32_t height) {
            // Without a requestResize handler the answer is false, which tells the plug-in that
            // its window keeps its size.
            return of(h).requestResize && of(h).requestResize(width, height);
        },
        [](const clap_host_t*) { return false; },
        [](const clap_host_t*) { return false; },
        [](const clap_host_t*, bool) {},
    };
    static const clap_host_timer_support_t timers{
        [](const clap_host_t* h, uint32_t period, clap_id* timer) {
            if (!timer)
                return false;
            CClapModule& m = of(h);
            *timer = m.nextTimer++;
            // A period of 0 is raised to 1 millisecond. Ids come from a counter that removing a
            // timer doesn't turn back, so an old id doesn't come to mean a newer timer.
            m.timers.push_back({*timer, std::max<uint32_t>(period, 1)});
            return true;
        },
        [](const clap_host_t* h, clap_id timer) {
            auto& list = of(h).timers;
            const auto it = std::find_if(list.begin(), list.end(), [&](const STimer& t) { return t.id == timer; });
            if (it == list.end())
                return false;
            list.erase(it);
            return true;
        },
    };
    // The list holds each descriptor once: a negative or already registered one is refused.
    // Removing one that isn't listed returns false.
    static const clap_host_posix_fd_support_t fds{
        [](const clap_host_t* h, int fd, uint32_t) {
            auto& list = of(h).fds;
            if (fd < 0 || std::find(list.begin(), list.end(), fd) != list.end())
                return false;
            list.push_back(fd);
            return true;
        },
        [](const clap_host_t* h, int fd, uint32_t) {
            auto& list = of(h).fds;
            return std::find(list.begin(), list.end(), fd) != list.end();
        },
        [](const clap_host_t* h, int fd) {
            auto& list = of(h).fds;
            const auto it = std::find(list.begin(), list.end(), fd);
            if (it == list.end())
                return false;
            list.erase(it);
            return true;
        },
    };
    if (!id)
        return nullptr;
    const struct {
        const char* id;
        const void* table;
    } offered[] = {{kClapExtParams, &params},         {kClapExtState, &state},
                   {kClapExtGui, &gui},               {kClapExtTimerSupport, &timers},
                   {kClapExtPosixFdSupport, &fds}};
    // Ids are compared by their text, since the plug-in's string lies at another address than the
    // host's. Null for any other id is the CLAP way of saying that the host doesn't offer that
    // extension.
    for (const auto& e : offered)
        if (std::strcmp(id, e.id) == 0)
            return e.table;
    return nullptr;
}
