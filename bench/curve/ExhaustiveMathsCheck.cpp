// The curve's powers of ten and logarithms against the C library on every
// one of the 2^32 bit patterns, in each build this processor has: the claim
// that they give the library's bits, which the committed tests check on a
// sample of patterns. About half a minute on 15 cores, several on 2, so a
// program run by hand (after a change to the kernels or the C library),
// not a test:
//   build/release/bench/curve/check_maths_exhaustive
// Prints one line per check and exits non-zero when any pattern differs.
#include <gnu/libc-version.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "curve/Log10.h"
#include "curve/PowerOf10.h"
#include "dsp/InstructionSet.h"

namespace {

uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float fromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

constexpr uint32_t kRun = 1u << 16; // patterns per piece of work

// Patterns in [first, first + kRun) whose lanes differ from the library.
// Always inlined, so that each build's copy has the kernel in its own lanes.
[[gnu::always_inline]] inline uint32_t powersDiffering(uint32_t first)
{
    uint32_t differing = 0;
    for (uint32_t k = 0; k < kRun; k += 4) {
        alignas(16) float e[4], out[4], offPath[4];
        for (uint32_t j = 0; j < 4; ++j)
            e[j] = fromBits(first + k + j);
        const __m128 lanes = _mm_load_ps(e);
        _mm_store_ps(out, powerOf10::plainPowers(lanes));
        _mm_store_ps(offPath, powerOf10::notPlain(lanes));
        for (int j = 0; j < 4; ++j) {
            const bool plain = std::fabs(e[j]) < powerOf10::kPlainLimit;
            const bool same = !plain || bitsOf(out[j]) == bitsOf(std::pow(10.0f, e[j]));
            differing += !same || plain != (bitsOf(offPath[j]) == 0);
        }
    }
    return differing;
}

uint32_t powersBaseline(uint32_t first) { return powersDiffering(first); }
QV_TARGET_AVX2 uint32_t powersAvx2(uint32_t first) { return powersDiffering(first); }
QV_TARGET_AVX512 uint32_t powersAvx512(uint32_t first) { return powersDiffering(first); }

uint32_t powersIn(InstructionSet build, uint32_t first)
{
    switch (build) {
    case InstructionSet::avx2: return powersAvx2(first);
    case InstructionSet::avx512: return powersAvx512(first);
    case InstructionSet::baseline: break;
    }
    return powersBaseline(first);
}

uint32_t logarithmDiffering(uint32_t first)
{
    uint32_t differing = 0;
    for (uint32_t k = 0; k < kRun; ++k) {
        const float x = fromBits(first + k);
        differing += bitsOf(log10OfLevel(x)) != bitsOf(std::log10(x));
    }
    return differing;
}

uint32_t logarithmLanesDiffering(InstructionSet build, uint32_t first)
{
    std::vector<float> levels(kRun), out(kRun);
    for (uint32_t k = 0; k < kRun; ++k)
        levels[k] = fromBits(first + k);
    log10OfLevels(levels.data(), int32_t(kRun), out.data(), build);
    uint32_t differing = 0;
    for (uint32_t k = 0; k < kRun; ++k)
        differing += bitsOf(out[k]) != bitsOf(log10OfLevel(levels[k]));
    return differing;
}

// Runs check over every piece of the 2^32 patterns on all cores; the
// number of patterns that differ.
template <class Check>
uint64_t overAllPatterns(const Check& check)
{
    std::atomic<uint64_t> nextPiece{0}, differing{0};
    std::vector<std::thread> workers(std::max(1u, std::thread::hardware_concurrency()));
    for (auto& worker : workers)
        worker = std::thread([&] {
            for (uint64_t piece; (piece = nextPiece++) < (1ull << 32) / kRun;)
                differing += check(uint32_t(piece * kRun));
        });
    for (auto& worker : workers)
        worker.join();
    return differing;
}

} // namespace

int main()
{
    std::printf("C library: glibc %s (the kernels reproduce glibc 2.36's powf and logf)\n", gnu_get_libc_version());
    uint64_t total = 0;
    const auto report = [&total](const char* what, uint64_t differing) {
        std::printf("%-52s %llu of 2^32 patterns differ\n", what, static_cast<unsigned long long>(differing));
        std::fflush(stdout);
        total += differing;
    };
    report("log10 of one level against log10f", overAllPatterns(logarithmDiffering));
    for (const InstructionSet build : {InstructionSet::baseline, InstructionSet::avx2, InstructionSet::avx512}) {
        char what[80];
        if (build > widestInstructionSet()) {
            std::printf("the %s build: skipped, this processor lacks it\n", nameOf(build));
            continue;
        }
        std::snprintf(what, sizeof what, "%s: log10 in lanes against one level", nameOf(build));
        report(what, overAllPatterns([build](uint32_t first) { return logarithmLanesDiffering(build, first); }));
        std::snprintf(what, sizeof what, "%s: powers of ten in lanes against powf", nameOf(build));
        report(what, overAllPatterns([build](uint32_t first) { return powersIn(build, first); }));
    }
    return total == 0 ? 0 : 1;
}
