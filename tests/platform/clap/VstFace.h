#pragma once
// The VST face of the same effect, quorvala.so, loaded as a bare host loads
// it and started at a rate and block size: what the CLAP face is held to.
#include "platform/vst/AEffect.h"

class CVstFace {
public:
    CVstFace(float rate, int32_t blockSize);
    ~CVstFace();
    CVstFace(const CVstFace&) = delete;
    CVstFace& operator=(const CVstFace&) = delete;

    // Whether the effect answers the editor-state calls (the curve's document, bypass).
    bool keepsEditorState() const;

    AEffect* fx = nullptr; // null when the module did not load

private:
    void* library = nullptr;
};
