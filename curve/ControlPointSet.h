#pragma once
// All control points of the transfer curve in curve order (3k + 1 for k
// segments), the selection, the hit tests, the constrained drag and the
// wiring that ties the points to each other. Owns every point. Built by the
// editor with the default identity curve; the CStaticCurve built on it takes
// it over and hands it its edit lock.
#include "curve/ControlPoint.h"
#include "curve/EditLock.h"
#include "curve/FloatPoint.h"
#include "platform/gui/Geometry.h"
#include <array>
#include <cstdint>
#include <vector>

class CControlPointSet {
public:
    // The identity curve from the bottom-left to the top-right corner of the
    // plot, as lines over 3 * segments + 1 evenly spread points (the editor's
    // default: two segments, joint at -30 dB).
    CControlPointSet(float left, float right, float top, float bottom, uint16_t segments = 2);
    ~CControlPointSet();
    CControlPointSet(const CControlPointSet&) = delete;
    CControlPointSet& operator=(const CControlPointSet&) = delete;

    uint16_t getPointCount() const { return static_cast<uint16_t>(points.size()); }
    CControlPoint* getPoint(uint16_t i) const { return i < points.size() ? points[i] : nullptr; }
    const std::vector<FloatPoint*>& getPixelPositions() const { return pixelPositions; }
    CControlPoint* getSelected() const { return selected; }
    void setSelected(CControlPoint* p); // takes the edit lock: the parameter thread reads it

    CControlPoint* hitTest(float x, float y);
    void hitTestAll(float x, float y, int16_t* out) const;
    // Takes the edit lock. Does nothing without a selected point.
    void dragSelected(float x, float y);
    VSTGUI::CRect affectedRect(const CControlPoint* p) const;
    void drawAll(VSTGUI::CDrawContext* ctx) const;

    // Wiring.
    void wireReferences();
    void rebuildPositionTable();
    void linkPartners();
    void updateSpanBounds(int16_t first, int16_t last);
    void updateSpanBoundsAt(int16_t i);
    void renumber();

    // Structural operations behind splitting and removing segments (the
    // curve's editing code defines them). Callers hold the edit lock.
    std::array<CControlPoint*, 3> insertSplitPoints(const FloatPoint positions[3], CControlPoint* before,
                                                    int16_t type);
    std::array<CControlPoint*, 3> createSplitPoints(float left, float right, float top, float bottom,
                                                    const uint16_t indices[3], int16_t type,
                                                    const FloatPoint positions[3]);
    uint16_t insertPointsBefore(CControlPoint* at, const std::array<CControlPoint*, 3>& list);
    void wireSplitPoints(uint16_t c);
    void removeJoint(uint16_t e);
    // Trades all points with the other set; both lose their selection.
    // The caller holds both sets' edit locks (the other one's: unshared).
    void swapPoints(CControlPointSet& other);

    void attachEditLock(CEditLock* lock) { editLock = lock; }

    // The mouse's distance from the grabbed point at the last hit; the view
    // clears it when a drag ends.
    int16_t grabOffsetX = 0;
    int16_t grabOffsetY = 0;

private:
    void wirePoint(uint16_t j);
    bool isHit(const CControlPoint* p, float x, float y) const;

    std::vector<CControlPoint*> points;
    CControlPoint* selected = nullptr;
    std::vector<FloatPoint*> pixelPositions;
    uint16_t hitHalfSize = 4;
    CEditLock* editLock = nullptr; // the owning curve's; null until a curve takes the set over
};
