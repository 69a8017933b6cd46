#include "platform/vst3/Vst3View.h"

#include <cstdint>
#include <cstring>

#include "platform/vst/AEffEditor.h"
#include "platform/vst3/Vst3Effect.h"

namespace vst3 {

CVst3View::CVst3View(CVst3Effect* owner) : owner(owner) { owner->addRef(); }

CVst3View::~CVst3View()
{
    removed();
    setFrame(nullptr);
    owner->release();
}

tresult CVst3View::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (sameUid(iid, FUnknown::iid) || sameUid(iid, IPlugView::iid))
        *obj = static_cast<IPlugView*>(this);
    else if (sameUid(iid, IPlugViewContentScaleSupport::iid))
        *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    else if (sameUid(iid, ITimerHandler::iid))
        *obj = static_cast<ITimerHandler*>(this);
    else if (sameUid(iid, IEventHandler::iid))
        *obj = static_cast<IEventHandler*>(this);
    else
        return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 CVst3View::addRef() { return ++references; }

uint32 CVst3View::release()
{
    const uint32 left = --references;
    if (left == 0)
        delete this;
    return left;
}

tresult CVst3View::isPlatformTypeSupported(FIDString type)
{
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

// Without the host's run loop nothing would idle the editor: refused.
tresult CVst3View::attached(void* parent, FIDString type)
{
    if (!parent || isPlatformTypeSupported(type) != kResultTrue || isAttached || !runLoop || owner->getOpenView())
        return kResultFalse;
    owner->dispatchFromUi(effEditOpen, 0, 0, parent);
    if (runLoop->registerTimer(this, kIdleInterval) != kResultOk) {
        owner->dispatchFromUi(effEditClose);
        return kResultFalse;
    }
    isAttached = true;
    owner->setOpenView(this);
    const VstIntPtr events = owner->dispatchFromUi(effVendorSpecific, kVstEditorEventsIndex, kVstEditorEventsValue);
    watchesEvents = events > 0 && runLoop->registerEventHandler(this, FileDescriptor(events - 1)) == kResultOk;
    return kResultOk;
}

tresult CVst3View::removed()
{
    if (!isAttached)
        return kResultFalse;
    isAttached = false;
    runLoop->unregisterTimer(this);
    if (watchesEvents)
        runLoop->unregisterEventHandler(this);
    watchesEvents = false;
    owner->setOpenView(nullptr);
    owner->dispatchFromUi(effEditClose);
    return kResultOk;
}

bool CVst3View::editorSize(ViewRect& size)
{
    ERect* rect = nullptr;
    owner->dispatchFromUi(effEditGetRect, 0, 0, &rect);
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return false;
    size = ViewRect{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    return true;
}

tresult CVst3View::getSize(ViewRect* size)
{
    return size && editorSize(*size) ? kResultOk : kResultFalse;
}

// The editor has one size: the host's frame may only confirm it.
tresult CVst3View::onSize(ViewRect* newSize)
{
    ViewRect own{};
    if (!newSize || !editorSize(own))
        return kResultFalse;
    const bool same = newSize->right - newSize->left == own.right && newSize->bottom - newSize->top == own.bottom;
    return same ? kResultOk : kResultFalse;
}

tresult CVst3View::checkSizeConstraint(ViewRect* rect)
{
    ViewRect own{};
    if (!rect || !editorSize(own))
        return kResultFalse;
    rect->right = rect->left + own.right;
    rect->bottom = rect->top + own.bottom;
    return kResultOk;
}

tresult CVst3View::setFrame(IPlugFrame* newFrame)
{
    if (newFrame == frame)
        return kResultOk;
    if (isAttached)
        return kResultFalse; // the run loop that idles the editor stays until it is removed
    if (runLoop)
        runLoop->release();
    if (frame)
        frame->release();
    frame = newFrame;
    runLoop = nullptr;
    if (frame) {
        frame->addRef();
        void* loop = nullptr;
        if (frame->queryInterface(IRunLoop::iid.bytes, &loop) == kResultOk)
            runLoop = static_cast<IRunLoop*>(loop);
    }
    return kResultOk;
}

tresult CVst3View::setContentScaleFactor(float factor)
{
    const VstIntPtr taken =
        owner->dispatchFromUi(effVendorSpecific, kVstContentScaleIndex, kVstContentScaleValue, nullptr, factor);
    return taken ? kResultTrue : kResultFalse;
}

void CVst3View::onTimer()
{
    if (isAttached)
        owner->dispatchFromUi(effEditIdle);
    owner->tellLatency();
}

void CVst3View::onFDIsSet(FileDescriptor)
{
    if (isAttached)
        owner->dispatchFromUi(effEditIdle);
    owner->tellLatency();
}

bool CVst3View::resizeTo(int32 width, int32 height)
{
    ViewRect size{0, 0, width, height};
    return isAttached && frame && frame->resizeView(this, &size) == kResultOk;
}

} // namespace vst3
