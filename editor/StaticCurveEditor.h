#pragma once
// The plug-in's editor window. One editor exists for the plug-in's whole life;
// the host opens and closes its window any number of times. It owns the fixed
// layout (42 text slots, 11 faders) and creates the curve model, which the
// plug-in takes over with getCurve() and destroys; the editor never deletes it.
// Each open fills the rows with the plug-in's current values.
//
// Threads: meter values (indices 3, 5, 6, 9, 10) arrive on the audio thread,
// once per block each. There the editor only stores the latest value per meter in
// an atomic and raises that meter's dirty flag; the next idle, on the
// user-interface thread, fetches the display text, moves the knob and marks
// the view dirty. The other parameters, set by the host on any thread, take
// the same road with a flag only: the idle reads the plug-in's value. Nothing
// else runs off the user-interface thread.
#include "editor/DynamicsSwitches.h"
#include "editor/LayoutMetrics.h"
#include "editor/ParameterIndex.h"
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/Control.h"
#include <atomic>

class AudioEffect;
class CStaticCurve;
class CMyHorizontalFader;
namespace VSTGUI {
class COptionMenu;
class CStaticCurveView;
}

class CStaticCurveEditor : public AEffGUIEditor, public VSTGUI::CControlListener {
public:
    static constexpr int32_t kWidth = 500, kHeight = 682;
    static constexpr int32_t kRows = kNumParameters, kTextSlots = 42;

    CStaticCurveEditor(AudioEffect* effect, CDynamicsSwitches* switches);
    ~CStaticCurveEditor() override;

    // The rows that show meters: the plug-in writes them, the user does not.
    static bool isMeter(int32_t index)
    {
        return index == kControlSignal || index == kRmsLevel || index == kPeakLevel || index == kLoudness ||
               index == kTruePeak;
    }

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
    // Shows a segment's precision on row 4 without applying it (none for -1).
    void showSegmentPrecision(float precision);

    void valueChanged(VSTGUI::CDrawContext* context, VSTGUI::CControl* control) override;
    int32_t controlModifierClicked(VSTGUI::CDrawContext*, VSTGUI::CControl*, int32_t) override { return 0; }

    // Read by tests and by the view; the view also repoints slot 41.
    const char* getText(int32_t slot) const { return texts[slot]; }
    const VSTGUI::CRect& getTextRect(int32_t slot) const { return textRects[slot]; }
    CMyHorizontalFader* getFader(int32_t row) const { return faders[row]; }
    VSTGUI::CStaticCurveView* getView() const;

private:
    void computeLayoutMetrics();
    void buildLayout();
    void buildViews();
    void refreshRow(int32_t row, float faderValue);
    void applyPendingRows();
    void showBypassState();
    void loadFactoryPreset(int32_t preset);

    static constexpr int32_t kPresetMenuTag = 12;

    struct PendingRow {
        std::atomic<float> value{0.0f}; // a meter's latest value; the other rows read the plug-in
        std::atomic<bool> dirty{false};
    };

    CDynamicsSwitches* switches;
    VSTGUI::COptionMenu* contextMenu = nullptr;
    CStaticCurve* curve = nullptr;
    CMyHorizontalFader* faders[kRows] = {};
    VSTGUI::CRect textRects[kTextSlots];
    const char* texts[kTextSlots] = {};
    char names[kRows][30] = {};
    char values[kRows][18] = {};
    char units[kRows][8] = {};
    LayoutMetrics metrics;

    PendingRow pendingRows[kRows];
    std::atomic<bool> windowOpen{false}; // read by the threads that flag rows
    std::atomic<bool> stateChanged{false};
};
