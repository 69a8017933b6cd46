#pragma once
// Runs a check in each instruction-set build that this processor has, and
// says which builds it skipped. The check is a lambda taking the build,
// declared always_inline: each build's copy of it, with the kernels inlined
// into it, is compiled for that build's target, as the audio pass's own
// builds are.
//   forEachBuild([&](InstructionSet build) __attribute__((always_inline)) { ... });
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "dsp/InstructionSet.h"

namespace eachBuild {
template <class Check>
void inBaseline(const Check& check) { check(InstructionSet::baseline); }
template <class Check>
QV_TARGET_AVX2 void inAvx2(const Check& check) { check(InstructionSet::avx2); }
template <class Check>
QV_TARGET_AVX512 void inAvx512(const Check& check) { check(InstructionSet::avx512); }
} // namespace eachBuild

template <class Check>
void forEachBuild(const Check& check)
{
    const InstructionSet widest = widestInstructionSet();
    std::string skipped;
    for (const InstructionSet build : {InstructionSet::baseline, InstructionSet::avx2, InstructionSet::avx512}) {
        if (build > widest) {
            skipped += skipped.empty() ? nameOf(build) : std::string(", ") + nameOf(build);
            continue;
        }
        SCOPED_TRACE(std::string("in the ") + nameOf(build) + " build");
        switch (build) {
        case InstructionSet::baseline: eachBuild::inBaseline(check); break;
        case InstructionSet::avx2: eachBuild::inAvx2(check); break;
        case InstructionSet::avx512: eachBuild::inAvx512(check); break;
        }
    }
    if (!skipped.empty()) {
        std::printf("[  SKIPPED ] the %s build(s), which this processor lacks\n", skipped.c_str());
        testing::Test::RecordProperty("skippedBuilds", skipped);
    }
}
