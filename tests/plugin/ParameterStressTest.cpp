// One thread runs the audio pass on noise while another changes every kind
// of parameter, as a host's automation thread and the editor do, and a third
// idles the open window, as the host's user-interface thread does. Run under
// ThreadSanitizer, this shows that the values crossing threads are atomics,
// that the window and curve changes never tear what the pass reads, and
// that the meters and the host's values reach the open editor without a race.
#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "curve/ControlPointSet.h"
#include "curve/StaticCurve.h"
#include "editor/MyControl.h"
#include "editor/StaticCurveEditor.h"
#include "plugin/Meters.h"
#include "tests/plugin/TestHost.h"

namespace {

std::atomic<float> lastAutomated[kNumParameters];

VstIntPtr storingCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    if (opcode == audioMasterVersion)
        return kVstVersion;
    if (opcode == audioMasterAutomate && index >= 0 && index < kNumParameters)
        lastAutomated[index].store(opt, std::memory_order_relaxed);
    return 0;
}

VstIntPtr dispatch(AEffect* effect, VstInt32 op, VstIntPtr value, float opt, void* ptr = nullptr, VstInt32 index = 0)
{
    return effect->dispatcher(effect, op, index, value, ptr, opt);
}

// A plug-in as a host starts it: the rate, blocks of 512, processing on.
AEffect* startedEffect(float rate)
{
    AEffect* effect = (new CMeters(&storingCallback))->getAeffect();
    dispatch(effect, effSetSampleRate, 0, rate);
    dispatch(effect, effSetBlockSize, 512, 0.0f);
    dispatch(effect, effMainsChanged, 1, 0.0f);
    return effect;
}

// The host's audio thread: `blocks` blocks of seeded noise, then `done`.
std::thread audioThread(AEffect* effect, unsigned seed, int blocks, std::atomic<bool>& done)
{
    return std::thread([effect, seed, blocks, &done] {
        auto left = noise(0.5, 512, seed), right = noise(0.5, 512, seed + 1);
        std::vector<float> outLeft(512), outRight(512);
        float* in[2] = {left.data(), right.data()};
        float* out[2] = {outLeft.data(), outRight.data()};
        for (int block = 0; block < blocks; ++block)
            effect->processReplacing(effect, in, out, 512);
        done = true;
    });
}

TEST(ParameterStress, parametersChangeWhileTheAudioPassRuns)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    AEffect* effect = startedEffect(48000.0f);
    CMeters* meters = static_cast<CMeters*>(static_cast<AudioEffect*>(effect->object));
    // A selected point routes the precision to a segment.
    CControlPointSet* points = meters->getCurve()->getControlPointSet();
    points->setSelected(points->getPoint(1));
    // The window is open, so the meters cross to the editor and its idle
    // redraws them on this thread.
    ASSERT_EQ(dispatch(effect, effEditOpen, 0, 0.0f), 1);

    std::atomic<bool> done{false};
    std::thread window([&] {
        while (!done.load())
            dispatch(effect, effEditIdle, 0, 0.0f);
    });
    std::thread audio = audioThread(effect, seed, 3000, done);

    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int32_t changed[] = {kAttack, kRelease, kGain, kPrecision, kWindowLength, kWindowOverlap};
    int changes = 0;
    while (!done.load() || changes < 1000) {
        const int32_t index = changed[random() % std::size(changed)];
        effect->setParameter(effect, index, unit(random));
        char text[32];
        dispatch(effect, effGetParamDisplay, 0, 0.0f, text, int32_t(random() % kNumParameters));
        switch (random() % 8) {
        case 0: meters->selectPeakDetector(); break;
        case 1: meters->selectRmsDetector(); break;
        case 2: meters->setBypass(!meters->isBypassed()); break;
        case 3: effect->setParameter(effect, kPrecision, unit(random) - 2.0f); break;
        case 4: {
            // The choices beyond the design, as a face's parameters set them.
            CAudioPassOptions options;
            options.detectorInput = DetectorInput(random() % 6);
            options.stereoLoudness = random() % 2;
            options.lookaheadMs = 12.0f * unit(random) - 1.0f;
            options.ceilingOn = random() % 2;
            options.ceilingDbtp = -22.0f * unit(random);
            options.belowCurve = random() % 2 ? BelowCurve::cut40dB : BelowCurve::firstPointGain;
            meters->setPassOptions(options);
            break;
        }
        default: break;
        }
        ++changes;
    }
    audio.join();
    window.join();
    // With every thread stopped, the next idle shows what the host set last.
    dispatch(effect, effEditIdle, 0, 0.0f);
    auto* editor = static_cast<CStaticCurveEditor*>(meters->getEditor());
    for (int32_t index : changed)
        EXPECT_EQ(editor->getFader(index)->getValue(), effect->getParameter(effect, index)) << index;
    dispatch(effect, effEditClose, 0, 0.0f);

    for (int32_t i = 0; i < kNumParameters; ++i)
        EXPECT_TRUE(std::isfinite(effect->getParameter(effect, i))) << i;
    EXPECT_TRUE(std::isfinite(lastAutomated[kTruePeak].load()));
    dispatch(effect, effClose, 0, 0.0f);
}

// Hosts tell a new rate while processing runs (Audacity does): the rate, the
// redesigned coefficients and the re-applied window cross to the audio
// thread without a race, and the overlap report that a new length may make
// due goes out from the audio thread or an editor idle, whichever is first.
TEST(ParameterStress, rateChangesWhileTheAudioPassRuns)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    AEffect* effect = startedEffect(44100.0f);

    std::atomic<bool> done{false};
    std::thread audio = audioThread(effect, seed, 2000, done);

    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float rates[] = {8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
    int changes = 0;
    while (!done.load() || changes < 500) {
        dispatch(effect, effSetSampleRate, 0, rates[random() % std::size(rates)]);
        effect->setParameter(effect, int32_t(random() % 2) ? kAttack : kWindowLength, unit(random));
        char text[32];
        dispatch(effect, effGetParamDisplay, 0, 0.0f, text, kWindowLength);
        dispatch(effect, effEditIdle, 0, 0.0f);
        ++changes;
    }
    audio.join();

    for (int32_t i = 0; i < kNumParameters; ++i)
        EXPECT_TRUE(std::isfinite(effect->getParameter(effect, i))) << i;
    dispatch(effect, effClose, 0, 0.0f);
}

} // namespace
