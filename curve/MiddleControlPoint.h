#pragma once
// An interior point of a segment: hidden on its end point for a line, a
// vertex for a polyline, a handle for a Bezier. Two linked handles across a
// joint stay on one straight line through it.
#include "curve/ControlPoint.h"

class CMiddleControlPoint : public CControlPoint {
public:
    CMiddleControlPoint(bool linkable, uint16_t index, float x, float y, float left, float right, float top,
                        float bottom, SegmentType segmentType);

    bool checkX(float x) override;
    bool checkY(float y) override;
    float clampX(float x) override;
    float clampY(float y) override;
    void link(CControlPoint* a, CControlPoint* b) override;
    FloatPoint* moveTo(float x, float y) override;
    void followPartner(float px, float py, float ax, float ay) override;
    void setPosition(float x, float y) override;
    void updateSpan() override;
    void getLinkedIndices(int16_t* a, int16_t* b) const override;
    void setReferences(FloatPoint* p0, FloatPoint* p1, FloatPoint* p2, FloatPoint* p3) override;
    void setLeftReferences(FloatPoint* a, FloatPoint* b) override;
    void setRightReferences(FloatPoint* a, FloatPoint* b) override;
    void setSibling(FloatPoint* p) override;
    void draw(VSTGUI::CDrawContext* ctx) override;
    void setSegmentType(SegmentType type, char side) override;

    SegmentType getSegmentType() const { return segmentType; }
    float getAnchorDistance() const { return anchorDistance; }

private:
    float distanceToAnchor() const;

    ClampFn xClamp;
    ClampFn yClamp;
    FloatPoint* leftAnchor = nullptr;
    FloatPoint* rightAnchor = nullptr;
    FloatPoint* sibling = nullptr;
    FloatPoint* leftLimit = nullptr;
    FloatPoint* rightLimit = nullptr;
    CMiddleControlPoint* partner = nullptr;
    CControlPoint* anchor = nullptr;
    SegmentType segmentType;
    float anchorDistance = 0.0f;
};
