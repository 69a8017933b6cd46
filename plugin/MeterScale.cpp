#include "plugin/MeterScale.h"

float levelToMeter(float level, const CMeterScale& scale)
{
    const double l = level, m = scale.middle, t = scale.top;
    if (l >= m)
        return float(0.5 + 0.5 * (l - m) / (t - m));
    return float(0.5 * l / m);
}

float meterToLevel(float value, const CMeterScale& scale)
{
    const double v = value, m = scale.middle, t = scale.top;
    if (v >= 0.5)
        return float(m + (v - 0.5) * (t - m) / (1.0 - 0.5));
    return float(v * m / 0.5);
}
