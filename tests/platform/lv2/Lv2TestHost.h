#pragma once
// A small LV2 host for the tests: loads the bundle's module as hosts do,
// instantiates the plug-in at a rate, connects every port to its own buffer
// and runs it. The glue's own instance is reached through the handle (what
// instance access hands a UI), for a look at the effect behind it.
#include <string>
#include <vector>

#include "lv2/core/lv2.h"
#include "platform/lv2/Lv2Effect.h"

class CLv2TestHost {
public:
    explicit CLv2TestHost(double rate, int maxFrames = 4096);
    ~CLv2TestHost();

    // The control port's value, by its symbol.
    float& control(const std::string& symbol);
    float* in(int channel) { return audio[channel].data(); }
    float* out(int channel) { return audio[2 + channel].data(); }
    void run(int frames);
    // The effect's display text of a parameter, as a number ("-oo": -inf).
    double display(int parameter) const;

    LV2_Handle handle = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    AEffect* effect() const { return static_cast<CLv2Effect*>(handle)->effect(); }

private:
    void* library = nullptr;
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
};

// A text's leading number, minus infinity for "-oo".
double displayedNumber(const std::string& text);
