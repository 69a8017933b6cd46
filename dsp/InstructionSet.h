#pragma once
// The instruction-set builds of the audio pass and of the curve's lanes,
// narrowest first, and the one choice between them: the widest this
// processor runs, unless its owner narrows it (a test, a comparison). Every
// build gives the same bits: nothing is contracted into a multiply-add
// (-ffp-contract=off), so each multiply and add rounds where the baseline's
// does; a wider build only brings other encodings and more registers.
//
// A build's code is its caller compiled with that build's target: the
// kernels are always inlined, so each build gets its own copy.

enum class InstructionSet { baseline, avx2, avx512 };

// libgcc's checks include the operating system's saving of the wider registers.
inline InstructionSet widestInstructionSet()
{
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
        return InstructionSet::avx512;
    return __builtin_cpu_supports("avx2") ? InstructionSet::avx2 : InstructionSet::baseline;
}

inline const char* nameOf(InstructionSet build)
{
    switch (build) {
    case InstructionSet::avx2: return "AVX2";
    case InstructionSet::avx512: return "AVX-512";
    case InstructionSet::baseline: break;
    }
    return "baseline";
}

// The targets of the wider builds, for the functions that instantiate them.
#define QV_TARGET_AVX2 __attribute__((target("avx2")))
#define QV_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512vl")))
