#pragma once
// The editor's text slots: three per parameter row (its name, value text and
// unit) in row order, then the captions. The editor fills them and lays them
// out; the view draws them and hit-tests some of them.
#include <cstdint>

enum ECaption : int32_t {
    kInputAxisName,
    kInputAxisUnit,
    kOutputAxisName,
    kOutputAxisUnit,
    kDynamicsHeading,
    kLoudnessHeading,
    kTitle,
    kBypassName,
    kBypassState,
    kCaptionCount
};

struct SEditorSlots {
    int32_t rows = 0;

    int32_t name(int32_t row) const { return 3 * row; }
    int32_t value(int32_t row) const { return 3 * row + 1; }
    int32_t unit(int32_t row) const { return 3 * row + 2; }
    int32_t caption(ECaption c) const { return 3 * rows + c; }
    int32_t count() const { return 3 * rows + kCaptionCount; }
};
