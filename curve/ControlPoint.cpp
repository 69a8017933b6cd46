#include "curve/ControlPoint.h"
#include <cmath>

float xRule(float x, float maxLeftX, float minRightX) {
    if (x < maxLeftX + 8.0f) return maxLeftX + 4.0f;
    if (x > minRightX - 8.0f) return minRightX - 4.0f;
    return x;
}

float yRule(float y, float minLeftY, float maxRightY) {
    if (y > minLeftY) return minLeftY;
    if (y < maxRightY) return maxRightY;
    return y;
}

CControlPoint::CControlPoint(bool linkable, uint16_t index, float x, float y, float left, float right,
                             float top, float bottom, VSTGUI::CColor colour)
    : pixelPosition(new FloatPoint{x, y}), levelPosition(new FloatPoint), spanBounds(new SpanBounds),
      left(left), top(top), right(right), bottom(bottom), index(index), linked(linkable),
      linkable(linkable), colour(colour) {
    updateLevelPosition();
}

CControlPoint::~CControlPoint() {
    delete pixelPosition;
    delete levelPosition;
    delete spanBounds;
}

void CControlPoint::link(CControlPoint*, CControlPoint*) {}

void CControlPoint::refreshPosition() { moveTo(pixelPosition->x, pixelPosition->y); }

void CControlPoint::setPosition(float, float) {}

void CControlPoint::setSpanBounds(FloatPoint* first, FloatPoint* last) {
    spanBounds->first = first;
    spanBounds->last = last;
}

bool CControlPoint::isVisible() const { return visible; }

void CControlPoint::getLinkedIndices(int16_t*, int16_t*) const {}

void CControlPoint::setLeftReferences(FloatPoint*, FloatPoint*) {}

void CControlPoint::setRightReferences(FloatPoint*, FloatPoint*) {}

void CControlPoint::setSibling(FloatPoint*) {}

void CControlPoint::draw(VSTGUI::CDrawContext* ctx) {
    ctx->setFrameColor(colour);
    const float h = handleHalfSize;
    // Truncation toward zero, as every pixel conversion of the curve.
    const int32_t x0 = static_cast<int32_t>(pixelPosition->x - h);
    const int32_t y0 = static_cast<int32_t>(pixelPosition->y - h);
    const int32_t x1 = static_cast<int32_t>(pixelPosition->x + h);
    const int32_t y1 = static_cast<int32_t>(pixelPosition->y + h);
    ctx->moveTo(VSTGUI::CPoint(x0, y0));
    ctx->lineTo(VSTGUI::CPoint(x1 - 1, y0));
    ctx->lineTo(VSTGUI::CPoint(x1 - 1, y1 - 1));
    ctx->lineTo(VSTGUI::CPoint(x0, y1 - 1));
    ctx->lineTo(VSTGUI::CPoint(x0, y0));
}

void CControlPoint::setSegmentType(SegmentType, char) {}

void CControlPoint::updateLevelPosition() {
    const float q = (pixelPosition->x - left) / (right - left);
    const float r = 1.0f - (pixelPosition->y - top) / (bottom - top);
    levelPosition->x = 60.0f * q - 60.0f;
    levelPosition->y = 60.0f * r - 60.0f;
}
