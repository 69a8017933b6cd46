// libFuzzer target: the bytes are a VST 3 host driving the face in random
// order: parameters set to any value (NaN, infinities, far out of range) by
// any id and read back, display texts and typed values of any text, plain
// and normalised conversions, setup with any rate, block and sample size,
// activation, blocks of 0 to 8192 frames with input changes at any offsets,
// state streams that are random bytes, mutated saved states or the saved
// state itself, and views asked for their size and a content scale.
// Sanitizers catch crashes and undefined behaviour; the target itself checks
// that a saved state loads and saves again to the same bytes, and that a
// refused one changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/vst3/Vst3Effect.h"
#include "tests/platform/vst3/Vst3TestHost.h"

namespace {

using namespace vst3test;

constexpr int kMaxOperations = 48;
constexpr int kMaxBlock = 8192;

double anyValue(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return in.ConsumeBool() ? HUGE_VAL : -HUGE_VAL;
    case 2: return in.ConsumeFloatingPoint<double>();
    default: return in.ConsumeProbability<double>(); // the normal range, 0..1
    }
}

struct SHost {
    SHost(FuzzedDataProvider& in, vst3::CVst3Effect* effect) : in(in), effect(effect)
    {
        for (int c = 0; c < 2; ++c) {
            in32[c].assign(kMaxBlock, 0.0f);
            out32[c].assign(kMaxBlock, 0.0f);
            in64[c].assign(kMaxBlock, 0.0);
            out64[c].assign(kMaxBlock, 0.0);
        }
        void* obj = nullptr;
        effect->queryInterface(IComponent::iid.bytes, &obj);
        component = static_cast<IComponent*>(obj);
        effect->queryInterface(IAudioProcessor::iid.bytes, &obj);
        processor = static_cast<IAudioProcessor*>(obj);
        effect->queryInterface(IEditController::iid.bytes, &obj);
        controller = static_cast<IEditController*>(obj);
        controller->setComponentHandler(&handler);
    }
    ~SHost()
    {
        component->setActive(0);
        controller->setComponentHandler(nullptr);
        component->release();
        processor->release();
        controller->release();
    }

    ParamID id()
    {
        if (in.ConsumeBool())
            return vst3::kBypassId;
        return in.ConsumeBool() ? in.ConsumeIntegralInRange<ParamID>(0, 12) : in.ConsumeIntegral<ParamID>();
    }

    std::u16string text()
    {
        const std::string bytes = in.ConsumeRandomLengthString(40);
        std::u16string out(bytes.begin(), bytes.end());
        return out.substr(0, 127);
    }

    void parameter()
    {
        const ParamID p = id();
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: controller->setParamNormalized(p, anyValue(in)); break;
        case 1: controller->getParamNormalized(p); break;
        case 2: {
            String128 shown{};
            controller->getParamStringByValue(p, anyValue(in), shown);
            break;
        }
        case 3: {
            TChar typed[128] = {};
            text().copy(typed, 127);
            ParamValue v = 0.0;
            controller->getParamValueByString(p, typed, v);
            break;
        }
        case 4:
            controller->plainParamToNormalized(p, anyValue(in));
            controller->normalizedParamToPlain(p, anyValue(in));
            break;
        default: {
            ParameterInfo info{};
            controller->getParameterInfo(in.ConsumeIntegralInRange<int32>(-2, 14), info);
        }
        }
    }

    void configure()
    {
        if (in.ConsumeBool()) {
            component->setActive(in.ConsumeBool());
            return;
        }
        component->setActive(0); // hosts set up only an inactive component
        ProcessSetup setup{kRealtime, in.ConsumeIntegralInRange<int32>(-1, 2),
                           in.ConsumeIntegralInRange<int32>(-1, kMaxBlock), anyValue(in) * 200000.0};
        if (processor->setupProcessing(setup) == kResultOk)
            sampleSize = setup.symbolicSampleSize;
        component->setActive(1);
    }

    void process()
    {
        const int frames = in.ConsumeIntegralInRange<int>(0, kMaxBlock);
        changes.clear();
        for (int n = in.ConsumeIntegralInRange<int>(0, 6); n > 0; --n)
            changes.add(id(), in.ConsumeIntegralInRange<int32>(-10, kMaxBlock + 10), anyValue(in));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i) {
                in32[c][size_t(i)] = float(0.5 * std::sin(0.01 * i + c));
                in64[c][size_t(i)] = in32[c][size_t(i)];
            }
        float* i32[2] = {in32[0].data(), in32[1].data()};
        float* o32[2] = {out32[0].data(), out32[1].data()};
        double* i64[2] = {in64[0].data(), in64[1].data()};
        double* o64[2] = {out64[0].data(), out64[1].data()};
        AudioBusBuffers inBus{}, outBus{};
        inBus.numChannels = outBus.numChannels = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? 1 : 2;
        if (sampleSize == kSample64) {
            inBus.channelBuffers64 = i64;
            outBus.channelBuffers64 = o64;
        } else {
            inBus.channelBuffers32 = i32;
            outBus.channelBuffers32 = o32;
        }
        ProcessData data{};
        data.symbolicSampleSize = sampleSize;
        data.numSamples = frames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = &changes;
        data.outputParameterChanges = in.ConsumeBool() ? &output : nullptr;
        output.clear();
        processor->process(data);
    }

    std::string save()
    {
        CMemoryStream stream;
        component->getState(&stream);
        return stream.bytes;
    }

    void state()
    {
        const std::string saved = save();
        std::string bytes = saved;
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: bytes = in.ConsumeRandomLengthString(256); break;
        case 1:
            for (int n = in.ConsumeIntegralInRange<int>(1, 4); n > 0 && !bytes.empty(); --n)
                bytes[in.ConsumeIntegralInRange<size_t>(0, bytes.size() - 1)] = char(in.ConsumeIntegral<uint8_t>());
            if (in.ConsumeBool())
                bytes.resize(in.ConsumeIntegralInRange<size_t>(0, bytes.size()));
            break;
        default: break;
        }
        CMemoryStream stream(bytes);
        const tresult result = component->setState(&stream);
        const std::string after = save();
        if (result != kResultOk && after != saved)
            std::abort(); // a refused state changed something
        if (bytes == saved && (result != kResultOk || after != saved))
            std::abort(); // a saved state did not come back whole
    }

    void view()
    {
        IPlugView* v = controller->createView(in.ConsumeBool() ? "editor" : "other");
        if (!v)
            return;
        ViewRect size{};
        v->getSize(&size);
        void* scaling = nullptr;
        if (v->queryInterface(IPlugViewContentScaleSupport::iid.bytes, &scaling) == kResultOk) {
            static_cast<IPlugViewContentScaleSupport*>(scaling)->setContentScaleFactor(float(anyValue(in) * 5.0));
            static_cast<IPlugViewContentScaleSupport*>(scaling)->release();
        }
        v->checkSizeConstraint(&size);
        v->onSize(&size);
        v->release();
    }

    FuzzedDataProvider& in;
    vst3::CVst3Effect* effect;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    CRecordingHandler handler;
    CParamChanges changes, output;
    int32 sampleSize = kSample32;
    std::vector<float> in32[2], out32[2];
    std::vector<double> in64[2], out64[2];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    vst3::CVst3Effect* effect = vst3::CVst3Effect::create();
    if (!effect)
        std::abort();
    {
        SHost host(in, effect);
        effect->release(); // the host's references hold it
        if (in.ConsumeBool()) {
            ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
            host.processor->setupProcessing(setup);
            host.component->setActive(1);
        }
        for (int i = 0; i < kMaxOperations && in.remaining_bytes() > 0; ++i) {
            switch (in.ConsumeIntegralInRange<int>(0, 6)) {
            case 0:
            case 1: host.parameter(); break;
            case 2: host.configure(); break;
            case 3: host.state(); break;
            case 4: host.view(); break;
            default: host.process(); break;
            }
        }
    }
    return 0;
}
