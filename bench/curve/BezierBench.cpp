// Bezier evaluation per call at the precisions the host can set, on a
// strongly bent segment (a hard knee), and the gain lookup on a curve of
// eight Bezier segments at the default precision.
#include "curve/BezierCubic.h"
#include "curve/StaticCurve.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<CStaticCurve> defaultCurve() {
    return std::make_unique<CStaticCurve>(new CControlPointSet(100.0f, 400.0f, 70.0f, 370.0f));
}

void drag(CStaticCurve& curve, uint16_t i, float x, float y) {
    CControlPointSet* set = curve.getControlPointSet();
    set->setSelected(set->getPoint(i));
    set->dragSelected(x, y);
}

// Levels spread evenly in dB over the curve's range.
std::vector<float> levels(float fromDb, float toDb) {
    std::vector<float> out(1024);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = std::pow(10.0f, (fromDb + (toDb - fromDb) * float(i) / float(out.size())) / 20.0f);
    return out;
}

size_t pieces(const C3OrderCurve* s) { return (dynamic_cast<const CBezierCubic*>(s)->getApproximation().size() - 1) / 3; }

void BezierEvaluate(benchmark::State& state) {
    auto curve = defaultCurve();
    curve->removeSegment(3, nullptr, nullptr); // one segment over the whole range
    curve->changeSegmentType(0, kBezier);
    drag(*curve, 1, 104, 70);
    drag(*curve, 2, 250, 70);
    C3OrderCurve* knee = curve->getSegment(0);
    knee->setPrecision(float(state.range(0)));
    std::vector<float> inputs;
    for (int i = 1; i <= 1024; ++i) inputs.push_back(-60.0f + 60.0f * float(i) / 1024.0f);
    size_t i = 0;
    float y = 0.0f;
    for (auto _ : state) {
        knee->tryEvaluate(inputs[i++ & 1023], y);
        benchmark::DoNotOptimize(y);
    }
    state.counters["pieces"] = double(pieces(knee));
}
BENCHMARK(BezierEvaluate)->Arg(1)->Arg(10)->Arg(20);

void GainForEightBeziers(benchmark::State& state) {
    CStaticCurve curve(new CControlPointSet(100.0f, 400.0f, 70.0f, 370.0f, 8));
    for (uint16_t s = 0; s < 8; ++s) curve.changeSegmentType(uint16_t(3 * s + 1), kBezier);
    // Bend every segment: its first handle up towards its right end's level.
    for (uint16_t s = 0; s < 8; ++s) drag(curve, uint16_t(3 * s + 1), 0.0f, 0.0f);
    size_t total = 0;
    for (uint16_t s = 0; s < 8; ++s) {
        curve.getSegment(s)->setPrecision(10.0f);
        total += pieces(curve.getSegment(s));
    }
    const auto inputs = levels(-60.0f, 0.0f);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(curve.gainFor(inputs[i++ & 1023]));
    state.counters["pieces"] = double(total);
}
BENCHMARK(GainForEightBeziers);

} // namespace
