#include "editor/MyControl.h"
#include <cmath>

using VSTGUI::CColor;
using VSTGUI::CRect;

static constexpr CColor kKnobColour{232, 232, 232, 255};

CMyHorizontalFader::CMyHorizontalFader(int32_t paramIndex, float value, const CColor& trackColour,
                                       const CColor& activeColour, const CRect& rect)
    : CMyHorizontalControl(paramIndex, value, trackColour, activeColour, rect) {
    int32_t middle = rect.top + rect.height() / 2;
    trackRect = CRect(rect.left, middle - kTrackHeight / 2, rect.right, middle + kTrackHeight / 2);
    resetTravel();
    knobRect = CRect(minX, rect.top, minX + kKnobWidth, rect.bottom);
    stripeRect = CRect(minX, trackRect.top, minX + kKnobWidth, trackRect.top + kTrackHeight);
    updateKnob();
}

// The knob stays on its track whatever the value (a meter may read beyond
// its scale): past either end it waits there, clear of the row's texts.
void CMyHorizontalFader::updateKnob() {
    setKnobPosition(valueToPosition(value));
}

int32_t CMyHorizontalFader::valueToPosition(float v) {
    float pos = float(maxX - minX) * v + float(minX);
    // A value far outside 0..1 (or NaN from a host) must not overflow the
    // conversion: such a knob is off screen anyway.
    if (std::isnan(pos)) return minX;
    pos = std::fmax(-1.0e6f, std::fmin(1.0e6f, pos));
    return static_cast<int32_t>(pos);
}

float CMyHorizontalFader::positionToValue(int32_t x) {
    return float(x - minX) / float(maxX - minX);
}

void CMyHorizontalFader::resetTravel() {
    minX = rect.left;
    maxX = rect.right - kKnobWidth;
}

void CMyHorizontalFader::draw(VSTGUI::CDrawContext* context) {
    // The frame colour is the caller's: the view leaves it black.
    context->drawRect(rect);
    context->setFillColor(trackColour);
    context->fillRect(trackRect);
    context->drawRect(trackRect);
    context->setFillColor(kKnobColour);
    context->fillRect(knobRect);
    context->drawRect(knobRect);
    context->setFillColor(stripeColour);
    context->fillRect(stripeRect);
    context->drawRect(stripeRect);
}

bool CMyHorizontalFader::tryGrab(int32_t x, int32_t y) {
    if (x < knobRect.left || x > knobRect.right || y < knobRect.top || y > knobRect.bottom)
        return false;
    grabOffsetX = knobRect.left - x;
    stripeColour = activeColour;
    dragging = true;
    return true;
}

float CMyHorizontalFader::dragTo(int32_t x, int32_t) {
    setKnobPosition(x + grabOffsetX);
    value = positionToValue(knobRect.left);
    return value;
}

void CMyHorizontalFader::endDrag() {
    CMyControl::endDrag();
    stripeColour = trackColour;
}

void CMyHorizontalFader::setKnobPosition(int32_t x) {
    moveKnobTo(x <= minX ? minX : x >= maxX ? maxX : x);
}

void CMyHorizontalFader::moveKnobTo(int32_t x) {
    knobRect.moveTo(x, knobRect.top);
    stripeRect.moveTo(x, stripeRect.top);
}
