#include "platform/gui/View.h"
#include "platform/gui/Frame.h"

namespace VSTGUI {

CView::CView(const CRect& size) : size(size), mouseableArea(size) {}

void CView::forget() {
    if (--references == 0) delete this;
}

void CView::draw(CDrawContext*) {}

void CView::mouse(CDrawContext*, CPoint&, int32_t) {}

void CView::setViewSize(const CRect& rect, bool invalid) {
    size = rect;
    mouseableArea = rect;
    if (invalid) setDirty();
}

void CView::redrawRect(CDrawContext* context, const CRect& rect) {
    if (frame && context) frame->drawRect(context, rect.intersection(size));
}

void CView::getMouseLocation(CDrawContext* context, CPoint& point) {
    if (context) point = context->getMouseLocation();
}

AEffGUIEditor* CView::getEditor() const {
    return frame ? frame->getEditor() : nullptr;
}

} // namespace VSTGUI
