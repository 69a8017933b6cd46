// qvhost --plot: the picture of what a plug-in reported, checked as a user
// would look at it: the expected size, one panel per unit, each with its
// series drawn, and the time axis running over the whole file.
#include "QvhostRunner.h"
#include "host/PlotWriter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface readPng(const std::string& path) {
    return Surface(cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
}

// Pixels of a series' colour (saturated, unlike the black text and grey grid) in a rectangle.
int colouredPixels(cairo_surface_t* s, int left, int top, int right, int bottom) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const unsigned char* p = data + y * stride + 4 * x;
            const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
            count += high - low > 60;
        }
    return count;
}

// A 997 Hz tone at -20 dBFS then -6 dBFS, stereo, 48 kHz.
SSound twoLevels(double seconds) {
    SSound s{2, 48000, {}};
    const long long frames = static_cast<long long>(seconds * 48000);
    for (long long i = 0; i < frames; ++i) {
        const float x = static_cast<float>((i < frames / 2 ? 0.1 : 0.5) * std::sin(2 * M_PI * 997.0 * i / 48000));
        s.samples.insert(s.samples.end(), 2, x);
    }
    return s;
}

struct PlotCase {
    const char* plugin;
    size_t panels;
};

class QvhostPlot : public ::testing::TestWithParam<PlotCase> {
protected:
    CQvhostRunner host;
};

TEST_P(QvhostPlot, HasOnePanelPerUnitEachWithItsSeriesAcrossTheRun) {
    host.writeSound("in.wav", twoLevels(4.0));
    SRunResult r = host.run({GetParam().plugin, host.path("in.wav"), host.path("out.wav"), "--plot", host.path("p.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("(" + std::to_string(GetParam().panels) + " panels)"), std::string::npos) << r.out;

    Surface png = readPng(host.path("p.png"));
    ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png.get()), CPlotWriter::kWidth);
    ASSERT_EQ(cairo_image_surface_get_height(png.get()), CPlotWriter::heightFor(GetParam().panels));
    for (size_t p = 0; p < GetParam().panels; ++p) {
        const int top = CPlotWriter::kTitleHeight + static_cast<int>(p) * CPlotWriter::kPanelHeight + 40;
        const int bottom = top + CPlotWriter::kPanelHeight - 70;
        // Both halves of the run are drawn: the series spans the time axis.
        EXPECT_GT(colouredPixels(png.get(), 90, top, 480, bottom), 50) << "panel " << p << ", first half";
        EXPECT_GT(colouredPixels(png.get(), 520, top, 960, bottom), 50) << "panel " << p << ", second half";
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, QvhostPlot,
                         ::testing::Values(PlotCase{QV_TEST_GAIN_PATH, 1},  // its peak meter, in dB
                                           PlotCase{QV_QUORVALA_PATH, 3}),  // dB, LUFS, dBTP
                         [](const auto& info) { return info.index == 0 ? std::string("TestGain") : std::string("Quorvala"); });

TEST(QvhostPlotErrors, AnUnwritablePlotIsOneClearErrorAfterTheRun) {
    CQvhostRunner host;
    host.writeSound("in.wav", twoLevels(0.1));
    SRunResult r = host.run({QV_TEST_GAIN_PATH, host.path("in.wav"), host.path("out.wav"), "--plot",
                             host.path("no-such-folder/p.png")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("qvhost: cannot write " + host.path("no-such-folder/p.png")), std::string::npos) << r.err;
}

} // namespace
