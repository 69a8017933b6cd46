#pragma once
// Renders the editor's whole window at its content scale into an image and
// writes it as PNG, for documentation images and for comparing a real window
// with the offscreen render of the same state. A closed editor is opened
// offscreen for the render and closed again. Returns false when the file
// cannot be written.
class CStaticCurveEditor;

bool writeEditorPng(CStaticCurveEditor& editor, const char* path);
