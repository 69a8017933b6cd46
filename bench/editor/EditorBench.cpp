// The cost of one full draw of the curve view offscreen (target: under 5 ms),
// with the default curve and with every segment a Bezier recomputed at each
// draw; the audio thread's share of a meter update, and the whole audio pass
// on noise, each with the window open and closed.
#include "curve/StaticCurve.h"
#include "editor/StaticCurveView.h"
#include "platform/gui/Frame.h"
#include "platform/gui/OffscreenContext.h"
#include "plugin/Meters.h"
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

VstIntPtr silentHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// The plug-in object with its editor, as a host has them.
struct Plugin {
    CMeters& meters = *new CMeters(&silentHost); // deleted by the host's close
    ~Plugin() {
        AEffect* effect = meters.getAeffect();
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    CStaticCurveEditor* editor() const { return static_cast<CStaticCurveEditor*>(meters.getEditor()); }
};

void drawView(benchmark::State& state, bool bezier) {
    Plugin plugin;
    CStaticCurveEditor* editor = plugin.editor();
    editor->open(nullptr);
    VSTGUI::CStaticCurveView* view = editor->getView();
    VSTGUI::CDrawContext* context = editor->getFrame()->getOffscreen();
    if (bezier) {
        for (uint16_t p : {0, 3}) view->changeSegmentType(context, static_cast<int16_t>(p), 2);
        view->splitSegment(context, 0);
    }
    for (auto _ : state) {
        if (bezier) view->changeSegmentType(context, 0, 2); // marks the curve for recomputing
        view->draw(context);
    }
    editor->close();
}

void BM_DrawDefaultView(benchmark::State& state) { drawView(state, false); }
void BM_DrawBezierViewRecomputing(benchmark::State& state) { drawView(state, true); }

void meterUpdate(benchmark::State& state, bool open) {
    Plugin plugin;
    CStaticCurveEditor* editor = plugin.editor();
    if (open) editor->open(nullptr);
    float v = 0.0f;
    for (auto _ : state) {
        editor->setParameter(kControlSignal, v);
        v = v < 1.0f ? v + 1e-3f : 0.0f;
    }
    if (open) editor->close();
}

void BM_MeterUpdateWindowOpen(benchmark::State& state) { meterUpdate(state, true); }
void BM_MeterUpdateWindowClosed(benchmark::State& state) { meterUpdate(state, false); }

// 512 frames at 48 kHz; range(0) is 1 with the editor window open.
void BM_AudioPass(benchmark::State& state) {
    constexpr int kFrames = 512;
    AEffect* effect = (new CMeters(&silentHost))->getAeffect();
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, kFrames, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    if (state.range(0)) effect->dispatcher(effect, effEditOpen, 0, 0, nullptr, 0.0f); // offscreen
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> left(kFrames), right(kFrames), outLeft(kFrames), outRight(kFrames);
    for (int i = 0; i < kFrames; ++i) left[i] = right[i] = uniform(random);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    for (auto _ : state) effect->processReplacing(effect, in, out, kFrames);
    if (state.range(0)) effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

} // namespace

BENCHMARK(BM_AudioPass)->ArgName("editorOpen")->Arg(0)->Arg(1);
BENCHMARK(BM_DrawDefaultView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawBezierViewRecomputing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeterUpdateWindowOpen);
BENCHMARK(BM_MeterUpdateWindowClosed);
