#pragma once
// 10^e for four exponents at once in SIMD lanes, bit for bit what the C
// library's powf(10, e) returns. The platform's powf (glibc 2.36 on x86-64)
// is table driven: x = e log2(10) in double precision, then
// 2^x = 2^(k/32) 2^r with a 32-entry table and a cubic in r, in double
// precision, rounded once to single precision. For the base 10 its log2
// part is one double constant. These are the library's published table and
// coefficients, in its order of operations (its FMA build and its plain
// build give the same bits for every exponent: checked on all of them).
// Exponents whose x is not well inside +-126 (over- and underflow,
// infinities, NaN) are the caller's to send to the library itself.
#include <immintrin.h>

#include <cstdint>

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

// 2^x for two doubles, |x| < 126, before the final rounding.
inline __m128d exp2Of(__m128d x)
{
    const __m128d shift = _mm_set1_pd(kShift);
    const __m128d shifted = _mm_add_pd(x, shift);
    const __m128i k = _mm_castpd_si128(shifted); // k/32 in the low bits
    const __m128d r = _mm_sub_pd(x, _mm_sub_pd(shifted, shift));
    const int32_t i0 = _mm_cvtsi128_si32(k) & 31, i1 = _mm_cvtsi128_si32(_mm_unpackhi_epi64(k, k)) & 31;
    const __m128i table = _mm_set_epi64x(kExp2Table[i1], kExp2Table[i0]);
    const __m128d scale = _mm_castsi128_pd(_mm_add_epi64(table, _mm_slli_epi64(k, 47)));
    const __m128d z = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(kC0), r), _mm_set1_pd(kC1));
    const __m128d r2 = _mm_mul_pd(r, r);
    const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(kC2), r), _mm_set1_pd(1.0));
    return _mm_mul_pd(_mm_add_pd(_mm_mul_pd(z, r2), y), scale);
}

// All ones in the lanes of e outside the plain range (NaN included).
inline __m128 notPlain(__m128 e)
{
    const __m128 magnitude = _mm_and_ps(e, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    return _mm_cmpnlt_ps(magnitude, _mm_set1_ps(kPlainLimit));
}

// 10^e for four exponents where notPlain(e) is all zeros, always finite;
// other lanes get meaningless values (and no fault).
inline __m128 plainPowers(__m128 e)
{
    const __m128d log2Of10 = _mm_set1_pd(kLog2Of10);
    const __m128d low = exp2Of(_mm_mul_pd(_mm_cvtps_pd(e), log2Of10));
    const __m128d high = exp2Of(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(e, e)), log2Of10));
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

// plainPowers in the four double lanes of AVX2: the same operations, half
// the instructions. The table is read by four loads, not a gather, which is
// slow on some processors.
[[gnu::target("avx2")]] inline __m128 plainPowersAvx2(__m128 e)
{
    const __m256d shift = _mm256_set1_pd(kShift);
    const __m256d x = _mm256_mul_pd(_mm256_cvtps_pd(e), _mm256_set1_pd(kLog2Of10));
    const __m256d shifted = _mm256_add_pd(x, shift);
    const __m256i k = _mm256_castpd_si256(shifted);
    const __m256d r = _mm256_sub_pd(x, _mm256_sub_pd(shifted, shift));
    alignas(32) int64_t i[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), _mm256_and_si256(k, _mm256_set1_epi64x(31)));
    const __m256i table = _mm256_set_epi64x(kExp2Table[i[3]], kExp2Table[i[2]], kExp2Table[i[1]], kExp2Table[i[0]]);
    const __m256d scale = _mm256_castsi256_pd(_mm256_add_epi64(table, _mm256_slli_epi64(k, 47)));
    const __m256d z = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kC0), r), _mm256_set1_pd(kC1));
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d y = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kC2), r), _mm256_set1_pd(1.0));
    return _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(z, r2), y), scale));
}

} // namespace powerOf10

