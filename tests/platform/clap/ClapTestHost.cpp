#include "tests/platform/clap/ClapTestHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct SInputList {
    std::vector<clap_event_param_value_t> events;
};

uint32_t inputSize(const clap_input_events_t* list)
{
    return uint32_t(static_cast<SInputList*>(list->ctx)->events.size());
}
const clap_event_header_t* inputGet(const clap_input_events_t* list, uint32_t index)
{
    auto& events = static_cast<SInputList*>(list->ctx)->events;
    return index < events.size() ? &events[index].header : nullptr;
}

bool outputPush(const clap_output_events_t* list, const clap_event_header_t* e)
{
    auto& sent = *static_cast<std::vector<SSentEvent>*>(list->ctx);
    if (e->type == kClapEventParamValue && e->size >= sizeof(clap_event_param_value_t)) {
        const auto& v = reinterpret_cast<const clap_event_param_value_t&>(*e);
        sent.push_back({e->type, e->time, v.param_id, v.value});
    } else if ((e->type == kClapEventParamGestureBegin || e->type == kClapEventParamGestureEnd) &&
               e->size >= sizeof(clap_event_param_gesture_t)) {
        sent.push_back({e->type, e->time, reinterpret_cast<const clap_event_param_gesture_t&>(*e).param_id, 0.0});
    } else {
        ADD_FAILURE() << "an event of type " << e->type << " and size " << e->size;
    }
    return true;
}

SInputList inputsFor(const std::vector<CClapTestHost::SChange>& changes)
{
    SInputList list;
    for (const auto& c : changes) {
        clap_event_param_value_t e{};
        e.header = {sizeof e, c.time, kClapCoreEventSpace, kClapEventParamValue, 0};
        e.param_id = c.id;
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = c.value;
        list.events.push_back(e);
    }
    return list;
}

struct SStreamBytes {
    std::string bytes;
    size_t at = 0;
};

} // namespace

CClapTestHost::CClapTestHost()
{
    record.clap_version = kClapVersion;
    record.host_data = this;
    record.name = "clap test host";
    record.vendor = "Tervane";
    record.url = "";
    record.version = "1";
    record.get_extension = hostExtension;
    record.request_restart = [](const clap_host_t* h) { ++of(h).restartsRequested; };
    record.request_process = [](const clap_host_t*) {};
    record.request_callback = [](const clap_host_t* h) {
        of(h).callbackPending = true;
        ++of(h).callbacksRequested;
    };
}

CClapTestHost::~CClapTestHost()
{
    destroy();
    if (entry)
        entry->deinit();
    if (library)
        dlclose(library); // the module stays mapped once loaded
}

bool CClapTestHost::create()
{
    library = dlopen(QV_CLAP_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        ADD_FAILURE() << dlerror();
        return false;
    }
    entry = static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry"));
    if (!entry || !clapVersionIsCompatible(entry->clap_version) || !entry->init(QV_CLAP_MODULE_PATH)) {
        ADD_FAILURE() << "no usable clap_entry in " << QV_CLAP_MODULE_PATH;
        entry = nullptr;
        return false;
    }
    auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(kClapPluginFactoryId));
    const clap_plugin_descriptor_t* d = factory && factory->get_plugin_count(factory) == 1
                                            ? factory->get_plugin_descriptor(factory, 0)
                                            : nullptr;
    plugin = d ? factory->create_plugin(factory, &record, d->id) : nullptr;
    if (!plugin || !plugin->init(plugin)) {
        ADD_FAILURE() << "the plug-in was not created";
        if (plugin)
            plugin->destroy(plugin);
        plugin = nullptr;
        return false;
    }
    auto ext = [&](const char* id) { return plugin->get_extension(plugin, id); };
    params = static_cast<const clap_plugin_params_t*>(ext(kClapExtParams));
    state = static_cast<const clap_plugin_state_t*>(ext(kClapExtState));
    audioPorts = static_cast<const clap_plugin_audio_ports_t*>(ext(kClapExtAudioPorts));
    latency = static_cast<const clap_plugin_latency_t*>(ext(kClapExtLatency));
    gui = static_cast<const clap_plugin_gui_t*>(ext(kClapExtGui));
    timerSupport = static_cast<const clap_plugin_timer_support_t*>(ext(kClapExtTimerSupport));
    fdSupport = static_cast<const clap_plugin_posix_fd_support_t*>(ext(kClapExtPosixFdSupport));
    return params && state && audioPorts && latency && gui && timerSupport && fdSupport;
}

bool CClapTestHost::activate(double rate, uint32_t maxFrames)
{
    for (auto* channels : {in, out})
        for (int c = 0; c < 2; ++c)
            channels[c].assign(maxFrames, 0.0f);
    active = plugin->activate(plugin, rate, 1, maxFrames);
    processing = active && plugin->start_processing(plugin);
    return processing;
}

void CClapTestHost::destroy()
{
    if (!plugin)
        return;
    if (processing)
        plugin->stop_processing(plugin);
    if (active)
        plugin->deactivate(plugin);
    plugin->destroy(plugin);
    plugin = nullptr;
    active = processing = false;
}

clap_process_status CClapTestHost::process(uint32_t frames, const std::vector<SChange>& changes)
{
    SInputList list = inputsFor(changes);
    const clap_input_events_t inEvents{&list, inputSize, inputGet};
    const clap_output_events_t outEvents{&sent, outputPush};
    return process(frames, inEvents, outEvents);
}

clap_process_status CClapTestHost::process(uint32_t frames, const clap_input_events_t& inEvents,
                                           const clap_output_events_t& outEvents)
{
    float* inData[2] = {in[0].data(), in[1].data()};
    float* outData[2] = {out[0].data(), out[1].data()};
    const clap_audio_buffer_t inBuffer{inData, nullptr, 2, 0, 0};
    clap_audio_buffer_t outBuffer{outData, nullptr, 2, 0, 0};
    clap_process_t block{};
    block.steady_time = -1;
    block.frames_count = frames;
    block.audio_inputs = &inBuffer;
    block.audio_outputs = &outBuffer;
    block.audio_inputs_count = block.audio_outputs_count = 1;
    block.in_events = &inEvents;
    block.out_events = &outEvents;
    return plugin->process(plugin, &block);
}

void CClapTestHost::flush(const std::vector<SChange>& changes)
{
    SInputList list = inputsFor(changes);
    const clap_input_events_t inEvents{&list, inputSize, inputGet};
    const clap_output_events_t outEvents{&sent, outputPush};
    params->flush(plugin, &inEvents, &outEvents);
}

void CClapTestHost::runCallbacks()
{
    while (callbackPending.exchange(false))
        plugin->on_main_thread(plugin);
}

void CClapTestHost::fireTimers()
{
    for (uint32_t id = 0; id < timerPeriods.size(); ++id)
        if (timerPeriods[id])
            timerSupport->on_timer(plugin, id);
}

double CClapTestHost::value(clap_id id) const
{
    double v = NAN;
    EXPECT_TRUE(params->get_value(plugin, id, &v)) << "parameter " << id;
    return v;
}

std::string CClapTestHost::save() const
{
    SStreamBytes written;
    const clap_ostream_t stream{&written, [](const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
                                    // A host may take fewer bytes than offered.
                                    const uint64_t taken = std::min<uint64_t>(size, 7);
                                    static_cast<SStreamBytes*>(s->ctx)->bytes.append(static_cast<const char*>(data),
                                                                                     taken);
                                    return int64_t(taken);
                                }};
    return state->save(plugin, &stream) ? written.bytes : std::string();
}

bool CClapTestHost::load(const std::string& bytes) const
{
    SStreamBytes source{bytes};
    const clap_istream_t stream{&source, [](const clap_istream_t* s, void* data, uint64_t size) -> int64_t {
                                    auto& from = *static_cast<SStreamBytes*>(s->ctx);
                                    const uint64_t n = std::min<uint64_t>(size, std::min<size_t>(from.bytes.size() - from.at, 5));
                                    std::memcpy(data, from.bytes.data() + from.at, n);
                                    from.at += n;
                                    return int64_t(n);
                                }};
    return state->load(plugin, &stream);
}

const void* CClapTestHost::hostExtension(const clap_host_t* host, const char* id)
{
    static const clap_host_params_t params{
        [](const clap_host_t* h, uint32_t flags) { of(h).rescans.push_back(flags); },
        [](const clap_host_t*, clap_id, uint32_t) {},
        [](const clap_host_t* h) { ++of(h).flushesRequested; },
    };
    static const clap_host_state_t state{[](const clap_host_t* h) { ++of(h).dirtyMarks; }};
    static const clap_host_latency_t latency{[](const clap_host_t* h) { ++of(h).latencyChanges; }};
    static const clap_host_gui_t gui{
        [](const clap_host_t*) {},
        [](const clap_host_t* h, uint32_t w, uint32_t height) {
            of(h).resizes.push_back({w, height});
            return true;
        },
        [](const clap_host_t*) { return false; },
        [](const clap_host_t*) { return false; },
        [](const clap_host_t*, bool) {},
    };
    static const clap_host_timer_support_t timers{
        [](const clap_host_t* h, uint32_t period, clap_id* timer) {
            of(h).timerPeriods.push_back(period);
            *timer = clap_id(of(h).timerPeriods.size() - 1);
            return true;
        },
        [](const clap_host_t* h, clap_id timer) {
            auto& periods = of(h).timerPeriods;
            if (timer >= periods.size() || !periods[timer])
                return false;
            periods[timer] = 0;
            return true;
        },
    };
    static const clap_host_posix_fd_support_t fds{
        [](const clap_host_t* h, int fd, uint32_t) {
            of(h).fds.push_back(fd);
            return true;
        },
        [](const clap_host_t*, int, uint32_t) { return true; },
        [](const clap_host_t* h, int fd) {
            auto& list = of(h).fds;
            const auto it = std::find(list.begin(), list.end(), fd);
            if (it == list.end())
                return false;
            list.erase(it);
            return true;
        },
    };
    if (!std::strcmp(id, kClapExtParams))
        return &params;
    if (!std::strcmp(id, kClapExtState))
        return &state;
    if (!std::strcmp(id, kClapExtLatency))
        return &latency;
    if (!std::strcmp(id, kClapExtGui))
        return &gui;
    if (!std::strcmp(id, kClapExtTimerSupport))
        return of(host).offerTimers ? &timers : nullptr;
    if (!std::strcmp(id, kClapExtPosixFdSupport))
        return &fds;
    return nullptr;
}
