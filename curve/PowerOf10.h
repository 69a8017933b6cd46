#pragma once
// 10^e for four exponents at once in SIMD lanes, bit for bit what the C
// library's powf(10, e) returns. The platform's powf (glibc 2.36 on x86-64)
// is table driven: x = e log2(10) in double precision, then
// 2^x = 2^(k/32) 2^r with a 32-entry table and a cubic in r, in double
// precision, rounded once to single precision. For the base 10 its log2
// part is one double constant. These are the library's published table and
// coefficients, in its order of operations (its FMA build and its plain
// build give the same bits for every exponent, so one plain form matches it
// on any x86-64 processor). Exponents whose x is not well inside +-126
// (over- and underflow, infinities, NaN) are the caller's to send to the
// library itself. The tests compare a sample of bit patterns with the
// library; check_maths_exhaustive (bench/curve) compares all 2^32, in each
// build the processor has.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace powerOf10 {

constexpr double kLog2Of10 = 0x1.a934f0979b22dp+1; // the library's log2(10), both its builds
constexpr double kShift = 0x1.8p+47;               // rounds x to a multiple of 1/32
constexpr double kC0 = 0x1.c6af84b912394p-5, kC1 = 0x1.ebfce50fac4f3p-3, kC2 = 0x1.62e42ff0c52d6p-1;
// |e| below this keeps |x| under 126.
constexpr float kPlainLimit = 37.5f;

// The bits of 2^(i/32) minus i << 47, so that adding k << 47 scales by 2^(k/32).
alignas(16) inline constexpr int64_t kExp2Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};

// Four lanes of doubles, of their bits and of floats: the SSE2 baseline
// carries the doubles in two registers, AVX2 in one, with the same
// operations lane by lane.
using Double4 = double __attribute__((vector_size(32)));
using Bits4 = uint64_t __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));

// All ones in the lanes of e outside the plain range (NaN included).
inline __m128 notPlain(__m128 e)
{
    const __m128 magnitude = _mm_and_ps(e, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    return _mm_cmpnlt_ps(magnitude, _mm_set1_ps(kPlainLimit));
}

// 10^e for four exponents where notPlain(e) is all zeros, always finite;
// other lanes get meaningless values (and no fault). Written once over the
// four lanes: each build compiles it into its caller for its own registers.
// The table is read by four loads, not a gather, which is slow on some
// processors.
[[gnu::always_inline]] inline __m128 plainPowers(__m128 e)
{
    // Widened lane by lane: compilers turn this, not a vector conversion,
    // into AVX2's one widening instruction.
    const Float4 f = (Float4)e;
    const Double4 x = Double4{f[0], f[1], f[2], f[3]} * kLog2Of10;
    const Double4 shifted = x + kShift;
    const Bits4 k = (Bits4)shifted; // k/32 in the low bits
    const Double4 r = x - (shifted - kShift);
    // The indices through memory: cheaper than taking each lane out.
    alignas(32) uint64_t i[4];
    const Bits4 indices = k & 31;
    std::memcpy(i, &indices, sizeof i);
    const Bits4 table = {uint64_t(kExp2Table[i[0]]), uint64_t(kExp2Table[i[1]]), uint64_t(kExp2Table[i[2]]),
                         uint64_t(kExp2Table[i[3]])};
    const Double4 scale = (Double4)(table + (k << 47));
    const Double4 z = kC0 * r + kC1;
    const Double4 r2 = r * r;
    const Double4 y = kC2 * r + 1.0;
    return (__m128)__builtin_convertvector((z * r2 + y) * scale, Float4);
}

} // namespace powerOf10

