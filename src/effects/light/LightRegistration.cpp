/*
 * Adds the five light and shadow effect classes to the factory it is given, in one call that has
 * to come before the factory is asked for them.
 */
#include "effects/light/LightRegistration.h"

#include "effects/light/BokehGlareEffect.h"
#include "effects/light/GodRaysEffect.h"
#include "effects/light/MainLightEffect.h"
#include "effects/light/RaindropsEffect.h"
#include "effects/light/ShadowEffect.h"
#include "model/objectbase/ObjectFactory.h"

void RegisterLightEffectClasses(CObjectFactory& factory) {
    factory.Register<CGLFlareEffect>();
    factory.Register<CGLFlareRadialEffect>();
    factory.Register<CGLWaterDropEffect>();
    factory.Register<CGLGodraysEffect>();
    factory.Register<CShadowEffect>();
}
