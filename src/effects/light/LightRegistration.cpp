#include "effects/light/LightRegistration.h"

#include "effects/light/BokehGlareEffect.h"
#include "effects/light/GodRaysEffect.h"
#include "effects/light/MainLightEffect.h"
#include "effects/light/RaindropsEffect.h"
#include "effects/light/ShadowEffect.h"
#include "model/objectbase/ObjectFactory.h"

void RegisterLightEffectClasses(CObjectFactory& factory) {
    factory.Register(1700, [] { return static_cast<CBaseObject*>(new CGLFlareEffect()); });
    factory.Register(1701, [] { return static_cast<CBaseObject*>(new CGLFlareRadialEffect()); });
    factory.Register(1702, [] { return static_cast<CBaseObject*>(new CGLWaterDropEffect()); });
    factory.Register(1703, [] { return static_cast<CBaseObject*>(new CGLGodraysEffect()); });
    factory.Register(1610, [] { return static_cast<CBaseObject*>(new CShadowEffect()); });
}
