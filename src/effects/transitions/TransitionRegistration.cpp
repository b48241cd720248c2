#include "effects/transitions/AlphaTransitionEffects.h"
#include "effects/transitions/PageTurnEffect.h"
#include "effects/transitions/PushEffect.h"
#include "effects/transitions/ShatteredEffect.h"
#include "effects/transitions/SwingEffect.h"
#include "effects/transitions/TransitionEffect.h"
#include "effects/transitions/WipeEffect.h"
#include "model/objectbase/ObjectFactory.h"
#include "pixel/kernels/KernelInstaller.h"

void RegisterTransitionEffectClasses(CObjectFactory& factory) {
    // The CPU paths run through the canvas image's kernel set.
    qc::pixel::InstallCpuEffectKernels();
    factory.Register(1500, [] { return static_cast<CBaseObject*>(new CChessEffect()); });
    factory.Register(1501, [] { return static_cast<CBaseObject*>(new CWipeEffect()); });
    factory.Register(1502, [] { return static_cast<CBaseObject*>(new CPushEffect()); });
    factory.Register(1503, [] { return static_cast<CBaseObject*>(new CMosaicEffect()); });
    factory.Register(1504, [] { return static_cast<CBaseObject*>(new CSwingEffect()); });
    factory.Register(1505, [] { return static_cast<CBaseObject*>(new CPageTurnEffect()); });
    factory.Register(1506, [] { return static_cast<CBaseObject*>(new CDiffuseFXEffect()); });
    factory.Register(1507, [] { return static_cast<CBaseObject*>(new CFadeFXEffect()); });
    RegisterShatteredEffectClass(factory);
}
