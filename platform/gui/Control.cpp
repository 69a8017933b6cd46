#include "platform/gui/Control.h"

namespace VSTGUI {

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag)
    : CView(size), listener(listener), tag(tag) {}

} // namespace VSTGUI
