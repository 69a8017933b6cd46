#include "platform/clap/ClapPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/clap/ClapGui.h"
#include "platform/clap/ClapParameters.h"
#include "platform/vst/EditorStateExtension.h"
#include "platform/vst/EffectState.h"
#include "platform/vst/PluginEntry.h"

namespace {

enum class ERole { kNone, kEditor, kProcess };

// Which of our calls into an effect this thread is in. Read by the effect's
// callback on the audio thread too: static TLS, so that a thread's first
// read allocates nothing (a module's dynamic TLS would).
struct SCaller {
    const CClapPlugin* plugin;
    ERole role;
};
thread_local SCaller caller __attribute__((tls_model("initial-exec"))) = {nullptr, ERole::kNone};

class CCalling {
public:
    CCalling(const CClapPlugin* plugin, ERole role) : previous(caller) { caller = {plugin, role}; }
    ~CCalling() { caller = previous; }

private:
    SCaller previous;
};

uint64_t bitOf(int32_t index) { return uint64_t(1) << index; }

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

CClapPlugin::CClapPlugin(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor)
    : clapHost(host), description(effectDescription()), sampleRate(description.referenceRate)
{
    record.desc = descriptor;
    record.plugin_data = this;
}

CClapPlugin::~CClapPlugin()
{
    closing = true;
    editor.reset();
    if (fx)
        fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
}

bool CClapPlugin::init()
{
    // The masks of parameters are 64 bits wide.
    for (int32_t i = 0; i < description.parameterCount; ++i)
        if (description.parameters[i].id > 63)
            return false;
    // The effect's constructor already reports to its host; those calls come
    // before the record knows us and are answered without an instance.
    AEffect* made = createFaceEffect(callback, kFaceClap);
    if (!made)
        return false;
    fx = made;
    fx->user = this; // from here on the callback reaches us
    fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.0f);
    hasEditorState = fx->dispatcher(fx, effCanDo, 0, 0, const_cast<char*>(kEditorStateCanDo), 0.0f) == 1;
    hostParams = hostExtension<clap_host_params_t>(kClapExtParams);
    hostState = hostExtension<clap_host_state_t>(kClapExtState);
    hostLatency = hostExtension<clap_host_latency_t>(kClapExtLatency);
    sentMeters.resize(size_t(description.parameterCount));
    seenMeters.assign(size_t(description.parameterCount), NAN);
    for (int32_t i = 0; i < description.parameterCount; ++i)
        sentMeters[size_t(i)] = description.parameters[i].defaultValue;
    knownBypass = bypassed();
    return true;
}

bool CClapPlugin::activate(double rate, uint32_t maxFrames)
{
    if (!(rate > 0.0) || maxFrames == 0)
        return false;
    sampleRate = rate;
    maxBlock = maxFrames > uint32_t(INT32_MAX) ? uint32_t(INT32_MAX) : maxFrames;
    fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, float(rate));
    fx->dispatcher(fx, effSetBlockSize, 0, VstIntPtr(maxBlock), nullptr, 0.0f);
    fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.0f);
    active = true;
    return true;
}

void CClapPlugin::deactivate()
{
    active = false;
    fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.0f);
    doMainThreadWork();
}

bool CClapPlugin::startProcessing()
{
    fx->dispatcher(fx, effStartProcess, 0, 0, nullptr, 0.0f);
    return true;
}

void CClapPlugin::stopProcessing() { fx->dispatcher(fx, effStopProcess, 0, 0, nullptr, 0.0f); }

// What the host hears is what it was last told: a later change asks for
// a restart (or, while inactive, tells it) from the main thread.
uint32_t CClapPlugin::latency()
{
    const uint32_t samples = effectLatency();
    reportedLatency.store(samples, std::memory_order_relaxed);
    restartRequested = false;
    return samples;
}

uint32_t CClapPlugin::effectLatency() const
{
    const VstIntPtr samples = fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kGetLatency, nullptr, 0.0f);
    return samples > 0 && samples <= VstIntPtr(INT32_MAX) ? uint32_t(samples) : 0;
}

bool CClapPlugin::latencyChanged() const
{
    return effectLatency() != reportedLatency.load(std::memory_order_relaxed);
}

void CClapPlugin::tellLatency()
{
    if (closing || !latencyChanged())
        return;
    if (!active.load()) {
        if (hostLatency && hostLatency->changed)
            hostLatency->changed(clapHost);
        latency(); // the host asks again at activation
    } else if (!restartRequested && clapHost->request_restart) {
        restartRequested = true;
        clapHost->request_restart(clapHost);
    }
}

// Each parameter event applies at its sample: the block runs in parts
// between events, so that a block without events is one call of the effect.
clap_process_status CClapPlugin::process(const clap_process_t& p)
{
    CCalling calling(this, ERole::kProcess);
    sendQueued(p.out_events);
    const uint32_t count = p.in_events ? p.in_events->size(p.in_events) : 0;
    uint32_t next = 0;
    const bool fits = p.audio_inputs && p.audio_outputs && p.audio_inputs_count >= 1 && p.audio_outputs_count >= 1 &&
                      p.audio_inputs[0].channel_count >= 2 && p.audio_outputs[0].channel_count >= 2 &&
                      p.audio_inputs[0].data32 && p.audio_outputs[0].data32;
    if (!fits) {
        applyEvents(p.in_events, next, count, UINT32_MAX);
        return kClapProcessError;
    }
    float* in[2] = {p.audio_inputs[0].data32[0], p.audio_inputs[0].data32[1]};
    float* out[2] = {p.audio_outputs[0].data32[0], p.audio_outputs[0].data32[1]};
    if (!in[0] || !in[1] || !out[0] || !out[1]) {
        applyEvents(p.in_events, next, count, UINT32_MAX);
        return kClapProcessError;
    }
    p.audio_outputs[0].constant_mask = 0;
    uint32_t done = 0;
    while (done < p.frames_count) {
        applyEvents(p.in_events, next, count, done);
        uint32_t until = p.frames_count;
        if (const clap_event_header_t* event = next < count ? p.in_events->get(p.in_events, next) : nullptr)
            until = std::min(until, event->time);
        run(in, out, done, until - done);
        done = until;
    }
    applyEvents(p.in_events, next, count, UINT32_MAX);
    sendChanges(p.out_events, p.frames_count > 0 ? p.frames_count - 1 : 0);
    return kClapProcessContinue;
}

// Applies the events from next on whose time is at most until.
void CClapPlugin::applyEvents(const clap_input_events_t* in, uint32_t& next, uint32_t count, uint32_t until)
{
    for (; next < count; ++next) {
        const clap_event_header_t* event = in->get(in, next);
        if (!event)
            continue;
        if (event->time > until)
            return;
        apply(*event);
    }
}

void CClapPlugin::apply(const clap_event_header_t& event)
{
    if (event.space_id != kClapCoreEventSpace || event.type != kClapEventParamValue ||
        event.size < sizeof(clap_event_param_value_t))
        return;
    const auto& change = reinterpret_cast<const clap_event_param_value_t&>(event);
    if (change.param_id == clapBypassId(description)) {
        if (std::isnan(change.value))
            return;
        // At its sample, like every other change; the main thread then
        // records what the host said.
        const int on = change.value >= 0.5 ? 1 : 0;
        fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kSetBypass, nullptr, float(on));
        pendingBypass.store(on, std::memory_order_relaxed);
        clapHost->request_callback(clapHost);
        return;
    }
    const SParameter* p = describedParameter(description, change.param_id);
    const double units = p && !p->meter ? heldToRange(*p, change.value) : NAN;
    if (std::isnan(units))
        return;
    const float normalised = normalisedFor(*p, float(units), sampleRate);
    if (p->setOffAudioThread && active.load()) { // on the audio thread: process, or flush while active
        deferred.leave(int32_t(p->id), normalised);
        clapHost->request_callback(clapHost);
    } else {
        fx->setParameter(fx, int32_t(p->id), normalised);
        if (latencyChanged()) // only atomics read: the main thread tells the host
            clapHost->request_callback(clapHost);
    }
}

// Parts longer than the host's largest block, which a host should not send,
// go to the effect in blocks it was told of.
void CClapPlugin::run(float** in, float** out, uint32_t start, uint32_t frames)
{
    while (frames > 0) {
        const uint32_t part = std::min(frames, maxBlock);
        float* partIn[2] = {in[0] + start, in[1] + start};
        float* partOut[2] = {out[0] + start, out[1] + start};
        fx->processReplacing(fx, partIn, partOut, VstInt32(part));
        start += part;
        frames -= part;
    }
}

void CClapPlugin::flush(const clap_input_events_t* in, const clap_output_events_t* out)
{
    if (!active.load())
        doMainThreadWork(); // inactive, flush is the main thread's
    CCalling calling(this, ERole::kProcess);
    sendQueued(out);
    uint32_t next = 0;
    applyEvents(in, next, in ? in->size(in) : 0, UINT32_MAX);
    sendChanges(out, 0);
    if (!active.load())
        tellLatency();
}

void CClapPlugin::sendQueued(const clap_output_events_t* out)
{
    SClapParamEvent e;
    while (out && toHost.pop(e)) {
        if (e.type == kClapEventParamValue) {
            sendValue(out, e.id, e.value, 0);
            continue;
        }
        clap_event_param_gesture_t gesture{};
        gesture.header = {sizeof gesture, 0, kClapCoreEventSpace, e.type, 0};
        gesture.param_id = e.id;
        out->try_push(out, &gesture.header);
    }
}

void CClapPlugin::sendValue(const clap_output_events_t* out, clap_id id, double value, uint32_t time)
{
    clap_event_param_value_t event{};
    event.header = {sizeof event, time, kClapCoreEventSpace, kClapEventParamValue, 0};
    event.param_id = id;
    event.note_id = -1;
    event.port_index = event.channel = event.key = -1;
    event.value = value;
    out->try_push(out, &event.header);
}

// What the effect moved in this block: the meters, once each and only when
// their shown value changed, and the user parameters it set itself.
void CClapPlugin::sendChanges(const clap_output_events_t* out, uint32_t time)
{
    for (int32_t i = 0; i < description.parameterCount; ++i) {
        const SParameter& p = description.parameters[i];
        if (!(p.faces & kFaceClap))
            continue;
        const int32_t id = int32_t(p.id);
        if (p.meter) {
            // Most meters hold still in most blocks: their units are worked
            // out only when the effect's value moved.
            const float normalised = fx->getParameter(fx, id);
            if (sameBits(normalised, seenMeters[size_t(i)]))
                continue;
            seenMeters[size_t(i)] = normalised;
            const float shown = float(shownValue(p));
            if (!sameBits(shown, sentMeters[size_t(i)])) {
                sentMeters[size_t(i)] = shown;
                if (out)
                    sendValue(out, clap_id(id), shown, time);
            }
        } else if (changedByEffect & bitOf(id)) {
            if (out)
                sendValue(out, clap_id(id), shownValue(p), time);
        }
    }
    changedByEffect = 0;
}

// The effect's value in the parameter's units, within its range; a meter at
// silence (or NaN) shows its minimum.
double CClapPlugin::shownValue(const SParameter& p) const
{
    const double units = unitsFor(p, fx->getParameter(fx, int32_t(p.id)), sampleRate);
    return std::isnan(units) ? p.minimum : heldToRange(p, units);
}

bool CClapPlugin::value(clap_id id, double& value)
{
    setDeferred();
    if (id == clapBypassId(description)) {
        const int pending = pendingBypass.load(std::memory_order_relaxed);
        value = pending >= 0 ? pending : bypassed() ? 1.0 : 0.0;
        return true;
    }
    const SParameter* p = describedParameter(description, id);
    if (!p)
        return false;
    value = shownValue(*p);
    return true;
}

bool CClapPlugin::bypassed() const
{
    return fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kGetBypass, nullptr, 0.0f) == 1;
}

void CClapPlugin::requestFlush() const
{
    if (hostParams && hostParams->request_flush)
        hostParams->request_flush(clapHost);
}

void CClapPlugin::onMainThread() { doMainThreadWork(); }

void CClapPlugin::setDeferred()
{
    deferred.take(CDeferredParameters::kCapacity, [this](int32_t id, float v) { fx->setParameter(fx, id, v); });
}

void CClapPlugin::doMainThreadWork()
{
    if (closing)
        return;
    setDeferred();
    const int bypass = pendingBypass.exchange(-1, std::memory_order_relaxed);
    if (bypass >= 0)
        knownBypass = bypass == 1;
    if (documentChanged.exchange(false, std::memory_order_relaxed)) {
        if (hostState && hostState->mark_dirty)
            hostState->mark_dirty(clapHost);
        if (bypassed() != knownBypass) {
            knownBypass = !knownBypass;
            toHost.push({kClapEventParamGestureBegin, clapBypassId(description), 0.0});
            toHost.push({kClapEventParamValue, clapBypassId(description), knownBypass ? 1.0 : 0.0});
            toHost.push({kClapEventParamGestureEnd, clapBypassId(description), 0.0});
            requestFlush();
        }
    }
    tellLatency();
}

VstIntPtr CClapPlugin::editorCall(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    CCalling calling(this, ERole::kEditor);
    ++editorDepth;
    const VstIntPtr result = fx->dispatcher(fx, opcode, index, value, ptr, opt);
    if (--editorDepth > 0)
        return result;
    if (openGestures) {
        for (int32_t i = 0; i < description.parameterCount; ++i)
            if (openGestures & bitOf(int32_t(description.parameters[i].id)))
                toHost.push({kClapEventParamGestureEnd, clap_id(description.parameters[i].id), 0.0});
        openGestures = 0;
        requestFlush();
    }
    // The editor's timer and fd calls come here: what a drag changed is told
    // within the tick, whether or not the host answers request_callback.
    doMainThreadWork();
    return result;
}

// The effect has stored the value before it tells: its stored value, not
// the one it tells (an editor's form of it), is what the host gets.
void CClapPlugin::editorChanged(int32_t index)
{
    const SParameter* p = describedParameter(description, clap_id(index));
    if (!p || p->meter)
        return;
    if (!(openGestures & bitOf(index))) {
        openGestures |= bitOf(index);
        toHost.push({kClapEventParamGestureBegin, clap_id(index), 0.0});
    }
    toHost.push({kClapEventParamValue, clap_id(index), shownValue(*p)});
}

core::SStateFormat CClapPlugin::stateFormat() const
{
    return effectStateFormat(description, description.clapStateTag, true, kFaceClap);
}

bool CClapPlugin::save(const clap_ostream_t* stream)
{
    doMainThreadWork(); // a change before the save is the host's to know first
    if (!stream || !stream->write)
        return false;
    const std::string bytes = saveEffectState(fx, hasEditorState, description, stateFormat(), sampleRate);
    if (bytes.empty())
        return false;
    for (size_t at = 0; at < bytes.size();) {
        const int64_t written = stream->write(stream, bytes.data() + at, bytes.size() - at);
        if (written <= 0 || uint64_t(written) > bytes.size() - at)
            return false;
        at += size_t(written);
    }
    return true;
}

bool CClapPlugin::load(const clap_istream_t* stream)
{
    doMainThreadWork(); // older than the state: the state's values win
    if (!stream || !stream->read)
        return false;
    const core::SStateFormat format = stateFormat();
    const size_t limit = core::largestState(format);
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const int64_t got = stream->read(stream, chunk, sizeof chunk);
        if (got < 0 || uint64_t(got) > sizeof chunk)
            return false;
        if (got == 0)
            break;
        if (bytes.size() + size_t(got) > limit)
            return false;
        bytes.append(chunk, size_t(got));
    }
    std::string why;
    if (!loadEffectState(fx, hasEditorState, description, format, sampleRate, bytes, why))
        return false;
    knownBypass = bypassed();
    // Hosts that keep parameter values of their own need not hand them back
    // (Qtractor 0.9.31 does not): they learn the loaded ones here.
    if (hostParams && hostParams->rescan)
        hostParams->rescan(clapHost, kClapParamRescanValues);
    return true;
}

bool CClapPlugin::createGui()
{
    if (!editor)
        editor.reset(CClapGui::create(*this));
    return editor != nullptr;
}

void CClapPlugin::destroyGui() { editor.reset(); }

VstIntPtr VSTCALLBACK CClapPlugin::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void*, float)
{
    auto* self = effect ? static_cast<CClapPlugin*>(effect->user) : nullptr;
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterAutomate:
        if (!self || caller.plugin != self)
            return 0;
        if (caller.role == ERole::kEditor)
            self->editorChanged(index);
        else if (caller.role == ERole::kProcess && describedParameter(self->description, clap_id(index)))
            self->changedByEffect |= bitOf(index);
        return 0;
    case audioMasterGetSampleRate:
        return self ? VstIntPtr(self->sampleRate) : 0;
    case audioMasterGetBlockSize:
        return self ? VstIntPtr(self->maxBlock) : 0;
    case audioMasterSizeWindow:
        return self && self->editor && self->editor->resized(uint32_t(index), uint32_t(value)) ? 1 : 0;
    case audioMasterVendorSpecific:
        if (self && index == kEditorStateIndex && value == kEditorStateChanged) {
            self->documentChanged.store(true, std::memory_order_relaxed);
            self->clapHost->request_callback(self->clapHost);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}
