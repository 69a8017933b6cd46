#pragma once
// The editor attachment of an effect: the host asks it for its rectangle,
// opens it in a parent window, idles it and closes it. The effect base
// forwards the editor opcodes here and deletes the editor in its destructor.
#include <cstdint>

class AudioEffect;

// Editor rectangle as the host reads it (16-bit fields in this order).
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
    virtual ~AEffEditor() = default;

    virtual bool getRect(ERect** rect) { *rect = nullptr; return false; }
    // On Linux, ptr is the X11 window id of the host's parent window.
    virtual bool open(void* ptr) { systemWindow = ptr; return false; }
    virtual void close() { systemWindow = nullptr; }
    virtual void idle() {}
    virtual bool isOpen() const { return systemWindow != nullptr; }
    // The host's content-scale request (a factor, 1 = the editor's own size);
    // true when the editor takes it.
    virtual bool setContentScale(float) { return false; }
    // A descriptor that becomes readable when the open editor has window
    // events to handle (X11: its display connection), or -1: a host's run
    // loop may idle the editor then too.
    virtual int eventDescriptor() { return -1; }

    AudioEffect* getEffect() const { return effect; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};
