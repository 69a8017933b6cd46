#pragma once
// The geometry of cubic Bezier pieces, free of any segment or host: the exact
// de Casteljau split, the x-uniform approximation that the gain lookup
// evaluates, and the flatness-driven subdivision that drawing uses.
// A piece is four points: start, two handles, end.
//
// Guard against degenerate input: a handle exactly above or below its end
// point, or a piece of zero width, makes the x-uniform error bound infinite
// or NaN, and a piece with non-finite coordinates is never flat. Both
// subdivisions therefore stop at kMaxDepth halvings; a piece of zero or
// negative width or with non-finite coordinates is taken as it is, and a
// piece taken without meeting the error bound gets finite x-uniform handles
// at the handles' own heights. Every input so ends after at most 2^kMaxDepth
// pieces, and a finite piece always gives a finite approximation.
#include "curve/FloatPoint.h"
#include <array>
#include <cstddef>
#include <vector>

namespace BezierPieces {

constexpr int kMaxDepth = 12;

using Piece = std::array<FloatPoint, 4>;

// (P0, L1, L2, M, R1, R2, P3): left half P0 L1 L2 M, right half M R1 R2 P3.
std::array<FloatPoint, 7> split(const Piece& p, float t);
Piece leftHalf(const std::array<FloatPoint, 7>& s);
Piece rightHalf(const std::array<FloatPoint, 7>& s);

// The error bound of replacing the piece by its x-uniform version (handles
// moved along their tangents to the x-thirds): 0.75 x the larger handle move.
float uniformError(const Piece& p, FloatPoint& q1, FloatPoint& q2);

// Appends start and both x-uniform handles of every accepted sub-piece, left
// to right, each within `precision` of the curve; the caller appends the end.
void approximate(const Piece& p, float precision, std::vector<FloatPoint>& out);

// Output level at x on an approximation of `count` points (3n + 1, pieces
// sharing end points). The first piece whose end lies at or beyond x answers,
// so a piece boundary is answered with t = 1. False, with y untouched, when x
// lies beyond the last point or below the first, the buffer holds no piece,
// or the result is not finite. Allocates nothing.
bool evaluate(const FloatPoint* approx, std::size_t count, float x, float& y);

// Both handles within `tolerance` of the chord line, vertically or
// horizontally; a chord exactly horizontal or vertical counts as flat.
bool isFlat(const Piece& p, float tolerance);

// Appends the start of every flat sub-piece, left to right; the caller
// appends the end.
void tessellate(const Piece& p, float tolerance, std::vector<FloatPoint>& out);

} // namespace BezierPieces
