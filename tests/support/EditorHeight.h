#pragma once
// The editor's size in each face: the VST 2.4 face's 500 x 682, and in the
// faces that show later rows 22 pixels more for each, added below the
// first release's rows of their section. Above the first later row the
// taller editors show what the VST 2.4 face's does.
#include <cstdint>

#include "plugin/Parameters.h"

constexpr int kEditorWidth = 500;
constexpr int kFirstLaterRowTop = 568;

constexpr int editorHeightIn(uint8_t face)
{
    int later = 0;
    for (const SParameter& row : kParameterRows)
        later += (row.faces & face) && row.id >= uint32_t(kNumParameters) ? 1 : 0;
    return 682 + 22 * later;
}
