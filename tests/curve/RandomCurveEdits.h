#pragma once
// A seeded random user at the curve view: drags of any visible point to any
// place (the breakpoints updated as the view does), splits, removals, type
// changes and precision changes, each followed by the redraw that recomputes
// the segments around the point the view makes current.
#include "curve/StaticCurve.h"
#include "platform/gui/RecordingDrawContext.h"
#include <cstdint>
#include <random>
#include <string>

class RandomCurveEdits {
public:
    RandomCurveEdits(CStaticCurve& curve, uint32_t seed) : curve(curve), random(seed) {}

    // Performs one operation and says what it was.
    std::string step();

private:
    CControlPoint* visiblePoint();
    std::string drag();
    void redrawAround(const CControlPoint* p);

    CStaticCurve& curve;
    std::mt19937 random;
    VSTGUI::RecordingDrawContext ctx;
};

// One drag step as the view makes it, under one guard: the picked point
// moves, and an end point takes its breakpoint along (the last point also
// the held output level).
void dragStep(CStaticCurve& curve, CControlPoint* p, float x, float y);

// The first invariant of the curve model that does not hold, or "": point
// count and roles, indices and the position table, the segments' points,
// joints, both breakpoint arrays, spans, span bounds, links, visibility,
// level positions, finite approximations, and a finite positive gain for
// levels across the range.
std::string curveInvariantViolation(CStaticCurve& curve);
