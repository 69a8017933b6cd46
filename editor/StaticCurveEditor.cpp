#include "editor/StaticCurveEditor.h"
#include "editor/MyControl.h"
#include "editor/StaticCurveView.h"
#include "curve/StaticCurve.h"
#include "platform/gui/Frame.h"
#include "platform/gui/OptionMenu.h"
#include "platform/vst/AudioEffect.h"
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

CStaticCurveEditor::CStaticCurveEditor(AudioEffect* effect, CDynamicsSwitches* switches)
    : AEffGUIEditor(effect), switches(switches) {
    rect.top = 0;
    rect.left = 0;
    rect.bottom = kHeight;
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
    for (int32_t i = 0; i < kRows; ++i) {
        if (i == kWindowLength) { rowTop += 26; rowBottom += 26; } // room for the loudness heading
        int32_t y = rowTop + 22 * i, y2 = rowBottom + 22 * i;
        textRects[3 * i] = CRect(0, y, m.plotLeft, y2);
        textRects[3 * i + 1] = CRect(m.plotRight, y, width - 40, y2);
        textRects[3 * i + 2] = CRect(width - 40, y, width, y2);
        fetchText(names[i], [&](char* s) { effect->getParameterName(i, s); });
        fetchText(values[i], [&](char* s) { effect->getParameterDisplay(i, s); });
        fetchText(units[i], [&](char* s) { effect->getParameterLabel(i, s); });
        texts[3 * i] = names[i];
        texts[3 * i + 1] = values[i];
        texts[3 * i + 2] = units[i];
        faders[i] = new CMyHorizontalFader(i, effect->getParameter(i), kTrackBlue, kDragGreen,
                                           CRect(m.plotLeft, y, m.plotRight, y2));
    }

    texts[33] = "X_RMS, X_PEAK";
    texts[34] = "[dB]";
    texts[35] = "Y";
    texts[36] = "[dB]";
    texts[37] = "Dynamicky procesor";
    texts[38] = "Mereni urovne hlasitosti a skutecne spickove hodnoty dle ITU-R BS.1770-1";
    texts[39] = "Prevodni charakteristika dynamickeho procesoru";
    texts[40] = "Bypass";
    texts[41] = "Off";

    int32_t cx = m.plotLeft + m.cellWidth * m.divisions / 2;
    int32_t cy = static_cast<int32_t>(m.plotTop - 2.5 * m.xLabelGap);
    textRects[33] = CRect(cx - 62, cy - 10, cx + 38, cy + 10);
    textRects[34] = CRect(cx + 38, cy - 10, cx + 62, cy + 10);
    cx = (m.yLabelGap + m.plotLeft + m.cellWidth * m.divisions + width) / 2;
    cy = m.plotTop + m.cellWidth * m.divisions / 2;
    textRects[35] = CRect(cx - 18, cy - 10, cx - 6, cy + 10);
    textRects[36] = CRect(cx - 6, cy - 10, cx + 18, cy + 10);
    const int32_t r = rowTop;
    textRects[37] = CRect(rect.left, r - 48, rect.right, r - 32);
    textRects[40] = CRect(m.plotRight, r - 48, width - 40, r - 32);
    textRects[41] = CRect(width - 40, r - 48, width, r - 32);
    textRects[38] = CRect(rect.left, r + 132, rect.right, r + 148);
    textRects[39] = CRect(rect.left, rect.top, rect.right, rect.top + 16);
}

bool CStaticCurveEditor::open(void* parentWindow) {
    if (frame) close(); // a host that opens twice gets one window, not a leaked one
    AEffGUIEditor::open(parentWindow);
    for (PendingRow& row : pendingRows) row.dirty.store(false, std::memory_order_relaxed);
    // Open for flags before the rows are read: a value the host sets while
    // they are read is shown at the first idle instead of being lost.
    windowOpen.store(true, std::memory_order_release);
    frame = new CFrame(CRect(0, 0, kWidth, kHeight), parentWindow, this);
    frame->setBackgroundColor(kWhiteCColor);
    frame->setTransparency(false);
    // The host sets the parameters after construction (a saved project, its
    // sample rate) and automates them while the window is closed: show what
    // the plug-in runs with, not what it had when the editor was built.
    for (int32_t row = 0; row < kRows; ++row) refreshRow(row, effect->getParameter(row));
    stateChanged.store(false, std::memory_order_relaxed);
    showBypassState();
    buildViews();
    return true;
}

void CStaticCurveEditor::buildViews() {
    frame->removeAll(true);
    auto* view = new CStaticCurveView(frame->getViewSize(), metrics);
    view->setModel(faders, curve, textRects, texts);
    contextMenu = new COptionMenu(CRect(kWidth, kHeight, kWidth, kHeight), this, 0);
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
    for (int32_t row = 0; row < kRows; ++row) {
        const bool meter = isMeter(row);
        if (!meter && faders[row]->isDragging()) continue; // stays flagged for after the release
        if (!pendingRows[row].dirty.exchange(false, std::memory_order_acquire)) continue;
        refreshRow(row, meter ? pendingRows[row].value.load(std::memory_order_relaxed) : effect->getParameter(row));
        any = true;
    }
    if (any) view->setDirty(true);
}

void CStaticCurveEditor::showBypassState() { texts[41] = switches->isBypassed() ? "On" : "Off"; }

void CStaticCurveEditor::refreshRow(int32_t row, float faderValue) {
    fetchText(values[row], [&](char* s) { effect->getParameterDisplay(row, s); });
    faders[row]->setValue(faderValue);
    faders[row]->updateKnob();
}

void CStaticCurveEditor::setParameter(int32_t index, float value) {
    if (index < 0 || index >= kRows) return;
    if (isMeter(index)) {
        // Audio thread: store and flag only; the next idle shows it.
        if (!windowOpen.load(std::memory_order_acquire)) return;
        pendingRows[index].value.store(value, std::memory_order_relaxed);
        pendingRows[index].dirty.store(true, std::memory_order_release);
        return;
    }
    CStaticCurveView* view = getView();
    if (!view) return;
    switch (index) {
    case kGain:
        if (value >= 0.0f) effect->setParameterAutomated(index, value);
        else value = effect->getParameter(index); // display only
        refreshRow(index, value);
        break;
    case kPrecision:
        effect->setParameter(index, value); // a negative value records, the curve keeps its precision
        refreshRow(index, value >= 0.0f ? value : value + 2.0f);
        view->setDirty(true);
        break;
    case kWindowLength:
        effect->setParameterAutomated(index, value);
        refreshRow(kWindowLength, effect->getParameter(kWindowLength));
        refreshRow(kWindowOverlap, effect->getParameter(kWindowOverlap));
        break;
    case kWindowOverlap:
        effect->setParameterAutomated(index, value);
        refreshRow(kWindowOverlap, effect->getParameter(kWindowOverlap));
        break;
    default: // attack, release
        effect->setParameterAutomated(index, value);
        refreshRow(index, value);
        break;
    }
}

void CStaticCurveEditor::parameterChanged(int32_t index) {
    if (index < 0 || index >= kRows || isMeter(index)) return;
    if (!windowOpen.load(std::memory_order_acquire)) return; // the next open reads every row
    pendingRows[index].dirty.store(true, std::memory_order_release);
    if (index == kWindowLength) pendingRows[kWindowOverlap].dirty.store(true, std::memory_order_release); // the length re-snaps the overlap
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
