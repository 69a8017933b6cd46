#include "tests/editor/EditorFixture.h"
#include <cstring>

#include "plugin/Parameters.h"

using namespace VSTGUI;

namespace {
constexpr CColor kOrange{255, 192, 0, 255};
constexpr CColor kKnobGrey{232, 232, 232, 255};
constexpr CColor kBlue{0, 0, 255, 255};
} // namespace

TEST(EditorLayout, SlotsHaveTheirTextsAndRectangles) {
    FakeEffect effect;
    CStaticCurveEditor* ed = effect.ui();
    struct Case { int32_t slot; CRect rect; const char* text; } cases[] = {
        {0, CRect(0, 414, 100, 430), "Doba nabehu"},
        {1, CRect(400, 414, 460, 430), nullptr},
        {2, CRect(460, 414, 500, 430), "ms"},
        {15, CRect(0, 524, 100, 540), "Efektiv. hodnota"},
        {18, CRect(0, 546, 100, 562), "Spickova hodnota"},
        {21, CRect(0, 594, 100, 610), "Delka okna"},
        {27, CRect(0, 638, 100, 654), "Uroven hlasitosti"},
        {31, CRect(400, 660, 460, 676), "-oo"},
        {32, CRect(460, 660, 500, 676), "dBTP"},
        {33, CRect(188, 22, 288, 42), "X_RMS, X_PEAK"},
        {34, CRect(288, 22, 312, 42), "[dB]"},
        {35, CRect(442, 210, 454, 230), "Y"},
        {36, CRect(454, 210, 478, 230), "[dB]"},
        {37, CRect(0, 392, 500, 408), "Dynamicky procesor"},
        {38, CRect(0, 572, 500, 588), "Mereni urovne hlasitosti a skutecne spickove hodnoty dle ITU-R BS.1770-1"},
        {39, CRect(0, 0, 500, 16), "Prevodni charakteristika dynamickeho procesoru"},
        {40, CRect(400, 392, 460, 408), "Bypass"},
        {41, CRect(460, 392, 500, 408), "Off"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(ed->getTextRect(c.slot), c.rect) << "slot " << c.slot;
        if (c.text) {
            EXPECT_STREQ(ed->getText(c.slot), c.text) << "slot " << c.slot;
        }
    }
    const int32_t rowTops[11] = {414, 436, 458, 480, 502, 524, 546, 594, 616, 638, 660};
    for (int32_t row = 0; row < 11; ++row) {
        EXPECT_EQ(ed->getFader(row)->getRect(), CRect(100, rowTops[row], 400, rowTops[row] + 16)) << row;
        EXPECT_EQ(ed->getFader(row)->getParamIndex(), row);
    }
    ERect* rect = nullptr;
    ASSERT_TRUE(ed->getRect(&rect));
    EXPECT_EQ(rect->right, 500);
    EXPECT_EQ(rect->bottom, 682);
    EXPECT_EQ(ed->getFrame(), nullptr);
}

namespace {
// An effect whose table has one more dynamics row than Quorvala's: the
// editor lays out whatever rows the table gives.
struct WiderEffect : AudioEffectX, CDynamicsSwitches {
    WiderEffect() : AudioEffectX(nullptr, 1, 12) {}
    ~WiderEffect() override { delete curve; } // the base deletes the editor afterwards
    void processReplacing(float**, float**, VstInt32) override {}
    void selectRmsDetector() override {}
    void selectPeakDetector() override {}
    bool isBypassed() const override { return false; }
    void setBypass(bool) override {}
    CStaticCurve* curve = nullptr;
};
} // namespace

TEST(EditorLayout, ATableRowMoreGrowsItsSectionAndTheWindowByOneRow) {
    SParameter rows[12];
    for (int32_t i = 0; i < 11; ++i) rows[i] = *parameterRow(i);
    rows[11] = {11, "knee", "Koleno", "dB", EParameterKind::kUserValue, EUnitMapping::kLinear, 12.0, 0.0, 0.0f, 0,
                kEveryFace, 0};
    WiderEffect effect;
    auto* ed = new CStaticCurveEditor(&effect, &effect, rows, 12);
    effect.curve = ed->getCurve();
    const SEditorSlots& slots = ed->getSlots();
    ASSERT_EQ(ed->getRowCount(), 12);
    EXPECT_EQ(ed->rowOf(11), 7); // last of the dynamics rows
    EXPECT_EQ(ed->rowOf(kWindowLength), 8);
    EXPECT_EQ(ed->getFader(7)->getRect(), CRect(100, 568, 400, 584));
    EXPECT_EQ(ed->getFader(8)->getRect(), CRect(100, 616, 400, 632));
    EXPECT_STREQ(ed->getText(slots.name(7)), "Koleno");
    EXPECT_EQ(ed->getTextRect(slots.caption(kDynamicsHeading)), CRect(0, 392, 500, 408));
    EXPECT_EQ(ed->getTextRect(slots.caption(kLoudnessHeading)), CRect(0, 594, 500, 610));
    EXPECT_STREQ(ed->getText(slots.caption(kBypassState)), "Off");
    EXPECT_EQ(ed->getHeight(), 682 + 22);
}

using EditorParameters = EditorFixture;

TEST_F(EditorParameters, ClosedWindowAndUnknownIndexChangeNothing) {
    editor->setParameter(11, 0.5f);
    editor->setParameter(-1, 0.5f);
    EXPECT_TRUE(effect.sent.empty());
    editor->close();
    editor->setParameter(0, 0.7f);
    editor->setParameter(3, 0.7f);
    EXPECT_TRUE(effect.sent.empty());
    EXPECT_EQ(knobLeft(0), 114);
    ASSERT_TRUE(editor->open(nullptr));
    editor->idle(); // the editor's own calls while closed are not replayed
    EXPECT_EQ(knobLeft(0), 114);
    EXPECT_EQ(knobLeft(3), 100);
    EXPECT_STREQ(editor->getText(10), "-oo");
}

TEST_F(EditorParameters, OpeningShowsWhatThePluginRunsWithNow) {
    editor->close();
    effect.values[1] = 0.5f; // set by the host (a project loaded) while closed
    effect.values[6] = 0.25f;
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_STREQ(editor->getText(4), "0.5000");
    EXPECT_EQ(knobLeft(1), 245);
    EXPECT_STREQ(editor->getText(19), "0.2500");
    EXPECT_EQ(knobLeft(6), 172);
}

TEST_F(EditorParameters, TimesAndGainReachThePluginAutomated) {
    editor->setParameter(0, 0.5f);
    ASSERT_EQ(effect.sent.size(), 1u);
    EXPECT_TRUE(effect.sent[0].automated);
    EXPECT_STREQ(editor->getText(1), "0.5000");
    EXPECT_EQ(knobLeft(0), 245);
    editor->setParameter(2, 1.0f);
    EXPECT_TRUE(effect.sent.back().automated);
    EXPECT_EQ(knobLeft(2), 390);
}

TEST_F(EditorParameters, NegativeGainOnlyShowsThePluginsGain) {
    effect.values[2] = 0.5f;
    editor->setParameter(2, -2.0f);
    EXPECT_TRUE(effect.sent.empty());
    EXPECT_STREQ(editor->getText(7), "0.5000");
    EXPECT_EQ(editor->getFader(2)->getValue(), 0.5f);
    EXPECT_EQ(knobLeft(2), 245);
}

TEST_F(EditorParameters, PrecisionGoesDirectAndItsNegativeFormOnlyDisplays) {
    render();
    editor->setParameter(4, -1.5f);
    ASSERT_EQ(effect.sent.size(), 1u);
    EXPECT_EQ(effect.sent[0].value, -1.5f);
    EXPECT_FALSE(effect.sent[0].automated);
    EXPECT_EQ(editor->getFader(4)->getValue(), 0.5f);
    EXPECT_STREQ(editor->getText(13), "0.5000");
    EXPECT_TRUE(view()->isDirty());
}

TEST_F(EditorParameters, WindowLengthAlsoRefreshesTheOverlapRow) {
    effect.values[8] = 1.0f;
    editor->setParameter(7, 0.5f);
    EXPECT_EQ(knobLeft(7), 245);
    EXPECT_EQ(knobLeft(8), 390);
    EXPECT_STREQ(editor->getText(25), "1.0000");
    effect.values[8] = 0.0f;
    editor->setParameter(8, 0.5f);
    EXPECT_EQ(knobLeft(8), 245);
    for (auto& s : effect.sent) EXPECT_TRUE(s.automated);
}

TEST_F(EditorParameters, MeterUpdatesShowAtTheNextIdleWithTheLatestValue) {
    render();
    for (int32_t index : {3, 5, 6, 9, 10}) {
        effect.setParameter(index, 0.25f);
        effect.setParameter(index, 0.5f); // only the latest counts
        EXPECT_STREQ(editor->getText(3 * index + 1), "-oo") << index;
        EXPECT_EQ(knobLeft(index), 100) << index;
    }
    editor->idle();
    for (int32_t index : {3, 5, 6, 9, 10}) {
        EXPECT_STREQ(editor->getText(3 * index + 1), "0.5000") << index;
        EXPECT_EQ(knobLeft(index), 245) << index;
        EXPECT_EQ(pixel(250, editor->getFader(index)->getRect().top + 2), kKnobGrey) << index;
    }
    EXPECT_FALSE(view()->isDirty());
}

TEST_F(EditorParameters, HostValuesShowAtTheNextIdleAndSendNothingBack) {
    render();
    for (int32_t row : {0, 1, 2, 4, 7, 8}) {
        effect.sent.clear();
        effect.setParameter(row, 0.5f); // the host's call on the plug-in, not through the editor
        EXPECT_NE(knobLeft(row), 245) << row;
        editor->idle();
        EXPECT_EQ(knobLeft(row), 245) << row;
        EXPECT_STREQ(editor->getText(3 * row + 1), "0.5000") << row;
        // Only the plug-in's own re-send of the overlap after a new length.
        EXPECT_EQ(effect.sent.size(), row == 7 ? 2u : 1u) << row;
        EXPECT_FALSE(view()->isDirty()) << row;
    }
}

TEST_F(EditorParameters, ADragOnARowWinsOverTheHostUntilTheRelease) {
    // The host's automation lane writes 0.25 right after every drag step.
    effect.onAutomated = [&](int32_t index) {
        if (index == 2) effect.setParameter(2, 0.25f);
    };
    std::vector<int32_t> knobsWhileDragging;
    effect.onHostIdle = [&] { knobsWhileDragging.push_back(knobLeft(2)); };
    effect.setParameter(0, 0.5f); // another row follows the host during the drag
    drag(CPoint(105, 466), {CPoint(200, 466), CPoint(300, 466), CPoint(5000, 466)});
    effect.onHostIdle = nullptr;
    effect.onAutomated = nullptr;
    ASSERT_EQ(knobsWhileDragging.size(), 3u);
    EXPECT_EQ(knobsWhileDragging[1], 295);
    EXPECT_EQ(knobsWhileDragging[2], 390);
    EXPECT_EQ(knobLeft(0), 245);
    EXPECT_EQ(knobLeft(2), 390);
    editor->idle(); // released: the plug-in runs with the host's last value, and shows it
    EXPECT_EQ(knobLeft(2), 172);
    EXPECT_STREQ(editor->getText(7), "0.2500");
}

TEST_F(EditorParameters, CloseAndReopenKeepTextsFadersAndCurve) {
    editor->setParameter(0, 0.5f);
    effect.setParameter(9, 0.75f);
    editor->idle();
    CStaticCurve* curve = effect.getCurve();
    editor->close();
    EXPECT_EQ(editor->getFrame(), nullptr);
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_EQ(editor->getCurve(), curve);
    EXPECT_STREQ(editor->getText(1), "0.5000");
    EXPECT_STREQ(editor->getText(28), "0.7500");
    EXPECT_EQ(knobLeft(0), 245);
    EXPECT_EQ(knobLeft(9), 317);
    render();
    EXPECT_EQ(pixel(250, 416), kKnobGrey);
    ASSERT_TRUE(editor->open(nullptr)); // opened again without a close: still one window
    EXPECT_EQ(editor->getFrame()->getNbViews(), 2);
    render();
    EXPECT_EQ(pixel(250, 416), kKnobGrey);
}

using EditorPixels = EditorFixture;

TEST_F(EditorPixels, GridIsDottedAndThePlotFrameSolid) {
    render();
    for (int32_t k = 1; k <= 5; ++k) {
        int32_t x = 100 + 50 * k, y = 70 + 50 * k, darkV = 0, darkH = 0;
        for (int32_t t = 75; t < 111; ++t) darkV += isDark(pixel(x, t));
        for (int32_t t = 105; t < 141; ++t) darkH += isDark(pixel(t, y));
        EXPECT_GT(darkV, 9) << "x " << x; // dotted: some pixels set ...
        EXPECT_LT(darkV, 27) << "x " << x; // ... and some left white
        EXPECT_GT(darkH, 9) << "y " << y;
        EXPECT_LT(darkH, 27) << "y " << y;
    }
    for (int32_t t = 110; t < 360; ++t) {
        EXPECT_EQ(pixel(100, t), kBlackCColor) << t;
        EXPECT_EQ(pixel(399, t), kBlackCColor) << t;
        EXPECT_EQ(pixel(t, 70), kBlackCColor) << t;
        EXPECT_EQ(pixel(t, 369), kBlackCColor) << t;
    }
    EXPECT_EQ(pixel(400, 200), kWhiteCColor); // right of the frame's last column
    EXPECT_EQ(pixel(200, 370), kWhiteCColor);
}

TEST_F(EditorPixels, TickLabelsSitCentredOnTheirAnchors) {
    render();
    for (CPoint a : {CPoint(100, 55), CPoint(400, 55), CPoint(420, 370), CPoint(420, 70), CPoint(250, 55)}) {
        int32_t dark = 0, darkAround = 0;
        for (int32_t y = a.v - 10; y < a.v + 10; ++y)
            for (int32_t x = a.h - 10; x < a.h + 10; ++x) dark += isDark(pixel(x, y));
        for (int32_t x = a.h - 10; x < a.h + 10; ++x) darkAround += isDark(pixel(x, a.v - 12)) + isDark(pixel(x, a.v + 11));
        EXPECT_GT(dark, 8) << a.h << "," << a.v;
        EXPECT_EQ(darkAround, 0) << a.h << "," << a.v;
    }
}

TEST_F(EditorPixels, HeaderBandsAreOrangeAndKnobsSitAtTheDefaults) {
    render();
    EXPECT_EQ(pixel(3, 8), kOrange);     // title, slot 39
    EXPECT_EQ(pixel(3, 400), kOrange);   // first heading, slot 37
    EXPECT_EQ(pixel(3, 580), kOrange);   // second heading, slot 38
    EXPECT_EQ(pixel(0, 400), kWhiteCColor); // a fill leaves the left column
    const int32_t rowTops[11] = {414, 436, 458, 480, 502, 524, 546, 594, 616, 638, 660};
    const int32_t knobs[11] = {114, 101, 100, 100, 100, 100, 100, 196, 100, 100, 100};
    for (int32_t row = 0; row < 11; ++row) {
        EXPECT_EQ(knobLeft(row), knobs[row]) << row;
        EXPECT_EQ(pixel(knobs[row] + 5, rowTops[row] + 2), kKnobGrey) << row;
        EXPECT_EQ(pixel(knobs[row] + 5, rowTops[row] + 8), kBlue) << row; // the stripe
        EXPECT_EQ(pixel(knobs[row] + 30, rowTops[row] + 8), kBlue) << row; // the track
        EXPECT_EQ(pixel(knobs[row] + 30, rowTops[row] + 2), kWhiteCColor) << row;
    }
}

TEST_F(EditorPixels, TruePeakBoxesTakeTheColourOfTheValue) {
    const CColor green{0, 255, 0, 255}, yellow{255, 255, 0, 255}, red{255, 100, 100, 255};
    struct Case { const char* text; CColor colour; } cases[] = {
        {"-oo", green}, {"-3.50", green}, {"-60.00", green}, {"-3.00", yellow},
        {"-0.01", yellow}, {"0.00", red}, {"1.25", red},
    };
    for (auto& c : cases) {
        effect.setDisplayOverride(10, c.text);
        effect.setParameter(10, 0.5f);
        editor->idle();
        EXPECT_STREQ(editor->getText(31), c.text);
        EXPECT_EQ(pixel(402, 662), c.colour) << c.text; // value box, slot 31
        EXPECT_EQ(pixel(462, 662), c.colour) << c.text; // unit box, slot 32
        EXPECT_EQ(pixel(400, 662), c.colour) << c.text; // the outline in the same colour
        EXPECT_EQ(CStaticCurveView::truePeakColour(c.text), c.colour) << c.text;
    }
}
