#include "curve/BezierPieces.h"
#include <cmath>

namespace BezierPieces {
namespace {

float mix(float a, float b, float t) {
    float u = 1.0f - t;
    return u * a + t * b;
}

FloatPoint mix(const FloatPoint& a, const FloatPoint& b, float t) {
    return {mix(a.x, b.x, t), mix(a.y, b.y, t)};
}

float distance(const FloatPoint& a, const FloatPoint& b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool isFinite(const FloatPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool isFinite(const Piece& p) {
    return isFinite(p[0]) && isFinite(p[1]) && isFinite(p[2]) && isFinite(p[3]);
}

// The point on the line from `end` through `handle` whose x is `end`.x + offset.
FloatPoint alongTangent(const FloatPoint& end, const FloatPoint& handle, float offset) {
    float denominator = 3.0f * (handle.x - end.x);
    return {end.x + (handle.x - end.x) * offset / denominator,
            end.y + (handle.y - end.y) * offset / denominator};
}

void approximate(const Piece& p, float precision, int depth, std::vector<FloatPoint>& out) {
    FloatPoint q1, q2;
    float error = uniformError(p, q1, q2);
    float dx = p[3].x - p[0].x;
    bool degenerate = !(dx > 0.0f) || !isFinite(p);
    if (!degenerate && !(error <= precision) && depth < kMaxDepth) {
        auto halves = split(p, 0.5f);
        approximate(leftHalf(halves), precision, depth + 1, out);
        approximate(rightHalf(halves), precision, depth + 1, out);
        return;
    }
    if (!(error <= precision) || !isFinite(q1) || !isFinite(q2)) {
        // Taken without meeting the bound: x-uniform handles at the handles'
        // heights stay finite and within the piece's own level range.
        q1 = {p[0].x + dx / 3.0f, p[1].y};
        q2 = {p[3].x - dx / 3.0f, p[2].y};
    }
    out.push_back(p[0]);
    out.push_back(q1);
    out.push_back(q2);
}

void tessellate(const Piece& p, float tolerance, int depth, std::vector<FloatPoint>& out) {
    if (depth >= kMaxDepth || !isFinite(p) || isFlat(p, tolerance)) {
        out.push_back(p[0]);
        return;
    }
    auto halves = split(p, 0.5f);
    tessellate(leftHalf(halves), tolerance, depth + 1, out);
    tessellate(rightHalf(halves), tolerance, depth + 1, out);
}

} // namespace

std::array<FloatPoint, 7> split(const Piece& p, float t) {
    FloatPoint a = mix(p[0], p[1], t), b = mix(p[1], p[2], t), c = mix(p[2], p[3], t);
    FloatPoint d = mix(a, b, t), e = mix(b, c, t);
    FloatPoint m = mix(d, e, t);
    return {p[0], a, d, m, e, c, p[3]};
}

Piece leftHalf(const std::array<FloatPoint, 7>& s) { return {s[0], s[1], s[2], s[3]}; }
Piece rightHalf(const std::array<FloatPoint, 7>& s) { return {s[3], s[4], s[5], s[6]}; }

float uniformError(const Piece& p, FloatPoint& q1, FloatPoint& q2) {
    float dx = p[3].x - p[0].x;
    q1 = alongTangent(p[0], p[1], dx);
    q2 = alongTangent(p[3], p[2], -dx);
    float e1 = distance(q1, p[1]);
    float e2 = distance(q2, p[2]);
    return 0.75f * (e2 > e1 ? e2 : e1);
}

void approximate(const Piece& p, float precision, std::vector<FloatPoint>& out) {
    approximate(p, precision, 0, out);
}

bool evaluate(const FloatPoint* approx, std::size_t count, float x, float& y) {
    // Below the first point (a stale approximation while the left end moves)
    // a cubic extrapolates to any level at all: refused like the far side.
    if (count < 4 || !(x >= approx[0].x)) return false;
    for (std::size_t k = 3; k < count; k += 3) {
        if (!(approx[k].x >= x)) continue;
        const FloatPoint* p = approx + k - 3;
        float width = p[3].x - p[0].x;
        // A piece of no width can only be reached by an input at its end.
        float t = width > 0.0f ? (x - p[0].x) / width : 1.0f;
        float a = mix(p[0].y, p[1].y, t), b = mix(p[1].y, p[2].y, t), c = mix(p[2].y, p[3].y, t);
        float result = mix(mix(a, b, t), mix(b, c, t), t);
        if (!std::isfinite(result)) return false;
        y = result;
        return true;
    }
    return false;
}

bool isFlat(const Piece& p, float tolerance) {
    float dx = p[3].x - p[0].x;
    float dy = p[3].y - p[0].y;
    if (dx == 0.0f || dy == 0.0f) return true;
    float slope = dy / dx;
    float intercept = p[0].y - slope * p[0].x;
    for (int i = 1; i <= 2; ++i) {
        if (std::fabs(slope * p[i].x + intercept - p[i].y) <= tolerance) continue;
        if (std::fabs((p[i].y - intercept) / slope - p[i].x) <= tolerance) continue;
        return false;
    }
    return true;
}

void tessellate(const Piece& p, float tolerance, std::vector<FloatPoint>& out) {
    tessellate(p, tolerance, 0, out);
}

} // namespace BezierPieces
