/*
 * Hands one object factory to the tint effect and then to each group's own registration function,
 * so a new effect in one of those groups is added there, not here.
 */
#include "effects/color/ColorRegistration.h"

#include "effects/color/GradingEffects.h"
#include "effects/color/LutEffects.h"
#include "effects/color/PixelEffects.h"
#include "effects/color/TintEffect.h"
#include "effects/color/ToneEffects.h"
#include "model/objectbase/ObjectFactory.h"

void RegisterColorEffectClasses(CObjectFactory& factory) {
    factory.Register<CTintEffect>();
    RegisterToneEffectClasses(factory);
    RegisterPixelEffectClasses(factory);
    RegisterLutEffectClasses(factory);
    RegisterGradingEffectClasses(factory);
}
