#pragma once
// The editor's layout metrics, computed once from the window size (the
// editor's computeLayoutMetrics) and handed unchanged to every curve view.
#include <cstdint>

struct LayoutMetrics {
    int32_t dbPerDivision = 0;  // dB per grid cell, both axes
    int32_t divisions = 0;      // grid cells per axis
    int32_t plotLeft = 0, plotTop = 0, plotRight = 0, plotBottom = 0;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t yLabelGap = 0;      // output-axis tick labels right of the plot
    int32_t xLabelGap = 0;      // input-axis tick labels above the plot
};
