#pragma once
// An editor window on the offscreen backend, with a scripted mouse and menu,
// over a plug-in: the fake one of these tests (EditorFixture) or another
// that a derived fixture creates and hands over as `editor`.
#include "curve/ControlPoint.h"
#include "curve/StaticCurve.h"
#include "editor/MyControl.h"
#include "editor/StaticCurveView.h"
#include "platform/gui/Frame.h"
#include "platform/gui/OffscreenContext.h"
#include "platform/gui/OptionMenu.h"
#include "tests/editor/FakeEffect.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(editor->open(nullptr)); }

    VSTGUI::COffscreenContext* screen() const { return editor->getFrame()->getOffscreen(); }
    VSTGUI::CStaticCurveView* view() const { return editor->getView(); }
    CStaticCurve* curve() const { return editor->getCurve(); }
    CControlPoint* point(uint16_t i) const { return curve()->getControlPointSet()->getPoint(i); }
    FloatPoint pixelOf(uint16_t i) const { return *point(i)->pixelPosition; }
    int32_t knobLeft(int32_t row) const { return editor->getFader(row)->getKnobRect().left; }

    // Draws the whole window as the next idle would after a full invalidation.
    void render() {
        editor->getFrame()->setDirty(true);
        editor->idle();
    }
    VSTGUI::CColor pixel(int32_t x, int32_t y) { return screen()->getPixel(x, y); }
    // Black or dark grey text; the red and blue of the curve do not count.
    static bool isDark(const VSTGUI::CColor& c) { return c.red < 128 && c.green < 128 && c.blue < 128; }

    void click(VSTGUI::CPoint where, int32_t buttons = VSTGUI::kLButton) {
        screen()->click(where, buttons);
        editor->idle();
    }
    // A left press at from, moves through the given points, release.
    void drag(VSTGUI::CPoint from, std::vector<VSTGUI::CPoint> moves) {
        screen()->press(from);
        for (VSTGUI::CPoint p : moves) screen()->moveTo(p);
        screen()->release();
        editor->idle();
    }
    // A right click with the menu answered by path (empty: dismissed).
    void menu(VSTGUI::CPoint where, std::vector<int32_t> path) {
        if (path.empty()) screen()->dismissMenu();
        else screen()->chooseMenuEntry(path);
        click(where, VSTGUI::kRButton);
    }
    std::vector<std::string> pointMenuEntries() const {
        std::vector<std::string> out;
        auto* main = static_cast<VSTGUI::COptionMenu*>(editor->getFrame()->getView(1));
        VSTGUI::COptionMenu* pointMenu = main->getSubMenu(0);
        for (int32_t i = 0; i < pointMenu->getNbEntries(); ++i) out.push_back(pointMenu->getEntryText(i));
        return out;
    }

    CStaticCurveEditor* editor = nullptr;
};

class EditorFixture : public EditorWindowTest {
protected:
    EditorFixture() { editor = effect.ui(); }
    bool sentIndex(int32_t index) const {
        for (auto& s : effect.sent) if (s.index == index) return true;
        return false;
    }
    FakeEffect effect;
};
