#pragma once
// The curve of an effect that one of our modules made, held by its writer
// lock from the test's thread, as the editor holds it through a drag step:
// for the checks that a face's audio thread never waits for that lock. The
// test links the same effect's sources, so the module's objects have the
// layout this program knows.
#include "curve/StaticCurve.h"
#include "platform/vst/AEffect.h"
#include "plugin/Meters.h"

class CHeldCurve {
public:
    explicit CHeldCurve(AEffect* fx)
        : hold(*static_cast<CMeters*>(static_cast<AudioEffect*>(fx->object))->getCurve())
    {
    }

private:
    CStaticCurve::EditLock hold;
};
