#include "curve/MiddleControlPoint.h"
#include <cmath>

namespace {

// r0, r1: the left and right limit of a vertex or handle.
float middleClampX(float x, FloatPoint* l, FloatPoint* r, FloatPoint*, FloatPoint*) { return xRule(x, l->x, r->x); }
float middleClampY(float y, FloatPoint* l, FloatPoint* r, FloatPoint*, FloatPoint*) { return yRule(y, l->y, r->y); }

float distance(const FloatPoint& a, const FloatPoint& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

CMiddleControlPoint::CMiddleControlPoint(bool linkable, uint16_t index, float x, float y, float left, float right,
                                         float top, float bottom, SegmentType segmentType)
    : CControlPoint(linkable, index, x, y, left, right, top, bottom, kInteriorPointColour), xClamp(unclamped),
      yClamp(unclamped), segmentType(segmentType) {}

bool CMiddleControlPoint::checkX(float x) {
    if (x < leftAnchor->x) { pixelPosition->x = leftAnchor->x; return false; }
    if (x > rightAnchor->x) { pixelPosition->x = rightAnchor->x; return false; }
    return true;
}

bool CMiddleControlPoint::checkY(float y) {
    if (y > leftAnchor->y) { pixelPosition->y = leftAnchor->y; return false; }
    if (y < rightAnchor->y) { pixelPosition->y = rightAnchor->y; return false; }
    return true;
}

float CMiddleControlPoint::clampX(float x) { return xRule(x, leftAnchor->x, rightAnchor->x); }

float CMiddleControlPoint::clampY(float y) { return yRule(y, leftAnchor->y, rightAnchor->y); }

void CMiddleControlPoint::link(CControlPoint* a, CControlPoint* b) {
    // The anchor is the end point (index a multiple of 3), the partner the other.
    const bool aIsAnchor = a->index % 3 == 0;
    anchor = aIsAnchor ? a : b;
    partner = dynamic_cast<CMiddleControlPoint*>(aIsAnchor ? b : a);
    anchorDistance = distanceToAnchor();
}

FloatPoint* CMiddleControlPoint::moveTo(float x, float y) {
    x = xClamp(x, leftLimit, rightLimit, nullptr, nullptr);
    y = yClamp(y, leftLimit, rightLimit, nullptr, nullptr);
    *pixelPosition = {x, y};
    updateLevelPosition();
    if (linked && partner && partner->linked && anchor) {
        anchorDistance = distanceToAnchor();
        partner->followPartner(x, y, anchor->pixelPosition->x, anchor->pixelPosition->y);
    }
    return pixelPosition;
}

void CMiddleControlPoint::followPartner(float px, float py, float ax, float ay) {
    const float dx = ax - px;
    const float dy = ay - py;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0f) return; // the partner sits on the anchor: no direction
    const float x = clampX(ax + anchorDistance * (dx / len));
    const float y = clampY(ay + anchorDistance * (dy / len));
    *pixelPosition = {x, y};
    updateLevelPosition();
}

void CMiddleControlPoint::setPosition(float x, float y) {
    *pixelPosition = {x, y};
    anchorDistance = distanceToAnchor();
}

void CMiddleControlPoint::updateSpan() {
    const int16_t b = 3 * (index / 3);
    const bool swingsPartner = linkable && segmentType == kBezier && partner && partner->segmentType == kBezier;
    if (!swingsPartner) {
        spanFirst = b;
        spanLast = b + 3;
    } else if (index % 3 == 1) {
        spanFirst = b - 3;
        spanLast = b + 3;
    } else {
        spanFirst = b;
        spanLast = b + 6;
    }
}

void CMiddleControlPoint::getLinkedIndices(int16_t* a, int16_t* b) const {
    if (partner) *a = partner->index;
    if (anchor) *b = anchor->index;
}

void CMiddleControlPoint::setReferences(FloatPoint* p0, FloatPoint* p1, FloatPoint*, FloatPoint*) {
    leftAnchor = p0;
    rightAnchor = p1;
}

void CMiddleControlPoint::setLeftReferences(FloatPoint* a, FloatPoint*) { leftAnchor = a; }

void CMiddleControlPoint::setRightReferences(FloatPoint* a, FloatPoint*) { rightAnchor = a; }

void CMiddleControlPoint::setSibling(FloatPoint* p) { sibling = p; }

void CMiddleControlPoint::draw(VSTGUI::CDrawContext* ctx) {
    if (visible) CControlPoint::draw(ctx);
}

void CMiddleControlPoint::setSegmentType(SegmentType type, char) {
    segmentType = type;
    const bool first = index % 3 == 1;
    switch (type) {
    case kLine:
        xClamp = yClamp = unclamped;
        visible = false;
        linked = false;
        break;
    case kPolyline:
        leftLimit = first ? leftAnchor : sibling;
        rightLimit = first ? sibling : rightAnchor;
        xClamp = middleClampX;
        yClamp = middleClampY;
        visible = true;
        linked = false;
        break;
    case kBezier:
        leftLimit = leftAnchor;
        rightLimit = rightAnchor;
        xClamp = middleClampX;
        yClamp = middleClampY;
        visible = true;
        linked = linkable;
        break;
    default:
        break;
    }
    updateSpan();
    if (partner && partner != this) partner->updateSpan();
    moveTo(pixelPosition->x, pixelPosition->y);
}

float CMiddleControlPoint::distanceToAnchor() const {
    return anchor ? distance(*pixelPosition, *anchor->pixelPosition) : 0.0f;
}
