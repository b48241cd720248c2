#include "effects/signal/SignalRegistration.h"

#include "effects/signal/GlitchEffect.h"
#include "effects/signal/TvEffects.h"
#include "effects/signal/VirtualDubEffect.h"
#include "model/objectbase/ObjectFactory.h"

void RegisterSignalEffectClasses(CObjectFactory& factory) {
    factory.Register(1603, [] { return static_cast<CBaseObject*>(new CAgingTVEffect()); });
    factory.Register(1604, [] { return static_cast<CBaseObject*>(new CBrokenTVEffect()); });
    factory.Register(1605,
                     [] { return static_cast<CBaseObject*>(new CRandomDotStereoTVEffect()); });
    factory.Register(1606, [] { return static_cast<CBaseObject*>(new CRndmTVEffect()); });
    factory.Register(1608, [] { return static_cast<CBaseObject*>(new CVirtualDubEffect()); });
    factory.Register(1609, [] { return static_cast<CBaseObject*>(new CGlitchEffect()); });
}
