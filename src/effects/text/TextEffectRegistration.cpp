/*
 * Names each text effect class to the object factory as a template argument, so a further effect
 * class needs its own call here.
 */
#include "effects/text/TextEffectRegistration.h"

#include "effects/text/GlyphFXTextEffect.h"
#include "effects/text/RecoloringTextEffect.h"
#include "effects/text/ScrollTextEffect.h"
#include "effects/text/ShiftPositionTextEffect.h"
#include "model/objectbase/ObjectFactory.h"

void RegisterTextEffectClasses(CObjectFactory& factory) {
    factory.Register<CRecoloringTextEffect>();
    factory.Register<CShiftPositionTextEffect>();
    factory.Register<CGlyphFXTextEffect>();
    factory.Register<CScrollTextEffect>();
}
