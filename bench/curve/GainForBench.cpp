// gainFor per call: the default curve, and curves of 8 and 32 segments
// (every second one a polyline), at levels spread over -66 .. +6 dB.
#include "curve/ControlPointSet.h"
#include "curve/StaticCurve.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

void gainFor(benchmark::State& state) {
    const uint16_t segments = static_cast<uint16_t>(state.range(0));
    CStaticCurve curve(new CControlPointSet(100, 400, 70, 370, segments));
    {
        CStaticCurve::EditLock guard(curve);
        for (uint16_t s = 1; s < segments; s += 2) curve.getSegment(s)->setType(kPolyline);
    }
    curve.rebuildBreakpoints();
    std::vector<float> levels(1024);
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = std::pow(10.0f, (-66.0f + 72.0f * i / levels.size()) / 20.0f);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.gainFor(levels[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(gainFor)->Arg(2)->Arg(8)->Arg(32);

} // namespace
