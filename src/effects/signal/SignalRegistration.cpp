/*
 * Adds the six signal effect classes to the factory passed in, one call per class; a new signal
 * effect needs its own line here.
 */
#include "effects/signal/SignalRegistration.h"

#include "effects/signal/GlitchEffect.h"
#include "effects/signal/TvEffects.h"
#include "effects/signal/VirtualDubEffect.h"
#include "model/objectbase/ObjectFactory.h"

void RegisterSignalEffectClasses(CObjectFactory& factory) {
    factory.Register<CAgingTVEffect>();
    factory.Register<CBrokenTVEffect>();
    factory.Register<CRandomDotStereoTVEffect>();
    factory.Register<CRndmTVEffect>();
    factory.Register<CVirtualDubEffect>();
    factory.Register<CGlitchEffect>();
}
