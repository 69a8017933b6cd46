#include "tests/platform/vst3/Vst3TestHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/EffectDescription.h"

namespace vst3test {

tresult CMemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    const size_t n = std::min(size_t(std::max(numBytes, 0)), bytes.size() - std::min(at, bytes.size()));
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    if (numBytesRead)
        *numBytesRead = int32(n);
    return kResultOk;
}

tresult CMemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;
    if (bytes.size() < at + size_t(numBytes))
        bytes.resize(at + size_t(numBytes));
    std::memcpy(bytes.data() + at, buffer, size_t(numBytes));
    at += size_t(numBytes);
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult CMemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? int64(at) : int64(bytes.size());
    if (base + pos < 0)
        return kResultFalse;
    at = size_t(base + pos);
    if (result)
        *result = int64(at);
    return kResultOk;
}

tresult CMemoryStream::tell(int64* pos)
{
    *pos = int64(at);
    return kResultOk;
}

tresult CParamQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= int32(points.size()))
        return kInvalidArgument;
    sampleOffset = points[size_t(index)].first;
    value = points[size_t(index)].second;
    return kResultOk;
}

tresult CParamQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    if (points.size() == points.capacity() && !points.empty())
        return kResultFalse;
    index = int32(points.size());
    points.emplace_back(sampleOffset, value);
    return kResultOk;
}

CParamChanges::CParamChanges() : room(64)
{
    for (CParamQueue& q : room)
        q.points.reserve(16);
}

void CParamChanges::clear()
{
    for (int32 q = 0; q < used; ++q)
        room[size_t(q)].points.clear();
    used = 0;
}

IParamValueQueue* CParamChanges::getParameterData(int32 index)
{
    return index >= 0 && index < used ? &room[size_t(index)] : nullptr;
}

IParamValueQueue* CParamChanges::addParameterData(const ParamID& id, int32& index)
{
    for (int32 q = 0; q < used; ++q)
        if (room[size_t(q)].id == id) {
            index = q;
            return &room[size_t(q)];
        }
    if (used == int32(room.size()))
        return nullptr; // a host's changes have a fixed capacity
    room[size_t(used)].id = id;
    index = used++;
    return &room[size_t(index)];
}

void CParamChanges::add(ParamID id, int32 offset, ParamValue value)
{
    int32 index = 0, point = 0;
    addParameterData(id, index)->addPoint(offset, value, point);
}

tresult CRecordingHandler::queryInterface(const TUID iid, void** obj)
{
    if (sameUid(iid, FUnknown::iid) || sameUid(iid, IComponentHandler::iid))
        *obj = static_cast<IComponentHandler*>(this);
    else if (sameUid(iid, IComponentHandler2::iid))
        *obj = static_cast<IComponentHandler2*>(this);
    else
        return *obj = nullptr, kNoInterface;
    return kResultOk;
}

tresult CRecordingHandler::beginEdit(ParamID id) { return edits.push_back({'b', id, 0.0}), kResultOk; }
tresult CRecordingHandler::performEdit(ParamID id, ParamValue v) { return edits.push_back({'p', id, v}), kResultOk; }
tresult CRecordingHandler::endEdit(ParamID id) { return edits.push_back({'e', id, 0.0}), kResultOk; }
tresult CRecordingHandler::restartComponent(int32 flags) { return edits.push_back({'r', 0, double(flags)}), kResultOk; }
tresult CRecordingHandler::setDirty(TBool state) { return edits.push_back({'d', 0, double(state)}), kResultOk; }

IPluginFactory* loadFactory(void*& library)
{
    library = dlopen(QV_VST3_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        ADD_FAILURE() << dlerror();
        return nullptr;
    }
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
    auto factory = reinterpret_cast<GetFactoryProc>(dlsym(library, "GetPluginFactory"));
    if (!entry || !factory || !entry(library)) {
        ADD_FAILURE() << "no VST 3 entry in " << QV_VST3_MODULE_PATH;
        return nullptr;
    }
    return factory();
}

CVst3TestHost::CVst3TestHost(double rate, int maxFrames, int32 sampleSize) : sampleSize(sampleSize)
{
    IPluginFactory* factory = loadFactory(library);
    if (!factory)
        return;
    PClassInfo info{};
    if (factory->getClassInfo(0, &info) != kResultOk ||
        factory->createInstance(info.cid, IComponent::iid.bytes, reinterpret_cast<void**>(&component)) != kResultOk ||
        !component) {
        ADD_FAILURE() << "the factory made no component";
        return;
    }
    start(rate, maxFrames);
}

CVst3TestHost::CVst3TestHost(IComponent* made, double rate, int maxFrames) : sampleSize(kSample32)
{
    component = made;
    start(rate, maxFrames);
}

void CVst3TestHost::start(double rate, int maxFrames)
{
    for (int c = 0; c < 2; ++c) {
        input[c].assign(size_t(maxFrames), 0.0f);
        output[c].assign(size_t(maxFrames), 0.0f);
        input64[c].assign(size_t(maxFrames), 0.0);
        output64[c].assign(size_t(maxFrames), 0.0);
    }
    component->initialize(nullptr);
    // As Ardour does: the component is asked for its controller first.
    component->queryInterface(IEditController::iid.bytes, reinterpret_cast<void**>(&controller));
    component->queryInterface(IAudioProcessor::iid.bytes, reinterpret_cast<void**>(&processor));
    if (!controller || !processor) {
        ADD_FAILURE() << "the component is not its own processor and controller";
        return;
    }
    controller->setComponentHandler(&handler);
    // As the validator and hosts since VST 3.7 do: the processor says which
    // process-context fields it needs.
    void* requirements = nullptr;
    if (component->queryInterface(IProcessContextRequirements::iid.bytes, &requirements) != kResultOk ||
        !requirements) {
        ADD_FAILURE() << "the processor does not say which process context it needs";
    } else {
        contextRequirements = static_cast<IProcessContextRequirements*>(requirements)->getProcessContextRequirements();
        static_cast<IProcessContextRequirements*>(requirements)->release();
    }
    SpeakerArrangement stereo = kStereo;
    processor->setBusArrangements(&stereo, 1, &stereo, 1);
    ProcessSetup setup{kRealtime, sampleSize, maxFrames, rate};
    EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    component->setActive(1);
    processor->setProcessing(1);
}

CVst3TestHost::~CVst3TestHost()
{
    if (processor) {
        processor->setProcessing(0);
        component->setActive(0);
        processor->release();
    }
    if (controller) {
        controller->setComponentHandler(nullptr);
        controller->release();
    }
    if (component) {
        component->terminate();
        component->release();
    }
    if (library)
        dlclose(library);
}

void CVst3TestHost::process(int frames, CParamChanges* inputs)
{
    float* in32[2] = {input[0].data(), input[1].data()};
    float* out32[2] = {output[0].data(), output[1].data()};
    double* inD[2] = {input64[0].data(), input64[1].data()};
    double* outD[2] = {output64[0].data(), output64[1].data()};
    AudioBusBuffers in{}, out{};
    in.numChannels = out.numChannels = 2;
    if (sampleSize == kSample64) {
        in.channelBuffers64 = inD;
        out.channelBuffers64 = outD;
    } else {
        in.channelBuffers32 = in32;
        out.channelBuffers32 = out32;
    }
    outputChanges.clear();
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = sampleSize;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = inputs;
    data.outputParameterChanges = &outputChanges;
    EXPECT_EQ(processor->process(data), kResultOk);
}

std::string CVst3TestHost::state()
{
    CMemoryStream stream;
    EXPECT_EQ(component->getState(&stream), kResultOk);
    return stream.bytes;
}

tresult CVst3TestHost::setState(const std::string& bytes)
{
    CMemoryStream stream(bytes);
    const tresult result = component->setState(&stream);
    stream.at = 0;
    controller->setComponentState(&stream);
    return result;
}

std::string CVst3TestHost::display(ParamID id, ParamValue value)
{
    String128 text{};
    EXPECT_EQ(controller->getParamStringByValue(id, value, text), kResultOk);
    std::string out;
    for (int i = 0; i < 128 && text[i]; ++i)
        out += char(text[i]);
    return out;
}

namespace {

VstIntPtr VSTCALLBACK answerVersion(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

} // namespace

CVstFace::CVstFace(double rate, int maxFrames)
{
    library = dlopen(QUORVALA_PATH, RTLD_NOW | RTLD_LOCAL);
    auto entry = library ? reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"))
                         : nullptr;
    fx = entry ? entry(answerVersion) : nullptr;
    if (!fx) {
        ADD_FAILURE() << "the VST face did not load";
        return;
    }
    fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.0f);
    fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, float(rate));
    fx->dispatcher(fx, effSetBlockSize, 0, maxFrames, nullptr, 0.0f);
    fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.0f);
    fx->dispatcher(fx, effStartProcess, 0, 0, nullptr, 0.0f);
}

CVstFace::~CVstFace()
{
    if (fx)
        fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
    if (library)
        dlclose(library);
}

std::string CVstFace::display(int index)
{
    char text[64] = {};
    fx->dispatcher(fx, effGetParamDisplay, index, 0, text, 0.0f);
    return text;
}

} // namespace vst3test
