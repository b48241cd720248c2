/*
 * Enters the transition classes in the factory it is given, so that the factory can create them by
 * class id, and installs the CPU effect kernels in the same call.
 */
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
    factory.Register<CChessEffect>();
    factory.Register<CWipeEffect>();
    factory.Register<CPushEffect>();
    factory.Register<CMosaicEffect>();
    factory.Register<CSwingEffect>();
    factory.Register<CPageTurnEffect>();
    factory.Register<CDiffuseFXEffect>();
    factory.Register<CFadeFXEffect>();
    // This class is entered through a function of its own, so its header is not needed for a
    // Register call here.
    RegisterShatteredEffectClass(factory);
}
