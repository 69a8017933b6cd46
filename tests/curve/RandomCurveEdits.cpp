#include "tests/curve/RandomCurveEdits.h"
#include "curve/BezierCubic.h"
#include "curve/FirstControlPoint.h"
#include "curve/LastControlPoint.h"
#include "curve/MiddleControlPoint.h"
#include "curve/OuterControlPoint.h"
#include <cmath>
#include <sstream>
#include <vector>

namespace {

constexpr uint16_t kMaxSegments = 24;

std::string describe(const char* what, int index, float value = NAN) {
    std::ostringstream s;
    s << what << " at point " << index;
    if (!std::isnan(value)) s << " (" << value << ")";
    return s.str();
}

std::string describe(const char* what, const CControlPoint* p) { return describe(what, p->index); }

} // namespace

CControlPoint* RandomCurveEdits::visiblePoint() {
    CControlPointSet* set = curve.getControlPointSet();
    std::vector<CControlPoint*> visible;
    for (uint16_t i = 0; i < set->getPointCount(); ++i)
        if (set->getPoint(i)->isVisible()) visible.push_back(set->getPoint(i));
    return visible[std::uniform_int_distribution<size_t>(0, visible.size() - 1)(random)];
}

void RandomCurveEdits::redrawAround(const CControlPoint* p) {
    curve.drawCurve(&ctx, p, false);
    ctx.ops.clear();
}

void dragStep(CStaticCurve& curve, CControlPoint* p, float x, float y) {
    CStaticCurve::EditLock guard(curve);
    CControlPointSet* set = curve.getControlPointSet();
    set->setSelected(p);
    p->refreshPosition();
    set->dragSelected(x, y);
    if (p->index % 3 == 0) {
        if (p->index + 1 == set->getPointCount()) curve.setLastOutputLevel(p->levelPosition->y);
        curve.moveBreakpoint(p->index / 3, p->levelPosition->x);
    }
}

std::string RandomCurveEdits::drag() {
    CControlPoint* p = visiblePoint();
    float x = std::uniform_real_distribution<float>(60.0f, 440.0f)(random);
    float y = std::uniform_real_distribution<float>(30.0f, 410.0f)(random);
    dragStep(curve, p, x, y);
    redrawAround(p);
    std::ostringstream s;
    s << "drag to (" << x << ", " << y << ")";
    return describe(s.str().c_str(), p->index);
}

std::string RandomCurveEdits::step() {
    int choice = std::uniform_int_distribution<int>(0, 9)(random);
    if (choice < 4) return drag();
    CControlPoint* p = visiblePoint();
    uint16_t index = p->index;
    if (choice < 6 && curve.getSegmentCount() < kMaxSegments) {
        redrawAround(curve.splitSegment(index, 0.5f, nullptr, nullptr));
        return describe("split", index);
    }
    if (choice < 7 && curve.getSegmentCount() > 1) {
        redrawAround(curve.removeSegment(index, nullptr, nullptr));
        return describe("remove", index);
    }
    if (choice < 9) {
        // Bezier half of the time: its approximation is what most needs the exercise.
        int16_t type = int16_t(std::discrete_distribution<int>({1, 1, 2})(random));
        for (CControlPoint* q : curve.changeSegmentType(index, type)) redrawAround(q);
        return describe("type change", index, type);
    }
    float precision = std::uniform_real_distribution<float>(1.0f, 20.0f)(random);
    curve.getControlPointSet()->setSelected(p);
    curve.setSelectedPrecision(precision);
    return describe("precision", index, precision);
}

namespace {

struct Checker {
    CStaticCurve& curve;
    CControlPointSet* set;
    uint16_t n, k;

    SegmentType typeOf(int s) const { return curve.getSegment(uint16_t(s))->getType(); }
    FloatPoint* pos(int i) const { return set->getPoint(uint16_t(i))->pixelPosition; }

    std::string structure() const {
        if (n != 3 * k + 1) return "point count is not 3k + 1";
        for (uint16_t i = 0; i < n; ++i) {
            const CControlPoint* p = set->getPoint(i);
            if (p->index != i) return describe("index differs from position", p);
            if (set->getPixelPositions().size() != n || set->getPixelPositions()[i] != p->pixelPosition)
                return describe("position table entry", p);
            bool roleOk = i == 0                ? dynamic_cast<const CFirstControlPoint*>(p) != nullptr
                          : i + 1 == n          ? dynamic_cast<const CLastControlPoint*>(p) != nullptr
                          : i % 3 == 0          ? dynamic_cast<const COuterControlPoint*>(p) != nullptr
                                                : dynamic_cast<const CMiddleControlPoint*>(p) != nullptr;
            if (!roleOk) return describe("class does not fit the index", p);
        }
        for (uint16_t s = 0; s < k; ++s)
            for (int j = 0; j < 4; ++j)
                if (curve.getSegment(s)->getControlPoint(j) != set->getPoint(uint16_t(3 * s + j)))
                    return describe("segment point is not 3s + j", set->getPoint(uint16_t(3 * s + j)));
        return "";
    }

    std::string breakpoints() const {
        const auto& active = curve.getActiveBreakpoints();
        if (active.size() != size_t(k) + 1 || active != curve.getSpareBreakpoints())
            return "breakpoint arrays differ in size or content";
        if (curve.getJoints().size() != k) return "joint count";
        for (uint16_t s = 0; s <= k; ++s) {
            const CControlPoint* end = set->getPoint(uint16_t(3 * s));
            if (active[s] != end->levelPosition->x) return describe("breakpoint is not the input level", end);
            if (s > 0 && !(active[s] > active[s - 1])) return describe("breakpoints do not ascend", end);
            if (s > 0 && (curve.getJoints()[s - 1].x != pos(3 * s)->x || curve.getJoints()[s - 1].y != pos(3 * s)->y))
                return describe("joint entry", end);
        }
        if (curve.getLastOutputLevel() != set->getPoint(uint16_t(n - 1))->levelPosition->y)
            return "last output level";
        return "";
    }

    std::string point(uint16_t i) const {
        const CControlPoint* p = set->getPoint(i);
        const FloatPoint& px = *p->pixelPosition;
        const FloatPoint& lv = *p->levelPosition;
        const float q = (px.x - p->left) / (p->right - p->left);
        const float r = 1.0f - (px.y - p->top) / (p->bottom - p->top);
        // Hidden points are moved as followers without a level update; nothing reads their levels.
        if (p->isVisible() && (std::fabs(lv.x - (60.0f * q - 60.0f)) > 1e-4f || std::fabs(lv.y - (60.0f * r - 60.0f)) > 1e-4f))
            return describe("level position does not follow the pixel position", p);

        int first, last, partner, anchor;
        int s = i / 3, b = 3 * s;
        if (i == 0) { first = 0; last = 3; partner = anchor = -1; }
        else if (i + 1 == n) { first = i - 3; last = i; partner = anchor = -1; }
        else if (i % 3 == 0) { first = i - 3; last = i + 3; partner = i - 1; anchor = i + 1; }
        else {
            auto* m = dynamic_cast<const CMiddleControlPoint*>(p);
            bool left = i % 3 == 1;
            bool linkable = i != 1 && i + 2 != n;
            if (p->isLinkable() != linkable) return describe("linkable", p);
            if (m->getSegmentType() != typeOf(s)) return describe("segment type of the point", p);
            if (p->isVisible() != (typeOf(s) != kLine)) return describe("visibility", p);
            if (p->isLinked() != (linkable && typeOf(s) == kBezier)) return describe("linked flag", p);
            bool pairLinked = linkable && typeOf(s) == kBezier && typeOf(left ? s - 1 : s + 1) == kBezier;
            first = pairLinked && left ? b - 3 : b;
            last = pairLinked && !left ? b + 6 : b + 3;
            partner = !linkable ? i : left ? i - 2 : i + 2;
            anchor = !linkable ? i : left ? i - 1 : i + 1;
            if (typeOf(s) == kLine) {
                const FloatPoint& end = *pos(left ? i - 1 : i + 1);
                if (px.x != end.x || px.y != end.y) return describe("hidden point is off its end point", p);
            }
        }
        if (p->spanFirst != first || p->spanLast != last) return describe("span", p);
        const SpanBounds& bounds = *p->spanBounds;
        bool firstOk = i == 0 ? bounds.first->x == p->left && bounds.first->y == p->bottom : bounds.first == pos(first);
        bool lastOk = i + 1 == n ? bounds.last->x == p->right && bounds.last->y == p->top : bounds.last == pos(last);
        if (!firstOk || !lastOk) return describe("span bounds", p);
        if (partner >= 0) {
            int16_t a = -1, c = -1;
            p->getLinkedIndices(&a, &c);
            if (a != partner || c != anchor) return describe("partner, anchor or handles", p);
        }
        return "";
    }

    std::string segments() const {
        for (uint16_t s = 0; s < k; ++s) {
            auto* bezier = dynamic_cast<const CBezierCubic*>(curve.getSegment(s));
            if ((bezier != nullptr) != (typeOf(s) == kBezier)) return "segment class does not fit its type";
            if (!bezier) continue;
            for (const FloatPoint& q : bezier->getApproximation())
                if (!std::isfinite(q.x) || !std::isfinite(q.y)) return describe("non-finite approximation", set->getPoint(uint16_t(3 * s)));
        }
        return "";
    }

    std::string gains() const {
        for (float db = -80.0f; db <= 6.0f; db += 0.25f) {
            float g = curve.gainFor(std::pow(10.0f, db / 20.0f));
            if (!std::isfinite(g) || !(g > 0.0f)) {
                std::ostringstream s;
                s << "gain " << g << " at " << db << " dB";
                return s.str();
            }
        }
        return "";
    }
};

} // namespace

std::string curveInvariantViolation(CStaticCurve& curve) {
    CControlPointSet* set = curve.getControlPointSet();
    Checker c{curve, set, set->getPointCount(), curve.getSegmentCount()};
    std::string v = c.structure();
    if (v.empty()) v = c.breakpoints();
    for (uint16_t i = 0; v.empty() && i < c.n; ++i) v = c.point(i);
    if (v.empty()) v = c.segments();
    if (v.empty()) v = c.gains();
    return v;
}
