#include "platform/lv2/Lv2Ui.h"

#include <cstring>

#include "lv2/instance-access/instance-access.h"
#include "platform/vst/AEffEditor.h"

namespace {

// Read by the effect's host callback on the audio thread too: static TLS, so
// that a thread's first read allocates nothing (a module's dynamic TLS would).
thread_local CLv2Ui* callingUi __attribute__((tls_model("initial-exec"))) = nullptr;

// Marks the UI as the caller of the effect for the length of one call.
class CCallingUi {
public:
    explicit CCallingUi(CLv2Ui* ui) : previous(callingUi) { callingUi = ui; }
    ~CCallingUi() { callingUi = previous; }

private:
    CLv2Ui* previous;
};

const void* featureData(const LV2_Feature* const* features, const char* uri)
{
    for (int i = 0; features && features[i]; ++i)
        if (!std::strcmp(features[i]->URI, uri))
            return features[i]->data;
    return nullptr;
}

} // namespace

CLv2Ui* CLv2Ui::onThisThread() { return callingUi; }

CLv2Ui::CLv2Ui(CLv2Effect* instance, LV2UI_Write_Function write, LV2UI_Controller controller)
    : instance(instance), write(write), controller(controller), runsAtIdle(instance->runCount())
{
    for (uint32_t c = 0; c < kLv2ControlPortCount; ++c)
        hostValues.push_back(kLv2ControlPorts[c].defaultValue);
}

CLv2Ui* CLv2Ui::create(LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                       const LV2_Feature* const* features)
{
    auto* instance = static_cast<CLv2Effect*>(const_cast<void*>(featureData(features, LV2_INSTANCE_ACCESS_URI)));
    const void* parent = featureData(features, LV2_UI__parent);
    if (!instance || !parent || !write || !widget)
        return nullptr;
    auto* ui = new CLv2Ui(instance, write, controller);
    if (!ui->open(Window(reinterpret_cast<uintptr_t>(parent)), features)) {
        delete ui;
        return nullptr;
    }
    *widget = reinterpret_cast<LV2UI_Widget>(uintptr_t(ui->window));
    return ui;
}

bool CLv2Ui::open(Window parent, const LV2_Feature* const* features)
{
    ERect* rect = nullptr;
    dispatch(effEditGetRect, 0, &rect);
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return false;
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // Our own child of the host's window, which the editor then fills: the
    // host embeds and sizes this one.
    window = XCreateSimpleWindow(display, parent, 0, 0, width, height, 0, 0, BlackPixel(display, DefaultScreen(display)));
    XMapWindow(display, window);
    XSync(display, False);
    dispatch(effEditOpen, 0, reinterpret_cast<void*>(uintptr_t(window)));
    editorOpen = true;
    if (auto* resize = static_cast<const LV2UI_Resize*>(featureData(features, LV2_UI__resize)))
        resize->ui_resize(resize->handle, width, height);
    return true;
}

CLv2Ui::~CLv2Ui()
{
    if (editorOpen)
        dispatch(effEditClose);
    if (window)
        XDestroyWindow(display, window);
    if (display)
        XCloseDisplay(display);
}

int CLv2Ui::idle()
{
    const uint32_t runs = instance->runCount();
    effectRuns = runs != runsAtIdle;
    runsAtIdle = runs;
    instance->setWaitingValues(); // for a host without the worker
    dispatch(effEditIdle);
    XFlush(display);
    return 0; // the editor lives in the host's window and is closed by the host
}

void CLv2Ui::portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    const uint32_t c = port - kLv2FirstControlPort;
    if (format != 0 || size != sizeof(float) || !buffer || port < kLv2FirstControlPort || c >= kLv2ControlPortCount)
        return;
    float value;
    std::memcpy(&value, buffer, sizeof value);
    if (kLv2ControlPorts[c].meter ? effectRuns : value == hostValues[c])
        return;
    hostValues[c] = value;
    instance->takeHostValue(c, value);
}

void CLv2Ui::automated(int32_t index, float value)
{
    for (uint32_t c = 0; c < kLv2ControlPortCount; ++c) {
        const SLv2ControlPort& port = kLv2ControlPorts[c];
        if (int32_t(port.id) != index || port.meter)
            continue;
        const float units = unitsFor(port, value, instance->rate());
        write(controller, kLv2FirstControlPort + c, sizeof units, 0, &units);
        hostValues[c] = units;
    }
}

VstIntPtr CLv2Ui::dispatch(VstInt32 opcode, VstIntPtr value, void* ptr)
{
    CCallingUi calling(this);
    AEffect* fx = instance->effect();
    return fx->dispatcher(fx, opcode, 0, value, ptr, 0.0f);
}
