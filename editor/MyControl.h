#pragma once
// The editor's own widgets: plain objects, not toolkit views. The curve view
// draws them and drives their drags from its mouse handler; the editor sets
// their values. Only CMyHorizontalFader is instantiated: one per parameter row,
// owned by the editor for its whole life.
#include "platform/gui/DrawContext.h"

class CMyControl {
public:
    CMyControl(int32_t paramIndex, float value, const VSTGUI::CColor& trackColour)
        : paramIndex(paramIndex), value(value), trackColour(trackColour) {}

    virtual void updateKnob() = 0;
    virtual int32_t valueToPosition(float value) = 0;
    virtual float positionToValue(int32_t x) = 0;
    virtual void resetTravel() = 0;
    virtual void draw(VSTGUI::CDrawContext* context) = 0;
    virtual bool tryGrab(int32_t x, int32_t y) = 0;
    virtual float dragTo(int32_t x, int32_t y) = 0;
    virtual void endDrag() { grabOffsetX = 0; grabOffsetY = 0; dragging = false; }
    virtual void setKnobPosition(int32_t x) = 0;
    virtual ~CMyControl() = default;

    int32_t getParamIndex() const { return paramIndex; }
    float getValue() const { return value; }
    void setValue(float v) { value = v; } // the caller then sends updateKnob
    int32_t getGrabOffsetX() const { return grabOffsetX; }
    bool isDragging() const { return dragging; } // from a grab to its endDrag

protected:
    int32_t paramIndex;
    float value;
    int32_t minX = 0, maxX = 0;   // leftmost and rightmost left edge of the knob
    int32_t grabOffsetX = 0;      // knob left edge minus mouse x at the grab
    int32_t grabOffsetY = 0;      // always 0: the faders move horizontally only
    bool dragging = false;
    VSTGUI::CColor trackColour;
};

class CMyRectControl : public CMyControl {
public:
    CMyRectControl(int32_t paramIndex, float value, const VSTGUI::CColor& trackColour,
                   const VSTGUI::CRect& rect)
        : CMyControl(paramIndex, value, trackColour), rect(rect) {}
    virtual VSTGUI::CRect getRect() const { return rect; }

protected:
    VSTGUI::CRect rect;
};

// A knob on a horizontal track, with a stripe of colour across the knob.
class CMyHorizontalControl : public CMyRectControl {
public:
    static constexpr int32_t kKnobWidth = 10;
    static constexpr int32_t kTrackHeight = 4;

    CMyHorizontalControl(int32_t paramIndex, float value, const VSTGUI::CColor& trackColour,
                         const VSTGUI::CColor& activeColour, const VSTGUI::CRect& rect)
        : CMyRectControl(paramIndex, value, trackColour, rect),
          stripeColour(trackColour), activeColour(activeColour) {}

    VSTGUI::CRect getTrackRect() const { return trackRect; }
    VSTGUI::CRect getKnobRect() const { return knobRect; }
    VSTGUI::CRect getStripeRect() const { return stripeRect; }
    VSTGUI::CColor getStripeColour() const { return stripeColour; }

protected:
    VSTGUI::CColor stripeColour;
    VSTGUI::CColor activeColour;
    VSTGUI::CRect trackRect, knobRect, stripeRect;
};

class CMyHorizontalFader : public CMyHorizontalControl {
public:
    CMyHorizontalFader(int32_t paramIndex, float value, const VSTGUI::CColor& trackColour,
                       const VSTGUI::CColor& activeColour, const VSTGUI::CRect& rect);

    void updateKnob() override;
    int32_t valueToPosition(float value) override;
    float positionToValue(int32_t x) override;
    void resetTravel() override;
    void draw(VSTGUI::CDrawContext* context) override;
    bool tryGrab(int32_t x, int32_t y) override;
    float dragTo(int32_t x, int32_t y) override;
    void endDrag() override;
    void setKnobPosition(int32_t x) override;

private:
    void moveKnobTo(int32_t x);
};
