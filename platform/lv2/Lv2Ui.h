#pragma once
// The effect's own editor as an LV2 X11 UI: a child of the host's window that
// holds the editor the effect opens in it, idled by the host. The UI reaches
// the effect through instance access; a change the user makes in the editor
// goes to the host through the UI's write function, so the host owns and
// records the value. The host's values come back through run() and, whether
// or not the effect runs, through port events, which the effect takes as a
// VST host's automation: the window shows them at its next idle.
// Everything here runs on the host's UI thread.
#include <X11/Xlib.h>

#include <vector>

#include "lv2/ui/ui.h"
#include "platform/lv2/Lv2Effect.h"

class CLv2Ui {
public:
    // Null when a required feature is missing or the window cannot be made.
    static CLv2Ui* create(LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                          const LV2_Feature* const* features);
    ~CLv2Ui(); // closes the editor and its window
    CLv2Ui(const CLv2Ui&) = delete;
    CLv2Ui& operator=(const CLv2Ui&) = delete;

    int idle();
    // A port's value from the host (format 0: one float in the port's units).
    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    // The effect automated a parameter while this UI was calling into it.
    void automated(int32_t index, float value);
    // The UI calling into the effect on this thread, if any.
    static CLv2Ui* onThisThread();

private:
    CLv2Ui(CLv2Effect* instance, LV2UI_Write_Function write, LV2UI_Controller controller);
    bool open(Window parent, const LV2_Feature* const* features);
    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr);

    CLv2Effect* instance;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    Display* display = nullptr;
    Window window = 0;
    bool editorOpen = false;
    // Whether run() was called between the last two idles: while the effect
    // runs, its own meters are newer than the ones the host sends back.
    uint32_t runsAtIdle;
    bool effectRuns = false;
    // Per control port, the value the host holds as far as the UI knows: the
    // port's default at first, then what it sent or was written. An input
    // event with that value again is not sent on, as run() does not send an
    // unchanged input: left at its default, the effect keeps its own.
    std::vector<float> hostValues;
};
