#pragma once
// The curve model as the editor builds it: the default identity curve on the
// editor's plot rectangle (left 100, top 70, right 400, bottom 370).
#include "curve/ControlPointSet.h"
#include "curve/StaticCurve.h"
#include <gtest/gtest.h>
#include <memory>

class CurveFixture : public ::testing::Test {
protected:
    explicit CurveFixture(uint16_t segments = 2)
        : set(new CControlPointSet(100.0f, 400.0f, 70.0f, 370.0f, segments)), curve(new CStaticCurve(set)) {}

    CControlPoint* point(uint16_t i) const { return set->getPoint(i); }
    FloatPoint pixel(uint16_t i) const { return *point(i)->pixelPosition; }
    FloatPoint level(uint16_t i) const { return *point(i)->levelPosition; }
    // Picks the point and drags it there, as the view does.
    void drag(uint16_t i, float x, float y) {
        set->setSelected(point(i));
        set->dragSelected(x, y);
    }

    CControlPointSet* set;
    std::unique_ptr<CStaticCurve> curve;
};

#define EXPECT_AT(p, ex, ey)       \
    do {                           \
        const FloatPoint q_ = (p); \
        EXPECT_FLOAT_EQ(q_.x, ex); \
        EXPECT_FLOAT_EQ(q_.y, ey); \
    } while (0)

#define ASSERT_AT(p, ex, ey)                                   \
    do {                                                       \
        const FloatPoint q_ = (p);                             \
        ASSERT_TRUE(q_.x == (ex) && q_.y == (ey)) << q_.x << ", " << q_.y; \
    } while (0)
