// The editor at a content scale, as a person on a HiDPI screen meets it:
// qvhost shows Quorvala's editor on an X server of the test's own (1600 x 1600,
// so that a window twice the size fits, and with X resources nobody else
// sees), and xdotool plays the user at the scaled coordinates. The scale
// comes from each of its three sources: the host's request (qvhost --scale),
// QV_SCALE and the server's Xft.dpi.
#include "tests/host/QvhostRunner.h"
#include "tests/plugin/WindowScreenshots.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// An Xvfb of our own on a free display number, kept as it is between clients
// (no reset: the resources stay); stopped by its pid.
class PrivateXServer {
public:
    PrivateXServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 3);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1600x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char digits[16] = {};
        ssize_t n = pid > 0 ? read(fds[0], digits, sizeof digits - 1) : -1;
        close(fds[0]);
        if (n > 0) display = ":" + std::to_string(std::atoi(digits));
    }
    ~PrivateXServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    std::string display; // empty when Xvfb did not start
    // A shell command run against this server; its exit code.
    int run(const std::string& command) const { return std::system(("DISPLAY=" + display + " " + command).c_str()); }

private:
    pid_t pid = -1;
};

// The largest difference (0..255, the mean over the channels) between the
// mean colours of 20 x 22 tiles of the scale-1 picture and of the scaled one
// (its tiles factor times larger). A missing or misplaced element (a curve, a
// fader, a text, a band) shows as a tile far off (20 or more); text drawn at
// the larger size only shifts its ink within a tile (7 at most). The curve,
// a thin line, is checked column by column.
double worstTile(cairo_surface_t* small, cairo_surface_t* large, int factor) {
    const int width = cairo_image_surface_get_width(small), height = cairo_image_surface_get_height(small);
    auto tileMean = [](cairo_surface_t* s, int x0, int y0, int w, int h) {
        double r = 0, g = 0, b = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const Rgb p = pixel(s, x, y);
                r += p.r, g += p.g, b += p.b;
            }
        return Rgb{int(r / (w * h)), int(g / (w * h)), int(b / (w * h))};
    };
    double worst = 0;
    for (int ty = 0; ty + 22 <= height; ty += 22)
        for (int tx = 0; tx + 20 <= width; tx += 20) {
            const Rgb a = tileMean(small, tx, ty, 20, 22);
            const Rgb b = tileMean(large, factor * tx, factor * ty, factor * 20, factor * 22);
            const double d = (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b)) / 3.0;
            worst = std::max(worst, d);
        }
    return worst;
}

class ScaledWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (x11.display.empty()) GTEST_SKIP() << "Xvfb did not start (scripts/setup.sh --test installs it)";
    }
    // qvhost's editor on our server with the environment and arguments given.
    SRunResult editor(const std::string& env, std::vector<std::string> args) {
        args.insert(args.begin(), {QUORVALA_PATH, "--editor"});
        return host.run(args, "DISPLAY=" + x11.display + " " + env);
    }
    void user(const std::string& args) { ASSERT_EQ(x11.run("xdotool " + args + " >/dev/null"), 0) << args; }

    PrivateXServer x11;
    CQvhostRunner host;
};

// The scale-2 sources: qvhost arguments, environment, the server's resources.
struct Source {
    const char* what;
    std::vector<std::string> args;
    std::string env;
    const char* resources;
};

TEST_F(ScaledWindow, ScaleTwoFromEachSourceDoublesTheWindowAndEveryGesture) {
    SRunResult plain = editor("", {"--screenshot", host.path("plain.png")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    Surface reference = readPng(host.path("plain.png"));

    const Source sources[] = {
        {"the host's request", {"--scale", "2"}, "", nullptr},
        {"QV_SCALE", {}, "QV_SCALE=2", nullptr},
        {"Xft.dpi", {}, "", "Xft.dpi: 192"},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.what);
        if (source.resources) {
            ASSERT_EQ(x11.run(std::string("xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER '") +
                              source.resources + "'"), 0);
        }
        std::vector<std::string> fresh = source.args;
        fresh.insert(fresh.end(), {"--screenshot", host.path("fresh.png")});
        SRunResult r = editor(source.env, fresh);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("editor of Quorvala, 1000 x 1364"), std::string::npos) << r.out;
        Surface shot = readPng(host.path("fresh.png"));
        ASSERT_EQ(cairo_image_surface_get_width(shot.get()), 1000);
        ASSERT_EQ(cairo_image_surface_get_height(shot.get()), 1364);
        EXPECT_LT(worstTile(reference.get(), shot.get(), 2), 10.0);
        for (int x : {110, 150, 200, 250, 300, 390})
            EXPECT_NEAR(curveTop(shot.get(), 2 * x, 2), 2 * curveTop(reference.get(), x, 1), 1) << "curve at " << x;

        // The scale-1 gestures of the window test at twice their coordinates:
        // the joint's menu makes its segment a Bezier, its lower handle is
        // dragged up, "Off" is clicked.
        SRunResult session;
        std::vector<std::string> timed = source.args;
        timed.insert(timed.end(), {"--for", "6", "--screenshot", host.path("end.png")});
        std::thread window([&] { session = editor(source.env, timed); });
        user("search --sync --name 'qvhost - Quorvala'");
        std::this_thread::sleep_for(700ms);
        user("mousemove 500 440 click 3");
        std::this_thread::sleep_for(300ms);
        int menuRight = 0;
        EXPECT_TRUE(popupRight(501, 441, menuRight, x11.display)) << "no context menu at (501, 441)";
        user("mousemove 520 495"); // "Nastav druh krivky", 36 px per entry
        std::this_thread::sleep_for(300ms);
        user("mousemove " + std::to_string(menuRight + 20) + " 495");
        std::this_thread::sleep_for(100ms);
        user("mousemove " + std::to_string(menuRight + 20) + " 567 click 1"); // "Bezeirova krivka"
        std::this_thread::sleep_for(500ms);
        user("mousemove 300 640 mousedown 1");
        for (int y = 624; y >= 500; y -= 16) {
            std::this_thread::sleep_for(60ms);
            user("mousemove 300 " + std::to_string(y));
        }
        user("mouseup 1");
        std::this_thread::sleep_for(300ms);
        user("mousemove 960 800 click 1"); // "Off"
        window.join();
        if (source.resources) x11.run("xprop -root -remove RESOURCE_MANAGER");
        ASSERT_EQ(session.exitCode, 0) << session.err;

        Surface end = readPng(host.path("end.png"));
        ASSERT_EQ(cairo_image_surface_get_width(end.get()), 1000);
        EXPECT_EQ(curveTop(shot.get(), 300, 2), 640);
        EXPECT_LT(curveTop(end.get(), 300, 2), 620) << "the handle did not bend the curve";
        EXPECT_EQ(curveTop(end.get(), 700, 2), curveTop(shot.get(), 700, 2));
        const Rgb band = pixel(end.get(), 40, 786);
        EXPECT_TRUE(band.r == 232 && band.g == 232 && band.b == 232) << "not bypassed: " << band.r << "," << band.g;
    }
}

TEST_F(ScaledWindow, AtOneAndAHalfTheWindowIs750By1023AndTheBypassSwitchWorks) {
    SRunResult session;
    std::thread window([&] {
        session = editor("", {"--scale", "1.5", "--for", "3", "--screenshot", host.path("end.png")});
    });
    user("search --sync --name 'qvhost - Quorvala'");
    std::this_thread::sleep_for(700ms);
    user("mousemove 720 600 click 1"); // "Off" at (480, 400) in the editor's own pixels
    window.join();
    ASSERT_EQ(session.exitCode, 0) << session.err;
    EXPECT_NE(session.out.find("editor of Quorvala, 750 x 1023"), std::string::npos) << session.out;
    Surface end = readPng(host.path("end.png"));
    ASSERT_EQ(cairo_image_surface_get_width(end.get()), 750);
    ASSERT_EQ(cairo_image_surface_get_height(end.get()), 1023);
    const Rgb band = pixel(end.get(), 30, 590);
    EXPECT_TRUE(band.r == 232 && band.g == 232 && band.b == 232) << "not bypassed: " << band.r << "," << band.g;
}

} // namespace
