#pragma once
// The effect's editor as a VST 3 plug-in view: the editor window opened in
// the host's X11 window, of the size the editor asks for (content scale
// included) and no other. The host's run loop drives it: a timer idles the
// editor, which then handles its window's events and redraws; there is no
// thread of our own. Where the editor tells its window's event descriptor
// (the X connection), the run loop also idles it as soon as events wait.
// Everything here runs on the host's UI thread.
#include <atomic>

#include "platform/vst3/Vst3Interfaces.h"

namespace vst3 {

class CVst3Effect;

class CVst3View final : public IPlugView, public IPlugViewContentScaleSupport, public ITimerHandler,
                        public IEventHandler {
public:
    explicit CVst3View(CVst3Effect* owner); // holds a reference on it

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    tresult isPlatformTypeSupported(FIDString type) override;
    tresult attached(void* parent, FIDString type) override;
    tresult removed() override;
    tresult onWheel(float) override { return kResultFalse; }
    tresult onKeyDown(TChar, int16, int16) override { return kResultFalse; }
    tresult onKeyUp(TChar, int16, int16) override { return kResultFalse; }
    tresult getSize(ViewRect* size) override;
    tresult onSize(ViewRect* newSize) override;
    tresult onFocus(TBool) override { return kResultOk; }
    tresult setFrame(IPlugFrame* frame) override;
    tresult canResize() override { return kResultFalse; }
    tresult checkSizeConstraint(ViewRect* rect) override;

    tresult setContentScaleFactor(float factor) override;
    void onTimer() override;
    void onFDIsSet(FileDescriptor fd) override;

    // The editor's own resize (a new content scale): asks the host's frame.
    bool resizeTo(int32 width, int32 height);

    CVst3View(const CVst3View&) = delete;
    CVst3View& operator=(const CVst3View&) = delete;

private:
    ~CVst3View();
    bool editorSize(ViewRect& size);

    CVst3Effect* owner;
    std::atomic<uint32> references{1};
    IPlugFrame* frame = nullptr;
    IRunLoop* runLoop = nullptr;
    bool isAttached = false;
    bool watchesEvents = false; // the editor's event descriptor is with the run loop
};

// How often the host's run loop idles an open editor.
constexpr TimerInterval kIdleInterval = 16;

} // namespace vst3
