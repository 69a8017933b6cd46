// What the toolkit costs the editor per full redraw of its 500 x 682 window:
// the frame background and an editor-like load of fills, outlines, dotted
// lines and 42 texts, offscreen, at content scales 1, 1.5 and 2 (the
// argument, in quarters).
#include "platform/gui/Frame.h"
#include "platform/gui/OffscreenContext.h"
#include <benchmark/benchmark.h>

using namespace VSTGUI;

namespace {
class EditorLikeView : public CView {
public:
    EditorLikeView() : CView(CRect(0, 0, 500, 682)) {}
    void draw(CDrawContext* c) override {
        c->setFont(kNormalFont, 12, kBoldFace);
        for (int i = 0; i < 42; ++i) c->drawString("-12.34", CRect(400, 10 + 16 * i, 460, 26 + 16 * i));
        c->setFillColor(CColor{0, 0, 255, 255});
        for (int i = 0; i < 11; ++i) {
            CRect row(100, 414 + 22 * i, 400, 430 + 22 * i);
            c->drawRect(row);
            c->fillRect(CRect(row.left, row.top + 6, row.right, row.top + 10));
            c->fillRect(CRect(245, row.top, 255, row.bottom));
        }
        c->setLineStyle(kLineOnOffDash);
        for (int k = 1; k < 6; ++k) {
            c->moveTo(CPoint(100 + 50 * k, 70));
            c->lineTo(CPoint(100 + 50 * k, 370));
            c->moveTo(CPoint(100, 70 + 50 * k));
            c->lineTo(CPoint(400, 70 + 50 * k));
        }
        c->setLineStyle(kLineSolid);
        c->drawRect(CRect(100, 70, 400, 370));
    }
};

void FullRedrawOffscreen(benchmark::State& state) {
    CFrame frame(CRect(0, 0, 500, 682), nullptr, nullptr);
    frame.setScaling(CScaling{state.range(0) / 4.0});
    frame.addView(new EditorLikeView);
    for (auto _ : state) {
        frame.setDirty();
        frame.idle();
    }
}
BENCHMARK(FullRedrawOffscreen)->Arg(4)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
} // namespace
