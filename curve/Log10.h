#pragma once
// log10 of a level, bit for bit what the C library's log10f returns, with
// one call fewer: for a positive normal x = 2^k m the platform's log10f
// (glibc on x86-64, the classic single-precision reduction) computes
// k log10(2) + log(m) / ln(10) in single precision from logf(m), with
// log10(2) split in two parts. Everything else (zero, subnormal, negative,
// infinite, NaN) goes to the library itself.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/InstructionSet.h"

constexpr float kInverseLn10 = 4.3429449201e-01f;  // 0x3ede5bd9
constexpr float kLog10Of2High = 3.0102920532e-01f; // 0x3e9a2080
constexpr float kLog10Of2Low = 7.9034151668e-07f;  // 0x355427db

inline bool isPositiveNormal(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits - 0x00800000u < 0x7f000000u;
}

inline float log10OfLevel(float x)
{
    if (!isPositiveNormal(x))
        return std::log10(x);
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int32_t k = int32_t(bits >> 23) - 127;
    const int32_t below = k < 0; // m in [0.5, 1) below 1, else [1, 2)
    const uint32_t mantissaBits = (bits & 0x007fffffu) | (uint32_t(0x7f - below) << 23);
    float m;
    std::memcpy(&m, &mantissaBits, sizeof m);
    const float y = float(k + below);
    const float z = y * kLog10Of2Low + kInverseLn10 * std::log(m);
    return z + y * kLog10Of2High;
}

// log10OfLevel of n levels, four at a time in SIMD lanes with the library's
// logf worked out in place (no call); the same bits in every build's lanes.
// A build the processor has, never a wider one.
void log10OfLevels(const float* levels, int32_t n, float* out, InstructionSet lanes);
