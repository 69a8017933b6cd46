#include "editor/EditorSnapshot.h"
#include "editor/StaticCurveEditor.h"
#include "platform/gui/Frame.h"
#include "platform/gui/ImageDrawContext.h"

bool writeEditorPng(CStaticCurveEditor& editor, const char* path) {
    const bool wasOpen = editor.getFrame() != nullptr;
    if (!wasOpen) editor.open(nullptr);
    editor.idle(); // applies pending meter values
    VSTGUI::CImageDrawContext image(CStaticCurveEditor::kWidth, editor.getHeight(), editor.getScaling());
    editor.getFrame()->draw(&image);
    const bool written = image.writePNG(path);
    if (!wasOpen) editor.close();
    return written;
}
