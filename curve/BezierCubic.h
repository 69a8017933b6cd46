#pragma once
// A cubic Bezier segment: its interior points are the handles. The gain
// lookup evaluates an approximation by x-uniform cubic pieces whose error
// bound is the segment's precision (dB); drawing shows the control polygon,
// that approximation and the exact curve. Owned by CStaticCurve.
//
// The approximation is double-buffered: recompute writes the spare buffer
// and publishes it by exchanging the two pointers; evaluation reads only the
// active one. Everything that changes the segment (setPrecision, recompute,
// split) runs inside the curve's edit lock, which the lookup only tries, so
// the audio thread never reads a buffer while it is rewritten.
#include "curve/3OrderCurve.h"
#include <vector>

class CBezierCubic : public C3OrderCurve {
public:
    CBezierCubic(CControlPoint* p0, CControlPoint* p1, CControlPoint* p2, CControlPoint* p3);
    // From a line or polyline on the same points; from a line the handles
    // start at the thirds of its chord.
    explicit CBezierCubic(const C3OrderCurve& source);
    CBezierCubic(const CBezierCubic&) = delete;

    void buildOutline() override;
    float getPrecision() const override { return precision; }
    void setPrecision(float p) override;
    // Throws std::out_of_range beyond the approximation or before the first recompute.
    float evaluate(float inputDb) override;
    void recompute() override;
    CControlPoint* split(float t, FloatPoint out[3]) override;
    void draw(VSTGUI::CDrawContext* ctx) override;
    bool tryEvaluate(float inputDb, float& outputDb) override;

    const std::vector<FloatPoint>& getApproximation() const { return *activeApprox; } // dB
    const std::vector<FloatPoint>& getApproxOutline() const { return approxOutline; } // pixels

private:
    void reserveBuffers();

    float flatnessTolerance = 1.0f; // pixels
    float precision = 10.0f;        // dB
    std::vector<FloatPoint> approxBufferA;
    std::vector<FloatPoint> approxBufferB;
    std::vector<FloatPoint> approxOutline;
    std::vector<FloatPoint>* activeApprox = &approxBufferA;
    std::vector<FloatPoint>* spareApprox = &approxBufferB;
};
