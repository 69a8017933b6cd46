#include "editor/StaticCurveView.h"
#include "editor/MyControl.h"
#include "editor/StaticCurveEditor.h"
#include "curve/StaticCurve.h"
#include "platform/gui/Frame.h"
#include "platform/gui/OptionMenu.h"
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace VSTGUI {

namespace {
constexpr CColor kIndicatorGreen{0, 255, 0, 255};
constexpr CColor kIndicatorYellow{255, 255, 0, 255};
constexpr CColor kIndicatorRed{255, 100, 100, 255};
} // namespace

CStaticCurveView::CStaticCurveView(const CRect& size, const LayoutMetrics& metrics)
    : CView(size), dragRect(size), metrics(metrics) {
    setTransparency(true);
    setMouseableArea(size);
}

void CStaticCurveView::setModel(const CStaticCurveEditor& owner_, CStaticCurve* curve_) {
    owner = &owner_;
    curve = curve_;
    slots = owner->getSlots();
    rmsRow = owner->rowOf(kRmsLevel);
    peakRow = owner->rowOf(kPeakLevel);
    truePeakRow = owner->rowOf(kTruePeak);
    controlPoints = curve->getControlPointSet();
    seenGeneration = curve->getGeneration();
    CRect first = owner->getFader(0)->getRect(), last = owner->getFader(slots.rows - 1)->getRect();
    faderArea = CRect(first.left, first.top, size.width() - 40, last.bottom);
    headerColour = bypassColour();
}

CColor CStaticCurveView::bypassColour() const { return owner->getSwitches()->isBypassed() ? kLightGrey : kOrange; }

CColor CStaticCurveView::truePeakColour(const char* text) {
    if (std::strcmp(text, "-oo") == 0) return kIndicatorGreen;
    // Parsed without the locale: a host's decimal comma must not change the colour.
    while (*text == ' ') ++text;
    float x = 0.0f;
    std::from_chars(text, text + std::strlen(text), x);
    if (x < -3.0f) return kIndicatorGreen;
    if (x >= 0.0f) return kIndicatorRed;
    return kIndicatorYellow;
}

void CStaticCurveView::drawText(CDrawContext* context, int32_t slot) {
    const char* text = owner->getText(slot);
    if (text && *text) context->drawString(text, owner->getTextRect(slot), false, kCenterText);
}

void CStaticCurveView::drawBackground(CDrawContext* context) {
    const LayoutMetrics& m = metrics;
    std::vector<CPoint> grid(4 * size_t(m.divisions > 1 ? m.divisions - 1 : 0));
    for (int32_t k = 1; k < m.divisions; ++k) {
        int32_t x = m.plotLeft + k * m.cellWidth, y = m.plotTop + k * m.cellHeight;
        CPoint* line = &grid[4 * (k - 1)];
        line[0] = CPoint(x, m.plotTop);
        line[1] = CPoint(x, m.plotBottom);
        line[2] = CPoint(m.plotLeft, y);
        line[3] = CPoint(m.plotRight, y);
    }

    context->setFontColor(kBlackCColor);
    context->setFont(kNormalFont, 12, kNormalFace);
    for (int32_t j = 0; j <= m.divisions; ++j) {
        char label[16];
        std::snprintf(label, sizeof label, "%d", -m.divisions * m.dbPerDivision + j * m.dbPerDivision);
        CPoint top(m.plotLeft + j * m.cellWidth, m.plotTop - m.xLabelGap);
        CPoint right(m.plotRight + m.yLabelGap, m.plotBottom - j * m.cellHeight);
        for (CPoint a : {top, right})
            context->drawString(label, CRect(a.h - 10, a.v - 10, a.h + 10, a.v + 10), false, kCenterText);
    }
    const int32_t truePeakValue = truePeakRow >= 0 ? slots.value(truePeakRow) : -1;
    const int32_t truePeakUnit = truePeakRow >= 0 ? slots.unit(truePeakRow) : -1;
    for (int32_t slot = 0; slot < slots.caption(ECaption(0)); ++slot)
        if (slot != truePeakValue && slot != truePeakUnit) drawText(context, slot);

    context->setFont(kNormalFont, 12, kBoldFace);
    if (truePeakRow >= 0) {
        const char* shown = owner->getText(truePeakValue);
        CColor indicator = truePeakColour(shown ? shown : "");
        context->setFillColor(indicator);
        context->setFrameColor(indicator);
        context->drawRect(owner->getTextRect(truePeakUnit));
        context->drawRect(owner->getTextRect(truePeakValue));
        context->fillRect(owner->getTextRect(truePeakUnit));
        context->fillRect(owner->getTextRect(truePeakValue));
        drawText(context, truePeakUnit);
        drawText(context, truePeakValue);
    }

    context->setFont(kNormalFont, 12, kItalicFace);
    drawText(context, slots.caption(kInputAxisName));
    drawText(context, slots.caption(kOutputAxisName));
    context->setFont(kNormalFont, 12, kNormalFace);
    drawText(context, slots.caption(kInputAxisUnit));
    drawText(context, slots.caption(kOutputAxisUnit));

    context->setFillColor(headerColour);
    context->fillRect(owner->getTextRect(slots.caption(kDynamicsHeading)));
    context->fillRect(owner->getTextRect(slots.caption(kTitle)));
    context->setFillColor(kOrange);
    context->fillRect(owner->getTextRect(slots.caption(kLoudnessHeading)));
    context->setFont(kNormalFont, 12, kBoldFace);
    for (ECaption c : {kDynamicsHeading, kLoudnessHeading, kTitle, kBypassName, kBypassState})
        drawText(context, slots.caption(c));

    context->setDrawMode(kCopyMode);
    context->setLineStyle(kLineOnOffDash);
    context->setFrameColor(gridColour);
    context->drawLines(grid.data(), 2 * m.divisions - 2);
    context->setLineStyle(kLineSolid);
    context->drawRect(CRect(m.plotLeft, m.plotTop, m.plotRight, m.plotBottom));
}

void CStaticCurveView::followEditorState() {
    headerColour = bypassColour();
    followCurveReplacement();
    curveValid = false;
    setDirty(true);
}

bool CStaticCurveView::curveReplaced() const { return curve->getGeneration() != seenGeneration; }

void CStaticCurveView::followCurveReplacement() {
    if (!curveReplaced()) return;
    seenGeneration = curve->getGeneration();
    currentPoint = nullptr;
    pendingPoint = -1;
    curveValid = false;
}

// Not after the host closed the window during the edit: the view has no
// editor then (the host is busy closing; the state it saves holds the edit).
void CStaticCurveView::tellEdited() {
    if (CStaticCurveEditor* ed = editor()) ed->getSwitches()->editedByUser();
}

void CStaticCurveView::draw(CDrawContext* context) {
    drawBackground(context);
    for (int32_t row = 0; row < slots.rows; ++row) owner->getFader(row)->draw(context);
    {
        // A host may replace the points from its own thread meanwhile.
        CStaticCurve::EditLock guard(*curve);
        followCurveReplacement();
        controlPoints->drawAll(context);
        curve->drawCurve(context, currentPoint, curveValid);
    }
    curveValid = true;
    setDirty(false);
}

CStaticCurveEditor* CStaticCurveView::editor() const {
    return dynamic_cast<CStaticCurveEditor*>(getEditor());
}

// ---- mouse ------------------------------------------------------------------

namespace {
bool strictlyInside(const CRect& r, const CPoint& p) {
    return r.left < p.h && p.h < r.right && r.top < p.v && p.v < r.bottom;
}
} // namespace

void CStaticCurveView::mouse(CDrawContext* context, CPoint& where, int32_t buttons) {
    if (!editor()) return; // only ever clicked inside the editor's own frame
    followCurveReplacement();
    if (buttons & kLButton) leftClick(context, where);
    else if (buttons & kRButton) rightClick(context, where);
}

void CStaticCurveView::leftClick(CDrawContext* context, const CPoint& where) {
    clickSwitches(context, where);
    if (pendingPoint >= 0) placePendingPoint(context, where);
    else if (!dragControlPoint(context, where)) dragFader(context, where);
}

void CStaticCurveView::clickSwitches(CDrawContext* context, const CPoint& where) {
    CStaticCurveEditor* ed = editor();
    auto clicked = [&](int32_t slot) { return strictlyInside(owner->getTextRect(slot), where); };
    if (peakRow >= 0 && clicked(slots.name(peakRow))) {
        ed->getSwitches()->selectPeakDetector();
        ed->setParameter(kGain, -2.0f); // show the gain the plug-in now has
        tellEdited();
        return;
    }
    if (rmsRow >= 0 && clicked(slots.name(rmsRow))) {
        ed->getSwitches()->selectRmsDetector();
        ed->setParameter(kGain, -2.0f);
        tellEdited();
        return;
    }
    if (clicked(slots.caption(kBypassState))) {
        CDynamicsSwitches* switches = ed->getSwitches();
        switches->setBypass(!switches->isBypassed());
        ed->showBypassState();
        headerColour = bypassColour();
        tellEdited();
    }
    redrawRect(context, owner->getTextRect(slots.caption(kDynamicsHeading)));
    redrawRect(context, owner->getTextRect(slots.caption(kTitle)));
}

void CStaticCurveView::updateBreakpoints(CControlPoint* point) {
    uint16_t index = point->index;
    if (index % 3 != 0) return;
    if (index == controlPoints->getPointCount() - 1) curve->setLastOutputLevel(point->levelPosition->y);
    curve->moveBreakpoint(index / 3, point->levelPosition->x);
}

bool CStaticCurveView::dragControlPoint(CDrawContext* context, const CPoint& where) {
    CControlPoint* point;
    {
        // Reads of the points hold the lock: a host may replace them from
        // its own thread. refreshPosition re-applies the constraints and
        // may move a joint: keep its breakpoint with it.
        CStaticCurve::EditLock guard(*curve);
        followCurveReplacement();
        point = controlPoints->hitTest(float(where.h), float(where.v));
        if (!point) return false;
        currentPoint = point;
        controlPoints->setSelected(point);
        point->refreshPosition();
        updateBreakpoints(point);
        dragRect = controlPoints->affectedRect(point);
    }
    editor()->showSegmentPrecision(curve->getPrecisionOf(point));
    while (context->getMouseButtons()) {
        curveValid = false;
        redrawRect(context, dragRect);
        if (!context->waitDrag()) continue;
        CPoint mouseAt;
        getMouseLocation(context, mouseAt);
        {
            // One step as one edit: the audio thread sees the joint and its
            // breakpoint move together.
            CStaticCurve::EditLock guard(*curve);
            if (curveReplaced()) break; // the host set another curve: the drag ends
            controlPoints->dragSelected(float(mouseAt.h), float(mouseAt.v));
            updateBreakpoints(point);
        }
        getFrame()->doIdleStuff();
        if (!getFrame()) break; // the host closed the window meanwhile
    }
    controlPoints->grabOffsetX = 0;
    controlPoints->grabOffsetY = 0;
    curveValid = false;
    redrawRect(context, dragRect);
    tellEdited();
    return true;
}

void CStaticCurveView::dragFader(CDrawContext* context, const CPoint& where) {
    CMyHorizontalFader* fader = nullptr;
    for (int32_t row = 0; row < slots.rows && !fader; ++row)
        if (owner->getFader(row)->tryGrab(where.h, where.v)) fader = owner->getFader(row);
    if (!fader) return;
    dragRect = faderArea;
    while (context->getMouseButtons()) {
        redrawRect(context, faderArea);
        if (!context->waitDrag()) continue;
        CPoint mouseAt;
        getMouseLocation(context, mouseAt);
        float value = fader->dragTo(mouseAt.h, mouseAt.v);
        editor()->setParameter(fader->getParamIndex(), value);
        getFrame()->doIdleStuff();
        if (!getFrame()) break; // the host closed the window meanwhile
    }
    fader->endDrag();
    redrawRect(context, dragRect);
}

bool CStaticCurveView::onWheel(CDrawContext* context, const CPoint& where, float distance, int32_t buttons) {
    if (!editor()) return false;
    for (int32_t row = 0; row < slots.rows; ++row) {
        CMyHorizontalFader* fader = owner->getFader(row);
        if (owner->isMeterRow(row) || !fader->getRect().pointInside(where)) continue;
        const float step = (buttons & kShift) ? 0.001f : 0.01f;
        const float value = std::clamp(fader->getValue() + distance * step, 0.0f, 1.0f);
        editor()->setParameter(fader->getParamIndex(), value);
        redrawRect(context, faderArea);
        return true;
    }
    return false;
}

void CStaticCurveView::placePendingPoint(CDrawContext* context, const CPoint& where) {
    // A split or a removal since the choice cleared it (see the menu
    // commands); a point hidden since (its segment became a line) has no
    // constraints of its own to obey, so the click places nothing either.
    {
        CStaticCurve::EditLock guard(*curve);
        followCurveReplacement(); // a replaced curve drops the pending point too
        CControlPoint* point = pendingPoint >= 0 ? controlPoints->getPoint(static_cast<uint16_t>(pendingPoint)) : nullptr;
        pendingPoint = -1;
        if (!point || !point->isVisible()) return;
        currentPoint = point;
        controlPoints->setSelected(point);
        point->refreshPosition();
        controlPoints->dragSelected(float(where.h), float(where.v));
        updateBreakpoints(point);
        dragRect = controlPoints->affectedRect(point);
    }
    controlPoints->grabOffsetX = 0;
    controlPoints->grabOffsetY = 0;
    curveValid = false;
    redrawRect(context, dragRect);
    tellEdited();
}

void CStaticCurveView::rightClick(CDrawContext* context, const CPoint& where) {
    std::vector<int16_t> hits;
    {
        CStaticCurve::EditLock guard(*curve);
        hits.assign(controlPoints->getPointCount() + 1u, 0);
        controlPoints->hitTestAll(float(where.h), float(where.v), hits.data());
    }
    if (hits[0] == 0) return;
    COptionMenu* pointMenu = contextMenu->getSubMenu(0);
    pointMenu->removeAllEntry();
    for (int16_t i = 1; i <= hits[0]; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", hits[i]);
        pointMenu->addEntry(text);
    }
    CRect at(where.h, where.v, where.h, where.v);
    contextMenu->setViewSize(at);
    contextMenu->takeFocus(context);
}

// ---- context menu commands --------------------------------------------------

void CStaticCurveView::redrawAround(CDrawContext* context, CControlPoint* point) {
    CRect around;
    {
        CStaticCurve::EditLock guard(*curve);
        if (curveReplaced()) return followEditorState();
        around = controlPoints->affectedRect(point);
    }
    redrawRect(context, around);
}

void CStaticCurveView::changeSegmentType(CDrawContext* context, int16_t point, int16_t type) {
    std::vector<CControlPoint*> around = curve->changeSegmentType(static_cast<uint16_t>(point), type);
    if (!around.empty()) tellEdited();
    curveValid = false;
    for (size_t i = 0; i < around.size() && i < 2; ++i) {
        currentPoint = around[i];
        redrawAround(context, currentPoint);
    }
}

// Splitting and removing renumber the points, so a point chosen before in the
// point submenu no longer means what the user saw: forget it.
void CStaticCurveView::splitSegment(CDrawContext* context, int16_t point) {
    pendingPoint = -1;
    FloatPoint left, right;
    CControlPoint* joint = curve->splitSegment(static_cast<uint16_t>(point), 0.5f, &left, &right);
    if (!joint) return;
    tellEdited();
    currentPoint = joint;
    curveValid = false;
    redrawAround(context, joint);
}

void CStaticCurveView::removeSegment(CDrawContext* context, int16_t point) {
    pendingPoint = -1;
    CControlPoint* end = nullptr;
    if (curve->getSegmentCount() >= 2) {
        FloatPoint left, right;
        end = curve->removeSegment(static_cast<uint16_t>(point), &left, &right);
    }
    currentPoint = end;
    if (!end) return;
    tellEdited();
    curveValid = false;
    redrawAround(context, end);
}

} // namespace VSTGUI
