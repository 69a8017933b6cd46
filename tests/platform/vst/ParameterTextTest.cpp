// Parameter texts as the host shows them: at most 8 characters, decimals
// truncated, "-oo" for silence, and no overflow whatever the value.
#include "platform/vst/AudioEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

struct TextCase {
    float value;
    const char* text;
};

std::string floatText(float value, VstInt32 maxLen = kVstMaxParamStrLen) {
    char text[32];
    std::memset(text, 'X', sizeof text);
    AudioEffect::float2string(value, text, maxLen);
    EXPECT_EQ(text[maxLen + 1], 'X') << "wrote past the terminator for " << value;
    return text;
}

TEST(ParameterText, FloatFillsEightCharactersWithTruncatedDecimals) {
    const float inf = std::numeric_limits<float>::infinity();
    const TextCase cases[] = {
        {-3.5f, "-3.50000"},
        {5.0f, "5.000000"},
        {0.0f, "0.000000"},
        {-0.0f, "0.000000"},
        {15.0f, "15.00000"},
        {334.28571f, "334.2857"},
        {0.99999994f, "0.999999"},   // would round up to 1.000000
        {-2.9999998f, "-2.99999"},
        {0.1f, "0.100000"},
        {1234567.0f, "1234567."},
        {-123456.0f, "-123456."},
        {12345678.0f, "Huge!"},      // the point no longer fits
        {-1234567.0f, "-Huge!"},
        {3.0e38f, "Huge!"},
        {inf, "+oo"},
        {-inf, "-oo"},
        {std::nanf(""), "nan"},
        {1.0e-30f, "0.000000"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(floatText(c.value), c.text) << "value " << c.value;
}

TEST(ParameterText, FloatRespectsShorterAndLongerLimits) {
    EXPECT_EQ(floatText(-3.5f, 4), "-3.5");
    EXPECT_EQ(floatText(12.5f, 3), "12.");
    EXPECT_EQ(floatText(123.0f, 3), "Hug");
    EXPECT_EQ(floatText(2.5f, 12), "2.5000000000");
    EXPECT_EQ(floatText(7.0f, 0), "");
}

TEST(ParameterText, DecibelsShowMinusInfinityForSilence) {
    const TextCase cases[] = {
        {1.0f, "0.000000"},
        {0.5f, "-6.02059"},
        {10.0f, "20.00000"},
        {0.0f, "-oo"},
        {-1.0f, "-oo"},
        {std::nanf(""), "nan"},
        {std::numeric_limits<float>::infinity(), "+oo"},
    };
    for (const TextCase& c : cases) {
        char text[9];
        AudioEffect::dB2string(c.value, text, kVstMaxParamStrLen);
        EXPECT_STREQ(text, c.text) << "value " << c.value;
    }
}

class RateEffect : public AudioEffect {
public:
    explicit RateEffect(float rate) : AudioEffect(nullptr, 1, 0) { sampleRate = rate; }
    void processReplacing(float**, float**, VstInt32) override {}
};

TEST(ParameterText, SamplesAsMillisecondsAtTheCurrentRate) {
    char text[9];
    RateEffect(44100.0f).ms2string(14742.0f, text, kVstMaxParamStrLen);
    EXPECT_STREQ(text, "334.2857");
    RateEffect(48000.0f).ms2string(48000.0f, text, kVstMaxParamStrLen);
    EXPECT_STREQ(text, "1000.000");
    RateEffect(0.0f).ms2string(64.0f, text, kVstMaxParamStrLen);
    EXPECT_STREQ(text, "+oo");
}

}  // namespace
