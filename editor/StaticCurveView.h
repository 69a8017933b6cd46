#pragma once
// The editor window's single view: it draws the plot, the parameter rows, the
// headings and the true-peak indicator, and handles all mouse input. The
// editor creates one at every open; the view owns none of what it draws.
#include "editor/EditorSlots.h"
#include "editor/LayoutMetrics.h"
#include "platform/gui/View.h"

class CStaticCurve;
class CControlPointSet;
class CControlPoint;
class CMyHorizontalFader;
class CStaticCurveEditor;

namespace VSTGUI {

class COptionMenu;

class CStaticCurveView : public CView {
public:
    static constexpr CColor kOrange{255, 192, 0, 255};
    static constexpr CColor kLightGrey{232, 232, 232, 255};

    CStaticCurveView(const CRect& size, const LayoutMetrics& metrics);
    ~CStaticCurveView() override = default;

    // Wiring, right after construction: the editor's rows, texts and curve
    // (the editor outlives every view it makes).
    void setModel(const CStaticCurveEditor& owner, CStaticCurve* curve);
    void setContextMenu(COptionMenu* menu) { contextMenu = menu; }

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, int32_t buttons) override;
    // Over a user parameter's fader, one notch moves it by 1 % of its range
    // (0.1 % with Shift), sent as a drag sends it; meters do not move.
    bool onWheel(CDrawContext* context, const CPoint& where, float distance, int32_t buttons) override;

    // The context menu's commands, on the point the menu was opened for.
    void setPendingPoint(int16_t index) { pendingPoint = index; }
    void changeSegmentType(CDrawContext* context, int16_t point, int16_t type);
    void splitSegment(CDrawContext* context, int16_t point);
    void removeSegment(CDrawContext* context, int16_t point);

    // After a host set the editor state: the bypass colours from the
    // switch, the whole curve redrawn, no point held.
    void followEditorState();

    CControlPoint* getCurrentPoint() const { return currentPoint; }
    int16_t getPendingPoint() const { return pendingPoint; }
    CColor getHeaderColour() const { return headerColour; }

    // The true-peak indicator's colour for a value text.
    static CColor truePeakColour(const char* text);

private:
    void drawBackground(CDrawContext* context);
    void drawText(CDrawContext* context, int32_t slot);
    CStaticCurveEditor* editor() const;

    void leftClick(CDrawContext* context, const CPoint& where);
    void rightClick(CDrawContext* context, const CPoint& where);
    void clickSwitches(CDrawContext* context, const CPoint& where);
    bool dragControlPoint(CDrawContext* context, const CPoint& where);
    void dragFader(CDrawContext* context, const CPoint& where);
    void placePendingPoint(CDrawContext* context, const CPoint& where);
    void updateBreakpoints(CControlPoint* point);
    void redrawAround(CDrawContext* context, CControlPoint* point);
    // Drops the points held from a curve the host has replaced since.
    void followCurveReplacement();
    bool curveReplaced() const;
    void tellEdited();

    // Which slot or row shows what: the detectors' names switch them, the
    // true peak's value and unit make the indicator.
    CColor bypassColour() const;
    const CStaticCurveEditor* owner = nullptr;
    SEditorSlots slots;
    int32_t rmsRow = -1, peakRow = -1, truePeakRow = -1;
    CColor headerColour = kOrange;
    CControlPointSet* controlPoints = nullptr;
    CStaticCurve* curve = nullptr;
    CControlPoint* currentPoint = nullptr;
    COptionMenu* contextMenu = nullptr;
    CRect dragRect;
    CRect faderArea;
    bool curveValid = false;
    int16_t pendingPoint = -1;
    uint32_t seenGeneration = 0;
    CColor gridColour = kBlackCColor;
    LayoutMetrics metrics;
};

} // namespace VSTGUI
