// The cost of one full draw of the curve view offscreen (target: under 5 ms),
// with the default curve and with every segment a Bezier recomputed at each
// draw; and the audio thread's share of a meter update, window open or closed.
#include "curve/StaticCurve.h"
#include "editor/StaticCurveView.h"
#include "platform/gui/Frame.h"
#include "platform/gui/OffscreenContext.h"
#include "tests/editor/FakeEffect.h"
#include <benchmark/benchmark.h>

namespace {

void drawView(benchmark::State& state, bool bezier) {
    FakeEffect effect;
    CStaticCurveEditor* editor = effect.ui();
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
    FakeEffect effect;
    CStaticCurveEditor* editor = effect.ui();
    if (open) editor->open(nullptr);
    float v = 0.0f;
    for (auto _ : state) {
        editor->setParameter(3, v);
        v = v < 1.0f ? v + 1e-3f : 0.0f;
    }
    if (open) editor->close();
}

void BM_MeterUpdateWindowOpen(benchmark::State& state) { meterUpdate(state, true); }
void BM_MeterUpdateWindowClosed(benchmark::State& state) { meterUpdate(state, false); }

} // namespace

BENCHMARK(BM_DrawDefaultView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawBezierViewRecomputing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeterUpdateWindowOpen);
BENCHMARK(BM_MeterUpdateWindowClosed);
