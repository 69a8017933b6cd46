#include "plugin/MeterScale.h"

float meterToLevel(float value, const CMeterScale& scale)
{
    const double v = value, m = scale.middle, t = scale.top;
    if (v >= 0.5)
        return float(m + (v - 0.5) * (t - m) / (1.0 - 0.5));
    return float(v * m / 0.5);
}
