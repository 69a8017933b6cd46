// The curve's text form: what the editor makes reads back as the same curve,
// bit for bit, and text that breaks the curve's rules is refused.
#include "curve/CurveShape.h"
#include "tests/curve/CurveFixture.h"
#include "tests/curve/FloatBits.h"
#include "tests/curve/RandomCurveEdits.h"
#include <cmath>
#include <cstdlib>

namespace {

constexpr CurvePlot kPlot{100.0f, 400.0f, 70.0f, 370.0f};

std::string textOf(CStaticCurve& curve) {
    std::string text;
    writeCurveText(curve.getShape(), curve.getPlot(), text);
    return text;
}

// The gains of a sweep over the whole range, as bits; run twice so that a
// level a segment cannot answer keeps a gain both curves share.
std::vector<uint32_t> gainBits(CStaticCurve& curve) {
    std::vector<uint32_t> bits;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i <= 700; ++i) {
            const float db = -70.0f + 0.1f * float(i);
            const float gain = curve.gainFor(std::pow(10.0f, db / 20.0f));
            if (pass == 1) bits.push_back(bitsOf(gain));
        }
    return bits;
}

std::unique_ptr<CStaticCurve> readBack(CStaticCurve& like, const std::string& text) {
    CurveShape shape;
    std::string error;
    EXPECT_TRUE(parseCurveText(text, like.getPlot(), 1, shape, error)) << error << "\n" << text;
    return like.buildLike(shape);
}

uint32_t sessionSeed() {
    const char* s = std::getenv("QV_SEED");
    return s ? uint32_t(std::strtoul(s, nullptr, 10)) : 20261226u;
}

} // namespace

TEST_F(CurveFixture, TheNewCurveIsWrittenInWholeDecibels) {
    EXPECT_EQ(textOf(*curve), "start -60 -60\nline -30 -30\nline 0 0\n");
}

TEST_F(CurveFixture, TheTextOfTheNewCurveBuildsTheNewCurve) {
    auto built = readBack(*curve, textOf(*curve));
    for (uint16_t i = 0; i < set->getPointCount(); ++i) {
        ASSERT_AT(*built->getControlPointSet()->getPoint(i)->pixelPosition, pixel(i).x, pixel(i).y);
        if (point(i)->isVisible()) // hidden points follow without a level: nothing reads it
            ASSERT_AT(*built->getControlPointSet()->getPoint(i)->levelPosition, level(i).x, level(i).y);
    }
    EXPECT_EQ(curveInvariantViolation(*built), "");
}

// Every few steps of a random session, the curve so far goes through its
// text into a new curve: the text reads back byte for byte, the new curve
// keeps every invariant and gives the same gains bit for bit.
TEST(CurveShape, EveryCurveOfARandomSessionSurvivesItsText) {
    const uint32_t seed = sessionSeed();
    auto curve = std::make_unique<CStaticCurve>(new CControlPointSet(100.0f, 400.0f, 70.0f, 370.0f));
    RandomCurveEdits edits(*curve, seed);
    int beziers = 0, polylines = 0;
    for (int step = 1; step <= 1500; ++step) {
        const std::string op = edits.step();
        if (step % 10 != 0) continue;
        const std::string text = textOf(*curve);
        ASSERT_EQ(checkCurveShape(curve->getShape(), kPlot), "") << "seed " << seed << ", step " << step << "\n" << text;
        auto built = readBack(*curve, text);
        ASSERT_EQ(textOf(*built), text) << "seed " << seed << ", step " << step;
        ASSERT_EQ(curveInvariantViolation(*built), "") << "seed " << seed << ", step " << step << "\n" << text;
        // A Bezier's approximation follows its points at the editor's next
        // redraw around them, which the session may not have reached; a
        // built curve has all of them computed.
        {
            CStaticCurve::EditLock guard(*curve);
            for (uint16_t i = 0; i < curve->getSegmentCount(); ++i) curve->getSegment(i)->recompute();
        }
        const auto before = gainBits(*curve), after = gainBits(*built);
        for (size_t k = 0; k < before.size(); ++k)
            ASSERT_EQ(after[k], before[k]) << "seed " << seed << ", step " << step << ", level " << k << "\n" << text;
        for (uint16_t i = 0; i < curve->getSegmentCount(); ++i) {
            beziers += curve->getSegment(i)->getType() == kBezier;
            polylines += curve->getSegment(i)->getType() == kPolyline;
        }
        // The session goes on with the built curve in place of its own.
        if (step % 50 == 0) {
            curve->replaceWith(std::move(built));
            ASSERT_EQ(textOf(*curve), text);
        }
    }
    EXPECT_GT(beziers, 0);
    EXPECT_GT(polylines, 0);
}

TEST_F(CurveFixture, ReplacingTheCurveKeepsTheObjectsAndMovesTheGeneration) {
    const std::string text = "start -60 -60\nline -20 -20\nbezier -15 -18 -5 -14 0 -10 precision 2.5\n";
    CControlPointSet* before = curve->getControlPointSet();
    curve->replaceWith(readBack(*curve, text));
    EXPECT_EQ(curve->getControlPointSet(), before);
    EXPECT_EQ(curve->getGeneration(), 1u);
    EXPECT_EQ(set->getSelected(), nullptr);
    EXPECT_EQ(textOf(*curve), text);
    EXPECT_EQ(curveInvariantViolation(*curve), "");
    // -30 dB lies on the identity line of the new curve.
    EXPECT_NEAR(20.0f * std::log10(curve->gainFor(std::pow(10.0f, -30.0f / 20.0f))), 0.0f, 1e-4f);
}

// Each refused text says why; the message names the line where one is at fault.
TEST(CurveShape, TextThatBreaksTheRulesIsRefusedWithItsReason) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "missing"},
        {"line 0 0\n", "begin with start"},
        {"start -60 -60\n", "no segment"},
        {"start -60 -60\nline -30 -30\n", "line 2: the last point must lie on the right edge"},
        {"start -60 -60\nline -30\n", "needs 2 levels"},
        {"start -60 -60\nspline 0 0\n", "unknown segment type \"spline\""},
        {"start -60 -60\nline nan 0\n", "\"nan\" is no finite number"},
        {"start -60 -60\nline 0 inf\n", "no finite number"},
        {"start -60 -60\nline 0 0x10\n", "no finite number"},
        {"start -60 -60\nline 0 5\n", "outside -60..0 dB"},
        {"start -50 -50\nline 0 0\n", "line 1: the first point must lie on the left edge"},
        {"start -60 -60\nline -20 -20\nline -30 -10\nline 0 0\n", "line 3"},
        {"start -60 -60\nline -20 -20\nline -30 -10\nline 0 0\n", "out of order"},
        {"start -60 -60\nline -59.5 -50\nline 0 0\n", "closer than 0.8 dB"},
        {"start -60 -30\nline 0 -40\n", "output level falls"},
        {"start -60 -60\npolyline -40 -30 -20 -35 0 0\n", "output level falls"},
        {"start -60 -60\nbezier -50 -50 -10 -10 0 0 precision nan\n", "no finite number"},
        {"start -60 -60\nbezier -50 -50 -10 -10 0 0 10\n", "precision P"},
        {"start -60 -60\nbezier -61 -50 -10 -10 0 0 precision 1\n", "outside -60..0 dB"},
        {"start -60 -60\nbezier -60 -50 -10 -10 0 0 precision 1\n", "closer than 0.8 dB"},
        {"start -60 -60\nline 0 0\nstart -60 -60\n", "a second start"},
    };
    for (const auto& c : cases) {
        CurveShape shape;
        std::string error;
        EXPECT_FALSE(parseCurveText(c.text, kPlot, 1, shape, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << "gave: " << error;
    }
}

TEST(CurveShape, TheFirstPointMayStartOnTheBottomEdgeAndWindowsLineEndsRead) {
    CurveShape shape;
    std::string error;
    ASSERT_TRUE(parseCurveText("start -46 -60\r\nline -45 -45\r\n\r\nline 0 0\r\n", kPlot, 1, shape, error)) << error;
    EXPECT_AT(shape.first, 170.0f, 370.0f);
    ASSERT_EQ(shape.segments.size(), 2u);
    EXPECT_AT(shape.segments[0].end, 175.0f, 295.0f);
}
