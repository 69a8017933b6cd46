// libFuzzer target: the bytes are a CLAP host driving quorvala's CLAP face
// within the interface's life cycle: on the main thread activation at any
// rate, values, texts both ways, parameter infos, flushes, the editor's
// size and scale (no window), callbacks, and state loads of random bytes or
// of a saved stream with bytes changed; on the audio thread processing of 0
// to twice the announced frames with events of any id, value, type, size and
// time (out of order too). Sanitizers catch crashes and undefined behaviour;
// the target checks that a refused state changes nothing and that a saved
// state loads back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/clap/ClapExtensions.h"
#include "platform/vst/PluginEntry.h"

extern "C" const clap_plugin_entry_t clap_entry;

// The module's VST entry as the glue calls it; the real one also exports
// main, which libFuzzer provides here.
extern "C" AEffect* VSTPluginMain(audioMasterCallback host)
{
    AudioEffect* effect = createVersionedEffect(host, kFaceVst2);
    return effect ? effect->getAeffect() : nullptr;
}

namespace {

constexpr int kMaxOperations = 40;
constexpr uint32_t kMaxEvents = 16;

bool callbackPending = false;

const void* hostExtension(const clap_host_t*, const char* id)
{
    static const clap_host_params_t params{[](const clap_host_t*, uint32_t) {},
                                           [](const clap_host_t*, clap_id, uint32_t) {},
                                           [](const clap_host_t*) {}};
    static const clap_host_state_t state{[](const clap_host_t*) {}};
    static const clap_host_timer_support_t timers{[](const clap_host_t*, uint32_t, clap_id* id) {
                                                      *id = 1;
                                                      return true;
                                                  },
                                                  [](const clap_host_t*, clap_id) { return true; }};
    if (!std::strcmp(id, kClapExtParams))
        return &params;
    if (!std::strcmp(id, kClapExtState))
        return &state;
    if (!std::strcmp(id, kClapExtTimerSupport))
        return &timers;
    return nullptr;
}

const clap_host_t kHost{kClapVersion, nullptr, "fuzz", "", "", "1", hostExtension, [](const clap_host_t*) {},
                        [](const clap_host_t*) {}, [](const clap_host_t*) { callbackPending = true; }};

double anyValue(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return in.ConsumeBool() ? INFINITY : -INFINITY;
    case 2: return in.ConsumeFloatingPoint<double>();
    default: return in.ConsumeFloatingPointInRange<double>(-200.0, 1200.0);
    }
}

struct SBytes {
    std::string bytes;
    size_t at = 0;
};

class CHost {
public:
    CHost(FuzzedDataProvider& in, const clap_plugin_t* p) : in(in), p(p)
    {
        auto ext = [&](const char* id) { return p->get_extension(p, id); };
        params = static_cast<const clap_plugin_params_t*>(ext(kClapExtParams));
        state = static_cast<const clap_plugin_state_t*>(ext(kClapExtState));
        gui = static_cast<const clap_plugin_gui_t*>(ext(kClapExtGui));
        if (!params || !state || !gui)
            std::abort();
    }
    ~CHost()
    {
        if (processing)
            p->stop_processing(p);
        if (active)
            p->deactivate(p);
        if (guiCreated)
            gui->destroy(p);
    }

    void mainThread()
    {
        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
        case 0:
            if (processing)
                p->stop_processing(p), processing = false;
            if (active)
                p->deactivate(p), active = false;
            else {
                const double rate = in.ConsumeBool() ? anyValue(in) : 48000.0;
                maxFrames = in.ConsumeIntegralInRange<uint32_t>(0, 4096);
                active = p->activate(p, rate, 1, maxFrames);
            }
            break;
        case 1: {
            double v;
            params->get_value(p, in.ConsumeIntegralInRange<clap_id>(0, 14), &v);
            break;
        }
        case 2: {
            char text[64];
            params->value_to_text(p, in.ConsumeIntegralInRange<clap_id>(0, 14), anyValue(in), text,
                                  in.ConsumeIntegralInRange<uint32_t>(0, sizeof text));
            break;
        }
        case 3: {
            const std::string text = in.ConsumeRandomLengthString(32);
            double v;
            params->text_to_value(p, in.ConsumeIntegralInRange<clap_id>(0, 14), text.c_str(), &v);
            break;
        }
        case 4: {
            clap_param_info_t info;
            params->get_info(p, in.ConsumeIntegralInRange<uint32_t>(0, 14), &info);
            break;
        }
        case 5:
            if (!processing) {
                std::vector<clap_event_param_value_t> events = makeEvents(0);
                flush(events);
            }
            break;
        case 6: editor(); break;
        case 7:
            if (callbackPending)
                callbackPending = false, p->on_main_thread(p);
            break;
        default: loadState(); break;
        }
    }

    void audioThread()
    {
        if (!active)
            return;
        if (!processing) {
            processing = p->start_processing(p);
            return;
        }
        const uint32_t frames = in.ConsumeIntegralInRange<uint32_t>(0, maxFrames);
        for (int c = 0; c < 2; ++c) {
            input[c].assign(frames, in.ConsumeFloatingPointInRange<float>(-1.0f, 1.0f));
            output[c].assign(frames, 0.0f);
        }
        std::vector<clap_event_param_value_t> events = makeEvents(frames);
        SList list{&events};
        const clap_input_events_t inEvents{&list, size, get};
        const clap_output_events_t outEvents{nullptr, push};
        float* ins[2] = {input[0].data(), input[1].data()};
        float* outs[2] = {output[0].data(), output[1].data()};
        const clap_audio_buffer_t inBuffer{ins, nullptr, 2, 0, 0};
        clap_audio_buffer_t outBuffer{outs, nullptr, 2, 0, 0};
        clap_process_t block{};
        block.frames_count = frames;
        block.audio_inputs = &inBuffer;
        block.audio_outputs = &outBuffer;
        block.audio_inputs_count = block.audio_outputs_count = in.ConsumeIntegralInRange<uint32_t>(0, 1);
        block.in_events = &inEvents;
        block.out_events = &outEvents;
        p->process(p, &block);
    }

private:
    struct SList {
        std::vector<clap_event_param_value_t>* events;
    };
    static uint32_t size(const clap_input_events_t* l) { return uint32_t(static_cast<SList*>(l->ctx)->events->size()); }
    static const clap_event_header_t* get(const clap_input_events_t* l, uint32_t i)
    {
        return &(*static_cast<SList*>(l->ctx)->events)[i].header;
    }
    static bool push(const clap_output_events_t*, const clap_event_header_t* e)
    {
        if (e->size < sizeof(clap_event_header_t))
            std::abort();
        return true;
    }

    std::vector<clap_event_param_value_t> makeEvents(uint32_t frames)
    {
        std::vector<clap_event_param_value_t> events(in.ConsumeIntegralInRange<uint32_t>(0, kMaxEvents));
        for (auto& e : events) {
            const bool wellFormed = in.ConsumeProbability<float>() < 0.9f;
            e.header.size = wellFormed ? sizeof e : in.ConsumeIntegralInRange<uint32_t>(0, sizeof e);
            e.header.time = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, frames) : in.ConsumeIntegral<uint32_t>();
            e.header.space_id = wellFormed ? kClapCoreEventSpace : in.ConsumeIntegral<uint16_t>();
            e.header.type = wellFormed ? kClapEventParamValue : in.ConsumeIntegral<uint16_t>();
            e.param_id = in.ConsumeIntegralInRange<clap_id>(0, 14);
            e.note_id = -1;
            e.value = anyValue(in);
        }
        return events;
    }

    void flush(std::vector<clap_event_param_value_t>& events)
    {
        SList list{&events};
        const clap_input_events_t inEvents{&list, size, get};
        const clap_output_events_t outEvents{nullptr, push};
        params->flush(p, &inEvents, &outEvents);
    }

    void editor()
    {
        if (!guiCreated) {
            guiCreated = gui->create(p, "x11", false);
            return;
        }
        uint32_t w, h;
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: gui->set_scale(p, anyValue(in)); break;
        case 1: gui->get_size(p, &w, &h); break;
        case 2: gui->set_size(p, in.ConsumeIntegral<uint16_t>(), in.ConsumeIntegral<uint16_t>()); break;
        default: gui->destroy(p), guiCreated = false; break;
        }
    }

    std::string save()
    {
        SBytes out;
        const clap_ostream_t stream{&out, [](const clap_ostream_t* s, const void* data, uint64_t n) -> int64_t {
                                        static_cast<SBytes*>(s->ctx)->bytes.append(static_cast<const char*>(data), n);
                                        return int64_t(n);
                                    }};
        if (!state->save(p, &stream))
            std::abort();
        return out.bytes;
    }

    bool load(const std::string& bytes)
    {
        SBytes from{bytes};
        const clap_istream_t stream{&from, [](const clap_istream_t* s, void* data, uint64_t n) -> int64_t {
                                        auto& f = *static_cast<SBytes*>(s->ctx);
                                        n = std::min<uint64_t>(n, f.bytes.size() - f.at);
                                        std::memcpy(data, f.bytes.data() + f.at, n);
                                        f.at += n;
                                        return int64_t(n);
                                    }};
        return state->load(p, &stream);
    }

    // Random bytes, or a saved stream with some bytes changed: refused
    // streams leave the state as it was; a saved one always loads.
    void loadState()
    {
        const std::string before = save();
        std::string bytes = before;
        if (in.ConsumeBool()) {
            bytes = in.ConsumeRandomLengthString(256);
        } else {
            for (int n = in.ConsumeIntegralInRange<int>(0, 4); n > 0 && !bytes.empty(); --n)
                bytes[in.ConsumeIntegralInRange<size_t>(0, bytes.size() - 1)] = char(in.ConsumeIntegral<uint8_t>());
            if (in.ConsumeBool())
                bytes.resize(in.ConsumeIntegralInRange<size_t>(0, bytes.size() + 8));
        }
        if (!load(bytes) && save() != before)
            std::abort(); // a refused state changed something
        if (!load(before))
            std::abort(); // a saved state did not load back
    }

    FuzzedDataProvider& in;
    const clap_plugin_t* p;
    const clap_plugin_params_t* params;
    const clap_plugin_state_t* state;
    const clap_plugin_gui_t* gui;
    bool active = false, processing = false, guiCreated = false;
    uint32_t maxFrames = 0;
    std::vector<float> input[2], output[2];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static const bool ready = clap_entry.init("quorvala.clap");
    if (!ready)
        std::abort();
    auto* factory = static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(kClapPluginFactoryId));
    const clap_plugin_t* p = factory->create_plugin(factory, &kHost, "com.tervane.quorvala");
    if (!p || !p->init(p))
        std::abort();
    callbackPending = false;
    {
        CHost host(in, p);
        for (int i = 0; i < kMaxOperations && in.remaining_bytes() > 0; ++i) {
            if (in.ConsumeBool())
                host.mainThread();
            else
                host.audioThread();
        }
    }
    p->destroy(p);
    return 0;
}
