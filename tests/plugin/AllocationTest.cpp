// The audio pass must not allocate in steady state: this executable replaces
// the global allocation functions with counting ones and counts only while
// processReplacing runs, after a first block of the same size.
#include <cmath>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/plugin/CountingAllocator.h"
#include "tests/plugin/TestHost.h"

namespace {

// Allocations and frees made while processing `blocks` blocks of `frames`.
long countWhileProcessing(TestHost& host, int frames, int blocks, bool nanInput = false)
{
    // The buffers are made before counting starts, so their own allocations stay out of the
    // result. Fixed seeds give each call the same noise.
    auto left = noise(0.5, size_t(frames), 21), right = noise(0.5, size_t(frames), 22);
    // A single NaN in the middle of the left channel, met again in every block since the buffers
    // are reused.
    if (nanInput)
        left[size_t(frames) / 2] = NAN;
    std::vector<float> outLeft(left.size()), outRight(left.size());
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    startCountingAllocations();
    for (int b = 0; b < blocks; ++b)
        host.effect()->processReplacing(host.effect(), in, out, frames);
    return stopCountingAllocations();
}

// The lambdas capture nothing, so they convert to plain function pointers and the table needs no
// std::function.
struct Setting {
    const char* name;
    void (*apply)(TestHost&);
};

const Setting kSettings[] = {
    {"rms", [](TestHost&) {}},
    {"peak", [](TestHost& h) { h.plugin().selectPeakDetector(); }},
    {"bypass", [](TestHost& h) { h.plugin().setBypass(true); }},
    {"shortest windows at 75 %", [](TestHost& h) {
         // Parameters are normalised: 0 is the low end of the range and 1 the high end.
         h.setParameter(kWindowLength, 0.0f);
         h.setParameter(kWindowOverlap, 1.0f);
     }},
    {"long windows at 75 %", [](TestHost& h) {
         h.setParameter(kWindowLength, 1.0f);
         h.setParameter(kWindowOverlap, 1.0f);
     }},
    {"linked detection, stereo meters, lookahead and ceiling", [](TestHost& h) {
         // The options are handed over as one set, so fields not named here go in with their
         // defaults.
         CAudioPassOptions options;
         options.detectorInput = DetectorInput::linkedMax;
         options.stereoLoudness = true;
         options.lookaheadMs = 10.0f;
         options.ceilingOn = true;
         options.ceilingDbtp = -6.0f;
         h.plugin().setPassOptions(options);
     }},
};

TEST(RealTime, noAllocationAfterTheFirstBlockOfASize)
{
    // Three sizes, six settings and two kinds of input make 36 runs, each with a fresh host so
    // that no buffer grown in one run helps the next.
    for (int frames : {64, 512, 4096}) {
        for (const Setting& s : kSettings) {
            for (bool nanInput : {false, true}) {
                TestHost host;
                s.apply(host);
                // The first block may allocate, so its count is dropped.
                countWhileProcessing(host, frames, 1, nanInput);
                EXPECT_EQ(countWhileProcessing(host, frames, 300, nanInput), 0)
                    << frames << " frames, " << s.name << (nanInput ? ", NaN input" : "");
                // A meter stuck at NaN would fail too, as NaN compares false with everything.
                EXPECT_GT(host.plugin().getParameter(kTruePeak), 0.0f); // the meters kept measuring
            }
        }
    }
}

TEST(RealTime, aLargerBlockGrowsTheBuffersOnce)
{
    TestHost host; // announces 512
    countWhileProcessing(host, 512, 1);
    // More than the 512 frames announced, so the buffers must grow. The count above zero also
    // shows that the counter does notice allocations.
    EXPECT_GT(countWhileProcessing(host, 8192, 1), 0);
    EXPECT_EQ(countWhileProcessing(host, 8192, 20), 0);
    // Going back to the smaller size must neither shrink the buffers nor make them anew.
    EXPECT_EQ(countWhileProcessing(host, 512, 20), 0);
}

TEST(RealTime, aRateToldWhileProcessingRunsAllocatesNothingOnTheAudioThread)
{
    TestHost host; // 48 kHz, processing on
    countWhileProcessing(host, 512, 1);
    // Lower rates oversample the true peak more than the buffers were sized for.
    for (float rate : {22050.0f, 8000.0f, 96000.0f, 44100.0f, 192000.0f}) {
        // The rate is told outside the counted part, where allocating is allowed. No uncounted
        // block follows it, so the first block at the new rate already counts.
        host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        EXPECT_EQ(countWhileProcessing(host, 512, 20), 0) << rate;
    }
}

TEST(RealTime, doublePrecisionBlocksDoNotAllocateEither)
{
    TestHost host;
    std::vector<double> buffers[4];
    for (auto& b : buffers)
        b.assign(512, 0.25);
    double* in[2] = {buffers[0].data(), buffers[1].data()};
    double* out[2] = {buffers[2].data(), buffers[3].data()};
    // The uncounted first block, as in the float tests.
    host.effect()->processDoubleReplacing(host.effect(), in, out, 512);
    startCountingAllocations();
    for (int b = 0; b < 100; ++b)
        host.effect()->processDoubleReplacing(host.effect(), in, out, 512);
    EXPECT_EQ(stopCountingAllocations(), 0);
}

} // namespace

// A host's thread sets documents (their curves built and the old ones freed
// there) while the audio thread processes: the audio thread allocates nothing.
TEST(RealTime, DocumentsSetWhileProcessingAllocateNothingOnTheAudioThread)
{
    TestHost host;
    countWhileProcessing(host, 512, 1);
    // Atomic because one thread writes it while the other reads it.
    std::atomic<bool> done{false};
    std::thread setter([&] {
        const std::string documents[] = {
            "quorvala-editor-state 1\ndetector rms\nbypass off\nstart -60 -60\nline -20 -20\nline 0 -15\n",
            "quorvala-editor-state 1\ndetector peak\nbypass off\nstart -60 -60\n"
            "bezier -50 -45 -30 -30 -20 -20 precision 1\npolyline -15 -18 -10 -15 0 -12\n",
        };
        std::string error;
        // Alternating between the two documents makes each call replace the curve with a different
        // one, until the audio loop is done.
        for (int i = 0; !done.load(); ++i)
            host.plugin().setEditorState(documents[i % 2], error);
    });
    auto left = noise(0.5, 512, 21), right = noise(0.5, 512, 22);
    std::vector<float> outLeft(512), outRight(512);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    // The setter allocates all the while, so the result can be 0 only if its allocations are left
    // out of the count.
    startCountingAllocations(true);
    for (int b = 0; b < 2000; ++b)
        host.effect()->processReplacing(host.effect(), in, out, 512);
    // The count is taken before the setter is stopped and joined. The check waits until after the
    // join, since a std::thread destroyed while joinable ends the program.
    const long count = stopCountingAllocations();
    done = true;
    setter.join();
    EXPECT_EQ(count, 0);
}
