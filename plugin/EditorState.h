#pragma once
// The editor-state document: everything the user sets in the editor that is
// no parameter, as text a host keeps with its project or a user keeps as a
// file. A format name and version, the detector, the bypass, then the curve:
//   quorvala-editor-state 1
//   detector rms
//   bypass off
//   start -60 -60
//   line -20 -20
//   line 0 -15
// Later versions may add lines; a reader refuses a version newer than its own.
#include <string>
#include <string_view>

#include "curve/CurveShape.h"

struct SEditorState {
    bool rmsDetector = true;
    bool bypass = false;
    CurveShape curve;
};

constexpr int kEditorStateVersion = 1;
// The document's first word, before its version.
constexpr char kEditorStateFormat[] = "quorvala-editor-state";

std::string writeEditorState(const SEditorState& state, const CurvePlot& plot);
// On false, error says why (one line) and state is unspecified.
bool parseEditorState(std::string_view text, const CurvePlot& plot, SEditorState& state, std::string& error);
