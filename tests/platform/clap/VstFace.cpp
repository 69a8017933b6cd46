#include "tests/platform/clap/VstFace.h"

#include <dlfcn.h>

#include "platform/vst/EditorStateExtension.h"

namespace {

VstIntPtr VSTCALLBACK bareHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

} // namespace

CVstFace::CVstFace(float rate, int32_t blockSize)
{
    library = dlopen(QUORVALA_PATH, RTLD_NOW | RTLD_LOCAL);
    auto entry = library ? reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"))
                         : nullptr;
    fx = entry ? entry(bareHost) : nullptr;
    if (!fx)
        return;
    fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.0f);
    fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, rate);
    fx->dispatcher(fx, effSetBlockSize, 0, blockSize, nullptr, 0.0f);
    fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.0f);
    fx->dispatcher(fx, effStartProcess, 0, 0, nullptr, 0.0f);
}

CVstFace::~CVstFace()
{
    if (fx)
        fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
    if (library)
        dlclose(library); // the module stays mapped once loaded
}

bool CVstFace::keepsEditorState() const
{
    return fx && fx->dispatcher(fx, effCanDo, 0, 0, const_cast<char*>(kEditorStateCanDo), 0.0f) == 1;
}
