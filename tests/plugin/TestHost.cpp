#include "tests/plugin/TestHost.h"

#include <cmath>

#include "platform/vst/EditorStateExtension.h"
#include <random>

namespace {

// The constructor automates before the host can set the record's user field.
thread_local AutomationRecord* constructing = nullptr;

VstIntPtr recordingCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*, float opt)
{
    if (opcode == audioMasterVersion)
        return kVstVersion;
    AutomationRecord* record = effect && effect->user ? static_cast<AutomationRecord*>(effect->user) : constructing;
    if (opcode == audioMasterVendorSpecific && index == kEditorStateIndex && value == kEditorStateChanged && record)
        ++record->editorStateNotices;
    if (opcode != audioMasterAutomate)
        return 0;
    if (record && index >= 0 && index < kNumParameters) {
        ++record->count[size_t(index)];
        record->last[size_t(index)] = opt;
        ++record->total;
        if (record->reenter && effect->user) {
            const float back = effect->getParameter(effect, index);
            effect->setParameter(effect, index, back);
        }
    }
    return 0;
}

} // namespace

TestHost::TestHost(float rate, int blockSize, bool resume)
{
    constructing = &construction;
    meters = new CMeters(&recordingCallback);
    constructing = nullptr;
    effect()->user = &record;
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    dispatch(effSetBlockSize, 0, blockSize);
    if (resume)
        dispatch(effMainsChanged, 0, 1);
}

TestHost::~TestHost()
{
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
}

VstIntPtr TestHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effect()->dispatcher(effect(), opcode, index, value, ptr, opt);
}

void TestHost::setParameter(int32_t index, float value)
{
    effect()->setParameter(effect(), index, value);
}

std::string TestHost::display(int32_t index)
{
    char text[64] = {};
    dispatch(effGetParamDisplay, index, 0, text);
    return text;
}

std::string TestHost::name(int32_t index)
{
    char text[64] = {};
    dispatch(effGetParamName, index, 0, text);
    return text;
}

std::string TestHost::label(int32_t index)
{
    char text[64] = {};
    dispatch(effGetParamLabel, index, 0, text);
    return text;
}

std::array<std::vector<float>, 2> TestHost::run(const std::vector<float>& left, const std::vector<float>& right,
                                                int block)
{
    std::array<std::vector<float>, 2> out{std::vector<float>(left.size()), std::vector<float>(left.size())};
    for (size_t start = 0; start < left.size(); start += size_t(block)) {
        const int n = int(std::min(left.size() - start, size_t(block)));
        float* in[2] = {const_cast<float*>(left.data() + start), const_cast<float*>(right.data() + start)};
        float* o[2] = {out[0].data() + start, out[1].data() + start};
        effect()->processReplacing(effect(), in, o, n);
    }
    return out;
}

std::vector<float> sine(double frequency, double amplitude, double rate, size_t frames, double phase)
{
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = float(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate + phase));
    return s;
}

std::vector<float> noise(double amplitude, size_t frames, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> s(frames);
    for (float& x : s)
        x = float(amplitude) * uniform(generator);
    return s;
}
