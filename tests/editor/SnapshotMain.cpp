// editor_snapshot OUT.png: writes the offscreen render of a fresh editor of
// the test plug-in, for looking at the window without a display.
#include "editor/EditorSnapshot.h"
#include "tests/editor/FakeEffect.h"
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: editor_snapshot OUT.png\n");
        return 2;
    }
    FakeEffect effect;
    if (!writeEditorPng(*effect.ui(), argv[1])) {
        std::fprintf(stderr, "editor_snapshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
