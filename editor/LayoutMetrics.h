#pragma once
// The editor's layout metrics, computed once from the window size and handed
// unchanged to every curve view.
#include <cstdint>

struct LayoutMetrics {
    int32_t dbPerDivision = 10;       // dB per grid cell, both axes
    int32_t divisions = 6;            // grid cells per axis
    int32_t plotLeft = 100, plotTop = 70, plotRight = 400, plotBottom = 370;
    int32_t cellWidth = 50, cellHeight = 50;
    int32_t yLabelGap = 20;           // output-axis tick labels right of the plot
    int32_t xLabelGap = 15;           // input-axis tick labels above the plot
};
