#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/Frame.h"
#include "platform/vst/AudioEffect.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {
    if (effect) effect->setEditor(this);
}

bool AEffGUIEditor::getRect(ERect** r) {
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr) {
    systemWindow = ptr;
    return false;
}

void AEffGUIEditor::close() {
    systemWindow = nullptr;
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
