#include "editor/StaticCurveEditor.h"
#include "editor/MyControl.h"
#include "editor/StaticCurveView.h"
#include "curve/StaticCurve.h"
#include "platform/gui/Frame.h"
#include "platform/gui/OptionMenu.h"
#include "platform/vst/AudioEffect.h"
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

using namespace VSTGUI;

namespace {
constexpr CColor kTrackBlue{0, 0, 255, 255};
constexpr CColor kDragGreen{0, 192, 0, 255};

// Fetches a text through a scratch buffer larger than any the host interface
// allows, so that a long answer is cut to the slot instead of overrunning it.
template <size_t N, typename Fetch>
void fetchText(char (&slot)[N], Fetch fetch) {
    char scratch[256] = {};
    fetch(scratch);
    std::snprintf(slot, N, "%s", scratch);
}
} // namespace

CStaticCurveEditor::CStaticCurveEditor(AudioEffect* effect, CDynamicsSwitches* switches, const SParameter* table,
                                       int32_t count)
    : AEffGUIEditor(effect), switches(switches) {
    // Each section's rows together, in the table's order within it.
    rows.assign(table, table + (count > 0 ? count : 0));
    std::stable_sort(rows.begin(), rows.end(), [](const SParameter& a, const SParameter& b) { return a.group < b.group; });
    slots.rows = int32_t(rows.size());
    for (int32_t row = 0; row < slots.rows; ++row) {
        const size_t id = rows[size_t(row)].id;
        if (rowOfIndex.size() <= id) rowOfIndex.resize(id + 1, -1);
        rowOfIndex[id] = row;
    }
    faders.resize(rows.size());
    rowTexts.resize(rows.size());
    textRects.resize(size_t(slots.count()));
    texts.resize(size_t(slots.count()));
    pendingRows = std::make_unique<PendingRow[]>(rows.size());
    rect.top = 0;
    rect.left = 0;
    rect.right = kWidth;
    computeLayoutMetrics();
    buildLayout();
}

CStaticCurveEditor::~CStaticCurveEditor() {
    close(); // a host may delete the plug-in with the window still open
    for (CMyHorizontalFader* fader : faders) delete fader;
}

void CStaticCurveEditor::computeLayoutMetrics() {
    int32_t width = rect.right - rect.left;
    metrics.divisions = 6;
    metrics.dbPerDivision = 10;
    metrics.plotLeft = rect.left + 100;
    metrics.plotTop = rect.top + 70;
    int32_t side = width - 200;
    metrics.plotRight = metrics.plotLeft + side;
    metrics.plotBottom = metrics.plotTop + side;
    metrics.cellWidth = metrics.cellHeight = side / metrics.divisions;
    metrics.yLabelGap = 20;
    metrics.xLabelGap = 15;
}

void CStaticCurveEditor::buildLayout() {
    const LayoutMetrics& m = metrics;
    auto* points = new CControlPointSet(float(m.plotLeft), float(m.plotRight), float(m.plotTop), float(m.plotBottom));
    curve = new CStaticCurve(points);

    const int32_t width = rect.right - rect.left;
    int32_t rowTop = m.plotTop + (m.plotRight - m.plotLeft) + 44;
    int32_t rowBottom = rowTop + 16;
    // The first row's top in each of the two sections: their headings sit above.
    int32_t sectionTop[2] = {rowTop, rowTop + 22 * slots.rows + 26};
    for (int32_t i = 0; i < slots.rows; ++i) {
        const SParameter& row = rows[size_t(i)];
        if (i > 0 && row.group != rows[size_t(i) - 1].group) { // room for the section's heading
            rowTop += 26;
            rowBottom += 26;
        }
        int32_t y = rowTop + 22 * i, y2 = rowBottom + 22 * i;
        if (i > 0 && row.group != rows[size_t(i) - 1].group) sectionTop[1] = y;
        textRects[size_t(slots.name(i))] = CRect(0, y, m.plotLeft, y2);
        // A choice has no unit: its name takes the unit's cell too.
        const bool choice = row.kind == EParameterKind::kChoice;
        textRects[size_t(slots.value(i))] = CRect(m.plotRight, y, choice ? width : width - 40, y2);
        textRects[size_t(slots.unit(i))] = choice ? CRect(width, y, width, y2) : CRect(width - 40, y, width, y2);
        RowTexts& t = rowTexts[size_t(i)];
        std::snprintf(t.name, sizeof t.name, "%s", row.name);
        std::snprintf(t.unit, sizeof t.unit, "%s", choice ? "" : row.unit);
        fetchText(t.value, [&](char* s) { effect->getParameterDisplay(int32_t(row.id), s); });
        texts[size_t(slots.name(i))] = t.name;
        texts[size_t(slots.value(i))] = t.value;
        texts[size_t(slots.unit(i))] = t.unit;
        faders[size_t(i)] = new CMyHorizontalFader(int32_t(row.id), effect->getParameter(int32_t(row.id)), kTrackBlue,
                                                   kDragGreen, CRect(m.plotLeft, y, m.plotRight, y2));
    }
    // The window ends a little below the last row.
    rect.bottom = rect.top + (slots.rows > 0 ? rowBottom + 22 * (slots.rows - 1) : rowBottom) + 6;

    auto caption = [&](ECaption c) -> size_t { return size_t(slots.caption(c)); };
    texts[caption(kInputAxisName)] = "X_RMS, X_PEAK";
    texts[caption(kInputAxisUnit)] = "[dB]";
    texts[caption(kOutputAxisName)] = "Y";
    texts[caption(kOutputAxisUnit)] = "[dB]";
    texts[caption(kDynamicsHeading)] = "Dynamicky procesor";
    texts[caption(kLoudnessHeading)] = "Mereni urovne hlasitosti a skutecne spickove hodnoty dle ITU-R BS.1770-1";
    texts[caption(kTitle)] = "Prevodni charakteristika dynamickeho procesoru";
    texts[caption(kBypassName)] = "Bypass";
    texts[caption(kBypassState)] = "Off";

    int32_t cx = m.plotLeft + m.cellWidth * m.divisions / 2;
    int32_t cy = static_cast<int32_t>(m.plotTop - 2.5 * m.xLabelGap);
    textRects[caption(kInputAxisName)] = CRect(cx - 62, cy - 10, cx + 38, cy + 10);
    textRects[caption(kInputAxisUnit)] = CRect(cx + 38, cy - 10, cx + 62, cy + 10);
    cx = (m.yLabelGap + m.plotLeft + m.cellWidth * m.divisions + width) / 2;
    cy = m.plotTop + m.cellWidth * m.divisions / 2;
    textRects[caption(kOutputAxisName)] = CRect(cx - 18, cy - 10, cx - 6, cy + 10);
    textRects[caption(kOutputAxisUnit)] = CRect(cx - 6, cy - 10, cx + 18, cy + 10);
    const int32_t dynamics = sectionTop[0] - 22, loudness = sectionTop[1] - 22;
    textRects[caption(kDynamicsHeading)] = CRect(rect.left, dynamics, rect.right, dynamics + 16);
    textRects[caption(kBypassName)] = CRect(m.plotRight, dynamics, width - 40, dynamics + 16);
    textRects[caption(kBypassState)] = CRect(width - 40, dynamics, width, dynamics + 16);
    textRects[caption(kLoudnessHeading)] = CRect(rect.left, loudness, rect.right, loudness + 16);
    textRects[caption(kTitle)] = CRect(rect.left, rect.top, rect.right, rect.top + 16);
}

bool CStaticCurveEditor::open(void* parentWindow) {
    if (frame) close(); // a host that opens twice gets one window, not a leaked one
    AEffGUIEditor::open(parentWindow);
    for (int32_t row = 0; row < slots.rows; ++row) pendingRows[row].dirty.store(false, std::memory_order_relaxed);
    // Open for flags before the rows are read: a value the host sets while
    // they are read is shown at the first idle instead of being lost.
    windowOpen.store(true, std::memory_order_release);
    frame = new CFrame(CRect(0, 0, kWidth, getHeight()), parentWindow, this);
    frame->setBackgroundColor(kWhiteCColor);
    frame->setTransparency(false);
    // The host sets the parameters after construction (a saved project, its
    // sample rate) and automates them while the window is closed: show what
    // the plug-in runs with, not what it had when the editor was built.
    for (int32_t row = 0; row < slots.rows; ++row) refreshRow(row, effect->getParameter(int32_t(rows[size_t(row)].id)));
    stateChanged.store(false, std::memory_order_relaxed);
    showBypassState();
    buildViews();
    return true;
}

void CStaticCurveEditor::buildViews() {
    frame->removeAll(true);
    auto* view = new CStaticCurveView(frame->getViewSize(), metrics);
    view->setModel(*this, curve);
    contextMenu = new COptionMenu(CRect(kWidth, getHeight(), kWidth, getHeight()), this, 0);
    frame->addView(view);
    frame->addView(contextMenu);

    auto* typeMenu = new COptionMenu(CRect(0, 0, 0, 0), this, 11);
    typeMenu->addEntry("Usecka");
    typeMenu->addEntry("Lomena cara");
    typeMenu->addEntry("Bezeirova krivka");
    auto* pointMenu = new COptionMenu(CRect(0, 0, 0, 0), this, 10);
    contextMenu->addEntry(pointMenu, "Vyber kontrolni bod");
    contextMenu->addEntry(typeMenu, "Nastav druh krivky");
    contextMenu->addEntry("Rozdel krivku");
    contextMenu->addEntry("Odeber krivku");
    if (switches->factoryPresetCount() > 0) {
        auto* presetMenu = new COptionMenu(CRect(0, 0, 0, 0), this, kPresetMenuTag);
        for (int32_t p = 0; p < switches->factoryPresetCount(); ++p) presetMenu->addEntry(switches->factoryPresetName(p));
        contextMenu->addEntry(presetMenu, "Tovarni predvolby");
    }
    contextMenu->setDirty(false);
    view->setContextMenu(contextMenu);
    frame->setDirty(true);
}

void CStaticCurveEditor::close() {
    windowOpen.store(false, std::memory_order_release);
    if (frame) {
        frame->removeView(contextMenu, true);
        frame->removeView(frame->getView(0), true);
        delete frame;
        frame = nullptr;
    }
    contextMenu = nullptr;
    AEffGUIEditor::close();
}

CStaticCurveView* CStaticCurveEditor::getView() const {
    return frame ? dynamic_cast<CStaticCurveView*>(frame->getView(0)) : nullptr;
}

void CStaticCurveEditor::idle() {
    applyPendingRows();
    AEffGUIEditor::idle();
}

// Tracking loops idle through here: meters and the host's values keep moving
// while the user drags.
void CStaticCurveEditor::doIdleStuff() {
    applyPendingRows();
    AEffGUIEditor::doIdleStuff();
}

void CStaticCurveEditor::applyPendingRows() {
    CStaticCurveView* view = getView();
    if (!view) return;
    bool any = false;
    if (stateChanged.exchange(false, std::memory_order_acquire)) {
        showBypassState();
        view->followEditorState();
        any = true;
    }
    for (int32_t row = 0; row < slots.rows; ++row) {
        const bool meter = isMeterRow(row);
        if (!meter && faders[size_t(row)]->isDragging()) continue; // stays flagged for after the release
        if (!pendingRows[row].dirty.exchange(false, std::memory_order_acquire)) continue;
        refreshRow(row, meter ? pendingRows[row].value.load(std::memory_order_relaxed)
                              : effect->getParameter(int32_t(rows[size_t(row)].id)));
        any = true;
    }
    if (any) view->setDirty(true);
}

void CStaticCurveEditor::showBypassState() {
    texts[size_t(slots.caption(kBypassState))] = switches->isBypassed() ? "On" : "Off";
}

void CStaticCurveEditor::refreshRow(int32_t row, float faderValue) {
    fetchText(rowTexts[size_t(row)].value, [&](char* s) { effect->getParameterDisplay(int32_t(rows[size_t(row)].id), s); });
    faders[size_t(row)]->setValue(faderValue);
    faders[size_t(row)]->updateKnob();
}

void CStaticCurveEditor::refreshParameter(int32_t index, float faderValue) {
    if (const int32_t row = rowOf(index); row >= 0) refreshRow(row, faderValue);
}

void CStaticCurveEditor::setParameter(int32_t index, float value) {
    const int32_t row = rowOf(index);
    if (row < 0) return;
    if (isMeterRow(row)) {
        // Audio thread: store and flag only; the next idle shows it.
        if (!windowOpen.load(std::memory_order_acquire)) return;
        pendingRows[row].value.store(value, std::memory_order_relaxed);
        pendingRows[row].dirty.store(true, std::memory_order_release);
        return;
    }
    CStaticCurveView* view = getView();
    if (!view) return;
    switch (index) {
    case kGain:
        if (value >= 0.0f) effect->setParameterAutomated(index, value);
        else value = effect->getParameter(index); // display only
        refreshParameter(index, value);
        break;
    case kPrecision:
        effect->setParameter(index, value); // a negative value records, the curve keeps its precision
        refreshParameter(index, value >= 0.0f ? value : value + 2.0f);
        view->setDirty(true);
        break;
    case kWindowLength:
        effect->setParameterAutomated(index, value);
        refreshParameter(kWindowLength, effect->getParameter(kWindowLength));
        refreshParameter(kWindowOverlap, effect->getParameter(kWindowOverlap));
        break;
    case kWindowOverlap:
        effect->setParameterAutomated(index, value);
        refreshParameter(kWindowOverlap, effect->getParameter(kWindowOverlap));
        break;
    default: // attack, release
        effect->setParameterAutomated(index, value);
        refreshParameter(index, value);
        break;
    }
}

void CStaticCurveEditor::parameterChanged(int32_t index) {
    const int32_t row = rowOf(index);
    if (row < 0 || isMeterRow(row)) return;
    if (!windowOpen.load(std::memory_order_acquire)) return; // the next open reads every row
    pendingRows[row].dirty.store(true, std::memory_order_release);
    // the length re-snaps the overlap
    if (index == kWindowLength) parameterChanged(kWindowOverlap);
}

void CStaticCurveEditor::showSegmentPrecision(float precision) {
    // The precision row shows (20 - e) / 19; the negative form leaves the curve as it is.
    if (precision > 0.0f) setParameter(kPrecision, (precision - 20.0f) / -19.0f - 2.0f);
}

// The preset's curve in place of the user's, then its parameters as the
// user's edits of this one menu call: hosts record them as automation and
// undo them as they undo a fader's.
void CStaticCurveEditor::loadFactoryPreset(int32_t preset) {
    if (!switches->applyFactoryPresetCurve(preset)) return;
    for (int32_t row : {kAttack, kRelease, kGain, kPrecision, kWindowLength, kWindowOverlap})
        effect->setParameterAutomated(row, switches->factoryPresetValue(preset, row));
    switches->editedByUser(); // the curve and the rows show at the next idle
}

namespace {
// A point submenu entry's text as a point index; -1 for anything else.
int16_t parsePointIndex(const char* text) {
    int16_t index = -1;
    const char* end = text + std::strlen(text);
    auto [rest, error] = std::from_chars(text, end, index);
    return error == std::errc() && rest == end && index >= 0 ? index : -1;
}
} // namespace

void CStaticCurveEditor::valueChanged(CDrawContext* context, CControl* control) {
    auto* menu = dynamic_cast<COptionMenu*>(control);
    CStaticCurveView* view = getView();
    if (!menu || !view || !contextMenu) return;
    char text[kMenuEntryLength] = {};
    const int32_t chosen = menu->getCurrent(text);
    COptionMenu* pointMenu = contextMenu->getSubMenu(0);
    const char* first = pointMenu ? pointMenu->getEntryText(0) : nullptr;
    const int16_t target = first ? parsePointIndex(first) : -1; // the lowest point under the mouse
    switch (menu->getTag()) {
    case 0:
        if (target < 0) return;
        if (chosen == 2) view->splitSegment(context, target);
        else if (chosen == 3) view->removeSegment(context, target);
        break;
    case 10:
        if (chosen >= 0) view->setPendingPoint(parsePointIndex(text));
        break;
    case 11:
        if (target < 0 || chosen < 0 || chosen > 2) return;
        view->changeSegmentType(context, target, static_cast<int16_t>(chosen));
        showSegmentPrecision(curve->getPrecisionAt(static_cast<uint16_t>(target)));
        break;
    case kPresetMenuTag:
        if (chosen >= 0) loadFactoryPreset(chosen);
        break;
    default: // tags of no menu of ours
        break;
    }
}
