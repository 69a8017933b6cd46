#pragma once
// CControl: a view with a tag, a value and a listener that hears of changes.
// CControlListener: what the editor implements to hear its controls.
#include "platform/gui/View.h"

namespace VSTGUI {

class CControl;

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
    virtual int32_t controlModifierClicked(CDrawContext*, CControl*, int32_t) { return 0; }
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener, int32_t tag);

    int32_t getTag() const { return tag; }
    void setTag(int32_t t) { tag = t; }
    CControlListener* getListener() const { return listener; }
    void setListener(CControlListener* l) { listener = l; }
    float getValue() const { return value; }
    void setValue(float v) { value = v; }

protected:
    CControlListener* listener;
    int32_t tag;
    float value = 0.f;
};

} // namespace VSTGUI
