#pragma once
// CScaling: the editor's content scale, the one mapping between the design
// space (what views, controls, the curve model and their hit tests see) and
// the device pixels of the window, its back buffer and its menus. Factors run
// from 1 to 4 in steps of 0.25; at 1 the mapping is the identity. Design pixel
// x covers the device pixels from toDevice(x) up to toDevice(x + 1).
#include "platform/gui/Geometry.h"

namespace VSTGUI {

struct CScaling {
    double factor = 1.0;

    int32_t toDevice(int32_t v) const;
    CPoint toDevice(const CPoint& p) const { return CPoint(toDevice(p.h), toDevice(p.v)); }
    CRect toDevice(const CRect& r) const {
        return CRect(toDevice(r.left), toDevice(r.top), toDevice(r.right), toDevice(r.bottom));
    }
    // The design pixel that holds a device pixel (where the mouse is).
    int32_t toDesign(int32_t v) const;
    CPoint toDesign(const CPoint& p) const { return CPoint(toDesign(p.h), toDesign(p.v)); }
    // The device width of a one-pixel line.
    int32_t pen() const;

    bool operator==(const CScaling& o) const { return factor == o.factor; }
    bool operator!=(const CScaling& o) const { return factor != o.factor; }

    // requested rounded to the nearest step, or 0 when that lies outside 1..4
    // (or requested is no number).
    static double snap(double requested);
    // Text as a number (the C locale's form) divided by unit, then snapped;
    // 0 when the text is no number.
    static double parse(const char* text, double unit = 1.0);
};

} // namespace VSTGUI
