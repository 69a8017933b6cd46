#pragma once
// A small VST 3 host for the tests: loads the bundle's module as hosts do,
// creates the one class through the factory, asks the component for its
// processor and controller, and gives it what a host gives: memory streams,
// parameter changes, a component handler that records the edits. Beside it,
// the VST face of the same effect, driven as a VST 2.4 host does, for
// comparisons.
#include <string>
#include <vector>

#include "platform/vst/AEffect.h"
#include "platform/vst3/Vst3Interfaces.h"

namespace vst3test {

using namespace vst3;

// Objects the host owns on its stack: counting references is not needed.
template <class I>
class CHostObject : public I {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (sameUid(iid, FUnknown::iid) || sameUid(iid, I::iid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 2; }
    uint32 release() override { return 1; }
};

class CMemoryStream : public CHostObject<IBStream> {
public:
    CMemoryStream() = default;
    explicit CMemoryStream(std::string bytes) : bytes(std::move(bytes)) {}
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult seek(int64 pos, int32 mode, int64* result) override;
    tresult tell(int64* pos) override;

    std::string bytes;
    size_t at = 0;
};

class CParamQueue final : public CHostObject<IParamValueQueue> {
public:
    ParamID getParameterId() override { return id; }
    int32 getPointCount() override { return int32(points.size()); }
    tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) override;
    tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) override;

    ParamID id = 0;
    std::vector<std::pair<int32, ParamValue>> points;
};

// Room for 64 parameters of 16 points each, made once: adding and clearing
// allocate nothing, as in a host's audio thread.
class CParamChanges : public CHostObject<IParameterChanges> {
public:
    CParamChanges();
    int32 getParameterCount() override { return used; }
    IParamValueQueue* getParameterData(int32 index) override;
    IParamValueQueue* addParameterData(const ParamID& id, int32& index) override;

    void add(ParamID id, int32 offset, ParamValue value);
    void clear();
    // The parameters with points, in the order they were added.
    std::vector<CParamQueue> queues() const { return {room.begin(), room.begin() + used}; }

private:
    std::vector<CParamQueue> room;
    int32 used = 0;
};

struct SEdit {
    char kind; // 'b'egin, 'p'erform, 'e'nd, 'r'estart, 'd'irty
    ParamID id;
    ParamValue value;
};

class CRecordingHandler : public IComponentHandler, public IComponentHandler2 {
public:
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return 2; }
    uint32 release() override { return 1; }
    tresult beginEdit(ParamID id) override;
    tresult performEdit(ParamID id, ParamValue valueNormalized) override;
    tresult endEdit(ParamID id) override;
    tresult restartComponent(int32 flags) override;
    tresult setDirty(TBool state) override;
    tresult requestOpenEditor(FIDString) override { return kResultFalse; }
    tresult startGroupEdit() override { return kResultOk; }
    tresult finishGroupEdit() override { return kResultOk; }

    std::vector<SEdit> edits;
};

class CVst3TestHost {
public:
    explicit CVst3TestHost(double rate = 44100.0, int maxFrames = 4096, int32 sampleSize = kSample32);
    // Drives a component made elsewhere (in this program), taking its reference.
    CVst3TestHost(IComponent* made, double rate, int maxFrames);
    ~CVst3TestHost();

    // One block of frames from in() to out(), with the changes given; what
    // the component reported is in outputChanges afterwards.
    void process(int frames, CParamChanges* inputs = nullptr);
    float* in(int channel) { return input[channel].data(); }
    float* out(int channel) { return output[channel].data(); }
    double* in64(int channel) { return input64[channel].data(); }
    double* out64(int channel) { return output64[channel].data(); }

    std::string state();
    tresult setState(const std::string& bytes);
    std::string display(ParamID id, ParamValue value);

    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    CRecordingHandler handler;
    CParamChanges outputChanges;
    int32 sampleSize;
    uint32 contextRequirements = ~0u; // the processor's answer, when it gave one

private:
    void start(double rate, int maxFrames);

    void* library = nullptr;
    std::vector<float> input[2], output[2];
    std::vector<double> input64[2], output64[2];
};

// The VST face of the effect in its own module, at a rate and block size.
class CVstFace {
public:
    CVstFace(double rate, int maxFrames);
    ~CVstFace();
    void process(float** inputs, float** outputs, int frames) { fx->processReplacing(fx, inputs, outputs, frames); }
    void setParameter(int index, float value) { fx->setParameter(fx, index, value); }
    float getParameter(int index) { return fx->getParameter(fx, index); }
    std::string display(int index);

    AEffect* fx = nullptr;

private:
    void* library = nullptr;
};

// The module's factory, from its exported function.
IPluginFactory* loadFactory(void*& library);

} // namespace vst3test
