// libFuzzer target: the bytes are a host driving the plug-in through its
// effect record: dispatcher opcodes with in-range and out-of-range indices,
// values and realistic buffers, parameters set to any float (NaN, infinities,
// huge values) and read back, and processReplacing with blocks of 0 to 8192
// frames of any samples (NaN, infinities, denormals), in place or not, with
// the editor open or closed (offscreen), at content scales the host asks for
// at any moment. Sanitizers catch crashes and undefined behaviour; the target
// itself checks that with finite input, parameters in 0..1 and a sane sample
// rate every output sample is finite.
// Finite input means what a signal chain produces: at most 1e6 (+120 dBFS);
// nearer the float limit, the make-up gain alone may rightly overflow.
#include "platform/vst/AudioEffect.h"
#include "platform/vst/PluginEntry.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int kMaxOperations = 48;
constexpr int kMaxBlock = 8192;
constexpr size_t kBufferSize = 1024; // larger than any text or record a VST 2.4 opcode writes
constexpr float kLargestSignal = 1e6f;

float hostRate = 44100.0f;
VstInt32 hostBlock = 512;

VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float) {
    switch (opcode) {
    case audioMasterVersion: return kVstVersion;
    case audioMasterGetSampleRate: return static_cast<VstIntPtr>(hostRate);
    case audioMasterGetBlockSize: return hostBlock;
    case audioMasterAutomate:
        // Like hosts that read the value back inside the callback.
        if (effect && index >= 0 && index < effect->numParams) effect->getParameter(effect, index);
        return 0;
    default: return 0;
    }
}

// The entry point's steps: a host that answers the version query gets the effect.
AEffect* createThroughEntry() {
    if (hostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    AudioEffect* effect = createEffectInstance(hostCallback, kFaceVst2);
    return effect ? effect->getAeffect() : nullptr;
}

float anyFloat(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return std::numeric_limits<float>::infinity();
    case 2: return -std::numeric_limits<float>::infinity();
    case 3: return std::numeric_limits<float>::denorm_min() * in.ConsumeIntegral<uint8_t>();
    case 4: return in.ConsumeFloatingPoint<float>();
    case 5: { uint32_t bits = in.ConsumeIntegral<uint32_t>(); float f; std::memcpy(&f, &bits, 4); return f; }
    default: return in.ConsumeProbability<float>(); // the normal range, 0..1
    }
}

struct Host {
    Host(FuzzedDataProvider& in, AEffect* e)
        : in(in), e(e), inputs(e->numInputs, std::vector<float>(kMaxBlock)),
          outputs(e->numOutputs, std::vector<float>(kMaxBlock)) {}

    FuzzedDataProvider& in;
    AEffect* e;
    std::vector<std::vector<float>> inputs, outputs;
    alignas(16) char buffer[kBufferSize] = {};
    alignas(16) char second[kBufferSize] = {};
    bool saneParameters = true; // every in-range parameter set to 0..1 so far
    bool saneRate = true;       // the last sample rate a real host could use
    std::string log;            // the session so far, printed with a finding

    void note(const char* what, long long a, long long b, double c) {
        char line[128];
        std::snprintf(line, sizeof line, "%s %lld %lld %.9g\n", what, a, b, c);
        log += line;
    }

    VstInt32 index() {
        return in.ConsumeBool() ? in.ConsumeIntegralInRange<VstInt32>(-1, e->numParams) : in.ConsumeIntegral<VstInt32>();
    }

    void dispatch() {
        static const VstInt32 known[] = {
            effOpen, effSetProgram, effGetProgram, effSetProgramName, effGetProgramName, effGetParamLabel,
            effGetParamDisplay, effGetParamName, effSetSampleRate, effSetBlockSize, effMainsChanged, effEditGetRect,
            effEditOpen, effEditClose, effEditIdle, effGetChunk, effSetChunk, effProcessEvents, effCanBeAutomated,
            effString2Parameter, effGetProgramNameIndexed, effGetInputProperties, effGetOutputProperties,
            effGetPlugCategory, effSetSpeakerArrangement, effSetBypass, effGetEffectName, effGetVendorString,
            effGetProductString, effGetVendorVersion, effVendorSpecific, effCanDo, effGetTailSize,
            effGetParameterProperties, effGetVstVersion, effEditKeyDown, effEditKeyUp, effSetEditKnobMode,
            effGetSpeakerArrangement, effShellGetNextPlugin, effStartProcess, effStopProcess,
            effSetTotalSampleToProcess, effSetPanLaw, effSetProcessPrecision};
        VstInt32 opcode = in.ConsumeBool() ? known[in.ConsumeIntegralInRange<size_t>(0, sizeof known / sizeof *known - 1)]
                                           : in.ConsumeIntegral<VstInt32>();
        if (opcode == effClose) return; // the last call, made at the end
        VstInt32 i = index();
        VstIntPtr value = in.ConsumeBool() ? in.ConsumeIntegralInRange<VstIntPtr>(-2, 4096) : in.ConsumeIntegral<VstIntPtr>();
        const float opt = anyFloat(in);
        // The buffer: text the host wrote (terminated), or null.
        std::memset(buffer, 0, sizeof buffer);
        const std::string text = in.ConsumeRandomLengthString(64);
        std::memcpy(buffer, text.c_str(), text.size());
        void* ptr = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? nullptr : buffer;
        switch (opcode) {
        case effSetChunk: value = std::min<VstIntPtr>(std::max<VstIntPtr>(value, 0), kBufferSize); break;
        case effProcessEvents: std::memset(buffer, 0, sizeof buffer); break; // an empty VstEvents
        case effSetSpeakerArrangement:
        case effGetSpeakerArrangement: value = reinterpret_cast<VstIntPtr>(second); break; // value is a pointer here
        case effSetBlockSize: hostBlock = static_cast<VstInt32>(value); break;
        case effVendorSpecific: // mostly the content-scale request, with any factor, the window open or not
            if (in.ConsumeIntegralInRange<int>(0, 3) != 0) {
                i = kVstContentScaleIndex;
                value = kVstContentScaleValue;
            }
            break;
        case effSetSampleRate:
            hostRate = opt;
            saneRate = opt >= 8000.0f && opt <= 384000.0f;
            break;
        default: break;
        }
        note(ptr ? "dispatch" : "dispatch(null)", opcode, i, opt);
        note("  value", value, 0, 0);
        e->dispatcher(e, opcode, i, value, ptr, opt);
    }

    void parameter() {
        const VstInt32 i = index();
        if (in.ConsumeBool()) {
            const float v = anyFloat(in);
            if (i >= 0 && i < e->numParams && !(v >= 0.0f && v <= 1.0f)) saneParameters = false;
            note("setParameter", i, 0, v);
            e->setParameter(e, i, v);
        } else {
            e->getParameter(e, i);
        }
    }

    // Inputs of one block: noise, a sine or DC at some level, with special values here and there.
    bool fillInputs(int frames) {
        const int kind = in.ConsumeIntegralInRange<int>(0, 2);
        const float level = std::pow(10.0f, -in.ConsumeIntegralInRange<int>(0, 120) / 20.0f);
        uint32_t seed = in.ConsumeIntegral<uint32_t>();
        for (auto& channel : inputs)
            for (int f = 0; f < frames; ++f) {
                seed = seed * 1664525u + 1013904223u;
                const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
                channel[f] = level * (kind == 0 ? noise : kind == 1 ? std::sin(0.05f * f) : 1.0f);
            }
        bool finite = true;
        for (int specials = in.ConsumeIntegralInRange<int>(0, 4); specials > 0 && frames > 0; --specials) {
            const float v = anyFloat(in);
            const size_t c = in.ConsumeIntegralInRange<size_t>(0, inputs.size() - 1);
            const int f = in.ConsumeIntegralInRange<int>(0, frames - 1);
            inputs[c][f] = v;
            note("  special", static_cast<long long>(c), f, v);
            finite = finite && std::fabs(v) <= kLargestSignal; // false for NaN and infinities too
        }
        return finite;
    }

    void process() {
        const int frames = in.ConsumeIntegralInRange<int>(0, kMaxBlock);
        const bool finiteInput = fillInputs(frames);
        const bool inPlace = in.ConsumeBool();
        note(inPlace ? "process in place" : "process", frames, 0, inputs[0].empty() ? 0.0 : inputs[0][0]);
        std::vector<float*> ins, outs;
        for (auto& c : inputs) ins.push_back(c.data());
        for (size_t c = 0; c < outputs.size(); ++c) {
            std::fill(outputs[c].begin(), outputs[c].end(), 0.0f);
            outs.push_back(inPlace && c < inputs.size() ? inputs[c].data() : outputs[c].data());
        }
        e->processReplacing(e, ins.data(), outs.data(), frames);
        if (!(finiteInput && saneParameters && saneRate)) return;
        for (size_t c = 0; c < outs.size(); ++c)
            for (int f = 0; f < frames; ++f)
                if (!std::isfinite(outs[c][f])) {
                    std::fprintf(stderr, "output %zu frame %d is %g with finite input and parameters; session:\n%s", c, f,
                                 outs[c][f], log.c_str());
                    std::abort();
                }
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    unsetenv("DISPLAY"); // the editor opens offscreen, whatever window id the bytes name
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    hostRate = 44100.0f;
    hostBlock = 512;
    AEffect* e = createThroughEntry();
    if (!e) std::abort();
    Host host(in, e);
    // Most sessions start as hosts do; some skip it.
    if (in.ConsumeBool()) {
        e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        e->dispatcher(e, effSetBlockSize, 0, 512, nullptr, 0.0f);
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    for (int i = 0; i < kMaxOperations && in.remaining_bytes() > 0; ++i) {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: host.dispatch(); break;
        case 1: host.parameter(); break;
        default: host.process(); break;
        }
    }
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    if (std::getenv("QV_FUZZ_TRACE")) std::fputs(host.log.c_str(), stderr); // to look into a slow unit
    return 0;
}
