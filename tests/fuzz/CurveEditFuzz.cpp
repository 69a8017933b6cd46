// libFuzzer target: the bytes are a user's editing session at the curve
// view. Each operation is decoded from the input (which point, where to,
// which type, which precision) and every invariant of the curve model must
// hold after it. A violation prints the session so far and aborts.
#include "tests/curve/RandomCurveEdits.h"
#include "curve/StaticCurve.h"
#include "platform/gui/RecordingDrawContext.h"
#include <fuzzer/FuzzedDataProvider.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Enough to reach deep structures; more only slows each run down.
constexpr int kMaxOperations = 64;
constexpr uint16_t kMaxSegments = 32;

struct Session {
    Session(FuzzedDataProvider& in, CStaticCurve& curve) : in(in), curve(curve) {}

    FuzzedDataProvider& in;
    CStaticCurve& curve;
    CControlPointSet* set = curve.getControlPointSet();
    VSTGUI::RecordingDrawContext ctx;
    std::string log;

    CControlPoint* anyVisiblePoint() {
        std::vector<CControlPoint*> visible;
        for (uint16_t i = 0; i < set->getPointCount(); ++i)
            if (set->getPoint(i)->isVisible()) visible.push_back(set->getPoint(i));
        return visible[in.ConsumeIntegralInRange<size_t>(0, visible.size() - 1)];
    }

    // A pointer position as the view gets it while tracking: whole pixels,
    // often inside the plot, sometimes far outside the window.
    float coordinate(float low, float high) {
        if (in.ConsumeBool()) return float(in.ConsumeIntegralInRange<int>(-3000, 3000));
        return std::floor(low + in.ConsumeProbability<float>() * (high - low));
    }

    // A precision the plug-in can hand the curve: 20 - 19 v for any host
    // value v >= 0, including huge ones and infinity.
    float precision() {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return 20.0f - 19.0f * in.ConsumeProbability<float>();
        case 1: return 20.0f - 19.0f * std::fabs(in.ConsumeFloatingPoint<float>());
        case 2: return -std::numeric_limits<float>::infinity();
        default: return 20.0f - 19.0f * float(in.ConsumeIntegral<uint8_t>());
        }
    }

    float level() {
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return std::numeric_limits<float>::denorm_min() * in.ConsumeIntegral<uint8_t>();
        case 3: return in.ConsumeFloatingPoint<float>();
        default: return std::pow(10.0f, in.ConsumeFloatingPointInRange<float>(-100.0f, 20.0f) / 20.0f);
        }
    }

    void redrawAround(const CControlPoint* p) {
        curve.drawCurve(&ctx, p, false);
        ctx.ops.clear();
    }

    // A whole drag as the view makes it: one pick, several moves.
    void drag() {
        CControlPoint* p = anyVisiblePoint();
        int moves = in.ConsumeIntegralInRange<int>(1, 4);
        while (moves--) {
            const float x = coordinate(60.0f, 440.0f), y = coordinate(30.0f, 410.0f);
            log += "drag " + std::to_string(p->index) + " to " + std::to_string(x) + "," + std::to_string(y) + "\n";
            dragStep(curve, p, x, y);
        }
        redrawAround(p);
    }

    void step() {
        switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
        case 1: drag(); break;
        case 2: {
            CControlPoint* p = anyVisiblePoint();
            if (curve.getSegmentCount() >= kMaxSegments) break;
            log += "split at " + std::to_string(p->index) + "\n";
            if (CControlPoint* q = curve.splitSegment(p->index, 0.5f, nullptr, nullptr)) redrawAround(q);
            break;
        }
        case 3: {
            CControlPoint* p = anyVisiblePoint();
            if (curve.getSegmentCount() < 2) break; // the menu offers no removal then
            log += "remove at " + std::to_string(p->index) + "\n";
            if (CControlPoint* q = curve.removeSegment(p->index, nullptr, nullptr)) redrawAround(q);
            break;
        }
        case 4: {
            CControlPoint* p = anyVisiblePoint();
            const int16_t type = in.ConsumeIntegralInRange<int16_t>(0, 2);
            log += "type " + std::to_string(type) + " at " + std::to_string(p->index) + "\n";
            for (CControlPoint* q : curve.changeSegmentType(p->index, type)) redrawAround(q);
            break;
        }
        case 5: {
            CControlPoint* p = anyVisiblePoint();
            const float v = precision();
            log += "precision " + std::to_string(v) + " at " + std::to_string(p->index) + "\n";
            set->setSelected(p);
            curve.setSelectedPrecision(v);
            redrawAround(p);
            break;
        }
        case 6: {
            const float x = coordinate(60.0f, 440.0f), y = coordinate(30.0f, 410.0f);
            std::vector<int16_t> hits(set->getPointCount() + 1u);
            set->hitTestAll(x, y, hits.data());
            set->hitTest(x, y);
            curve.getPrecisionAt(in.ConsumeIntegral<uint16_t>());
            break;
        }
        default: {
            const float v = level();
            log += "gainFor " + std::to_string(v) + "\n";
            const float g = curve.gainFor(v);
            if (!std::isfinite(g) || g < 0.0f) fail("gain " + std::to_string(g));
            break;
        }
        }
    }

    [[noreturn]] void fail(const std::string& what) {
        std::fprintf(stderr, "curve invariant broken: %s\nsession:\n%s", what.c_str(), log.c_str());
        std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const uint16_t segments = in.ConsumeIntegralInRange<uint16_t>(1, 4);
    auto curve = std::make_unique<CStaticCurve>(new CControlPointSet(100.0f, 400.0f, 70.0f, 370.0f, segments));
    Session session(in, *curve);
    for (int i = 0; i < kMaxOperations && in.remaining_bytes() > 0; ++i) {
        session.step();
        const std::string violation = curveInvariantViolation(*curve);
        if (!violation.empty()) session.fail(violation);
    }
    return 0;
}
