#include "platform/gui/DrawContext.h"

namespace VSTGUI {

void CDrawContext::setFont(CFont, int32_t size, int32_t style) {
    // Only one face exists (an Arial-metric sans); size 0 keeps the current size.
    if (size > 0) fontSize = size;
    fontStyle = style;
}

void CDrawContext::moveTo(const CPoint& p) {
    penLoc = CPoint(p.h + offset.h, p.v + offset.v);
}

void CDrawContext::lineTo(const CPoint& p) {
    CPoint to(p.h + offset.h, p.v + offset.v);
    strokeLine(penLoc, to);
    penLoc = to;
}

void CDrawContext::drawLines(const CPoint* points, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        moveTo(points[2 * i]);
        lineTo(points[2 * i + 1]);
    }
}

void CDrawContext::drawRect(const CRect& r) {
    strokeRect(CRect(r).offset(offset.h, offset.v));
}

void CDrawContext::fillRect(const CRect& r) {
    paintRect(CRect(r).offset(offset.h, offset.v));
}

void CDrawContext::drawString(const char* text, const CRect& r, bool, CHoriTxtAlign) {
    // Always transparent and centred: the only form this product uses.
    if (text && *text) paintText(text, CRect(r).offset(offset.h, offset.v));
}

} // namespace VSTGUI
