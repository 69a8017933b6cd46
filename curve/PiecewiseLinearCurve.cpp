#include "curve/PiecewiseLinearCurve.h"

CPiecewiseLinearCurve::CPiecewiseLinearCurve(SegmentType type, CControlPoint* p0, CControlPoint* p1,
                                             CControlPoint* p2, CControlPoint* p3)
    : C3OrderCurve(type, p0, p1, p2, p3, SegmentClass::piecewiseLinear) {}

CPiecewiseLinearCurve::CPiecewiseLinearCurve(const C3OrderCurve& source, SegmentType newType)
    : C3OrderCurve(source, newType, SegmentClass::piecewiseLinear) {}

void CPiecewiseLinearCurve::buildOutline() {
    outline.clear();
    for (int i = 0; i < 4; ++i)
        if (type == kPolyline || i == 0 || i == 3) outline.push_back(*controlPoints[i]->pixelPosition);
}

float CPiecewiseLinearCurve::evaluate(float inputDb) {
    const FloatPoint p0 = *controlPoints[0]->levelPosition;
    if (type == kLine) return levelOnLine(p0, *controlPoints[3]->levelPosition, inputDb);
    FloatPoint prev = p0;
    for (int i = 1; i < 4; ++i) {
        const FloatPoint p = *controlPoints[i]->levelPosition;
        if (p.x >= inputDb) return levelOnLine(prev, p, inputDb);
        prev = p;
    }
    // Beyond the last vertex (never asked while the breakpoints are current):
    // hold its level, as the curve does above its last point.
    return prev.y;
}

CControlPoint* CPiecewiseLinearCurve::split(float, FloatPoint out[3]) {
    auto mid = [](const FloatPoint& a, const FloatPoint& b) { return FloatPoint{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; };
    const FloatPoint p0 = *controlPoints[0]->pixelPosition;
    const FloatPoint p1 = *controlPoints[1]->pixelPosition;
    const FloatPoint p2 = *controlPoints[2]->pixelPosition;
    const FloatPoint p3 = *controlPoints[3]->pixelPosition;
    if (type == kPolyline) {
        out[0] = p1;
        out[1] = mid(p1, p2);
        out[2] = p2;
        const FloatPoint m01 = mid(p0, p1);
        const FloatPoint m23 = mid(p2, p3);
        controlPoints[1]->setPosition(m01.x, m01.y);
        controlPoints[2]->setPosition(m23.x, m23.y);
    } else {
        out[0] = out[1] = out[2] = mid(p0, p3);
    }
    return controlPoints[2];
}

void CPiecewiseLinearCurve::draw(VSTGUI::CDrawContext* ctx) {
    buildOutline();
    drawOutline(ctx);
}
