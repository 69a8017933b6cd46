#include "curve/Log10.h"

#include <immintrin.h>

#include "dsp/InstructionSet.h"

namespace {

// The C library's logf (glibc 2.36 on x86-64) is table driven: for x = 2^k z
// with z near a table centre c, log(x) = log1p(z/c - 1) + log(c) + k ln 2,
// the polynomial in double precision, rounded once to single precision.
// These are its published table and coefficients. Its FMA build and its
// plain build round to the same single-precision result for every positive
// normal input, so this plain form matches the library on any x86-64
// processor. The tests compare a sample of bit patterns;
// check_maths_exhaustive (bench/curve) compares all 2^32, in each build.
// Centres and logarithms in two arrays: two values' entries then load as
// two pairs of doubles, straight into the lanes that use them.
alignas(16) constexpr double kInverseCentre[16] = {
    0x1.661ec79f8f3bep+0, 0x1.571ed4aaf883dp+0, 0x1.49539f0f010bp+0, 0x1.3c995b0b80385p+0,
    0x1.30d190c8864a5p+0, 0x1.25e227b0b8eap+0, 0x1.1bb4a4a1a343fp+0, 0x1.12358f08ae5bap+0,
    0x1.0953f419900a7p+0, 0x1p+0, 0x1.e608cfd9a47acp-1, 0x1.ca4b31f026aap-1,
    0x1.b2036576afce6p-1, 0x1.9c2d163a1aa2dp-1, 0x1.886e6037841edp-1, 0x1.767dcf5534862p-1,
};
alignas(16) constexpr double kLogOfCentre[16] = {
    -0x1.57bf7808caadep-2, -0x1.2bef0a7c06ddbp-2, -0x1.01eae7f513a67p-2, -0x1.b31d8a68224e9p-3,
    -0x1.6574f0ac07758p-3, -0x1.1aa2bc79c81p-3, -0x1.a4e76ce8c0e5ep-4, -0x1.1973c5a611cccp-4,
    -0x1.252f438e10c1ep-5, 0x0p+0, 0x1.aa5aa5df25984p-5, 0x1.c5e53aa362eb4p-4,
    0x1.526e57720db08p-3, 0x1.bc2860d22477p-3, 0x1.1058bc8a07ee1p-2, 0x1.4043057b6ee09p-2,
};
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
constexpr double kA0 = -0x1.00ea348b88334p-2, kA1 = 0x1.5575b0be00b6ap-2, kA2 = -0x1.ffffef20a4123p-2;

// The library's reduction of four positive normal values: x = 2^k z with
// z near the centre of table entry `entry`.
struct LogReduction {
    alignas(16) int32_t entry[4];
    __m128i k;
    __m128 z;
};

[[gnu::always_inline]] inline LogReduction reductionOf(__m128i bits)
{
    LogReduction reduced;
    const __m128i offset = _mm_sub_epi32(bits, _mm_set1_epi32(0x3f330000));
    _mm_store_si128(reinterpret_cast<__m128i*>(reduced.entry),
                    _mm_and_si128(_mm_srli_epi32(offset, 19), _mm_set1_epi32(15)));
    reduced.k = _mm_srai_epi32(offset, 23);
    reduced.z = _mm_castsi128_ps(_mm_sub_epi32(bits, _mm_and_si128(offset, _mm_set1_epi32(int32_t(0xff800000u)))));
    return reduced;
}

// logf of four positive normal values, bit for bit, in the library's order
// of operations. Written once over the four double lanes: each build
// compiles it into its caller for its own registers (the baseline's SSE2 in
// two halves, AVX2's in one). The tables are read by four loads each.
[[gnu::always_inline]] inline __m128 naturalLog4(__m128i bits)
{
    using Double4 = double __attribute__((vector_size(32)));
    using Float4 = float __attribute__((vector_size(16)));
    using Int4 = int32_t __attribute__((vector_size(16)));
    const LogReduction reduced = reductionOf(bits);
    const int32_t* entry = reduced.entry;
    const Double4 inverseCentre = {kInverseCentre[entry[0]], kInverseCentre[entry[1]], kInverseCentre[entry[2]],
                                   kInverseCentre[entry[3]]};
    const Double4 logOfCentre = {kLogOfCentre[entry[0]], kLogOfCentre[entry[1]], kLogOfCentre[entry[2]],
                                 kLogOfCentre[entry[3]]};
    // Widened lane by lane: compilers turn this, not a vector conversion,
    // into AVX2's one widening instruction.
    const Float4 z = (Float4)reduced.z;
    const Int4 k = (Int4)reduced.k;
    const Double4 r = Double4{z[0], z[1], z[2], z[3]} * inverseCentre - 1.0;
    const Double4 y0 = logOfCentre + Double4{double(k[0]), double(k[1]), double(k[2]), double(k[3])} * kLn2;
    const Double4 r2 = r * r;
    Double4 y = kA1 * r + kA2;
    y = kA0 * r2 + y;
    return (__m128)__builtin_convertvector(y * r2 + (y0 + r), Float4);
}

// log10OfLevels' work, built once for each form of the lanes.
[[gnu::always_inline]] inline void log10OfLevelsInLanes(const float* levels, int32_t n, float* out)
{
    // Every group of four goes through the lanes; a level that is not a
    // positive normal number (silence, NaN and the like) gets a meaningless
    // value there, replaced by the library's afterwards. Lanes do not mix,
    // so its neighbours keep theirs; and with no call inside, the loop keeps
    // its constants in registers.
    int32_t k = 0;
    int outsideAny = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + k));
        // Positive normal: bits - 2^23 in [0, 0x7f000000) as a signed number.
        const __m128i shifted = _mm_sub_epi32(bits, _mm_set1_epi32(0x00800000));
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(shifted, _mm_setzero_si128()),
                                             _mm_cmpgt_epi32(shifted, _mm_set1_epi32(0x7effffff)));
        outsideAny |= _mm_movemask_epi8(outside);
        // log10OfLevel's reduction in integer lanes.
        const __m128i exponent = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127));
        const __m128i below = _mm_srli_epi32(_mm_cmplt_epi32(exponent, _mm_setzero_si128()), 31);
        const __m128i mantissaBits =
            _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007fffff)),
                         _mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(0x7f), below), 23));
        const __m128 y = _mm_cvtepi32_ps(_mm_add_epi32(exponent, below));
        const __m128 logOfMantissa = naturalLog4(mantissaBits);
        const __m128 z = _mm_add_ps(_mm_mul_ps(y, _mm_set1_ps(kLog10Of2Low)),
                                    _mm_mul_ps(_mm_set1_ps(kInverseLn10), logOfMantissa));
        _mm_storeu_ps(out + k, _mm_add_ps(z, _mm_mul_ps(y, _mm_set1_ps(kLog10Of2High))));
    }
    if (outsideAny != 0)
        for (int32_t j = 0; j < k; ++j)
            if (!isPositiveNormal(levels[j])) out[j] = log10OfLevel(levels[j]);
    for (; k < n; ++k) out[k] = log10OfLevel(levels[k]);
}

void log10OfLevelsBaseline(const float* levels, int32_t n, float* out)
{
    log10OfLevelsInLanes(levels, n, out);
}

QV_TARGET_AVX2 void log10OfLevelsAvx2(const float* levels, int32_t n, float* out)
{
    log10OfLevelsInLanes(levels, n, out);
}

} // namespace

// AVX-512's build takes AVX2's lanes: four doubles fill them.
void log10OfLevels(const float* levels, int32_t n, float* out, InstructionSet lanes)
{
    if (lanes >= InstructionSet::avx2)
        log10OfLevelsAvx2(levels, n, out);
    else
        log10OfLevelsBaseline(levels, n, out);
}
