#pragma once
// The curve as data: the first point and each segment's type, interior
// points, end and precision, in curve-view pixels; and its text form, the
// curve's part of the editor-state document, in dB:
//   start X Y
//   line X Y
//   polyline X1 Y1 X2 Y2 X Y
//   bezier X1 Y1 X2 Y2 X Y precision P
// one line each, X input and Y output level in dB, P the Bezier's error
// bound in dB. Each level is written with the fewest digits that read back
// as the same pixel, so text -> curve -> text is byte-identical and the
// curve after a read is the one before the write, bit for bit.
#include "curve/FloatPoint.h"
#include "curve/SegmentType.h"
#include <string>
#include <string_view>
#include <vector>

// The plot rectangle in pixels, as the control points carry it.
struct CurvePlot {
    float left, right, top, bottom;
};

struct CurveShape {
    struct Segment {
        SegmentType type = kLine;
        FloatPoint inner[2]; // a line's are not kept: they sit on its chord
        FloatPoint end;
        float precision = 10.0f; // dB, Bezier only
    };
    FloatPoint first;
    std::vector<Segment> segments;
};

// The rules every curve the editor can make obeys: all points inside the
// plot, the first on its left or bottom edge and the last on its right edge,
// interior points and joints keeping 4 px from each other as the segment
// types' clamps do, output levels never falling along the curve, finite
// Bezier precisions (any: the host's precision values are not clamped, and
// the approximation's depth is bounded whatever it asks). Empty when the
// shape obeys them, else why not.
std::string checkCurveShape(const CurveShape& shape, const CurvePlot& plot);

void writeCurveText(const CurveShape& shape, const CurvePlot& plot, std::string& out);
// Reads the lines of text (the first one numbered firstLine in messages)
// and checks the result. On false, error says why and shape is unspecified.
bool parseCurveText(std::string_view text, const CurvePlot& plot, int firstLine, CurveShape& shape,
                    std::string& error);
