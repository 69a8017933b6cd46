#pragma once
// The two meter scales: a linear level is mapped to a normalised host value by
// two straight pieces, the middle breakpoint to 0.5 and the top one to 1.0.
// Levels above the top breakpoint map above 1.0 (nothing is clamped).

struct CMeterScale {
    float middle;
    float top;
};

// Control signal, peak level and true peak: about -17 dB and +3 dB.
constexpr CMeterScale kPeakScale{0.14142136f, 1.4142135f};
// RMS level and loudness: -20 dB and 0 dB.
constexpr CMeterScale kRmsScale{0.1f, 1.0f};

// Arithmetic in double precision, result rounded to single. A NaN level
// takes the lower piece and stays NaN.
float levelToMeter(float level, const CMeterScale& scale);
float meterToLevel(float value, const CMeterScale& scale);
