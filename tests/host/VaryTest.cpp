// qvhost --vary: the restless host of the soak run changes block sizes and
// parameters, processes every frame once, and repeats itself for one seed.
#include "QvhostRunner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(QvhostVary, EveryFrameOnceInBlocksOfChangingSizeAndTheSameRunForTheSameSeed) {
    CQvhostRunner host;
    SSound in{1, 48000, {}};
    for (int i = 0; i < 100000; ++i) in.samples.push_back(static_cast<float>(0.5 * std::sin(0.01 * i)));
    host.writeSound("in.wav", in);
    auto run = [&](const char* seed, const char* out) {
        SRunResult r = host.run({QV_TEST_GAIN_PATH, host.path("in.wav"), host.path(out), "--block", "300", "--vary", seed});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    };
    const std::string first = run("5", "a.wav");
    run("5", "b.wav");
    run("6", "c.wav");
    // 100000 frames in blocks of 1 to 300 frames: about 660 blocks, far more than the 334 of fixed blocks.
    EXPECT_NE(first.find("blocks of up to 300"), std::string::npos) << first;
    EXPECT_NE(first.find("parameter changes (seed 5)"), std::string::npos) << first;
    const SSound a = host.readSound("a.wav"), b = host.readSound("b.wav"), c = host.readSound("c.wav");
    ASSERT_EQ(a.frames(), in.frames());
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_NE(a.samples, c.samples); // other gains at other times

    SRunResult bad = host.run({QV_TEST_GAIN_PATH, host.path("in.wav"), host.path("d.wav"), "--vary", "x"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("bad --vary 'x'"), std::string::npos) << bad.err;
}

} // namespace
