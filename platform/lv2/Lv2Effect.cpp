#include "platform/lv2/Lv2Effect.h"

#include <cmath>
#include <cstring>
#include <string>

#include "lv2/buf-size/buf-size.h"
#include "lv2/options/options.h"
#include "platform/lv2/Lv2Ui.h"
#include "platform/lv2/TurtleWriter.h"
#include "platform/vst/PluginEntry.h"
#include "platform/vst/EditorStateExtension.h"


namespace {

// The host's largest block from its options, or 0 when it does not say.
int32_t blockSizeFrom(const LV2_Feature* const* features)
{
    const LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
    for (int i = 0; features && features[i]; ++i) {
        if (!std::strcmp(features[i]->URI, LV2_URID__map))
            map = static_cast<const LV2_URID_Map*>(features[i]->data);
        else if (!std::strcmp(features[i]->URI, LV2_OPTIONS__options))
            options = static_cast<const LV2_Options_Option*>(features[i]->data);
    }
    if (!map || !options)
        return 0;
    const LV2_URID atomInt = map->map(map->handle, "http://lv2plug.in/ns/ext/atom#Int");
    const LV2_URID maxBlock = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    for (const LV2_Options_Option* o = options; o->key; ++o)
        if (o->key == maxBlock && o->type == atomInt && o->size == sizeof(int32_t) && o->value)
            return *static_cast<const int32_t*>(o->value);
    return 0;
}

} // namespace

CLv2Effect::CLv2Effect(double rate) : sampleRate(rate) {}

CLv2Effect* CLv2Effect::create(double rate, const LV2_Feature* const* features)
{
    if (!(rate > 0.0))
        return nullptr;
    std::unique_ptr<CLv2Effect> self(new CLv2Effect(rate));
    if (const int32_t largest = blockSizeFrom(features); largest > 0)
        self->blockSize = largest;
    // The effect's constructor already reports to its host; those calls come
    // before the record knows us and are answered without an instance.
    AEffect* fx = createFaceEffect(callback, kFaceLv2);
    if (!fx)
        return nullptr;
    self->fx = fx;
    self->editorState =
        kLv2EditorState && fx->dispatcher(fx, effCanDo, 0, 0, const_cast<char*>(kEditorStateCanDo), 0.0f) == 1;
    self->mapUris(features);
    self->controls = std::make_unique<float*[]>(kLv2ControlPortCount);
    self->lastSeen = std::make_unique<float[]>(kLv2ControlPortCount);
    self->meterShown = std::make_unique<float[]>(kLv2ControlPortCount);
    for (uint32_t c = 0; c < kLv2ControlPortCount; ++c) {
        self->controls[c] = nullptr;
        // What the effect starts with; a meter's is read at the first run.
        self->lastSeen[c] = kLv2ControlPorts[c].meter ? NAN : kLv2ControlPorts[c].defaultValue;
        self->meterShown[c] = kLv2ControlPorts[c].minimum;
    }
    self->runOrder = std::make_unique<uint32_t[]>(kLv2ControlPortCount);
    for (uint32_t c = 0; c < kLv2ControlPortCount; ++c)
        if (!kLv2ControlPorts[c].meter)
            self->runOrder[self->firstMeter++] = c;
    for (uint32_t c = 0, next = self->firstMeter; c < kLv2ControlPortCount; ++c)
        if (kLv2ControlPorts[c].meter)
            self->runOrder[next++] = c;
    fx->user = self.get(); // from here on the callback reaches us

    fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.0f);
    fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, float(rate));
    fx->dispatcher(fx, effSetBlockSize, 0, self->blockSize, nullptr, 0.0f);
    return self.release();
}

CLv2Effect::~CLv2Effect()
{
    if (fx)
        fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
}

void CLv2Effect::mapUris(const LV2_Feature* const* features)
{
    for (int i = 0; features && features[i]; ++i) {
        if (!std::strcmp(features[i]->URI, LV2_URID__map))
            map = static_cast<const LV2_URID_Map*>(features[i]->data);
        else if (!std::strcmp(features[i]->URI, LV2_WORKER__schedule))
            worker = static_cast<const LV2_Worker_Schedule*>(features[i]->data);
    }
    if (!map)
        return;
    urids.string = map->map(map->handle, LV2_ATOM__String);
    urids.literal = map->map(map->handle, LV2_ATOM__Literal);
    urids.sequence = map->map(map->handle, LV2_ATOM__Sequence);
    urids.object = map->map(map->handle, LV2_ATOM__Object);
    urids.stateChanged = map->map(map->handle, LV2_STATE__StateChanged);
    urids.editorStateKey = map->map(map->handle, (std::string(kLv2PluginUri) + kLv2EditorStateKey).c_str());
}

void CLv2Effect::connect(uint32_t port, void* data)
{
    if (port < kLv2AudioPorts)
        audio[port] = static_cast<float*>(data);
    else if (port - kLv2FirstControlPort < kLv2ControlPortCount)
        controls[port - kLv2FirstControlPort] = static_cast<float*>(data);
    else if (kLv2EditorState && port == kLv2FirstControlPort + kLv2ControlPortCount)
        notify = static_cast<LV2_Atom_Sequence*>(data);
    else if (kLv2ReportsLatency && port == kLv2FirstControlPort + kLv2ControlPortCount + (kLv2EditorState ? 1 : 0))
        latency = static_cast<float*>(data);
}

void CLv2Effect::activate()
{
    setWaitingValues();
    fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.0f);
    fx->dispatcher(fx, effStartProcess, 0, 0, nullptr, 0.0f);
}

void CLv2Effect::deactivate()
{
    setWaitingValues();
    fx->dispatcher(fx, effStopProcess, 0, 0, nullptr, 0.0f);
    fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.0f);
}

void CLv2Effect::run(uint32_t frames)
{
    leftInRun = false;
    for (uint32_t i = 0; i < firstMeter; ++i)
        applyControl(runOrder[i]);
    if (leftInRun && worker && worker->schedule_work) {
        const char wake = 1;
        worker->schedule_work(worker->handle, sizeof wake, &wake);
    }
    if (latency) // the settings' latency, for this run on (the effect reads only atomics)
        *latency = float(fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kGetLatency, nullptr, 0.0f));
    for (float* channel : audio)
        if (!channel)
            return;
    float* inputs[2] = {audio[0], audio[1]};
    float* outputs[2] = {audio[2], audio[3]};
    fx->processReplacing(fx, inputs, outputs, VstInt32(frames));
    for (uint32_t i = firstMeter; i < kLv2ControlPortCount; ++i)
        writeMeter(runOrder[i]);
    runs.store(runs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    writeNotifications();
}

// The notify port's sequence for this run: empty, or one StateChanged at
// its start when the user changed the editor state since the last run.
void CLv2Effect::writeNotifications()
{
    if (!notify || !map)
        return;
    // The host's capacity, in the sequence's size as it hands the buffer over.
    const uint32_t capacity = notify->atom.size;
    struct SStateChangedEvent {
        LV2_Atom_Event event;
        LV2_Atom_Object_Body object;
    };
    notify->atom.type = urids.sequence;
    notify->atom.size = sizeof(LV2_Atom_Sequence_Body);
    notify->body = {0, 0}; // frame times
    if (!stateChanged.load(std::memory_order_relaxed) ||
        capacity < sizeof(LV2_Atom_Sequence_Body) + sizeof(SStateChangedEvent))
        return;
    auto* changed = reinterpret_cast<SStateChangedEvent*>(notify + 1);
    changed->event.time.frames = 0;
    changed->event.body = {sizeof(LV2_Atom_Object_Body), urids.object};
    changed->object = {0, urids.stateChanged};
    notify->atom.size += sizeof(SStateChangedEvent); // a multiple of 8: no padding
    stateChanged.store(false, std::memory_order_relaxed);
}

LV2_State_Status CLv2Effect::save(LV2_State_Store_Function store, LV2_State_Handle state)
{
    setWaitingValues();
    if (!editorState)
        return LV2_STATE_SUCCESS; // nothing beyond the ports
    if (!map)
        return LV2_STATE_ERR_NO_FEATURE;
    SEditorStateRequest request;
    fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kGetEditorState, &request, 0.0f);
    std::string document(size_t(request.size > 0 && request.size <= kMaxEditorStateSize ? request.size : 0), '\0');
    request.text = document.data();
    request.capacity = int64_t(document.size());
    if (document.empty() || fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kGetEditorState, &request, 0.0f) != 1)
        return LV2_STATE_ERR_UNKNOWN;
    // A string atom's body ends with its terminator.
    return store(state, urids.editorStateKey, document.c_str(), document.size() + 1, urids.string,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

// A state without the document (saved before the effect kept one) leaves
// the editor state as it is; one the effect refuses changes nothing.
LV2_State_Status CLv2Effect::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle state)
{
    setWaitingValues();
    if (!editorState)
        return LV2_STATE_SUCCESS;
    if (!map)
        return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* value = retrieve(state, urids.editorStateKey, &size, &type, &flags);
    if (!value)
        return LV2_STATE_SUCCESS;
    const char* text = static_cast<const char*>(value);
    if (type == urids.literal && size >= sizeof(LV2_Atom_Literal_Body)) {
        text += sizeof(LV2_Atom_Literal_Body); // a host may hand the string as a plain literal
        size -= sizeof(LV2_Atom_Literal_Body);
    } else if (type != urids.string) {
        return LV2_STATE_ERR_BAD_TYPE;
    }
    SEditorStateRequest request;
    request.text = const_cast<char*>(text);
    request.size = int64_t(strnlen(text, size));
    return fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kSetEditorState, &request, 0.0f) == 1
               ? LV2_STATE_SUCCESS
               : LV2_STATE_ERR_UNKNOWN;
}

namespace {

LV2_State_Status saveState(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                           const LV2_Feature* const*)
{
    return static_cast<CLv2Effect*>(h)->save(store, state);
}

LV2_State_Status restoreState(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                              const LV2_Feature* const*)
{
    return static_cast<CLv2Effect*>(h)->restore(retrieve, state);
}

LV2_Worker_Status work(LV2_Handle h, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle, uint32_t, const void*)
{
    static_cast<CLv2Effect*>(h)->setWaitingValues();
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status workResponse(LV2_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

} // namespace

const LV2_State_Interface CLv2Effect::stateInterface = {saveState, restoreState};
const LV2_Worker_Interface CLv2Effect::workerInterface = {work, workResponse, nullptr};

void CLv2Effect::setWaitingValues()
{
    waiting.take(fx->numParams, [this](int32_t index, float value) { fx->setParameter(fx, index, value); });
}

// A value that did not change since the last run is not sent again.
void CLv2Effect::applyControl(uint32_t c)
{
    if (!controls[c])
        return;
    const float value = *controls[c];
    if (value == lastSeen[c] || std::isnan(value))
        return;
    lastSeen[c] = value;
    setControl(c, value, true);
}

void CLv2Effect::takeHostValue(uint32_t c, float value)
{
    setWaitingValues(); // older than this value
    setControl(c, value, false);
}

// Nothing is sent that the effect has already: the editor's own change
// coming back from the host, or a meter the effect reported.
void CLv2Effect::setControl(uint32_t c, float value, bool inRun)
{
    if (c >= kLv2ControlPortCount || std::isnan(value))
        return;
    const SLv2ControlPort& port = kLv2ControlPorts[c];
    // Meters are not held at their top: the effect reports levels above it.
    const float lowest = std::fmax(value, port.minimum);
    const float units = port.meter ? lowest : std::fmin(lowest, port.maximum);
    const bool deferred = inRun && port.setOffAudioThread && port.id < uint32_t(CDeferredParameters::kCapacity);
    // An older value still waiting would replace the effect's, equal or not.
    if (units == portValue(c) && !(deferred && waiting.waiting(int32_t(port.id))))
        return;
    const float normalised = normalisedFor(port, units, sampleRate);
    if (deferred) {
        waiting.leave(int32_t(port.id), normalised);
        leftInRun = true;
    } else {
        fx->setParameter(fx, int32_t(port.id), normalised);
    }
}

// The effect's stored meter is the last value it reported. Most meters
// hold still in most blocks: their units are worked out only when the
// stored value moved, and the port is written every run all the same (the
// host may have connected another buffer).
void CLv2Effect::writeMeter(uint32_t c)
{
    if (!controls[c])
        return;
    const float stored = fx->getParameter(fx, int32_t(kLv2ControlPorts[c].id));
    if (std::memcmp(&stored, &lastSeen[c], sizeof stored) != 0) {
        lastSeen[c] = stored;
        meterShown[c] = unitsOf(c, stored);
    }
    *controls[c] = meterShown[c];
}

float CLv2Effect::portValue(uint32_t c) const
{
    return unitsOf(c, fx->getParameter(fx, int32_t(kLv2ControlPorts[c].id)));
}

float CLv2Effect::unitsOf(uint32_t c, float normalised) const
{
    const SLv2ControlPort& port = kLv2ControlPorts[c];
    const float units = unitsFor(port, normalised, sampleRate);
    if (port.meter && !(units >= port.minimum))
        return port.minimum; // "-oo" and NaN read the minimum
    return units;
}

VstIntPtr VSTCALLBACK CLv2Effect::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                           void* ptr, float opt)
{
    auto* self = effect ? static_cast<CLv2Effect*>(effect->user) : nullptr;
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterAutomate:
        if (CLv2Ui* ui = self ? CLv2Ui::onThisThread() : nullptr)
            ui->automated(index, opt);
        return 0;
    case audioMasterGetSampleRate:
        return self ? VstIntPtr(self->sampleRate) : 0;
    case audioMasterGetBlockSize:
        return self ? self->blockSize : 0;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        if (!ptr)
            return 0;
        std::strncpy(static_cast<char*>(ptr), opcode == audioMasterGetVendorString ? kLv2HostVendor : kLv2HostProduct,
                     kVstMaxVendorStrLen);
        return 1;
    case audioMasterGetVendorVersion:
        return 1000;
    case audioMasterVendorSpecific:
        if (self && index == kEditorStateIndex && value == kEditorStateChanged)
            self->stateChanged.store(true, std::memory_order_relaxed);
        return 0;
    default:
        return 0;
    }
}
