// The structural edits of the transfer curve: splitting a segment, removing
// one, changing a segment's type, and the point-set surgery behind them.
// Each runs on the editor thread inside the curve's edit lock, so the audio
// thread's lookup sees the curve either before or after the whole edit: it
// keeps its last gain while the edit runs and never meets a deleted or
// half-built segment, point, approximation or segment list.
#include "curve/BezierCubic.h"
#include "curve/BezierPieces.h"
#include "curve/ControlPointSet.h"
#include "curve/MiddleControlPoint.h"
#include "curve/OuterControlPoint.h"
#include "curve/PiecewiseLinearCurve.h"
#include "curve/SegmentGaps.h"
#include "curve/StaticCurve.h"
#include <algorithm>

namespace {

FloatPoint middle(const FloatPoint& a, const FloatPoint& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Whether both halves of a split at t keep the gaps, at the positions the
// segment's split gives them: de Casteljau for a Bezier, the edge midpoints
// for a polyline; a line's halves only need their ends apart.
bool splitKeepsGaps(const C3OrderCurve* s, float t) {
    BezierPieces::Piece p;
    for (int i = 0; i < 4; ++i) p[i] = *s->getControlPoint(i)->pixelPosition;
    std::array<FloatPoint, 7> halves;
    if (s->getType() == kBezier) halves = BezierPieces::split(p, t);
    else if (s->getType() == kPolyline)
        halves = {p[0], middle(p[0], p[1]), p[1], middle(p[1], p[2]), p[2], middle(p[2], p[3]), p[3]};
    else halves = {p[0], p[0], p[0], middle(p[0], p[3]), p[3], p[3], p[3]}; // interior points unused
    return keepsGaps(s->getType(), halves[0].x, halves[1].x, halves[2].x, halves[3].x) &&
           keepsGaps(s->getType(), halves[3].x, halves[4].x, halves[5].x, halves[6].x);
}

// Whether the interior points keep the gaps where a type change puts them:
// a line's on the thirds of its chord, a Bezier's handles ordered into vertices.
bool typeChangeKeepsGaps(const C3OrderCurve* s, SegmentType type) {
    float x[4];
    for (int i = 0; i < 4; ++i) x[i] = s->getControlPoint(i)->pixelPosition->x;
    if (s->getType() == kLine) {
        const float dx = x[3] - x[0];
        return keepsGaps(type, x[0], x[0] + dx / 3.0f, x[0] + 2 * dx / 3.0f, x[3]);
    }
    return keepsGaps(type, x[0], std::min(x[1], x[2]), std::max(x[1], x[2]), x[3]);
}

// Linking or unlinking handle pairs changes the spans of a segment's two
// interior points and of their partners across the joints; their span
// bounds follow.
void refreshHandleSpanBounds(CControlPointSet* set, const C3OrderCurve* segment) {
    int16_t l = int16_t(segment->getControlPoint(1)->index);
    for (int16_t i : {int16_t(l - 2), l, int16_t(l + 1), int16_t(l + 3)}) set->updateSpanBoundsAt(i);
}

} // namespace

CControlPoint* CStaticCurve::splitSegment(uint16_t pointIndex, float t, FloatPoint* out1, FloatPoint* out2) {
    EditLock guard(*this);
    int16_t d = findSegment(controlPointSet->getPoint(pointIndex));
    if (d < 0 || !splitKeepsGaps(segments[d], t)) return nullptr;
    C3OrderCurve* old = segments[d];
    CControlPoint* p2 = old->getControlPoint(2);
    CControlPoint* p3 = old->getControlPoint(3);
    SegmentType type = old->getType();

    FloatPoint positions[3];
    old->split(t, positions);
    auto [r0, s, r1] = controlPointSet->insertSplitPoints(positions, p2, type);

    C3OrderCurve* right;
    if (old->getObjectKind() == SegmentClass::bezierCubic) {
        right = new CBezierCubic(s, r1, p2, p3);
        right->setPrecision(old->getPrecision());
    } else {
        right = new CPiecewiseLinearCurve(type, s, r1, p2, p3);
    }
    old->setControlPoint(2, r0);
    old->setControlPoint(3, s);
    old->setType(type);
    insertSegment(right, d + 1 < segmentCount ? segments[d + 1] : nullptr);

    if (out1) *out1 = joints[d + 1];
    if (out2) *out2 = joints[d];
    rebuildBreakpoints();
    return s;
}

void CStaticCurve::insertSegment(C3OrderCurve* segment, C3OrderCurve* before) {
    EditLock guard(*this);
    // Null (or a segment not in the chain) appends.
    auto at = std::find(segments.begin(), segments.end(), before);
    size_t p = size_t(at - segments.begin());
    segments.insert(at, segment);
    // The segment in front now ends where the new one starts; at the very
    // front, the new segment's own end is the entry.
    if (p > 0) {
        joints.insert(joints.begin() + (p - 1), *segment->getControlPoint(0)->pixelPosition);
    } else {
        joints.insert(joints.begin(), *segment->getControlPoint(3)->pixelPosition);
    }
    ++segmentCount;
}

CControlPoint* CStaticCurve::removeSegment(uint16_t pointIndex, FloatPoint* out1, FloatPoint* out2) {
    EditLock guard(*this);
    int16_t d = findSegment(controlPointSet->getPoint(pointIndex));
    if (d < 0 || segmentCount < 2) return nullptr; // a single segment stays

    uint16_t e, f;
    if (d == 0) {
        e = 3;
        f = 1;
        CControlPoint* q = segments[0]->getControlPoint(1);
        FloatPoint target = *segments[1]->getControlPoint(1)->pixelPosition;
        q->setPosition(target.x, target.y);
        segments[1]->setControlPoint(0, segments[0]->getControlPoint(0));
        segments[1]->setControlPoint(1, q);
    } else {
        e = uint16_t(3 * d);
        f = uint16_t(d - 1);
        CControlPoint* q = segments[d]->getControlPoint(2);
        FloatPoint target = *segments[f]->getControlPoint(2)->pixelPosition;
        q->setPosition(target.x, target.y);
        segments[f]->setControlPoint(2, q);
        segments[f]->setControlPoint(3, segments[d]->getControlPoint(3));
    }
    controlPointSet->removeJoint(e);
    segments[f]->setType(segments[f]->getType());
    // The type notification can unlink q from a partner it had across the
    // removed joint: the spans change after removeJoint set the bounds, which
    // could then still point at a deleted point.
    refreshHandleSpanBounds(controlPointSet, segments[f]);

    delete segments[d];
    segments.erase(segments.begin() + d);
    size_t g = d == 0 ? 0 : size_t(d - 1);
    joints.erase(joints.begin() + g);
    --segmentCount;

    if (out1) *out1 = joints[g];
    if (out2 && g + 1 < joints.size()) *out2 = joints[g + 1];
    rebuildBreakpoints();
    return controlPointSet->getPoint(e);
}

// The new type's clamps can push an end point (a joint next to a narrow
// segment keeps its 4 px from the new handles or vertices), so every change
// republishes the breakpoints.
std::vector<CControlPoint*> CStaticCurve::changeSegmentType(uint16_t pointIndex, int16_t type) {
    EditLock guard(*this);
    int16_t d = findSegment(controlPointSet->getPoint(pointIndex));
    if (d < 0) return {};
    if (segments[d]->getType() != type && !typeChangeKeepsGaps(segments[d], type)) return {};
    return applySegmentType(uint16_t(d), type);
}

// The type change itself, whatever the gaps; the caller holds the lock.
std::vector<CControlPoint*> CStaticCurve::applySegmentType(uint16_t d, int16_t type) {
    std::vector<CControlPoint*> out;
    C3OrderCurve* s = segments[d];
    C3OrderCurve* replacement;
    if (type == kLine || type == kPolyline) {
        if (s->getObjectKind() == SegmentClass::piecewiseLinear) {
            if (s->getType() == type) return out;
            s->setType(type);
            rebuildBreakpoints();
            out.push_back(s->getControlPoint(1));
            return out;
        }
        replacement = new CPiecewiseLinearCurve(*s, type);
        segments[d] = replacement;
        delete s;
        rebuildBreakpoints();
        out.push_back(replacement->getControlPoint(1));
    } else {
        if (s->getObjectKind() == SegmentClass::bezierCubic) return out;
        replacement = new CBezierCubic(*s);
        segments[d] = replacement;
        delete s;
        rebuildBreakpoints();
        if (d > 0 && segments[d - 1]->getType() == kBezier) out.push_back(replacement->getControlPoint(0));
        if (d + 1 < segmentCount && segments[d + 1]->getType() == kBezier) {
            out.push_back(replacement->getControlPoint(3));
        }
        if (out.empty()) {
            out.push_back(replacement->getControlPoint(1));
            return out;
        }
    }
    refreshHandleSpanBounds(controlPointSet, replacement);
    return out;
}

std::array<CControlPoint*, 3> CControlPointSet::insertSplitPoints(const FloatPoint positions[3], CControlPoint* before,
                                                                  int16_t type) {
    CEditLock::Guard guard(editLock);
    uint16_t n = getPointCount();
    const CControlPoint* first = points[0];
    // Temporary indices that put the joint in class 0 and the handles in
    // classes 2 and 1, which is how link tells an anchor from a partner.
    const uint16_t temporary[3] = {uint16_t(n + 1), uint16_t(n + 2), n};
    auto created = createSplitPoints(first->left, first->right, first->top, first->bottom, temporary, type, positions);
    uint16_t c = insertPointsBefore(before, created);
    wireSplitPoints(c);
    renumber();
    updateSpanBounds(int16_t(c - 3), int16_t(c + 5));
    rebuildPositionTable();
    return created;
}

std::array<CControlPoint*, 3> CControlPointSet::createSplitPoints(float left, float right, float top, float bottom,
                                                                  const uint16_t indices[3], int16_t type,
                                                                  const FloatPoint positions[3]) {
    return {new CMiddleControlPoint(true, indices[0], positions[0].x, positions[0].y, left, right, top, bottom, type),
            new COuterControlPoint(indices[1], positions[1].x, positions[1].y, left, right, top, bottom, true, type,
                                   type),
            new CMiddleControlPoint(true, indices[2], positions[2].x, positions[2].y, left, right, top, bottom, type)};
}

uint16_t CControlPointSet::insertPointsBefore(CControlPoint* at, const std::array<CControlPoint*, 3>& list) {
    CEditLock::Guard guard(editLock);
    auto where = std::find(points.begin(), points.end(), at);
    uint16_t index = uint16_t(where - points.begin());
    points.insert(where, list.begin(), list.end());
    return index;
}

void CControlPointSet::wireSplitPoints(uint16_t c) {
    CEditLock::Guard guard(editLock);
    CControlPoint *p0 = points[c - 2], *p1 = points[c - 1], *r0 = points[c], *s = points[c + 1];
    CControlPoint *r1 = points[c + 2], *p2 = points[c + 3], *p3 = points[c + 4];
    p1->setSibling(r0->pixelPosition);
    p2->setSibling(r1->pixelPosition);
    p1->setRightReferences(s->pixelPosition, nullptr);
    p2->setLeftReferences(s->pixelPosition, nullptr);
    p0->setRightReferences(p1->pixelPosition, r0->pixelPosition);
    p3->setLeftReferences(r1->pixelPosition, p2->pixelPosition);
    r0->setSibling(p1->pixelPosition);
    r1->setSibling(p2->pixelPosition);
    r0->setReferences(p0->pixelPosition, s->pixelPosition, nullptr, nullptr);
    r1->setReferences(s->pixelPosition, p3->pixelPosition, nullptr, nullptr);
    r0->link(r1, s);
    r1->link(r0, s);
    s->setReferences(p1->pixelPosition, r1->pixelPosition, r0->pixelPosition, p2->pixelPosition);
    s->link(r0, r1);
}

void CControlPointSet::removeJoint(uint16_t e) {
    CEditLock::Guard guard(editLock);
    CControlPoint *l = points[e - 3], *a = points[e - 2], *b = points[e + 2], *r = points[e + 3];
    a->setSibling(b->pixelPosition);
    b->setSibling(a->pixelPosition);
    a->setRightReferences(r->pixelPosition, nullptr);
    b->setLeftReferences(l->pixelPosition, nullptr);
    a->spanBounds->last = r->pixelPosition;
    l->setRightReferences(a->pixelPosition, b->pixelPosition);
    r->setLeftReferences(a->pixelPosition, b->pixelPosition);
    l->spanBounds->last = r->pixelPosition;
    r->spanBounds->first = l->pixelPosition;

    auto gone = points.begin() + (e - 1);
    // A deleted point must not stay selected: the parameter thread routes
    // precisions through the selection.
    if (std::find(gone, gone + 3, selected) != gone + 3) setSelected(nullptr);
    for (auto it = gone; it != gone + 3; ++it) delete *it;
    points.erase(gone, gone + 3);
    renumber();
    for (int i : {e - 4, e - 1, e + 1}) updateSpanBoundsAt(int16_t(i));
    rebuildPositionTable();
}

// ---- the curve as data ------------------------------------------------------

CurvePlot CStaticCurve::getPlot() const {
    const CControlPoint* p = controlPointSet->getPoint(0);
    return {p->left, p->right, p->top, p->bottom};
}

CurveShape CStaticCurve::getShape() {
    EditLock guard(*this);
    CurveShape shape;
    shape.first = *segments[0]->getControlPoint(0)->pixelPosition;
    for (uint16_t i = 0; i < segmentCount; ++i) {
        const C3OrderCurve* s = segments[i];
        CurveShape::Segment g;
        g.type = s->getType();
        g.inner[0] = *s->getControlPoint(1)->pixelPosition;
        g.inner[1] = *s->getControlPoint(2)->pixelPosition;
        g.end = *s->getControlPoint(3)->pixelPosition;
        if (g.type == kBezier) g.precision = s->getPrecision();
        shape.segments.push_back(g);
    }
    return shape;
}

// Every point straight where it goes, past the clamps (the shape obeys
// them), with its level from its pixels as a move gives it.
void CStaticCurve::placePoints(const std::vector<FloatPoint>& pixels) {
    for (uint16_t i = 0; i < pixels.size(); ++i) {
        CControlPoint* p = controlPointSet->getPoint(i);
        *p->pixelPosition = pixels[i];
        p->updateLevelPosition();
    }
    // The handles' distances to their joints, once all sit in place.
    for (uint16_t i = 0; i < pixels.size(); ++i)
        if (i % 3 != 0) controlPointSet->getPoint(i)->setPosition(pixels[i].x, pixels[i].y);
}

// The identity with as many lines, placed, retyped (the type changes'
// clamps work on the placed ends), placed again past what the clamps moved,
// then the Bezier precisions and the breakpoints. A line's hidden interior
// points sit on its ends, where the ends' moves keep them.
std::unique_ptr<CStaticCurve> CStaticCurve::buildLike(const CurveShape& shape) const {
    const CurvePlot plot = getPlot();
    const auto count = uint16_t(shape.segments.size());
    auto built = std::make_unique<CStaticCurve>(
        new CControlPointSet(plot.left, plot.right, plot.top, plot.bottom, count));
    std::vector<FloatPoint> pixels{shape.first};
    for (const CurveShape::Segment& g : shape.segments) {
        const FloatPoint a = pixels.back(), d = g.end;
        if (g.type == kLine) {
            pixels.push_back(a);
            pixels.push_back(d);
        } else {
            pixels.push_back(g.inner[0]);
            pixels.push_back(g.inner[1]);
        }
        pixels.push_back(d);
    }
    built->placePoints(pixels);
    for (uint16_t i = 0; i < count; ++i)
        if (shape.segments[i].type != kLine) built->applySegmentType(i, shape.segments[i].type);
    built->placePoints(pixels);
    for (uint16_t i = 0; i < count; ++i) {
        C3OrderCurve* s = built->segments[i];
        if (s->getType() == kBezier) s->setPrecision(shape.segments[i].precision);
        s->recompute();
        built->joints[i] = *s->getControlPoint(3)->pixelPosition;
    }
    built->rebuildBreakpoints();
    return built;
}

void CStaticCurve::replaceWith(std::unique_ptr<CStaticCurve> other) {
    std::unique_ptr<CStaticCurve> older; // freed after the lock
    EditLock guard(*this);
    EditLock otherGuard(*other);
    controlPointSet->swapPoints(*other->controlPointSet);
    segments.swap(other->segments);
    std::swap(segmentCount, other->segmentCount);
    joints.swap(other->joints);
    activeBreakpoints.swap(other->activeBreakpoints);
    spareBreakpoints.swap(other->spareBreakpoints);
    std::swap(lastOutputLevel, other->lastOutputLevel);
    // Inside the lock: a writer that holds it and then reads the generation
    // knows whether its points are still the curve's.
    generation.fetch_add(1, std::memory_order_release);
    older = std::move(replaced);
    replaced = std::move(other);
}
