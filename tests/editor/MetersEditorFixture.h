#pragma once
// The editor window of the real plug-in object, driven by the plug-in tests'
// in-process host.
#include "tests/editor/EditorFixture.h"
#include "tests/plugin/TestHost.h"

class MetersEditorFixture : public EditorWindowTest {
protected:
    MetersEditorFixture() { editor = static_cast<CStaticCurveEditor*>(meters.getEditor()); }

    TestHost host{48000.0f, 256};
    CMeters& meters = host.plugin();
};
