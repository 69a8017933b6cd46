#include "platform/gui/Frame.h"
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/OffscreenContext.h"
#include "platform/gui/X11Window.h"
#include <algorithm>
#include <cstdint>

namespace VSTGUI {

CFrame::CFrame(const CRect& size, void* parentWindow, AEffGUIEditor* editor)
    : CView(size), editor(editor), alive(std::make_shared<bool>(true)) {
    const CScaling scaling = editor ? editor->getScaling() : CScaling();
    if (parentWindow)
        window = CX11Window::open(this, reinterpret_cast<uintptr_t>(parentWindow), size.width(), size.height(),
                                  scaling);
    if (!window) {
        // No parent, no display or no such window: draw offscreen.
        auto image = std::make_shared<COffscreenContext>(size.width(), size.height(), scaling);
        offscreen = image.get();
        window = image;
    }
    frame = this;
    setDirty();
}

CFrame::~CFrame() {
    *alive = false;
    removeAll(true);
    window->detach();
}

bool CFrame::addView(CView* view) {
    if (!view || view->frame) return false;
    view->frame = this;
    views.push_back(view);
    view->setDirty();
    return true;
}

bool CFrame::removeView(CView* view, bool release) {
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end()) return false;
    views.erase(it);
    view->frame = nullptr;
    if (release) view->forget();
    return true;
}

bool CFrame::removeAll(bool release) {
    while (!views.empty()) removeView(views.back(), release);
    return true;
}

CView* CFrame::getView(int32_t index) const {
    if (index < 0 || index >= getNbViews()) return nullptr;
    return views[index];
}

void CFrame::setDirty(bool state) {
    CView::setDirty(state);
    for (CView* v : views) v->setDirty(state);
}

bool CFrame::isDirty() const {
    if (CView::isDirty()) return true;
    return std::any_of(views.begin(), views.end(), [](const CView* v) { return v->isDirty(); });
}

void CFrame::draw(CDrawContext* context) {
    CColor fill = context->getFillColor();
    context->setFillColor(background);
    // fillRect paints the interior only: widen by one pixel to cover the frame.
    CRect all = size;
    all.left -= 1;
    all.top -= 1;
    context->fillRect(all);
    context->setFillColor(fill);
    for (CView* v : views) v->draw(context);
}

void CFrame::drawRect(CDrawContext* context, const CRect& rect) {
    CRect region = rect.intersection(size);
    if (region.isEmpty()) return;
    CRect area = CRect(region).offset(context->offset.h, context->offset.v);
    context->setClipRect(area);
    draw(context);
    context->resetClipRect();
    if (context == window->getContext()) window->showPainted(area);
}

void CFrame::drawDirty() {
    if (!isDirty()) return;
    setDirty(false);
    drawRect(window->getContext(), size);
}

void CFrame::mouse(CDrawContext* context, CPoint& where, int32_t buttons) {
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CView* v = *it;
        CRect area;
        if (!v->getMouseEnabled() || !v->getMouseableArea(area).pointInside(where)) continue;
        // The handler may close the window (views released, frame deleted):
        // keep the view and the backend alive until it returns.
        std::shared_ptr<bool> frameAlive = alive;
        std::shared_ptr<CPlatformWindow> backend = window;
        v->remember();
        ++trackingDepth;
        v->mouse(context, where, buttons);
        if (*frameAlive) --trackingDepth;
        v->forget();
        return;
    }
}

bool CFrame::onWheel(CDrawContext* context, const CPoint& where, float distance, int32_t buttons) {
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CView* v = *it;
        CRect area;
        if (!v->getMouseEnabled() || !v->getMouseableArea(area).pointInside(where)) continue;
        v->remember();
        const bool taken = v->onWheel(context, where, distance, buttons);
        v->forget();
        return taken;
    }
    return false;
}

void CFrame::idle() {
    std::shared_ptr<bool> frameAlive = alive;
    std::shared_ptr<CPlatformWindow> backend = window;
    if (trackingDepth > 0) {
        // Inside a tracking loop, which polls the pointer itself.
        backend->serveEvents();
    } else {
        CPoint where;
        int32_t buttons = 0;
        float wheel = 0.0f;
        while (backend->nextMouseDown(where, buttons, wheel)) {
            if (wheel != 0.0f) onWheel(backend->getContext(), where, wheel, buttons);
            else mouse(backend->getContext(), where, buttons);
            if (!*frameAlive) return;
        }
    }
    drawDirty();
}

void CFrame::setScaling(const CScaling& scaling) {
    window->setScaling(scaling);
    setDirty();
}

void CFrame::doIdleStuff() {
    if (editor) editor->doIdleStuff();
    else idle();
}

} // namespace VSTGUI
