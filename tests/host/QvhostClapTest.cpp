// qvhost with CLAP plug-ins: our effect's CLAP face against its VST face
// over the same files and settings, a sidechain fed to a test double's
// second input port, --info, the editor, and the CLAP runs' errors.
#include "tests/support/EditorHeight.h"
#include "QvhostRunner.h"

#include "core/EffectDescription.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The first two modules are faces of one effect and are compared with each other; the double is a
// separate CLAP plug-in with a second input port. The paths come from the build as macros.
const std::string kClap = QV_QUORVALA_CLAP_PATH;
const std::string kVst = QV_QUORVALA_PATH;
const std::string kDouble = QV_SIDECHAIN_DOUBLE_PATH;

// Levels that step through the curve's range, left and right apart.
SSound stereoSteps(long long frames, int rate = 48000) {
    SSound s{2, rate, {}};
    for (long long i = 0; i < frames; ++i) {
        // The level drops 1 dB every 4800 frames, from -3 dB to -52 dB, then starts over: frame
        // 9600 is at -5 dB. The sines are set in radians per frame, so rate only labels the sound
        // and doesn't change its samples.
        const double level = std::pow(10.0, -(3 + (i / 4800) % 50) / 20.0);
        s.samples.push_back(static_cast<float>(level * std::sin(0.03 * i)));
        s.samples.push_back(static_cast<float>(0.5 * level * std::sin(0.05 * i + 1)));
    }
    return s;
}

struct SMeterRow {
    long long block, frame;
    int index;
    float value;
};

// Reads the first four columns of each row and ignores what may follow. A file with only a header
// gives an empty list, which the caller has to rule out.
std::vector<SMeterRow> meterRows(const std::string& csv) {
    std::vector<SMeterRow> rows;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        SMeterRow r{};
        // Each strto call leaves the pointer on the comma behind the number it read; the + 1 steps
        // over it.
        char* at = &line[0];
        r.block = std::strtoll(at, &at, 10);
        r.frame = std::strtoll(at + 1, &at, 10);
        r.index = int(std::strtol(at + 1, &at, 10));
        r.value = std::strtof(at + 1, &at);
        rows.push_back(r);
    }
    return rows;
}

// What the CLAP face reports for a meter the VST face reports as value: the
// same meter in its units, held to the parameter's range.
float clapMeterFor(int index, float vstValue, double rate) {
    // The index must be a parameter the description knows, as the result is dereferenced at once.
    const SParameter& p = *findParameter(effectDescription(), uint32_t(index));
    const float units = unitsFor(p, vstValue, rate);
    // NaN becomes the minimum, and minus infinity is raised to it, so silence can't leave the
    // range that the parameter declares.
    return std::isnan(units) ? p.minimum : std::fmin(std::fmax(units, p.minimum), p.maximum);
}

class QvhostClap : public ::testing::Test {
protected:
    CQvhostRunner host;
};

TEST_F(QvhostClap, TheClapAndVstFacesAgreeBitForBitOverTheSameFilesAndSettings) {
    host.writeSound("stereo.wav", stereoSteps(3 * 48000));
    // The odd 77 frames leave a short last block: 48077 frames in blocks of 64 make 751 full ones
    // and one of 13.
    SSound mono = stereoSteps(48000 + 77);
    // Packs the left channel in place. Reading at 2 * i is never behind writing at i, so no sample
    // is overwritten before it is read; the vector may be cut to half only afterwards.
    for (size_t i = 0; i < mono.samples.size() / 2; ++i) mono.samples[i] = mono.samples[2 * i];
    mono.samples.resize(mono.samples.size() / 2);
    mono.channels = 1;
    host.writeSound("mono.wav", mono);
    // The CLAP face's limiter preset with its ceiling and lookahead off is the VST face's.
    const std::vector<std::string> laterOff{"--param", "Strop=vypnuto", "--param", "Predstih=0ms"};
    const struct {
        const char* input;
        // clapOnly is appended to the CLAP run alone, after the shared settings, so the preset
        // comes before it on the command line.
        std::vector<std::string> settings, clapOnly;
    } cases[] = {
        {"stereo.wav", {}},
        {"stereo.wav", {"--preset", "Komprese 4:1", "--param", "Doba nabehu=10 ms", "--param", "Zesileni=6dB"}},
        {"stereo.wav", {"--curve", "-60:-60,-20:-20,0:-12", "--param", "1=0.5", "--block", "1000"}},
        {"mono.wav", {"--preset", "Limiter", "--param", "Delka okna=100 ms", "--block", "64", "--channels", "2"}, laterOff},
    };
    for (const auto& c : cases) {
        std::string what = c.input;
        for (const std::string& s : c.settings) what += " " + s;
        for (const std::string& face : {kVst, kClap}) {
            const std::string name = face == kVst ? "vst" : "clap";
            std::vector<std::string> args{face, host.path(c.input), host.path(name + ".wav"), "--meters",
                                          host.path(name + ".csv"), "--save-curve", host.path(name + ".txt")};
            args.insert(args.end(), c.settings.begin(), c.settings.end());
            if (face == kClap)
                args.insert(args.end(), c.clapOnly.begin(), c.clapOnly.end());
            const SRunResult r = host.run(args);
            ASSERT_EQ(r.exitCode, 0) << what << " " << name << "\n" << r.err;
        }
        const SSound vst = host.readSound("vst.wav"), clap = host.readSound("clap.wav");
        ASSERT_EQ(clap.channels, vst.channels) << what;
        ASSERT_EQ(clap.samples.size(), vst.samples.size()) << what;
        for (size_t i = 0; i < vst.samples.size(); ++i)
            ASSERT_EQ(clap.samples[i], vst.samples[i]) << what << ", sample " << i;
        EXPECT_EQ(host.readText("clap.txt"), host.readText("vst.txt")) << what;
        const auto vstRows = meterRows(host.readText("vst.csv")), clapRows = meterRows(host.readText("clap.csv"));
        // Two empty lists would agree with each other and prove nothing.
        ASSERT_FALSE(vstRows.empty()) << what;
        ASSERT_EQ(clapRows.size(), vstRows.size()) << what;
        for (size_t i = 0; i < vstRows.size(); ++i) {
            // Rows pair up by position, so block, frame and index must match before the values can
            // be taken as the same meter's. The values must then be exactly equal, once the VST
            // value has been turned into units.
            const SMeterRow &v = vstRows[i], &k = clapRows[i];
            ASSERT_EQ(k.block, v.block) << what << ", row " << i;
            ASSERT_EQ(k.frame, v.frame) << what << ", row " << i;
            ASSERT_EQ(k.index, v.index) << what << ", row " << i;
            ASSERT_EQ(k.value, clapMeterFor(v.index, v.value, 48000.0)) << what << ", row " << i;
        }
    }
}

// The summary's lines of both faces: the same form, the CLAP values in units.
TEST_F(QvhostClap, TheSummaryHasTheVstRunsFormWithTheClapValuesInUnits) {
    host.writeSound("in.wav", stereoSteps(48000));
    const SRunResult r = host.run({kClap, host.path("in.wav"), host.path("out.wav"), "--param", "Zesileni=6 dB",
                                   "--automate", "Doba nabehu=0:1", "--vary", "3", "--block", "256"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // CPU times differ from run to run, so that line is matched only up to its figure.
    for (const char* line : {"through Quorvala\n", "  audio         48000 frames (1.000 s) at 48000 Hz, 2 -> 2 channels",
                             "blocks of up to 256\n", "  processing    CPU time in process ",
                             "  parameter     2 Zesileni = 6 (6.00 dB)\n", "  automated     0 Doba nabehu from 0 to 1\n",
                             "  varied        ", "    9 Uroven hlasitosti: "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // The plot has the VST run's panels: one per unit the plug-in reports.
    for (const std::string& face : {kVst, kClap}) {
        const SRunResult plotted = host.run({face, host.path("in.wav"), host.path("out.wav"), "--plot", host.path("p.png")});
        ASSERT_EQ(plotted.exitCode, 0) << plotted.err;
        EXPECT_NE(plotted.out.find("p.png (3 panels)\n"), std::string::npos) << plotted.out;
    }
    const SRunResult json = host.run({kClap, host.path("in.wav"), host.path("out.wav"), "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"effect\": \"Quorvala\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("{\"index\": 9, \"name\": \"Uroven hlasitosti\", \"calls\": "), std::string::npos) << json.out;
}

TEST_F(QvhostClap, InfoShowsTheDescriptorPortsParametersAndLatency) {
    const SRunResult ours = host.run({kClap, "--info"});
    ASSERT_EQ(ours.exitCode, 0) << ours.err;
    // A parameter's row gives its minimum, maximum and default as text, then its flags. The column
    // padding is part of what is compared.
    for (const char* line : {"id             com.tervane.quorvala\n", "effect         Quorvala\n",
                             "vendor         Tervane\n", "input ports    1\n  0 \"Vstup\", 2 channels, stereo, main\n",
                             "latency        0 frames\n", "parameters     15\n",
                             "      0  Doba nabehu              0.10 ms        100.00 ms      5.00 ms        automatable\n",
                             "     10  Spickova hodnota         -oo dBTP       20.00 dBTP     -oo dBTP       read-only\n",
                             "     11  Bypass                   Off            On             Off            stepped,bypass,automatable\n"})
        EXPECT_NE(ours.out.find(line), std::string::npos) << line << "\n" << ours.out;
    const SRunResult other = host.run({"--info", kDouble});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    for (const char* line : {"effect         Sidechain Double\n", "input ports    2\n  0 \"Main\", 2 channels, stereo, main\n"
                             "  1 \"Sidechain\", 2 channels, stereo\n", "latency        7 frames\n",
                             "      5  Zdroj                    hlavni         postranni      hlavni         stepped,automatable\n"})
        EXPECT_NE(other.out.find(line), std::string::npos) << line << "\n" << other.out;
    const SRunResult json = host.run({kDouble, "--info", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    for (const char* part : {"\"format\": \"CLAP\"", "\"latency\": 7",
                             "{\"id\": 1, \"name\": \"Sidechain\", \"channels\": 2, \"type\": \"stereo\", \"main\": false}",
                             "{\"id\": 9, \"name\": \"Uroven\", \"module\": \"\", \"minimum\": -100, \"maximum\": 0"})
        EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
}

// The double's right output is the sidechain's left channel with "Zdroj" at "postranni".
TEST_F(QvhostClap, TheSidechainFileFeedsTheSecondInputPort) {
    const SSound in = stereoSteps(20000);
    // The sidechain is 5000 frames longer than the input; the surplus must not lengthen the
    // output.
    SSound side = stereoSteps(25000);
    // Inverting and quartering the sidechain makes it differ from the main input, so a host that
    // fed the main input to both ports would be caught.
    for (float& x : side.samples) x *= -0.25f;
    // Holds the left channel alone. The double's output depends on the sidechain's left channel,
    // so the mono and the stereo file must give the same result.
    SSound monoSide{1, 48000, {}};
    for (long long i = 0; i < side.frames(); ++i) monoSide.samples.push_back(side.samples[size_t(2 * i)]);
    host.writeSound("in.wav", in);
    host.writeSound("side.wav", side);
    host.writeSound("mono-side.wav", monoSide);
    for (const char* file : {"side.wav", "mono-side.wav"}) {
        const SRunResult r = host.run({kDouble, host.path("in.wav"), host.path("out.wav"), "--sidechain",
                                       host.path(file), "--param", "Zdroj=postranni", "--block", "300"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("  parameter     5 Zdroj = 1 (postranni)\n"), std::string::npos) << r.out;
        // One report a block: 20000 frames in blocks of 300 are 66 full blocks and one of 200, 67
        // in all.
        EXPECT_NE(r.out.find("    9 Uroven: 67 calls"), std::string::npos) << r.out;
        const SSound out = host.readSound("out.wav");
        ASSERT_EQ(out.frames(), in.frames());
        for (long long i = 0; i < in.frames(); ++i) {
            ASSERT_EQ(out.samples[size_t(2 * i)], in.samples[size_t(2 * i)]) << file << ", frame " << i;
            ASSERT_EQ(out.samples[size_t(2 * i + 1)], side.samples[size_t(2 * i)]) << file << ", frame " << i;
        }
    }
    // Without --sidechain the port is left unconnected: the double hears silence there.
    ASSERT_EQ(host.run({kDouble, host.path("in.wav"), host.path("out.wav"), "--param", "Zdroj=postranni"}).exitCode, 0);
    const SSound unconnected = host.readSound("out.wav");
    for (long long i = 0; i < unconnected.frames(); ++i) ASSERT_EQ(unconnected.samples[size_t(2 * i + 1)], 0.0f);
}

// A lane sends its value as an event before each block: the stepped source switches halfway.
TEST_F(QvhostClap, AnAutomationLaneReachesThePluginAsEventsBlockByBlock) {
    const SSound in = stereoSteps(10000);
    host.writeSound("in.wav", in);
    // 20000 samples are 10000 stereo frames, as long as the input. The constant 0.125 is exact in
    // a float, so the output can be compared with it for equality.
    host.writeSound("side.wav", SSound{2, 48000, std::vector<float>(20000, 0.125f)});
    const SRunResult r = host.run({kDouble, host.path("in.wav"), host.path("out.wav"), "--sidechain",
                                   host.path("side.wav"), "--automate", "Zdroj=0:1", "--block", "100"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("  automated     5 Zdroj from 0 to 1\n"), std::string::npos) << r.out;
    const SSound out = host.readSound("out.wav");
    // Blocks are 100 frames long, so block 50 begins at frame 5000. The ramp from 0 to 1 must
    // select source 0 through block 49 and source 1 from there on.
    for (long long i = 0; i < in.frames(); ++i)
        ASSERT_EQ(out.samples[size_t(2 * i + 1)], i < 5000 ? in.samples[size_t(2 * i + 1)] : 0.125f) << "frame " << i;
}

TEST_F(QvhostClap, TheEditorShowsAsTheVstFacesEditor) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    for (const std::string& face : {kVst, kClap}) {
        const SRunResult r = host.run({face, "--editor", "--screenshot", host.path((face == kVst ? "vst" : "clap") +
                                                                                 std::string(".png"))});
        ASSERT_EQ(r.exitCode, 0) << face << "\n" << r.err;
        // The VST editor's height is a fixed figure, so rows added for the CLAP face can't slip
        // into it unnoticed.
        const int height = face == kVst ? 682 : editorHeightIn(kFaceClap);
        EXPECT_NE(r.out.find("qvhost: editor of Quorvala, 500 x " + std::to_string(height) + "\n"), std::string::npos)
            << r.out;
    }
    const SRunResult none = host.run({kDouble, "--editor"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("has no editor (an embedded X11 gui)"), std::string::npos) << none.err;
    using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
    // Cairo returns an error surface, not null, when a PNG can't be read, so the status checks
    // have to come before the pixels are touched.
    Surface vst(cairo_image_surface_create_from_png(host.path("vst.png").c_str()), &cairo_surface_destroy);
    Surface clap(cairo_image_surface_create_from_png(host.path("clap.png").c_str()), &cairo_surface_destroy);
    ASSERT_EQ(cairo_surface_status(vst.get()), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_status(clap.get()), CAIRO_STATUS_SUCCESS);
    // The same editor with the later rows inserted below the first release's
    // rows of their section.
    const int height = cairo_image_surface_get_height(vst.get()), stride = cairo_image_surface_get_stride(vst.get());
    const int taller = cairo_image_surface_get_height(clap.get()) - height;
    ASSERT_EQ(taller, editorHeightIn(kFaceClap) - 682);
    // A byte offset means the same row in both pictures only if their strides agree.
    ASSERT_EQ(cairo_image_surface_get_stride(clap.get()), stride);
    const unsigned char* vstRows = cairo_image_surface_get_data(vst.get());
    const unsigned char* clapRows = cairo_image_surface_get_data(clap.get());
    // Both are byte counts of whole pixel rows: above reaches down to the first inserted row,
    // below is the rest of the VST picture.
    const size_t above = size_t(kFirstLaterRowTop) * size_t(stride), below = size_t(height) * size_t(stride) - above;
    EXPECT_EQ(std::memcmp(vstRows, clapRows, above), 0);
    // In the CLAP picture the lower part starts that many rows further down, so the inserted rows
    // themselves are skipped and not compared.
    EXPECT_EQ(std::memcmp(vstRows + above, clapRows + above + size_t(taller) * size_t(stride), below), 0);
}

TEST_F(QvhostClap, ClapRunErrorsAreOneClearLine) {
    host.writeSound("in.wav", stereoSteps(1000));
    host.writeSound("short.wav", stereoSteps(999));
    // Plain text under a .clap name: the file exists, so the failure has to come from loading it,
    // not from finding it.
    host.writeText("text.clap", "not a module");
    {
        // A real shared library with the wrong entry point: the VST test gain copied under a .clap
        // name. The output stream is a temporary that closes at the end of its statement, so the
        // copy is complete before qvhost opens it.
        std::ifstream from(QV_TEST_GAIN_PATH, std::ios::binary);
        std::ofstream(host.path("vst-named.clap"), std::ios::binary) << from.rdbuf();
    }
    const std::string in = host.path("in.wav"), out = host.path("out.wav");
    // Code 2 marks a command line that is wrong in itself, code 1 a failure that needs the file or
    // the plug-in to show. So the value "pomalu" gives 2 on the VST face, but 1 on the CLAP face,
    // where the message says that the parameter does not read it.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{host.path("missing.clap"), "--info"}, 1, "cannot open plug-in " + host.path("missing.clap") + ": No such file"},
        {{host.path("text.clap"), "--info"}, 1, "cannot load plug-in " + host.path("text.clap") + ": "},
        {{host.path("vst-named.clap"), "--info"}, 1, "has no CLAP entry point (clap_entry)"},
        {{kClap, in, out, "--sidechain", in}, 1, "has no sidechain input (a second input port) for --sidechain"},
        {{kDouble, in, out, "--sidechain", host.path("short.wav")}, 1,
         "short.wav is shorter than " + in + " (999 frames, 1000 needed)"},
        {{kVst, in, out, "--sidechain", in}, 2, "--sidechain goes with a CLAP plug-in (PLUGIN.clap)"},
        {{kClap, in, out, "--reenter"}, 2, "--reenter goes with a VST plug-in"},
        {{kVst, in, out, "--param", "0=pomalu"}, 2, "bad --param '0=pomalu'"},
        {{kClap, in, out, "--param", "Doba nabehu=pomalu"}, 1,
         "--param Doba nabehu=pomalu: parameter 0 (Doba nabehu) does not read 'pomalu'"},
        {{kClap, in, out, "--param", "0=2"}, 1,
         "--param 0=2: a number without a unit is a normalised value, 0 to 1 (parameter 0 (Doba nabehu) reaches 0.10 ms "
         "to 100.00 ms)"},
        {{kClap, in, out, "--param", "40=0.5"}, 1, "--param 40=0.5: the plug-in has no parameter with id 40"},
        {{kClap, in, out, "--param", "Spickova hodnota=0.5"}, 1,
         "'Spickova hodnota' could be parameter 6 (Spickova hodnota) or parameter 10 (Spickova hodnota); give the id"},
        {{kClap, in, out, "--param", "Uroven hlasitosti=0.5"}, 1, "is read-only (the plug-in's output)"},
        {{kClap, in, out, "--automate", "3=0:1"}, 1, "--automate 3: parameter 3 (Ridici signal) is read-only"},
        {{kDouble, in, out, "--curve", "-60:-60,0:0"}, 1, "keeps no editor state in its CLAP state"},
    };
    for (const auto& c : cases) {
        const SRunResult r = host.run(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The message must start standard error, so nothing may be printed ahead of it.
        EXPECT_EQ(r.err.find("qvhost: "), 0u) << r.err;
        // The four are in.wav, short.wav, text.clap and vst-named.clap. Another input file written
        // above would change this count.
        EXPECT_EQ(host.files().size(), 4u) << c.message; // no output left behind
    }
}

} // namespace

namespace {

// The ceiling and the lookahead in units on the command line; the summary
// tells the latency, and the output's true peak is held to the ceiling.
TEST(QvhostClapCeiling, theSummaryTellsTheLatencyAndTheTruePeakAfterTheCeiling) {
    CQvhostRunner host;
    // One second takes in ten level steps, so after the gain of 4 (12 dB) the left channel peaks
    // from about +9 down to 0 dBFS.
    SSound hot = stereoSteps(48000);
    for (float& x : hot.samples) x *= 4.0f;  // up to +9 dBFS
    host.writeSound("in.wav", hot);
    const SRunResult r = host.run({kClap, host.path("in.wav"), host.path("out.wav"), "--param", "Strop=-1dBTP",
                                   "--param", "Predstih=2ms", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // 2 ms at 48 kHz are 96 frames; the comma keeps 960 and the like from matching.
    EXPECT_NE(r.out.find("\"latency\": 96,"), std::string::npos) << r.out;
    // The search for the true peak starts at the output's section, so an input figure printed
    // before it is passed over. If that section is missing, the position is npos, the second
    // search fails too and the assertion stops the test.
    const size_t output = r.out.find("\"output\": ");
    const size_t peak = r.out.find("\"truePeak\": ", output);
    ASSERT_NE(peak, std::string::npos) << r.out;
    // 12 is the length of the key with its quotes, colon and space; stod reads the number and
    // stops at what follows. The limit leaves 0.1 dB over the ceiling of -1 dBTP.
    EXPECT_LE(std::stod(r.out.substr(peak + 12)), -0.9) << r.out;
    const SRunResult plain = host.run({kClap, host.path("in.wav"), host.path("out.wav")});
    EXPECT_NE(plain.out.find("  latency       0 frames (0.00 ms)"), std::string::npos) << plain.out;
}

} // namespace
