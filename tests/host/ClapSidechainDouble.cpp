// A small CLAP effect for qvhost's tests, not a plug-in of ours: a stereo
// main input and output and a stereo sidechain input. The left output is the
// main left input; the right output is the main right input, or with
// "Zdroj" set to "postranni" the sidechain's left channel (silence when the
// host connects no sidechain). "Uroven" reports each block's peak of the
// right output. Latency 7 frames; no state.
#include "platform/clap/ClapExtensions.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The ids differ from the indexes 0 and 1 that paramInfo takes, so a host has to keep the two
// apart.
enum : clap_id { kSource = 5, kLevel = 9 };
const char* const kSourceTexts[] = {"hlavni", "postranni"};

// The host holds only the address of record; its plugin_data points back to the whole object,
// which is how of() gets from one to the other. The source is kept as the plain value 0 to 1 and
// counts as the sidechain from 0.5 up.
struct SDouble {
    clap_plugin_t record;
    const clap_host_t* host;
    double source = 0.0;
};

const char* const kFeatures[] = {"audio-effect", nullptr};
const clap_plugin_descriptor_t kDescriptor{kClapVersion, "com.tervane.test.sidechain", "Sidechain Double", "Tervane", "",
                                           "", "", "0.1.0", "", kFeatures};

SDouble& of(const clap_plugin_t* p) { return *static_cast<SDouble*>(p->plugin_data); }

uint32_t portCount(const clap_plugin_t*, bool input) { return input ? 2 : 1; }
bool portInfo(const clap_plugin_t*, uint32_t index, bool input, clap_audio_port_info_t* info) {
    // The limits must agree with portCount: two inputs, one output. An index past them leaves the
    // host's record untouched.
    if (index >= (input ? 2u : 1u)) return false;
    *info = clap_audio_port_info_t{};
    info->id = index;
    std::snprintf(info->name, sizeof info->name, "%s", index ? "Sidechain" : "Main");
    info->flags = index ? 0u : uint32_t(kClapAudioPortIsMain);
    info->channel_count = 2;
    info->port_type = kClapPortStereo;
    // No pair is named for in-place work, so the host is not told that an input and an output may
    // share a buffer.
    info->in_place_pair = kClapInvalidId;
    return true;
}
const clap_plugin_audio_ports_t kPorts{portCount, portInfo};

uint32_t paramCount(const clap_plugin_t*) { return 2; }
bool paramInfo(const clap_plugin_t*, uint32_t index, clap_param_info_t* info) {
    if (index > 1) return false;
    *info = clap_param_info_t{};
    info->id = index ? kLevel : kSource;
    info->flags = index ? kClapParamIsReadonly : kClapParamIsStepped | kClapParamIsAutomatable;
    std::snprintf(info->name, sizeof info->name, "%s", index ? "Uroven" : "Zdroj");
    info->min_value = index ? -100.0 : 0.0;
    info->max_value = index ? 0.0 : 1.0;
    return true;
}
bool paramValue(const clap_plugin_t* p, clap_id id, double* value) {
    if (id != kSource) return false;
    *value = of(p).source;
    return true;
}
bool valueToText(const clap_plugin_t*, clap_id id, double value, char* text, uint32_t capacity) {
    // The bool picks the text, so 0.5 already gives the second. snprintf returns the length the
    // whole text needs, so a cut text is reported as a failure: "hlavni" has 6 characters and
    // needs a capacity of 7 for its closing zero.
    if (id == kSource) return std::snprintf(text, capacity, "%s", kSourceTexts[value >= 0.5]) < int(capacity);
    return id == kLevel && std::snprintf(text, capacity, "%.1f dB", value) < int(capacity);
}
bool textToValue(const clap_plugin_t*, clap_id id, const char* text, double* value) {
    // The id is tested in the loop's condition, so any parameter but the source skips the loop and
    // is refused. The text must match exactly, and its index is the value.
    for (int i = 0; id == kSource && i < 2; ++i)
        if (std::strcmp(text, kSourceTexts[i]) == 0) {
            *value = i;
            return true;
        }
    return false;
}
// Takes the events in list order, so the last value for the source wins. Their times are not
// looked at, and a null list counts as empty.
void applyEvents(SDouble& d, const clap_input_events_t* in) {
    for (uint32_t i = 0; in && i < in->size(in); ++i) {
        const clap_event_header_t* e = in->get(in, i);
        // The type is checked before the cast, since only a parameter event has the fields read
        // after it.
        if (e->type == kClapEventParamValue && reinterpret_cast<const clap_event_param_value_t*>(e)->param_id == kSource)
            d.source = reinterpret_cast<const clap_event_param_value_t*>(e)->value;
    }
}
void paramFlush(const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t*) {
    applyEvents(of(p), in);
}
const clap_plugin_params_t kParams{paramCount, paramInfo, paramValue, valueToText, textToValue, paramFlush};

uint32_t latency(const clap_plugin_t*) { return 7; }
const clap_plugin_latency_t kLatency{latency};

// The events are applied before any audio, so a source change holds for the whole block, even when
// its event is timed at a later frame.
clap_process_status process(const clap_plugin_t* p, const clap_process_t* block) {
    SDouble& d = of(p);
    applyEvents(d, block->in_events);
    const clap_audio_buffer_t& main = block->audio_inputs[0];
    // This entry is read whether or not a sidechain is connected, so the host must always pass two
    // input buffers. An unconnected one is told by its null data32 or its channel count of 0.
    const clap_audio_buffer_t& side = block->audio_inputs[1];
    float** out = block->audio_outputs[0].data32;
    const bool fromSide = d.source >= 0.5;
    float peak = 0.0f;
    for (uint32_t i = 0; i < block->frames_count; ++i) {
        out[0][i] = main.data32[0][i];
        out[1][i] = !fromSide ? main.data32[1][i] : side.data32 && side.channel_count ? side.data32[0][i] : 0.0f;
        peak = std::fmax(peak, std::fabs(out[1][i]));
    }
    clap_event_param_value_t level{};
    level.header = {sizeof level, 0, kClapCoreEventSpace, kClapEventParamValue, 0};
    level.param_id = kLevel;
    level.note_id = -1;
    level.port_index = level.channel = level.key = -1;
    // A peak of 0.5 gives 20 * log10(0.5), about -6.02 dB, and 0.000001 would give -120 but is
    // held at -100, the parameter's minimum. Silence takes -100 directly, as it has no logarithm.
    level.value = peak > 0 ? std::fmax(20 * std::log10(peak), -100.0) : -100.0;
    block->out_events->try_push(block->out_events, &level.header);
    return kClapProcessContinue;
}

// An id that is not listed gets null, which is how a host learns that the effect has no state
// extension.
const void* extension(const clap_plugin_t*, const char* id) {
    if (!std::strcmp(id, kClapExtAudioPorts)) return &kPorts;
    if (!std::strcmp(id, kClapExtParams)) return &kParams;
    if (!std::strcmp(id, kClapExtLatency)) return &kLatency;
    return nullptr;
}

const clap_plugin_t* create(const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
    if (std::strcmp(id, kDescriptor.id) != 0) return nullptr;
    auto* d = new SDouble{};
    d->host = host;
    // The order follows the fields of clap_plugin_t. The second is plugin_data, which of() relies
    // on; the destroy function deletes the whole SDouble, and this record with it, so the host
    // must not use the pointer afterwards.
    d->record = {&kDescriptor,
                 d,
                 [](const clap_plugin_t*) { return true; },
                 [](const clap_plugin_t* p) { delete &of(p); },
                 [](const clap_plugin_t*, double, uint32_t, uint32_t) { return true; },
                 [](const clap_plugin_t*) {},
                 [](const clap_plugin_t*) { return true; },
                 [](const clap_plugin_t*) {},
                 [](const clap_plugin_t*) {},
                 process,
                 extension,
                 [](const clap_plugin_t*) {}};
    return &d->record;
}

const clap_plugin_factory_t kFactory{[](const clap_plugin_factory_t*) { return 1u; },
                                     [](const clap_plugin_factory_t*, uint32_t i) { return i ? nullptr : &kDescriptor; },
                                     create};

} // namespace

// Hosts look this symbol up by name, so it needs C linkage and default visibility. A request for
// any factory other than the plug-in factory gets null.
extern "C" __attribute__((visibility("default"))) const clap_plugin_entry_t clap_entry{
    kClapVersion, [](const char*) { return true; }, [] {},
    [](const char* id) -> const void* { return std::strcmp(id, kClapPluginFactoryId) ? nullptr : &kFactory; }};
