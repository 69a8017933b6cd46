// Bezier evaluation per call at the precisions the host can set, on a
// strongly bent segment (a hard knee).
#include "curve/BezierPieces.h"
#include <benchmark/benchmark.h>

namespace {

const BezierPieces::Piece kKnee{{{-60.0f, -60.0f}, {-58.0f, -2.0f}, {-30.0f, 0.0f}, {0.0f, 0.0f}}};

void BezierEvaluate(benchmark::State& state) {
    std::vector<FloatPoint> approx;
    BezierPieces::approximate(kKnee, float(state.range(0)), approx);
    approx.push_back(kKnee[3]);
    float x = -60.0f, y = 0.0f, sum = 0.0f;
    for (auto _ : state) {
        x = x >= 0.0f ? -59.9f : x + 0.37f; // sweep the whole segment
        BezierPieces::evaluate(approx.data(), approx.size(), x, y);
        sum += y;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["pieces"] = double((approx.size() - 1) / 3);
}
BENCHMARK(BezierEvaluate)->Arg(1)->Arg(10)->Arg(20);

} // namespace
