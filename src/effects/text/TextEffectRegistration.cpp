#include "effects/text/TextEffectRegistration.h"

#include "effects/text/GlyphFXTextEffect.h"
#include "effects/text/RecoloringTextEffect.h"
#include "effects/text/ScrollTextEffect.h"
#include "effects/text/ShiftPositionTextEffect.h"
#include "model/objectbase/ObjectFactory.h"

void RegisterTextEffectClasses(CObjectFactory& factory) {
    factory.Register(4000, [] { return static_cast<CBaseObject*>(new CRecoloringTextEffect()); });
    factory.Register(4001,
                     [] { return static_cast<CBaseObject*>(new CShiftPositionTextEffect()); });
    factory.Register(4002, [] { return static_cast<CBaseObject*>(new CGlyphFXTextEffect()); });
    factory.Register(4003, [] { return static_cast<CBaseObject*>(new CScrollTextEffect()); });
}
