#include "curve/BezierPieces.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using BezierPieces::Piece;

namespace {

// A knee in level coordinates: starts steeply, ends flat.
const Piece kKnee{{{-60.0f, -60.0f}, {-58.0f, -2.0f}, {-30.0f, 0.0f}, {0.0f, 0.0f}}};

FloatPoint exactPoint(const Piece& p, double t) {
    double u = 1.0 - t;
    double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    return {float(b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x),
            float(b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y)};
}

std::vector<FloatPoint> approximation(const Piece& p, float precision) {
    std::vector<FloatPoint> out;
    BezierPieces::approximate(p, precision, out);
    out.push_back(p[3]);
    return out;
}

size_t pieceCount(const std::vector<FloatPoint>& approx) { return (approx.size() - 1) / 3; }

std::vector<FloatPoint> outline(const Piece& p) {
    std::vector<FloatPoint> out;
    BezierPieces::tessellate(p, 1.0f, out);
    out.push_back(p[3]);
    return out;
}

bool samePoint(const FloatPoint& a, const FloatPoint& b) { return a.x == b.x && a.y == b.y; }

} // namespace

TEST(BezierSplit, HalvesMeetOnTheCurveAndKeepTheEnds) {
    for (float t : {0.25f, 0.5f, 0.8f}) {
        auto s = BezierPieces::split(kKnee, t);
        FloatPoint m = exactPoint(kKnee, t);
        EXPECT_NEAR(s[3].x, m.x, 1e-4f) << t;
        EXPECT_NEAR(s[3].y, m.y, 1e-4f) << t;
        EXPECT_TRUE(samePoint(s[0], kKnee[0]));
        EXPECT_TRUE(samePoint(s[6], kKnee[3]));
        // Each half, at its own parameter, retraces the whole.
        FloatPoint left = exactPoint(BezierPieces::leftHalf(s), 0.5);
        FloatPoint whole = exactPoint(kKnee, 0.5 * t);
        EXPECT_NEAR(left.x, whole.x, 1e-4f);
        EXPECT_NEAR(left.y, whole.y, 1e-4f);
        FloatPoint right = exactPoint(BezierPieces::rightHalf(s), 0.5);
        whole = exactPoint(kKnee, t + 0.5 * (1 - t));
        EXPECT_NEAR(right.x, whole.x, 1e-4f);
        EXPECT_NEAR(right.y, whole.y, 1e-4f);
    }
}

TEST(BezierSplit, HalvingKeepsTheDrawnOutlineExactly) {
    const Piece pixels{{{100, 370}, {110, 80}, {250, 70}, {400, 70}}};
    auto s = BezierPieces::split(pixels, 0.5f);
    auto whole = outline(pixels);
    auto left = outline(BezierPieces::leftHalf(s));
    auto right = outline(BezierPieces::rightHalf(s));
    left.pop_back(); // the joint, which the right half starts with
    left.insert(left.end(), right.begin(), right.end());
    ASSERT_EQ(whole.size(), left.size());
    for (size_t i = 0; i < whole.size(); ++i) EXPECT_TRUE(samePoint(whole[i], left[i])) << i;
}

TEST(BezierApproximation, HandlesAtTheThirdsGiveOnePieceAtAnyPrecision) {
    const Piece thirds{{{-60, -60}, {-40, -10}, {-20, -50}, {0, 0}}};
    for (float precision : {0.001f, 1.0f, 10.0f, 20.0f}) {
        FloatPoint q1, q2;
        EXPECT_EQ(BezierPieces::uniformError(thirds, q1, q2), 0.0f);
        auto approx = approximation(thirds, precision);
        ASSERT_EQ(pieceCount(approx), 1u) << precision;
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(samePoint(approx[i], thirds[i]));
    }
}

TEST(BezierApproximation, ErrorBoundIsThreeQuartersOfTheLargerHandleMove) {
    // Handle 1 at x-offset 10 of a 30 dB piece: moved along (1, 1) to x-offset 10
    // is no move; handle 2 at x-offset 5 before the end, moved to 10: length 5 * sqrt(2).
    const Piece p{{{-30, -30}, {-20, -20}, {-5, -5}, {0, 0}}};
    FloatPoint q1, q2;
    float error = BezierPieces::uniformError(p, q1, q2);
    EXPECT_FLOAT_EQ(error, 0.75f * 5.0f * std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(q2.x, -10.0f);
    EXPECT_FLOAT_EQ(q2.y, -10.0f);
}

TEST(BezierApproximation, CoarserPrecisionGivesFewerPiecesOfXUniformShape) {
    auto fine = approximation(kKnee, 1.0f);
    auto medium = approximation(kKnee, 10.0f);
    auto coarse = approximation(kKnee, 20.0f);
    EXPECT_GT(pieceCount(fine), pieceCount(medium));
    EXPECT_GE(pieceCount(medium), pieceCount(coarse));
    EXPECT_GT(pieceCount(fine), pieceCount(coarse));
    for (const auto* approx : {&fine, &medium, &coarse}) {
        const auto& a = *approx;
        EXPECT_TRUE(samePoint(a.front(), kKnee[0]));
        EXPECT_TRUE(samePoint(a.back(), kKnee[3]));
        for (size_t k = 0; k + 3 < a.size(); k += 3) {
            float dx = a[k + 3].x - a[k].x;
            EXPECT_GT(dx, 0.0f);
            EXPECT_NEAR(a[k + 1].x, a[k].x + dx / 3, 1e-4f);
            EXPECT_NEAR(a[k + 2].x, a[k + 3].x - dx / 3, 1e-4f);
        }
    }
}

TEST(BezierEvaluation, FollowsTheCurveWithinThePrecision) {
    for (float precision : {1.0f, 10.0f}) {
        auto approx = approximation(kKnee, precision);
        for (int i = 1; i <= 200; ++i) {
            FloatPoint exact = exactPoint(kKnee, i / 200.0);
            float y = NAN;
            ASSERT_TRUE(BezierPieces::evaluate(approx.data(), approx.size(), exact.x, y));
            EXPECT_NEAR(y, exact.y, precision) << exact.x;
        }
    }
}

TEST(BezierEvaluation, PieceBoundaryIsAnsweredByThePieceEndingThere) {
    auto approx = approximation(kKnee, 1.0f);
    ASSERT_GT(pieceCount(approx), 2u);
    for (size_t k = 3; k < approx.size(); k += 3) {
        float y = NAN;
        ASSERT_TRUE(BezierPieces::evaluate(approx.data(), approx.size(), approx[k].x, y));
        EXPECT_EQ(y, approx[k].y) << k; // t = 1 gives the end point's level exactly
    }
}

TEST(BezierEvaluation, ReportsInputsOutsideTheApproximation) {
    auto approx = approximation(kKnee, 10.0f);
    float y = 123.0f;
    EXPECT_FALSE(BezierPieces::evaluate(approx.data(), approx.size(), 0.001f, y));
    EXPECT_FALSE(BezierPieces::evaluate(approx.data(), approx.size(), -60.001f, y)); // no extrapolation
    EXPECT_FALSE(BezierPieces::evaluate(approx.data(), approx.size(), NAN, y));
    EXPECT_FALSE(BezierPieces::evaluate(approx.data(), 0, -30.0f, y));
    EXPECT_FALSE(BezierPieces::evaluate(approx.data(), 1, -60.0f, y));
    EXPECT_EQ(y, 123.0f);
}

TEST(BezierFlatness, Cases) {
    struct Case { Piece p; bool flat; const char* what; };
    const Case cases[] = {
        {{{{0, 0}, {10, -50}, {20, 50}, {30, 0}}}, true, "horizontal chord, any handles"},
        {{{{0, 0}, {-50, 10}, {50, 20}, {0, 30}}}, true, "vertical chord, any handles"},
        {{{{0, 0}, {10, 10.9f}, {20, 19.1f}, {30, 30}}}, true, "within a pixel vertically"},
        {{{{0, 0}, {10, 12}, {20, 20}, {30, 30}}}, false, "two pixels off the diagonal"},
        {{{{0, 0}, {1, 30}, {2, 60}, {3, 90}}}, true, "steep chord, close horizontally"},
        {{{{0, 0}, {10, 1}, {20, 2}, {30, 4}}}, true, "shallow chord, close vertically"},
    };
    for (const auto& c : cases) EXPECT_EQ(BezierPieces::isFlat(c.p, 1.0f), c.flat) << c.what;
}

// Handles exactly above or below their end point, pieces of no width and
// non-finite coordinates: every subdivision ends quickly, and evaluation of a
// finite piece stays finite across its x range.
TEST(BezierDegenerate, EveryInputEndsAndFinitePiecesStayFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { Piece p; const char* what; };
    const Case cases[] = {
        {{{{-60, -60}, {-60, -20}, {-30, -10}, {0, 0}}}, "handle 1 above the start"},
        {{{{-60, -60}, {-40, -50}, {0, -40}, {0, 0}}}, "handle 2 below the end"},
        {{{{-60, -60}, {-60, 0}, {0, -60}, {0, 0}}}, "both handles vertical"},
        {{{{-30.8f, -30}, {-30, -10}, {-30, -5}, {-30, 0}}}, "narrow piece, both handles above the end"},
        {{{{-30, -30}, {-30, -20}, {-30, -10}, {-30, 0}}}, "zero width"},
        {{{{-30, -30}, {-30, -30}, {-30, -30}, {-30, -30}}}, "a single point"},
        {{{{-60, -60}, {NAN, -20}, {-30, -10}, {0, 0}}}, "NaN handle"},
        {{{{-60, -60}, {-50, inf}, {-30, -10}, {0, 0}}}, "infinite handle"},
    };
    for (const auto& c : cases) {
        for (float precision : {1.0f, 10.0f, 20.0f}) {
            auto approx = approximation(c.p, precision);
            EXPECT_LE(pieceCount(approx), size_t(1) << BezierPieces::kMaxDepth) << c.what;
            bool finite = true;
            for (const auto& v : c.p) finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
            if (!finite) continue;
            for (const auto& q : approx) ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y)) << c.what;
            for (int i = 0; i <= 100; ++i) {
                float x = c.p[0].x + (c.p[3].x - c.p[0].x) * i / 100.0f;
                float y = NAN;
                ASSERT_TRUE(BezierPieces::evaluate(approx.data(), approx.size(), x, y)) << c.what << " at " << x;
                EXPECT_TRUE(std::isfinite(y)) << c.what;
            }
        }
        std::vector<FloatPoint> drawn;
        BezierPieces::tessellate(c.p, 1.0f, drawn);
        EXPECT_LE(drawn.size(), size_t(1) << BezierPieces::kMaxDepth) << c.what;
    }
}
