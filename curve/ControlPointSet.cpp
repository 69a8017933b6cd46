#include "curve/ControlPointSet.h"
#include "curve/FirstControlPoint.h"
#include "curve/LastControlPoint.h"
#include "curve/MiddleControlPoint.h"
#include "curve/OuterControlPoint.h"
#include <algorithm>

CControlPointSet::CControlPointSet(float left, float right, float top, float bottom, uint16_t segments) {
    const int n = 3 * std::clamp<int>(segments, 1, 21844) + 1; // indices stay 16-bit
    const float last = static_cast<float>(n - 1);
    for (int i = 0; i < n; ++i) {
        const float x = left + (static_cast<float>(i) / last) * (right - left);
        const float y = top + (static_cast<float>(n - 1 - i) / last) * (bottom - top);
        const uint16_t index = static_cast<uint16_t>(i);
        CControlPoint* p;
        if (i == 0) p = new CFirstControlPoint(index, x, y, left, right, top, bottom);
        else if (i == n - 1) p = new CLastControlPoint(index, y, left, right, top, bottom);
        else if (i % 3 == 0) p = new COuterControlPoint(index, x, y, left, right, top, bottom, true, kLine, kLine);
        else p = new CMiddleControlPoint(i != 1 && i != n - 2, index, x, y, left, right, top, bottom, kLine);
        points.push_back(p);
    }
    wireReferences();
    rebuildPositionTable();
    linkPartners();
    for (CControlPoint* p : points)
        if (p->index % 3 != 0) p->updateSpan();
    updateSpanBounds(0, static_cast<int16_t>(points.size() - 1));
}

CControlPointSet::~CControlPointSet() {
    for (CControlPoint* p : points) delete p;
}

void CControlPointSet::swapPoints(CControlPointSet& other) {
    points.swap(other.points);
    pixelPositions.swap(other.pixelPositions);
    selected = other.selected = nullptr;
    grabOffsetX = grabOffsetY = other.grabOffsetX = other.grabOffsetY = 0;
}

void CControlPointSet::setSelected(CControlPoint* p) {
    CEditLock::Guard guard(editLock);
    selected = p;
}

bool CControlPointSet::isHit(const CControlPoint* p, float x, float y) const {
    const float h = hitHalfSize;
    const FloatPoint& q = *p->pixelPosition;
    return p->isVisible() && q.x - h <= x && x <= q.x + h && q.y - h <= y && y <= q.y + h;
}

CControlPoint* CControlPointSet::hitTest(float x, float y) {
    for (CControlPoint* p : points) {
        if (isHit(p, x, y)) {
            grabOffsetX = static_cast<int16_t>(x - p->pixelPosition->x);
            grabOffsetY = static_cast<int16_t>(y - p->pixelPosition->y);
            return p;
        }
    }
    return nullptr;
}

void CControlPointSet::hitTestAll(float x, float y, int16_t* out) const {
    int16_t count = 0;
    for (CControlPoint* p : points)
        if (isHit(p, x, y)) out[++count] = static_cast<int16_t>(p->index);
    out[0] = count;
}

void CControlPointSet::dragSelected(float x, float y) {
    CEditLock::Guard guard(editLock);
    if (!selected) return; // nothing picked: nothing to drag
    selected->moveTo(x - grabOffsetX, y - grabOffsetY);
}

VSTGUI::CRect CControlPointSet::affectedRect(const CControlPoint* p) const {
    const FloatPoint& first = *p->spanBounds->first;
    const FloatPoint& last = *p->spanBounds->last;
    const float h = hitHalfSize;
    return VSTGUI::CRect(static_cast<int32_t>(first.x - h) - 20, static_cast<int32_t>(last.y - h) - 20,
                         static_cast<int32_t>(last.x + h) + 20, static_cast<int32_t>(first.y + h) + 20);
}

void CControlPointSet::drawAll(VSTGUI::CDrawContext* ctx) const {
    for (CControlPoint* p : points) p->draw(ctx);
}

void CControlPointSet::wireReferences() {
    for (size_t j = 0; j < points.size(); ++j) wirePoint(static_cast<uint16_t>(j));
}

void CControlPointSet::wirePoint(uint16_t j) {
    const size_t n = points.size();
    auto pos = [this](size_t i) { return points[i]->pixelPosition; };
    CControlPoint* p = points[j];
    if (j == 0) {
        p->setReferences(nullptr, pos(1), nullptr, pos(2));
    } else if (j == n - 1) {
        p->setReferences(pos(j - 2), nullptr, pos(j - 1), nullptr);
    } else if (j % 3 == 0) {
        p->setReferences(pos(j - 2), pos(j + 1), pos(j - 1), pos(j + 2));
    } else if (j % 3 == 1) {
        p->setSibling(pos(j + 1));
        p->setReferences(pos(j - 1), pos(j + 2), nullptr, nullptr);
    } else {
        p->setSibling(pos(j - 1));
        p->setReferences(pos(j - 2), pos(j + 1), nullptr, nullptr);
    }
}

void CControlPointSet::rebuildPositionTable() {
    pixelPositions.clear();
    for (CControlPoint* p : points) pixelPositions.push_back(p->pixelPosition);
}

void CControlPointSet::linkPartners() {
    const size_t n = points.size();
    auto& pt = points;
    if (n <= 4) {
        pt[1]->link(pt[1], pt[1]);
        pt[2]->link(pt[2], pt[2]);
        return;
    }
    pt[1]->link(pt[1], pt[1]);
    pt[2]->link(pt[3], pt[4]);
    for (size_t i = 4; i + 5 < n; i += 3) {
        pt[i]->link(pt[i - 2], pt[i - 1]);
        pt[i + 1]->link(pt[i + 2], pt[i + 3]);
    }
    pt[n - 3]->link(pt[n - 5], pt[n - 4]);
    pt[n - 2]->link(pt[n - 2], pt[n - 2]);
    for (size_t j = 3; j + 3 < n; j += 3) pt[j]->link(pt[j - 1], pt[j + 1]);
}

void CControlPointSet::updateSpanBounds(int16_t first, int16_t last) {
    const int n = static_cast<int>(points.size());
    for (int i = std::max<int>(first, 0); i <= std::min<int>(last, n - 1); ++i) updateSpanBoundsAt(static_cast<int16_t>(i));
}

void CControlPointSet::updateSpanBoundsAt(int16_t i) {
    if (i < 0 || i >= static_cast<int>(points.size())) return;
    CControlPoint* p = points[i];
    const int last = static_cast<int>(points.size()) - 1;
    // Spans stay inside the curve; the clamp only guards against a stale span.
    const int f = std::clamp<int>(p->spanFirst, 0, last);
    const int l = std::clamp<int>(p->spanLast, 0, last);
    p->setSpanBounds(points[f]->pixelPosition, points[l]->pixelPosition);
}

void CControlPointSet::renumber() {
    for (size_t i = 0; i < points.size(); ++i) {
        points[i]->index = static_cast<uint16_t>(i);
        points[i]->updateSpan();
    }
}
