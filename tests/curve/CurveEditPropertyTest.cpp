// A long random editing session must keep every invariant of the curve
// model after every single step. QV_SEED picks another session.
#include "tests/curve/RandomCurveEdits.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>

namespace {

uint32_t sessionSeed() {
    const char* s = std::getenv("QV_SEED");
    return s ? uint32_t(std::strtoul(s, nullptr, 10)) : 20261222u;
}

} // namespace

TEST(CurveEditProperty, EveryStepOfARandomSessionKeepsTheInvariants) {
    const uint32_t seed = sessionSeed();
    auto curve = std::make_unique<CStaticCurve>(new CControlPointSet(100.0f, 400.0f, 70.0f, 370.0f));
    RandomCurveEdits edits(*curve, seed);
    ASSERT_EQ(curveInvariantViolation(*curve), "");
    for (int step = 1; step <= 3000; ++step) {
        std::string op = edits.step();
        std::string violation = curveInvariantViolation(*curve);
        ASSERT_EQ(violation, "") << "seed " << seed << ", step " << step << ", after " << op;
    }
}
