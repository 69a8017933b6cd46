#include "tests/platform/lv2/Lv2TestHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

CLv2TestHost::CLv2TestHost(double rate, int maxFrames)
    : audio(kLv2AudioPorts, std::vector<float>(maxFrames)), controls(kLv2ControlPortCount)
{
    library = dlopen(QV_LV2_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        ADD_FAILURE() << dlerror();
        return;
    }
    auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    descriptor = entry ? entry(0) : nullptr;
    if (!descriptor) {
        ADD_FAILURE() << "no plug-in in " << QV_LV2_MODULE_PATH;
        return;
    }
    const LV2_Feature mapping{LV2_URID__map, &mapFeature};
    const LV2_Feature scheduling{LV2_WORKER__schedule, &scheduleFeature};
    const LV2_Feature* features[] = {&mapping, &scheduling, nullptr};
    handle = descriptor->instantiate(descriptor, rate, "", features);
    if (!handle) {
        ADD_FAILURE() << "the plug-in did not instantiate";
        return;
    }
    if (descriptor->extension_data)
        worker = static_cast<const LV2_Worker_Interface*>(descriptor->extension_data(LV2_WORKER__interface));
    for (uint32_t p = 0; p < kLv2AudioPorts; ++p)
        descriptor->connect_port(handle, p, audio[p].data());
    for (uint32_t c = 0; c < kLv2ControlPortCount; ++c) {
        controls[c] = kLv2ControlPorts[c].defaultValue;
        descriptor->connect_port(handle, kLv2FirstControlPort + c, &controls[c]);
    }
    if (kLv2EditorState)
        descriptor->connect_port(handle, kLv2FirstControlPort + kLv2ControlPortCount, notifyBuffer.data());
    if (kLv2ReportsLatency)
        descriptor->connect_port(handle, kLv2FirstControlPort + kLv2ControlPortCount + (kLv2EditorState ? 1 : 0),
                                 &latencyPort);
    descriptor->activate(handle);
}

CLv2TestHost::~CLv2TestHost()
{
    if (handle) {
        descriptor->deactivate(handle);
        descriptor->cleanup(handle);
    }
    // The module stays mapped once loaded; the handle is only released.
    if (library)
        dlclose(library);
}

float& CLv2TestHost::control(const std::string& symbol)
{
    for (uint32_t c = 0; c < kLv2ControlPortCount; ++c)
        if (symbol == kLv2ControlPorts[c].symbol)
            return controls[c];
    ADD_FAILURE() << "no port " << symbol;
    static float nowhere;
    return nowhere;
}

void CLv2TestHost::run(int frames)
{
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(notifyBuffer.data());
    sequence->atom = {uint32_t(notifyBuffer.size() * sizeof(uint64_t) - sizeof(LV2_Atom)), 0};
    descriptor->run(handle, uint32_t(frames));
    if (workAfterRun)
        work();
}

void CLv2TestHost::work()
{
    // Read before the locked exchange, as a host's audio thread would: most
    // runs schedule nothing.
    if (workScheduled.load(std::memory_order_relaxed) == 0 || workScheduled.exchange(0) == 0)
        return;
    if (!worker || !worker->work) {
        ADD_FAILURE() << "work was scheduled, but the plug-in has no worker interface";
        return;
    }
    const auto respond = [](LV2_Worker_Respond_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; };
    worker->work(handle, respond, nullptr, 0, nullptr);
}

LV2_URID CLv2TestHost::map(const std::string& uri)
{
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return LV2_URID(i + 1);
    uris.push_back(uri);
    return LV2_URID(uris.size());
}

double CLv2TestHost::display(int parameter) const
{
    char text[64] = {};
    effect()->dispatcher(effect(), effGetParamDisplay, parameter, 0, text, 0.0f);
    return displayedNumber(text);
}

double displayedNumber(const std::string& text)
{
    if (text.rfind("-oo", 0) == 0)
        return -INFINITY;
    return std::strtod(text.c_str(), nullptr);
}
