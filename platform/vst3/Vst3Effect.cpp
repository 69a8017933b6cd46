#include "platform/vst3/Vst3Effect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/vst/AudioEffect.h"
#include "platform/vst/EditorStateExtension.h"
#include "platform/vst/EffectState.h"
#include "platform/vst/PluginEntry.h"
#include "platform/vst3/Vst3Text.h"
#include "platform/vst3/Vst3View.h"

namespace vst3 {

namespace {

// Read by the effect's host callback on the audio thread too: static TLS, so
// that a thread's first read allocates nothing (a module's dynamic TLS would).
thread_local CVst3Effect* callingUi __attribute__((tls_model("initial-exec"))) = nullptr;

constexpr int32 kMaxParameters = 64; // the size of the per-parameter arrays
constexpr int32 kMaxQueues = 64;     // the input changes one block reads

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The program a normalised value of the program-change parameter names.
int32 programFor(ParamValue value, int32 count)
{
    const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    return count > 1 ? int32(std::lround(clamped * (count - 1))) : 0;
}
float toEffect(ParamValue v) { return float(std::clamp(v, 0.0, 1.0)); }

// The stream's bytes from its position on, read until it gives no more (a
// host's stream may give less than asked before its end); false past limit
// or on a read error.
bool readAll(IBStream* stream, size_t limit, std::string& bytes)
{
    char chunk[4096];
    bytes.clear();
    for (;;) {
        int32 got = 0;
        if (stream->read(chunk, int32(sizeof chunk), &got) != kResultOk || got < 0 || got > int32(sizeof chunk))
            return false;
        if (got == 0)
            return true;
        bytes.append(chunk, size_t(got));
        if (bytes.size() > limit)
            return false;
    }
}

bool writeAll(IBStream* stream, const std::string& bytes)
{
    int32 written = 0;
    return stream->write(const_cast<char*>(bytes.data()), int32(bytes.size()), &written) == kResultOk &&
           written == int32(bytes.size());
}

// A number with the effect's display's minus infinity ("-oo").
bool parseNumber(const std::string& text, double& value)
{
    const char* start = text.c_str();
    while (*start == ' ')
        ++start;
    if (std::strncmp(start, "-oo", 3) == 0) {
        value = -HUGE_VAL;
        return true;
    }
    char* end = nullptr;
    value = std::strtod(start, &end);
    return end != start && !std::isnan(value);
}

} // namespace

CVst3Effect::CVst3Effect() : description(effectDescription()), rate(effectDescription().referenceRate)
{
    for (int32 i = 0; i < description.parameterCount; ++i)
        if (description.parameters[i].faces & kFaceVst3)
            shown.push_back(&description.parameters[i]);
    for (const SParameter* p : shown)
        if (p->meter)
            meters.push_back(p);
}

CVst3Effect* CVst3Effect::create()
{
    const SEffectDescription& d = effectDescription();
    for (int32 i = 0; i < d.parameterCount; ++i)
        if (d.parameters[i].id >= uint32(kMaxParameters))
            return nullptr;
    // The effect's constructor already reports to its host; those calls come
    // before the record knows us and are answered without an instance.
    AEffect* fx = createFaceEffect(callback, kFaceVst3);
    if (!fx)
        return nullptr;
    auto* self = new CVst3Effect;
    self->fx = fx;
    fx->user = self; // from here on the callback reaches us
    fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.0f);
    fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, float(d.referenceRate));
    fx->dispatcher(fx, effSetBlockSize, 0, self->maxBlock, nullptr, 0.0f);
    self->extension =
        fx->dispatcher(fx, effCanDo, 0, 0, const_cast<char*>(kEditorStateCanDo), 0.0f) == 1;
    if (self->extension)
        self->bypassed = fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kGetBypass, nullptr, 0.0f) == 1;
    for (const SParameter* p : self->shown)
        self->heardBy(int32(p->id), toEffect(fx->getParameter(fx, int32(p->id))));
    return self;
}

CVst3Effect::~CVst3Effect()
{
    terminate();
    if (fx)
        fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
}

tresult CVst3Effect::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (sameUid(iid, FUnknown::iid) || sameUid(iid, IPluginBase::iid) || sameUid(iid, IComponent::iid))
        *obj = static_cast<IComponent*>(this);
    else if (sameUid(iid, IAudioProcessor::iid))
        *obj = static_cast<IAudioProcessor*>(this);
    else if (sameUid(iid, IProcessContextRequirements::iid))
        *obj = static_cast<IProcessContextRequirements*>(this);
    else if (sameUid(iid, IEditController::iid))
        *obj = static_cast<IEditController*>(this);
    else
        return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 CVst3Effect::addRef() { return ++references; }

uint32 CVst3Effect::release()
{
    const uint32 left = --references;
    if (left == 0)
        delete this;
    return left;
}

tresult CVst3Effect::initialize(FUnknown*) { return kResultOk; }

tresult CVst3Effect::terminate()
{
    setComponentHandler(nullptr);
    return kResultOk;
}

// One component: no controller class of its own.
tresult CVst3Effect::getControllerClassId(TUID) { return kNotImplemented; }

int32 CVst3Effect::getBusCount(MediaType type, BusDirection dir)
{
    return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
}

tresult CVst3Effect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
    if (type != kAudio || (dir != kInput && dir != kOutput) || index != 0)
        return kInvalidArgument;
    bus = BusInfo{};
    bus.mediaType = kAudio;
    bus.direction = dir;
    bus.channelCount = 2;
    copyText(bus.name, 128, dir == kInput ? "Stereo In" : "Stereo Out");
    bus.busType = kMain;
    bus.flags = BusInfo::kDefaultActive;
    return kResultOk;
}

tresult CVst3Effect::activateBus(MediaType type, BusDirection dir, int32 index, TBool)
{
    return getBusCount(type, dir) > index && index >= 0 ? kResultOk : kInvalidArgument;
}

tresult CVst3Effect::setActive(TBool state)
{
    setDeferred();
    const bool on = state != 0;
    if (on == active)
        return kResultOk;
    active = on;
    if (on) {
        fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.0f);
        fx->dispatcher(fx, effStartProcess, 0, 0, nullptr, 0.0f);
    } else {
        fx->dispatcher(fx, effStopProcess, 0, 0, nullptr, 0.0f);
        fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.0f);
    }
    return kResultOk;
}

// Stereo in, stereo out: the only arrangement, which a host may ask for again.
tresult CVst3Effect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                        int32 numOuts)
{
    const bool stereo = numIns == 1 && numOuts == 1 && inputs && outputs && inputs[0] == kStereo &&
                        outputs[0] == kStereo;
    return stereo ? kResultTrue : kResultFalse;
}

tresult CVst3Effect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    if ((dir != kInput && dir != kOutput) || index != 0)
        return kInvalidArgument;
    arr = kStereo;
    return kResultOk;
}

tresult CVst3Effect::canProcessSampleSize(int32 size)
{
    if (size == kSample32)
        return kResultTrue;
    return size == kSample64 && fx->processDoubleReplacing ? kResultTrue : kResultFalse;
}

uint32 CVst3Effect::effectLatency() const
{
    const VstIntPtr samples =
        extension ? fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kGetLatency, nullptr, 0.0f) : 0;
    return samples > 0 && samples <= VstIntPtr(INT32_MAX) ? uint32(samples) : 0;
}

uint32 CVst3Effect::getLatencySamples()
{
    heardLatency = effectLatency();
    return heardLatency;
}

void CVst3Effect::tellLatency()
{
    if (uiDepth > 0 || !handler || effectLatency() == heardLatency)
        return;
    heardLatency = effectLatency(); // once: the host asks again after the restart
    handler->restartComponent(kLatencyChanged);
}

tresult CVst3Effect::setupProcessing(ProcessSetup& setup)
{
    if (!(setup.sampleRate > 0.0 && setup.sampleRate < 1e7) || setup.maxSamplesPerBlock <= 0 ||
        canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    rate = setup.sampleRate;
    maxBlock = setup.maxSamplesPerBlock;
    fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, float(setup.sampleRate));
    fx->dispatcher(fx, effSetBlockSize, 0, maxBlock, nullptr, 0.0f);
    valuesTouched = true; // the window follows the rate
    return kResultOk;
}

// Splits the block at the sample offsets of the input changes: each part runs
// with the values that hold from its first sample on.
tresult CVst3Effect::process(ProcessData& data)
{
    IParamValueQueue* queues[kMaxQueues];
    int32 points[kMaxQueues], next[kMaxQueues];
    int32 queueCount = 0;
    if (IParameterChanges* changes = data.inputParameterChanges)
        for (int32 q = 0, n = changes->getParameterCount(); q < n && queueCount < kMaxQueues; ++q)
            if (IParamValueQueue* queue = changes->getParameterData(q); queue && queue->getPointCount() > 0) {
                queues[queueCount] = queue;
                points[queueCount] = queue->getPointCount();
                next[queueCount++] = 0;
            }
    const int32 frames = std::max(data.numSamples, 0);
    int32 position = 0;
    for (;;) {
        int32 partEnd = frames;
        for (int32 q = 0; q < queueCount; ++q) {
            while (next[q] < points[q]) {
                int32 offset = 0;
                ParamValue value = 0.0;
                if (queues[q]->getPoint(next[q], offset, value) != kResultOk) {
                    next[q] = points[q];
                    break;
                }
                if (offset > position && position < frames) {
                    partEnd = std::min(partEnd, offset);
                    break;
                }
                if (std::isfinite(value))
                    applyChange(queues[q]->getParameterId(), toEffect(value));
                ++next[q];
            }
        }
        if (position >= frames)
            break;
        runPart(data, position, partEnd - position);
        position = partEnd;
    }
    reportChanges(data.outputParameterChanges, frames);
    return kResultOk;
}

void CVst3Effect::applyChange(ParamID id, float value)
{
    if (id == kBypassId) {
        if ((value >= 0.5f) != bypassed.load())
            setBypass(value >= 0.5f);
    } else if (const SParameter* p = userParameter(id)) {
        if (p->setOffAudioThread)
            deferred.leave(int32(id), value);
        else if (!sameBits(value, fx->getParameter(fx, int32(id))))
            fx->setParameter(fx, int32(id), value);
        heardBy(int32(id), value);
        valuesTouched = true;
    }
}

void CVst3Effect::setDeferred()
{
    deferred.take(kMaxParameters, [this](int32 index, float value) {
        if (!sameBits(value, fx->getParameter(fx, index)))
            fx->setParameter(fx, index, value);
    });
}

void CVst3Effect::runPart(ProcessData& data, int32 start, int32 frames)
{
    if (frames <= 0 || data.numInputs < 1 || data.numOutputs < 1 || !data.inputs || !data.outputs)
        return;
    const AudioBusBuffers& in = data.inputs[0];
    AudioBusBuffers& out = data.outputs[0];
    if (in.numChannels < 2 || out.numChannels < 2 || !in.channelBuffers32 || !out.channelBuffers32)
        return;
    out.silenceFlags = 0;
    if (data.symbolicSampleSize == kSample64) {
        double* inputs[2] = {in.channelBuffers64[0], in.channelBuffers64[1]};
        double* outputs[2] = {out.channelBuffers64[0], out.channelBuffers64[1]};
        for (double*& channel : inputs)
            if (!channel)
                return;
        for (double*& channel : outputs)
            if (!channel)
                return;
        for (int c = 0; c < 2; ++c)
            inputs[c] += start, outputs[c] += start;
        if (fx->processDoubleReplacing)
            fx->processDoubleReplacing(fx, inputs, outputs, frames);
        return;
    }
    float* inputs[2] = {in.channelBuffers32[0], in.channelBuffers32[1]};
    float* outputs[2] = {out.channelBuffers32[0], out.channelBuffers32[1]};
    for (int c = 0; c < 2; ++c) {
        if (!inputs[c] || !outputs[c])
            return;
        inputs[c] += start, outputs[c] += start;
    }
    fx->processReplacing(fx, inputs, outputs, frames);
}

// The effect's stored meter is the last value it reported. The user
// parameters are compared only after a call that may have changed them (the
// flag's locked exchange only then), the meters every block.
void CVst3Effect::reportChanges(IParameterChanges* changes, int32 frames)
{
    if (!changes)
        return;
    const bool all = valuesTouched.load(std::memory_order_relaxed) && valuesTouched.exchange(false);
    for (const SParameter* p : all ? shown : meters) {
        const int32 i = int32(p->id);
        if (!p->meter && deferred.waiting(i))
            continue; // the host's value, not yet the effect's
        const float stored = fx->getParameter(fx, i);
        const float value = std::isnan(stored) ? 0.0f : toEffect(stored);
        if (sameBits(value, heard[i].load(std::memory_order_relaxed)))
            continue;
        int32 index = 0, point = 0;
        IParamValueQueue* queue = changes->addParameterData(ParamID(i), index);
        if (queue && queue->addPoint(std::max(frames - 1, 0), value, point) == kResultOk)
            heardBy(i, value);
        else if (!p->meter)
            valuesTouched = true; // the host's changes are full: again next block
    }
}

const SParameter* CVst3Effect::anyParameter(ParamID id) const
{
    const SParameter* p = findParameter(description, id);
    return p && (p->faces & kFaceVst3) ? p : nullptr;
}

const SParameter* CVst3Effect::userParameter(ParamID id) const
{
    const SParameter* p = anyParameter(id);
    return p && !p->meter ? p : nullptr;
}

int32 CVst3Effect::getParameterCount() { return int32(shown.size()) + (description.presetCount > 0 ? 2 : 1); }

tresult CVst3Effect::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    if (paramIndex < 0 || paramIndex >= getParameterCount())
        return kInvalidArgument;
    info = ParameterInfo{};
    info.unitId = kRootUnitId;
    if (paramIndex == int32(shown.size()) + 1) {
        info.id = kProgramId;
        copyText(info.title, 128, "Predvolba");
        copyText(info.shortTitle, 128, "Predvolba");
        info.stepCount = description.presetCount - 1;
        info.flags = ParameterInfo::kIsProgramChange | ParameterInfo::kIsList;
        return kResultOk;
    }
    if (paramIndex == int32(shown.size())) {
        info.id = kBypassId;
        copyText(info.title, 128, description.bypass.name);
        copyText(info.shortTitle, 128, description.bypass.name);
        info.stepCount = 1;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
        return kResultOk;
    }
    const SParameter& p = *shown[size_t(paramIndex)];
    info.id = ParamID(p.id);
    copyText(info.title, 128, p.name);
    copyText(info.shortTitle, 128, p.name);
    copyText(info.units, 128, p.unit);
    info.defaultNormalizedValue = p.meter ? 0.0 : p.defaultNormalised;
    info.flags = p.meter ? ParameterInfo::kIsReadOnly : ParameterInfo::kCanAutomate;
    if (const int32_t choices = choiceCount(p); choices > 1) {
        info.stepCount = choices - 1;
        info.flags |= ParameterInfo::kIsList;
    }
    return kResultOk;
}

// The effect's own display for the value it holds; another value is shown in
// the same form from its units.
tresult CVst3Effect::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
    if (!string || std::isnan(valueNormalized))
        return kInvalidArgument;
    if (id == kBypassId) {
        copyText(string, 128, valueNormalized >= 0.5 ? "On" : "Off");
        return kResultOk;
    }
    if (id == kProgramId && description.presetCount > 0) {
        copyText(string, 128, description.presets[programFor(valueNormalized, description.presetCount)].name);
        return kResultOk;
    }
    const SParameter* p = anyParameter(id);
    if (!p)
        return kInvalidArgument;
    char text[kVstMaxParamStrLen + 16] = {};
    const float value = toEffect(valueNormalized);
    if (const char* label = labelFor(*p, unitsIn(*p, value))) {
        copyText(string, 128, label);
        return kResultOk;
    }
    if (sameBits(value, toEffect(fx->getParameter(fx, int32(id))))) {
        fx->dispatcher(fx, effGetParamDisplay, int32(id), 0, text, 0.0f);
    } else {
        const float units = unitsIn(*p, value);
        if (p->meter && units <= p->minimum)
            std::strcpy(text, "-oo"); // silence, as the effect shows it
        else if (!(p->faces & kFaceVst2)) // a later row, as effects show them: to the hundredth
            std::snprintf(text, sizeof text, "%.2f", double(units) + 0.0);
        else
            AudioEffect::float2string(units, text, kVstMaxParamStrLen);
    }
    text[kVstMaxParamStrLen] = 0;
    copyText(string, 128, text);
    return kResultOk;
}

tresult CVst3Effect::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
    if (!string)
        return kInvalidArgument;
    const std::string text = utf8Of(string, 128);
    if (id == kBypassId) {
        double number = 0.0;
        if (text == "On" || text == "Off")
            valueNormalized = text == "On" ? 1.0 : 0.0;
        else if (parseNumber(text, number))
            valueNormalized = number >= 0.5 ? 1.0 : 0.0;
        else
            return kResultFalse;
        return kResultOk;
    }
    const SParameter* p = userParameter(id);
    double units = 0.0;
    if (!p || (!plainForLabel(*p, text.c_str(), units) && !parseNumber(text, units)))
        return kResultFalse;
    valueNormalized = plainParamToNormalized(id, units);
    return kResultOk;
}

ParamValue CVst3Effect::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    const SParameter* p = anyParameter(id);
    if (!p || std::isnan(valueNormalized))
        return valueNormalized;
    return unitsIn(*p, toEffect(valueNormalized));
}

ParamValue CVst3Effect::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    const SParameter* p = anyParameter(id);
    if (!p || std::isnan(plainValue))
        return id == kBypassId ? (plainValue >= 0.5 ? 1.0 : 0.0) : 0.0;
    const float units = float(std::clamp(plainValue, double(p->minimum), double(p->maximum)));
    return toEffect(normalisedFor(*p, units, rate));
}

// A meter's silence (minus infinity in dB) is its finite floor: hosts take
// the plain value of 0 as the range's start, and some cannot show infinity.
float CVst3Effect::unitsIn(const SParameter& p, float normalised) const
{
    const float units = unitsFor(p, normalised, rate);
    return p.meter ? std::fmax(units, p.minimum) : units;
}

ParamValue CVst3Effect::getParamNormalized(ParamID id)
{
    setDeferred();
    if (id == kBypassId)
        return bypassed ? 1.0 : 0.0;
    if (id == kProgramId)
        return description.presetCount > 1 ? double(program) / (description.presetCount - 1) : 0.0;
    if (!anyParameter(id))
        return 0.0;
    const float value = fx->getParameter(fx, int32(id));
    return std::isnan(value) ? 0.0 : toEffect(value);
}

// The host's value for the controller: a value the effect already has is not
// set again (the host echoes what the editor just sent it); meters are the
// effect's to write.
tresult CVst3Effect::setParamNormalized(ParamID id, ParamValue value)
{
    if (std::isnan(value))
        return kInvalidArgument;
    setDeferred();
    if (id == kBypassId) {
        if ((value >= 0.5) != bypassed.load())
            setBypass(value >= 0.5);
        return kResultOk;
    }
    if (id == kProgramId && description.presetCount > 0) {
        loadProgram(value);
        return kResultOk;
    }
    if (!anyParameter(id))
        return kInvalidArgument;
    if (!userParameter(id))
        return kResultOk;
    if (!sameBits(toEffect(value), fx->getParameter(fx, int32(id))))
        fx->setParameter(fx, int32(id), toEffect(value));
    heardBy(int32(id), toEffect(value));
    valuesTouched = true;
    return kResultOk;
}

// A program the host chooses (on its UI thread, which is where it calls the
// controller) is a factory preset: its curve and its values in place of the
// user's. The host hears of the new values from the next block, as of a
// value the effect changed itself, and of the changed document at once.
void CVst3Effect::loadProgram(ParamValue value)
{
    const int32 chosen = programFor(value, description.presetCount);
    const SPresetDescription& preset = description.presets[chosen];
    if (!applyEffectDocument(fx, extension, preset.document ? preset.document : ""))
        return;
    for (const SParameter* p : shown)
        if (!p->meter)
            fx->setParameter(fx, int32(p->id), preset.values[p - description.parameters]);
    program = chosen;
    valuesTouched = true;
    followBypass();
    if (handler2)
        handler2->setDirty(1);
}

tresult CVst3Effect::setComponentHandler(IComponentHandler* newHandler)
{
    if (newHandler == handler)
        return kResultOk;
    if (handler2)
        handler2->release();
    if (handler)
        handler->release();
    handler = newHandler;
    handler2 = nullptr;
    if (handler) {
        handler->addRef();
        void* second = nullptr;
        if (handler->queryInterface(IComponentHandler2::iid.bytes, &second) == kResultOk)
            handler2 = static_cast<IComponentHandler2*>(second);
    }
    return kResultOk;
}

IPlugView* CVst3Effect::createView(FIDString name)
{
    if (!name || std::strcmp(name, kEditorView) != 0 || !(fx->flags & effFlagsHasEditor))
        return nullptr;
    return new CVst3View(this);
}

void CVst3Effect::setBypass(bool on)
{
    bypassed = on;
    if (extension)
        fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kSetBypass, nullptr, on ? 1.0f : 0.0f);
}

core::SStateFormat CVst3Effect::stateFormat() const
{
    return effectStateFormat(description, description.vst3StateTag, false, kFaceVst3);
}

tresult CVst3Effect::getState(IBStream* stream)
{
    if (!stream)
        return kInvalidArgument;
    setDeferred();
    const std::string bytes = saveEffectState(fx, extension, description, stateFormat(), rate.load());
    return !bytes.empty() && writeAll(stream, bytes) ? kResultOk : kResultFalse;
}

tresult CVst3Effect::setState(IBStream* stream)
{
    if (!stream)
        return kInvalidArgument;
    setDeferred(); // older than the state: the state's values win
    const core::SStateFormat format = stateFormat();
    std::string bytes, why;
    if (!readAll(stream, core::largestState(format), bytes) ||
        !loadEffectState(fx, extension, description, format, rate.load(), bytes, why))
        return kResultFalse;
    for (const SParameter* p : shown)
        if (!p->meter) // the host reads the parameters after a load
            heardBy(int32(p->id), toEffect(fx->getParameter(fx, int32(p->id))));
    valuesTouched = true;
    if (extension)
        bypassed = fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kGetBypass, nullptr, 0.0f) == 1;
    // A host that asked for the latency before the state (Ardour keeps what
    // it heard until told) hears the state's own; a state load is no
    // parameter call of the host's.
    tellLatency();
    return kResultOk;
}

VstIntPtr CVst3Effect::dispatchFromUi(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    CVst3Effect* previous = callingUi;
    callingUi = this;
    ++uiDepth;
    const VstIntPtr result = fx->dispatcher(fx, opcode, index, value, ptr, opt);
    valuesTouched = true;
    --uiDepth;
    callingUi = previous;
    if (uiDepth == 0) {
        setDeferred();
        finishUiCall();
    }
    return result;
}

// The edits of one call into the editor (a drag, a click) end with it; a
// changed document marks the project as modified, and a bypass switched in
// the editor is the host's bypass parameter's edit.
void CVst3Effect::finishUiCall()
{
    for (const SParameter* p : shown)
        if (editing[p->id]) {
            editing[p->id] = false;
            if (handler)
                handler->endEdit(ParamID(p->id));
        }
    if (documentChanged.exchange(false)) {
        followBypass();
        if (handler2)
            handler2->setDirty(1);
    }
}

void CVst3Effect::followBypass()
{
    if (!extension)
        return;
    const bool on = fx->dispatcher(fx, effVendorSpecific, kEditorStateIndex, kGetBypass, nullptr, 0.0f) == 1;
    if (on == bypassed.load())
        return;
    bypassed = on;
    if (handler) {
        handler->beginEdit(kBypassId);
        handler->performEdit(kBypassId, on ? 1.0 : 0.0);
        handler->endEdit(kBypassId);
    }
}

void CVst3Effect::automated(VstInt32 index, float value)
{
    if (!userParameter(ParamID(index)) || std::isnan(value) || !handler)
        return;
    if (!editing[index]) {
        editing[index] = true;
        handler->beginEdit(ParamID(index));
    }
    heardBy(index, toEffect(value));
    handler->performEdit(ParamID(index), toEffect(value));
}

VstIntPtr VSTCALLBACK CVst3Effect::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt)
{
    auto* self = effect ? static_cast<CVst3Effect*>(effect->user) : nullptr;
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterAutomate:
        if (self && callingUi == self)
            self->automated(index, opt);
        return 0;
    case audioMasterVendorSpecific:
        if (self && index == kEditorStateIndex && value == kEditorStateChanged)
            self->documentChanged = true;
        return 0;
    case audioMasterSizeWindow:
        return self && callingUi == self && self->openView && self->openView->resizeTo(index, int32(value)) ? 1 : 0;
    case audioMasterGetSampleRate:
        return self ? VstIntPtr(self->rate.load()) : 0;
    case audioMasterGetBlockSize:
        return self ? self->maxBlock : 0;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        if (!ptr)
            return 0;
        if (opcode == audioMasterGetVendorString)
            vst_strncpy(static_cast<char*>(ptr), effectDescription().vendor, kVstMaxVendorStrLen);
        else
            std::snprintf(static_cast<char*>(ptr), kVstMaxProductStrLen + 1, "%s VST 3", effectDescription().name);
        return 1;
    default:
        return 0;
    }
}

} // namespace vst3
