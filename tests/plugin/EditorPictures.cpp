// editor_pictures DIR: renders Quorvala's editor offscreen in the states the
// user guide shows, as a user reaches them (clicks, drags and the context
// menu on the offscreen backend, audio through the effect record):
//   editor-fresh.png     a new instance;
//   editor-curve.png     a Bezier segment with a raised handle and a polyline
//                        segment pulled down, with a tone playing;
//   editor-scale2.png    the same at a content scale of 2;
//   editor-bypassed.png  the same after a click on "Off".
#include "editor/EditorSnapshot.h"
#include "editor/StaticCurveEditor.h"
#include "platform/gui/Frame.h"
#include "platform/gui/OffscreenContext.h"
#include "plugin/Meters.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

VstIntPtr VSTCALLBACK versionOnly(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// Seconds of a 997 Hz tone stepping from -40 to -6 dBFS, both channels.
void play(AEffect* e, double seconds) {
    const int block = 480;
    std::vector<float> l(block), r(block), ol(block), orr(block);
    float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    const long long blocks = static_cast<long long>(seconds * 48000 / block);
    for (long long b = 0; b < blocks; ++b) {
        const double level = std::pow(10.0, (-40.0 + 34.0 * b / blocks) / 20.0);
        for (int i = 0; i < block; ++i)
            l[i] = r[i] = static_cast<float>(level * std::sin(2 * M_PI * 997.0 * (b * block + i) / 48000));
        e->processReplacing(e, in, out, block);
    }
}

struct User {
    CStaticCurveEditor& editor;
    COffscreenContext* screen() const { return editor.getFrame()->getOffscreen(); }
    void drag(CPoint from, CPoint to) {
        screen()->press(from);
        for (int step = 1; step <= 8; ++step)
            screen()->moveTo(CPoint(from.h + (to.h - from.h) * step / 8, from.v + (to.v - from.v) * step / 8));
        screen()->release();
        editor.idle();
    }
    void menu(CPoint where, std::vector<int32_t> path) {
        screen()->chooseMenuEntry(path);
        screen()->click(where, kRButton);
        editor.idle();
    }
    void click(CPoint where) {
        screen()->click(where);
        editor.idle();
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: editor_pictures DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    CMeters* meters = new CMeters(versionOnly);
    AEffect* e = meters->getAeffect();
    auto& editor = *static_cast<CStaticCurveEditor*>(meters->getEditor());
    bool ok = writeEditorPng(editor, (dir + "/editor-fresh.png").c_str()); // as created, at the base's 44.1 kHz
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    e->dispatcher(e, effSetBlockSize, 0, 480, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);

    editor.open(nullptr);
    User user{editor};
    // The first segment's type from the joint's menu: "Nastav druh krivky", "Bezeirova krivka".
    user.menu(CPoint(250, 220), {1, 2});
    user.drag(CPoint(150, 320), CPoint(150, 270)); // its lower handle up: more gain for quiet input
    // The second segment from the last point's menu: "Lomena cara"; its upper vertex down.
    user.menu(CPoint(399, 71), {1, 1});
    user.drag(CPoint(350, 120), CPoint(350, 160));
    play(e, 3.0);
    ok = writeEditorPng(editor, (dir + "/editor-curve.png").c_str()) && ok;
    // The same on a HiDPI screen: the host's content-scale request, 2.
    e->dispatcher(e, effVendorSpecific, kVstContentScaleIndex, kVstContentScaleValue, nullptr, 2.0f);
    ok = writeEditorPng(editor, (dir + "/editor-scale2.png").c_str()) && ok;
    e->dispatcher(e, effVendorSpecific, kVstContentScaleIndex, kVstContentScaleValue, nullptr, 1.0f);

    user.click(CPoint(480, 400)); // "Off": bypassed, the header bands turn grey and read "On"
    play(e, 1.0);
    ok = writeEditorPng(editor, (dir + "/editor-bypassed.png").c_str()) && ok;
    editor.close();
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    cairo_debug_reset_static_data(); // the font caches, so that LeakSanitizer sees only real leaks
    FcFini();
    if (!ok) {
        std::fprintf(stderr, "editor_pictures: cannot write the pictures into %s\n", dir.c_str());
        return 1;
    }
    std::printf("editor_pictures: editor-fresh.png, editor-curve.png, editor-scale2.png, editor-bypassed.png in %s\n",
                dir.c_str());
    return 0;
}
