#pragma once
// The plug-in's editor window. One editor exists for the plug-in's whole life;
// the host opens and closes its window any number of times. It lays out one
// row (a fader and three text slots) per row of the parameter table, each
// section under its heading, and sizes the window to them; it creates the
// curve model, which the plug-in takes over with getCurve() and destroys; the
// editor never deletes it. Each open fills the rows with the plug-in's
// current values.
//
// Threads: meter values arrive on the audio thread, once per block each.
// There the editor only stores the latest value per meter in an atomic and raises that meter's dirty flag; the next idle, on the
// user-interface thread, fetches the display text, moves the knob and marks
// the view dirty. The other parameters, set by the host on any thread, take
// the same road with a flag only: the idle reads the plug-in's value. Nothing
// else runs off the user-interface thread.
#include "core/ParameterTable.h"
#include "editor/DynamicsSwitches.h"
#include "editor/EditorSlots.h"
#include "editor/LayoutMetrics.h"
#include "editor/ParameterIndex.h"
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/Control.h"
#include <atomic>
#include <memory>
#include <vector>

class AudioEffect;
class CStaticCurve;
class CMyHorizontalFader;
namespace VSTGUI {
class COptionMenu;
class CStaticCurveView;
}

class CStaticCurveEditor : public AEffGUIEditor, public VSTGUI::CControlListener {
public:
    static constexpr int32_t kWidth = 500;

    // rows: the parameter table, count rows; the editor shows each row, the
    // effect's parameter of the row's id.
    CStaticCurveEditor(AudioEffect* effect, CDynamicsSwitches* switches, const SParameter* rows, int32_t count);
    ~CStaticCurveEditor() override;

    int32_t getHeight() const { return rect.bottom - rect.top; }
    int32_t getRowCount() const { return slots.rows; }
    const SEditorSlots& getSlots() const { return slots; }
    // The row that shows a parameter; -1 for none.
    int32_t rowOf(int32_t index) const
    {
        return index >= 0 && index < int32_t(rowOfIndex.size()) ? rowOfIndex[size_t(index)] : -1;
    }
    // The rows that show meters: the plug-in writes them, the user does not.
    bool isMeterRow(int32_t row) const { return rows[size_t(row)].kind == EParameterKind::kMeter; }

    CStaticCurve* getCurve() const { return curve; }
    CDynamicsSwitches* getSwitches() const { return switches; }

    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    void doIdleStuff() override;
    // Called by the plug-in for meter values (any thread) and by the view.
    void setParameter(int32_t index, float value);
    // Called by the plug-in, on whichever thread set it, after it applied
    // parameter 0, 1, 2, 4, 7 or 8 (by the host or by this editor's own
    // faders). Only flags the row: the next idle shows the plug-in's value
    // there, unless the user is dragging that row's fader, whose drag wins
    // until the release. Never calls the host.
    void parameterChanged(int32_t index);
    // Called by the plug-in, on any thread, after a host set the curve, the
    // detector or the bypass: the next idle shows them.
    void editorStateChanged() { stateChanged.store(true, std::memory_order_release); }
    // Shows the bypass switch's state in its slot.
    void showBypassState();
    // Shows a segment's precision on row 4 without applying it (none for -1).
    void showSegmentPrecision(float precision);

    void valueChanged(VSTGUI::CDrawContext* context, VSTGUI::CControl* control) override;
    int32_t controlModifierClicked(VSTGUI::CDrawContext*, VSTGUI::CControl*, int32_t) override { return 0; }

    // Read by tests and by the view.
    const char* getText(int32_t slot) const { return texts[size_t(slot)]; }
    const VSTGUI::CRect& getTextRect(int32_t slot) const { return textRects[size_t(slot)]; }
    CMyHorizontalFader* getFader(int32_t row) const { return faders[size_t(row)]; }
    VSTGUI::CStaticCurveView* getView() const;

private:
    void computeLayoutMetrics();
    void buildLayout();
    void buildViews();
    void refreshRow(int32_t row, float faderValue);
    void refreshParameter(int32_t index, float faderValue);
    void applyPendingRows();
    void loadFactoryPreset(int32_t preset);

    static constexpr int32_t kPresetMenuTag = 12;

    struct PendingRow {
        std::atomic<float> value{0.0f}; // a meter's latest value; the other rows read the plug-in
        std::atomic<bool> dirty{false};
    };

    CDynamicsSwitches* switches;
    std::vector<SParameter> rows; // the table's rows in the order shown
    std::vector<int32_t> rowOfIndex;
    SEditorSlots slots;
    VSTGUI::COptionMenu* contextMenu = nullptr;
    CStaticCurve* curve = nullptr;
    std::vector<CMyHorizontalFader*> faders;
    std::vector<VSTGUI::CRect> textRects;
    std::vector<const char*> texts;
    struct RowTexts {
        char name[30] = {};
        char value[18] = {};
        char unit[8] = {};
    };
    std::vector<RowTexts> rowTexts;
    LayoutMetrics metrics;

    std::unique_ptr<PendingRow[]> pendingRows;
    std::atomic<bool> windowOpen{false}; // read by the threads that flag rows
    std::atomic<bool> stateChanged{false};
};
