#include "curve/3OrderCurve.h"
#include <cstddef>
#include <cstdint>

C3OrderCurve::C3OrderCurve(SegmentType type, CControlPoint* p0, CControlPoint* p1, CControlPoint* p2,
                           CControlPoint* p3, SegmentClass objectKind)
    : controlPoints{p0, p1, p2, p3}, type(type), objectKind(objectKind) {
    setType(type); // same type: no point moves, each learns its segment's type
}

C3OrderCurve::C3OrderCurve(const C3OrderCurve& source, SegmentType newType, SegmentClass objectKind)
    : controlPoints(source.controlPoints), type(source.type), objectKind(objectKind) {
    setType(newType);
}

bool C3OrderCurve::tryEvaluate(float inputDb, float& outputDb) {
    outputDb = evaluate(inputDb);
    return true;
}

void C3OrderCurve::setType(SegmentType newType) {
    if (type == kLine && newType != kLine) alignInnerToChord();
    else if (type == kBezier && newType == kPolyline) orderInnerForPolyline();
    type = newType;
    controlPoints[0]->setSegmentType(newType, 'r');
    for (int i = 1; i < 4; ++i) controlPoints[i]->setSegmentType(newType, 'l');
}

void C3OrderCurve::drawOutline(VSTGUI::CDrawContext* ctx) {
    for (std::size_t i = 0; i < outline.size(); ++i) {
        // Truncation toward zero, as every pixel conversion of the curve.
        const VSTGUI::CPoint p(static_cast<int32_t>(outline[i].x), static_cast<int32_t>(outline[i].y));
        if (i == 0) ctx->moveTo(p);
        else ctx->lineTo(p);
    }
    outline.clear();
}

// A line turned into a polyline or Bezier keeps its drawn shape at first.
void C3OrderCurve::alignInnerToChord() {
    const FloatPoint p0 = *controlPoints[0]->pixelPosition;
    const FloatPoint p3 = *controlPoints[3]->pixelPosition;
    const float dx = p3.x - p0.x;
    const float slope = (p3.y - p0.y) / dx;
    const float intercept = p3.y - slope * p3.x;
    for (int i = 1; i <= 2; ++i) {
        const float x = p0.x + i * dx / 3.0f;
        controlPoints[i]->setPosition(x, slope * x + intercept);
    }
}

// Point 1 ends left of or level with point 2, and not below it.
void C3OrderCurve::orderInnerForPolyline() {
    const FloatPoint a = *controlPoints[1]->pixelPosition;
    const FloatPoint b = *controlPoints[2]->pixelPosition;
    if (a.x > b.x && a.y < b.y) {
        controlPoints[1]->setPosition(b.x, b.y);
        controlPoints[2]->setPosition(a.x, a.y);
        return;
    }
    if (a.x > b.x) {
        controlPoints[1]->setPosition(b.x, a.y);
        controlPoints[2]->setPosition(a.x, b.y);
    }
    if (a.y < b.y) {
        controlPoints[1]->setPosition(a.x, b.y);
        controlPoints[2]->setPosition(b.x, a.y);
    }
}
