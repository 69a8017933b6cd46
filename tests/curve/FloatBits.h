#pragma once
// A float's bit pattern and back, for the bit-for-bit checks.
#include <cstdint>
#include <cstring>

inline uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

inline float fromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}
