#pragma once
// An editor of a fake plug-in, its window opened on the offscreen backend.
#include "editor/MyControl.h"
#include "editor/StaticCurveView.h"
#include "platform/gui/Frame.h"
#include "platform/gui/OffscreenContext.h"
#include "tests/editor/FakeEffect.h"
#include <gtest/gtest.h>

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(editor->open(nullptr)); }

    VSTGUI::COffscreenContext* screen() const { return editor->getFrame()->getOffscreen(); }
    VSTGUI::CStaticCurveView* view() const { return editor->getView(); }
    // Draws the whole window as the next idle would after a full invalidation.
    void render() {
        editor->getFrame()->setDirty(true);
        editor->idle();
    }
    VSTGUI::CColor pixel(int32_t x, int32_t y) { return screen()->getPixel(x, y); }
    // Black or dark grey text; the red and blue of the curve do not count.
    static bool isDark(const VSTGUI::CColor& c) { return c.red < 128 && c.green < 128 && c.blue < 128; }
    int32_t knobLeft(int32_t row) const { return editor->getFader(row)->getKnobRect().left; }

    FakeEffect effect;
    CStaticCurveEditor* editor = effect.ui();
};
