#include "curve/BezierCubic.h"
#include "curve/BezierPieces.h"
#include <stdexcept>

using VSTGUI::CColor;
using VSTGUI::CPoint;

namespace {

constexpr CColor kControlPolygonColour{255, 140, 0, 200};
constexpr CColor kApproximationColour{255, 0, 255, 255};
constexpr CColor kExactCurveColour{0, 0, 255, 255};
constexpr size_t kReservedPoints = 28;

// The editor's fixed plot: -60..0 dB over 300 px, x from 100, y up from 370.
FloatPoint levelToPixel(const FloatPoint& level) {
    return {(level.x + 60.0f) * 300.0f / 60.0f + 100.0f, 370.0f - (level.y + 60.0f) * 300.0f / 60.0f};
}

CPoint truncated(const FloatPoint& p) { return CPoint(int32_t(p.x), int32_t(p.y)); }

void drawPolyline(VSTGUI::CDrawContext* ctx, const FloatPoint* points, size_t count) {
    if (count == 0) return;
    ctx->moveTo(truncated(points[0]));
    for (size_t i = 1; i < count; ++i) ctx->lineTo(truncated(points[i]));
}

BezierPieces::Piece pixelPiece(const std::array<CControlPoint*, 4>& points) {
    return {*points[0]->pixelPosition, *points[1]->pixelPosition, *points[2]->pixelPosition,
            *points[3]->pixelPosition};
}

} // namespace

CBezierCubic::CBezierCubic(CControlPoint* p0, CControlPoint* p1, CControlPoint* p2, CControlPoint* p3)
    : C3OrderCurve(kBezier, p0, p1, p2, p3, SegmentClass::bezierCubic) {
    reserveBuffers();
}

CBezierCubic::CBezierCubic(const C3OrderCurve& source) : C3OrderCurve(source, kBezier, SegmentClass::bezierCubic) {
    reserveBuffers();
}

void CBezierCubic::reserveBuffers() {
    outline.reserve(kReservedPoints);
    approxBufferA.reserve(kReservedPoints);
    approxBufferB.reserve(kReservedPoints);
    approxOutline.reserve(kReservedPoints);
}

void CBezierCubic::setPrecision(float p) {
    precision = p;
    recompute();
}

bool CBezierCubic::tryEvaluate(float inputDb, float& outputDb) {
    return BezierPieces::evaluate(activeApprox->data(), activeApprox->size(), inputDb, outputDb);
}

float CBezierCubic::evaluate(float inputDb) {
    float outputDb = 0.0f;
    if (!tryEvaluate(inputDb, outputDb)) throw std::out_of_range("input level outside the Bezier approximation");
    return outputDb;
}

void CBezierCubic::recompute() {
    spareApprox->clear();
    BezierPieces::Piece level;
    for (int i = 0; i < 4; ++i) level[i] = *controlPoints[i]->levelPosition;
    BezierPieces::approximate(level, precision, *spareApprox);
    spareApprox->push_back(level[3]);
    approxOutline = *spareApprox;
    std::swap(activeApprox, spareApprox);

    for (auto& p : approxOutline) p = levelToPixel(p);
    for (size_t k = 0; k + 3 < approxOutline.size(); k += 3) {
        BezierPieces::tessellate({approxOutline[k], approxOutline[k + 1], approxOutline[k + 2], approxOutline[k + 3]},
                                 flatnessTolerance, outline);
    }
    outline.push_back(*controlPoints[3]->pixelPosition);
    approxOutline.swap(outline);
    outline.clear();
}

void CBezierCubic::buildOutline() {
    BezierPieces::tessellate(pixelPiece(controlPoints), flatnessTolerance, outline);
    outline.push_back(*controlPoints[3]->pixelPosition);
}

CControlPoint* CBezierCubic::split(float t, FloatPoint out[3]) {
    auto s = BezierPieces::split(pixelPiece(controlPoints), t);
    out[0] = s[2];
    out[1] = s[3];
    out[2] = s[4];
    controlPoints[1]->setPosition(s[1].x, s[1].y);
    controlPoints[2]->setPosition(s[5].x, s[5].y);
    return controlPoints[2];
}

void CBezierCubic::draw(VSTGUI::CDrawContext* ctx) {
    buildOutline();

    ctx->setFrameColor(kControlPolygonColour);
    ctx->setLineStyle(VSTGUI::kLineOnOffDash);
    BezierPieces::Piece polygon = pixelPiece(controlPoints);
    drawPolyline(ctx, polygon.data(), polygon.size());
    ctx->setFrameColor(kExactCurveColour);
    ctx->setLineStyle(VSTGUI::kLineSolid);

    ctx->setFrameColor(kApproximationColour);
    drawPolyline(ctx, approxOutline.data(), approxOutline.size());

    ctx->setFrameColor(kExactCurveColour);
    drawOutline(ctx);
}
