// The editor of the real plug-in object: what a person sees and changes at
// the window reaches the audio pass, and the audio pass's meters reach the
// window.
#include "tests/editor/MetersEditorFixture.h"
#include "plugin/FactoryPresets.h"
#include <cmath>
#include <thread>

using namespace VSTGUI;

using PluginEditor = MetersEditorFixture;

TEST_F(PluginEditor, RowsShowThePluginsNamesValuesAndUnits) {
    for (int32_t row = 0; row < 11; ++row) {
        EXPECT_EQ(editor->getText(3 * row), host.name(row)) << row;
        // Including the window length, which the host's 48 kHz has changed
        // since the editor was built at 44.1 kHz.
        EXPECT_EQ(editor->getText(3 * row + 1), host.display(row)) << row;
        EXPECT_EQ(editor->getText(3 * row + 2), host.label(row)) << row;
    }
    EXPECT_STREQ(editor->getText(27), "Uroven hlasitosti");
    EXPECT_STREQ(editor->getText(31), "-oo");
    render();
    EXPECT_EQ(pixel(402, 662), (CColor{0, 255, 0, 255}));
}

TEST_F(PluginEditor, MetersOfTheAudioPassShowAtTheNextIdle) {
    render();
    host.run(noise(0.5, 48000, 7), noise(0.5, 48000, 8));
    EXPECT_STREQ(editor->getText(10), "-oo"); // nothing formatted on the audio thread
    editor->idle();
    for (int32_t meter : {3, 5, 9, 10}) { // the RMS detector is the one running
        EXPECT_EQ(editor->getText(3 * meter + 1), host.display(meter)) << meter;
        EXPECT_STRNE(editor->getText(3 * meter + 1), "-oo") << meter;
        EXPECT_EQ(editor->getFader(meter)->getValue(), meters.getParameter(meter)) << meter;
        EXPECT_GT(knobLeft(meter), 100) << meter;
    }
    EXPECT_FALSE(view()->isDirty()); // and drawn
}

// A loud input drives the meters past the top of their scales: the knobs
// wait at the end of their tracks, clear of the digits they show.
TEST_F(PluginEditor, MetersBeyondTheirScaleKeepTheKnobOnTheTrack) {
    host.setParameter(kGain, 1.0f); // +20 dB
    host.run(noise(0.9, 48000, 7), noise(0.9, 48000, 8));
    editor->idle();
    for (int32_t meter : {kControlSignal, kRmsLevel, kLoudness, kTruePeak}) {
        const CMyHorizontalFader* fader = editor->getFader(meter);
        EXPECT_LE(fader->getKnobRect().right, fader->getTrackRect().right) << meter;
        EXPECT_LE(fader->getKnobRect().right, editor->getTextRect(3 * meter + 1).left) << meter;
    }
    EXPECT_GT(meters.getParameter(kTruePeak), 1.0f) << "the true peak is past its scale";
}

TEST_F(PluginEditor, ValuesAHostThreadSetsShowAtTheNextIdle) {
    render();
    auto fromHostThread = [&](int32_t index, float value) {
        std::thread([&] { host.setParameter(index, value); }).join();
    };
    host.record.clear();
    fromHostThread(kGain, 1.0f);
    EXPECT_STREQ(editor->getText(7), "0.000000"); // nothing formatted on the host's thread
    editor->idle();
    EXPECT_STREQ(editor->getText(7), "20.00000");
    EXPECT_EQ(knobLeft(2), 390);
    EXPECT_EQ(host.record.total, 0); // nothing sent back to the host

    fromHostThread(kWindowOverlap, 1.0f);
    editor->idle();
    const std::string overlapBefore = editor->getText(25);
    fromHostThread(kWindowLength, 1.0f);
    editor->idle();
    EXPECT_STREQ(editor->getText(22), "1000.000");
    EXPECT_EQ(knobLeft(7), 390);
    // The new length re-snaps the overlap, and its row follows.
    EXPECT_NE(editor->getText(25), overlapBefore);
    EXPECT_EQ(editor->getText(25), host.display(8));
    EXPECT_EQ(editor->getFader(8)->getValue(), meters.getParameter(8));
    EXPECT_FALSE(view()->isDirty()); // and drawn
}

TEST_F(PluginEditor, DetectorAndBypassCellsSwitchTheAudioPass) {
    click(CPoint(50, 554));
    EXPECT_FALSE(meters.isRmsMode());
    EXPECT_EQ(editor->getText(7), host.display(2));
    click(CPoint(50, 532));
    EXPECT_TRUE(meters.isRmsMode());

    // Below the curve's first point the gain is 0.01; bypassed, the input passes.
    std::vector<float> quiet = sine(1000.0, 0.0005, 48000.0, 4800);
    click(CPoint(480, 400));
    ASSERT_TRUE(meters.isBypassed());
    auto through = host.run(quiet, quiet);
    EXPECT_EQ(through[0], quiet);
    click(CPoint(480, 400));
    ASSERT_FALSE(meters.isBypassed());
    auto processed = host.run(quiet, quiet);
    EXPECT_NEAR(processed[0].back(), 0.01f * quiet.back(), 2e-7);
}

TEST_F(PluginEditor, MovingTheLastPointChangesTheGainOfTheAudioPass) {
    drag(CPoint(400, 70), {CPoint(400, 120), CPoint(400, 170)}); // 0 dB in now gives -20 dB out
    std::vector<float> full(24000, 1.0f);
    auto out = host.run(full, full);
    EXPECT_NEAR(out[0].back(), 0.1f, 1e-3);
    EXPECT_NEAR(out[1].back(), 0.1f, 1e-3);
}

TEST_F(PluginEditor, FaderDragsReachThePluginAsTheRowSays) {
    struct Case { int32_t row; bool automated; } cases[] = {{0, true}, {2, true}, {4, false}, {7, true}};
    for (auto& c : cases) {
        host.record.clear();
        int32_t top = editor->getFader(c.row)->getRect().top, left = knobLeft(c.row);
        drag(CPoint(left + 5, top + 8), {CPoint(left + 60, top + 8), CPoint(5000, top + 8)});
        EXPECT_EQ(meters.getParameter(c.row), 1.0f) << c.row;
        EXPECT_EQ(host.record.count[c.row] > 0, c.automated) << c.row;
        EXPECT_EQ(editor->getText(3 * c.row + 1), host.display(c.row)) << c.row;
    }
    EXPECT_EQ(editor->getText(25), host.display(8)); // the window length refreshed the overlap row
}

TEST_F(PluginEditor, BezierFromTheMenuShowsItsPrecisionWithoutApplyingIt) {
    host.record.clear();
    menu(CPoint(100, 370), {1, 2});
    ASSERT_EQ(curve()->getSegment(0)->getType(), kBezier);
    EXPECT_NEAR(meters.getParameter(4), 10.0f / 19.0f, 1e-6);
    EXPECT_EQ(editor->getText(13), host.display(4));
    EXPECT_EQ(host.record.count[4], 0);
    EXPECT_EQ(curve()->getPrecisionAt(0), 10.0f);
}

TEST_F(PluginEditor, WheelNotchesOnAFaderAreAutomatedStepsAndMetersStayPut) {
    auto over = [&](int32_t row) {
        const CRect r = editor->getFader(row)->getRect();
        return CPoint(r.left + 150, r.top + 8); // on the track, away from the knob
    };
    screen()->wheel(over(2), 1.0f);
    screen()->wheel(over(2), 1.0f);
    editor->idle();
    EXPECT_NEAR(meters.getParameter(2), 0.02f, 1e-6);
    EXPECT_EQ(host.record.count[2], 2);
    EXPECT_EQ(editor->getText(7), host.display(2));
    EXPECT_EQ(editor->getFader(2)->getValue(), meters.getParameter(2));

    struct Case { int32_t row; float start, notches; int32_t modifiers; float expected; } cases[] = {
        {0, 0.5f, -3.0f, 0, 0.47f},         // down
        {1, 0.5f, 2.0f, kShift, 0.502f},    // a tenth with Shift
        {7, 0.995f, 1.0f, 0, 1.0f},         // held at the end of the range
        {2, 0.0f, -1.0f, 0, 0.0f},          // and at its start
    };
    for (const Case& c : cases) {
        host.setParameter(c.row, c.start);
        editor->setParameter(c.row, c.start);
        screen()->wheel(over(c.row), c.notches, c.modifiers);
        editor->idle();
        EXPECT_NEAR(meters.getParameter(c.row), c.expected, 1e-6) << c.row;
    }

    host.record.clear();
    const float loudness = editor->getFader(9)->getValue();
    screen()->wheel(over(9), 5.0f);
    screen()->wheel(CPoint(250, 200), 5.0f); // the plot
    editor->idle();
    EXPECT_EQ(editor->getFader(9)->getValue(), loudness);
    EXPECT_EQ(host.record.total, 0);
}

// The user's edits of the editor state tell the host, once each; a host's
// own set does not, and shows in the open window at the next idle.
TEST_F(PluginEditor, UserEditsOfTheEditorStateTellTheHost) {
    host.record.clear();
    click(CPoint(480, 400)); // bypass
    EXPECT_EQ(host.record.editorStateNotices, 1);
    click(CPoint(50, 554)); // peak detector
    EXPECT_EQ(host.record.editorStateNotices, 2);
    drag(CPoint(400, 70), {CPoint(400, 120)}); // the last point
    EXPECT_EQ(host.record.editorStateNotices, 3);
    click(CPoint(30, 650)); // nowhere
    EXPECT_EQ(host.record.editorStateNotices, 3);
}

TEST_F(PluginEditor, ADocumentAHostSetsShowsAtTheNextIdle) {
    drag(CPoint(400, 70), {CPoint(400, 100)});
    const std::string text = "quorvala-editor-state 1\ndetector rms\nbypass on\n"
                             "start -60 -60\nline -20 -20\nline 0 -15\n";
    std::string error;
    host.record.clear();
    ASSERT_TRUE(meters.setEditorState(text, error)) << error;
    EXPECT_EQ(host.record.editorStateNotices, 0);
    editor->idle();
    EXPECT_STREQ(editor->getText(41), "On");
    EXPECT_EQ(view()->getCurrentPoint(), nullptr);
    EXPECT_EQ(view()->getHeaderColour(), VSTGUI::CStaticCurveView::kLightGrey);
    // The last point is where the document put it, and it drags from there.
    EXPECT_EQ(pixelOf(6).y, 145.0f);
    drag(CPoint(400, 145), {CPoint(400, 170)});
    EXPECT_EQ(pixelOf(6).y, 170.0f);
    EXPECT_NE(meters.getEditorState().find("line 0 -20\n"), std::string::npos);
}

// A factory preset from the menu replaces the curve, the detector and the
// bypass, and sets each user parameter as the user's edit: the host records
// them and hears of the new document once.
TEST_F(PluginEditor, AFactoryPresetFromTheMenuIsTheUsersEditOfCurveAndParameters) {
    click(CPoint(480, 400)); // bypass
    click(CPoint(50, 554));  // peak detector
    host.setParameter(2, 0.5f);
    host.record.clear();
    menu(CPoint(100, 370), {4, 2});
    const SFactoryPreset& preset = kFactoryPresets[2];
    ASSERT_STREQ(preset.name, "Komprese 4:1 od -20 dB");
    std::string error;
    EXPECT_EQ(meters.getEditorState(), presetDocument(preset, error));
    for (int32_t row : {kAttack, kRelease, kGain, kPrecision, kWindowLength, kWindowOverlap}) {
        EXPECT_EQ(meters.getParameter(row), presetValue(preset, row)) << row;
        EXPECT_GE(host.record.count[row], 1) << row; // the length re-sends the overlap too
    }
    EXPECT_EQ(host.record.editorStateNotices, 1);
    editor->idle();
    EXPECT_STREQ(editor->getText(41), "Off");
    EXPECT_EQ(editor->getText(1), host.display(kAttack));
    EXPECT_EQ(editor->getText(7), host.display(kGain));

    host.record.clear();
    menu(CPoint(100, 370), {4});  // the submenu dismissed
    EXPECT_EQ(host.record.total, 0);
    EXPECT_EQ(host.record.editorStateNotices, 0);
}
