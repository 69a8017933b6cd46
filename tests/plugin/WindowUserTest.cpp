// A person at the window: qvhost shows Quorvala's editor under a real X
// server (scripts/test.sh starts Xvfb) while it plays a quiet tone, and
// xdotool plays the user: right-click the joint, "Nastav druh krivky" then
// "Bezeirova krivka", drag the new handle up, click "Off". The screenshot
// must show a bent curve and grey header bands with "On"; the meters qvhost
// saw at the window must show the louder curve first and then the input
// passing through unchanged.
#include "tests/host/QvhostRunner.h"
#include "tests/plugin/WindowScreenshots.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// No --sync on a move: xdotool then waits up to 15 s for the pointer to
// leave where it was, forever when it is already at the target (a click on
// the spot just clicked), and the window outlives no such wait.
void xdotool(const std::string& args) {
    const std::string command = "xdotool " + args + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

bool windowShown() { return std::system("xdotool search --name 'qvhost - Quorvala' >/dev/null") == 0; }

struct MeterRow {
    long long frame;
    int index;
    double shown;
};

std::vector<MeterRow> readMeters(const std::string& csv) {
    std::vector<MeterRow> rows;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        long long idle, frame;
        int index;
        double value;
        char display[64] = {};
        if (std::sscanf(line.c_str(), "%lld,%lld,%d,%lf,%63s", &idle, &frame, &index, &value, display) == 5)
            rows.push_back({frame, index, std::strcmp(display, "-oo") == 0 ? -INFINITY : std::atof(display)});
    }
    return rows;
}

// A 997 Hz tone at -40 dBFS: its RMS level (-43 dB) lies on the first segment.
SSound quietTone() {
    SSound s{2, 48000, {}};
    for (int i = 0; i < 48000 * 2; ++i)
        s.samples.insert(s.samples.end(), 2, static_cast<float>(0.01 * std::sin(2 * M_PI * 997.0 * i / 48000)));
    return s;
}

TEST(PersonAtTheWindow, BezierFromTheMenuADraggedHandleAndBypass) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
    CQvhostRunner host;
    host.writeSound("tone.wav", quietTone());
    // The tone's own loudness: through the identity curve it passes unchanged.
    SRunResult offline = host.run({QUORVALA_PATH, host.path("tone.wav"), host.path("out.wav"), "--meters", host.path("ref.csv")});
    ASSERT_EQ(offline.exitCode, 0) << offline.err;
    double inputLoudness = NAN;
    for (const MeterRow& row : readMeters(host.readText("ref.csv")))
        if (row.index == 9) inputLoudness = row.shown;
    ASSERT_NEAR(inputLoudness, -43.0, 0.5);
    SRunResult fresh = host.run({QUORVALA_PATH, "--editor", "--screenshot", host.path("fresh.png")});
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;

    SRunResult session;
    std::thread window([&] {
        session = host.run({QUORVALA_PATH, "--editor", "--for", "12", "--screenshot", host.path("end.png"),
                            host.path("tone.wav"), "--meters", host.path("window.csv")});
    });
    // The editor's window lies at the root's origin: window pixels are screen pixels.
    xdotool("search --sync --name 'qvhost - Quorvala'");
    std::this_thread::sleep_for(700ms);
    xdotool("mousemove 250 220 click 3"); // the joint; the menu opens one pixel off the pointer
    std::this_thread::sleep_for(300ms);
    int menuRight = 0;
    ASSERT_TRUE(popupRight(251, 221, menuRight)) << "no context menu at (251, 221)";
    xdotool("mousemove 260 248"); // "Nastav druh krivky", the second entry: its submenu opens beside it
    std::this_thread::sleep_for(300ms);
    xdotool("mousemove " + std::to_string(menuRight + 10) + " 248");
    std::this_thread::sleep_for(100ms);
    xdotool("mousemove " + std::to_string(menuRight + 10) + " 284 click 1"); // "Bezeirova krivka", its third
    std::this_thread::sleep_for(500ms);
    // The lower handle of the new Bezier segment, from (150, 320) up to (150, 250).
    xdotool("mousemove 150 320 mousedown 1");
    for (int y = 312; y >= 250; y -= 8) {
        std::this_thread::sleep_for(60ms);
        xdotool("mousemove 150 " + std::to_string(y));
    }
    xdotool("mouseup 1");
    std::this_thread::sleep_for(4s); // the louder curve reaches the loudness meter
    xdotool("mousemove 480 400 click 1"); // "Off"
    window.join();
    ASSERT_EQ(session.exitCode, 0) << session.err;

    Surface end = readPng(host.path("end.png")), before = readPng(host.path("fresh.png"));
    ASSERT_EQ(cairo_surface_status(end.get()), CAIRO_STATUS_SUCCESS);
    // The identity line ran through (150, 320); the bent curve runs well above it, the far segment did not move.
    EXPECT_EQ(curveTop(before.get(), 150), 320);
    EXPECT_LT(curveTop(end.get(), 150), 310);
    EXPECT_EQ(curveTop(end.get(), 350), curveTop(before.get(), 350));
    // The header bands light grey, and the switch now reads otherwise ("On").
    for (int x : {20, 250, 420}) {
        const Rgb band = pixel(end.get(), x, 393);
        EXPECT_TRUE(band.r == 232 && band.g == 232 && band.b == 232) << x << ": " << band.r << "," << band.g << "," << band.b;
    }
    int changed = 0;
    for (int y = 392; y < 408; ++y)
        for (int x = 460; x < 500; ++x) {
            const Rgb a = pixel(end.get(), x, y), b = pixel(before.get(), x, y);
            changed += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_GT(changed, 20) << "the bypass switch's text did not change";

    // Before "Off": louder than the input; after it, the input as it is. The
    // control signal stops at the bypass, which dates the click.
    const std::vector<MeterRow> rows = readMeters(host.readText("window.csv"));
    long long lastControl = -1;
    for (const MeterRow& row : rows)
        if (row.index == 3) lastControl = row.frame;
    ASSERT_GT(lastControl, 48000 * 3) << "the control signal never moved";
    double louder = -INFINITY, after = NAN;
    for (const MeterRow& row : rows) {
        if (row.index != 9) continue;
        if (row.frame <= lastControl) louder = row.shown;
        else if (row.frame > lastControl + 48000) after = row.shown;
    }
    EXPECT_GT(louder, inputLoudness + 2.0) << "the raised handle did not make the tone louder";
    EXPECT_NEAR(after, inputLoudness, 0.2) << "bypass did not pass the input through";
}

TEST(PersonAtTheWindow, PickedPointsAndMenuWalksKeepTheWindowAndOpenTheMenu) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
    CQvhostRunner host;
    SRunResult session;
    std::thread window([&] {
        session = host.run({QUORVALA_PATH, "--editor", "--for", "9", "--screenshot", host.path("end.png")});
    });
    xdotool("search --sync --name 'qvhost - Quorvala'");
    std::this_thread::sleep_for(700ms);
    // A left click on the joint, then a right click on the same spot.
    xdotool("mousemove 250 220 click 1");
    std::this_thread::sleep_for(500ms);
    xdotool("click 3");
    std::this_thread::sleep_for(300ms);
    int menuRight = 0;
    ASSERT_TRUE(popupRight(251, 221, menuRight)) << "no context menu after a picked point";
    // "Vyber kontrolni bod", then "3" beside it: the next click places the joint.
    xdotool("mousemove 270 230");
    std::this_thread::sleep_for(300ms);
    xdotool("mousemove " + std::to_string(menuRight + 10) + " 230 click 1");
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(windowShown()) << "after choosing 3";
    xdotool("mousemove 200 260 click 1");
    std::this_thread::sleep_for(300ms);
    // "Odeber krivku" on the moved joint leaves one segment; twice more on its first end point changes nothing.
    const std::pair<int, int> removals[] = {{200, 260}, {100, 370}, {100, 370}};
    for (auto [x, y] : removals) {
        xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 3");
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(popupRight(x + 1, y + 1, menuRight)) << "no context menu at " << x << ", " << y;
        xdotool("mousemove " + std::to_string(x + 20) + " " + std::to_string(y + 64) + " click 1");
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(windowShown()) << "after removing at " << x << ", " << y;
    }
    xdotool("mousemove 100 370 mousedown 1");
    std::this_thread::sleep_for(200ms);
    xdotool("mouseup 1");
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(windowShown()) << "after the press on one segment";
    window.join();
    ASSERT_EQ(session.exitCode, 0) << session.err;
    Surface end = readPng(host.path("end.png"));
    ASSERT_EQ(cairo_surface_status(end.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(curveTop(end.get(), 150), 320) << "one straight segment from -60 dB to 0 dB";
}

} // namespace
