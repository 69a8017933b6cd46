#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/EnvironmentScale.h"
#include "platform/gui/Frame.h"
#include "platform/vst/AudioEffect.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {
    if (effect) effect->setEditor(this);
}

bool AEffGUIEditor::getRect(ERect** r) {
    const VSTGUI::CScaling& s = getScaling();
    scaledRect = ERect{int16_t(s.toDevice(rect.top)), int16_t(s.toDevice(rect.left)),
                       int16_t(s.toDevice(rect.bottom)), int16_t(s.toDevice(rect.right))};
    *r = &scaledRect;
    return true;
}

const VSTGUI::CScaling& AEffGUIEditor::getScaling() {
    if (hostScale == 0.0 && environmentScale == 0.0) environmentScale = VSTGUI::scaleFromEnvironment();
    scaling.factor = hostScale != 0.0 ? hostScale : environmentScale;
    return scaling;
}

bool AEffGUIEditor::setContentScale(float factor) {
    hostScale = VSTGUI::CScaling::snap(factor);
    applyScaling();
    return hostScale != 0.0;
}

void AEffGUIEditor::applyScaling() {
    const VSTGUI::CScaling before = scaling;
    const VSTGUI::CScaling& now = getScaling();
    if (!frame || now == before) return;
    frame->setScaling(now);
    ERect* size = nullptr;
    getRect(&size);
    if (effect) effect->sizeWindow(size->right - size->left, size->bottom - size->top);
}

bool AEffGUIEditor::open(void* ptr) {
    systemWindow = ptr;
    return false;
}

void AEffGUIEditor::close() {
    systemWindow = nullptr;
}

int AEffGUIEditor::eventDescriptor() {
    return frame && frame->getPlatformWindow() ? frame->getPlatformWindow()->eventDescriptor() : -1;
}

void AEffGUIEditor::idle() {
    if (inIdle || !frame) return;
    inIdle = true;
    frame->idle();
    inIdle = false;
}

void AEffGUIEditor::doIdleStuff() {
    // The host first: it may close the editor, which leaves no frame to draw.
    if (effect && effect->getMasterCallback())
        effect->getMasterCallback()(effect->getAeffect(), audioMasterIdle, 0, 0, nullptr, 0.0f);
    if (frame) frame->idle();
}
