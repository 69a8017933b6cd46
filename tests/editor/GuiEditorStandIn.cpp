// Stand-in for the toolkit's editor base until its bodies land on the
// toolkit branch; deleted then.
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/Frame.h"
#include "platform/vst/AudioEffect.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) { effect->setEditor(this); }
bool AEffGUIEditor::getRect(ERect** r) { *r = &rect; return true; }
bool AEffGUIEditor::open(void* ptr) { AEffEditor::open(ptr); return true; }
void AEffGUIEditor::close() { AEffEditor::close(); }
void AEffGUIEditor::idle() {
    if (inIdle || !frame) return;
    inIdle = true;
    frame->idle();
    inIdle = false;
}
void AEffGUIEditor::doIdleStuff() { if (frame) frame->idle(); }
