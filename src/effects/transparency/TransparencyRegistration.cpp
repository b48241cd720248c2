#include "effects/transparency/TransparencyRegistration.h"

#include "effects/transparency/BackgroundRemoverEffect.h"
#include "effects/transparency/BackgroundRemoverEffect2.h"
#include "effects/transparency/ClippingEffect.h"
#include "effects/transparency/MakeOpacity.h"
#include "effects/transparency/TransparentBorderEffect.h"
#include "effects/transparency/TransparentEffect.h"
#include "model/objectbase/ObjectFactory.h"

void RegisterTransparencyEffectClasses(CObjectFactory& factory) {
    factory.Register(1400, [] { return static_cast<CBaseObject*>(new CFadeIn()); });
    factory.Register(1401, [] { return static_cast<CBaseObject*>(new CFadeOut()); });
    factory.Register(1402, [] { return static_cast<CBaseObject*>(new CTransparentEffect()); });
    factory.Register(1406, [] { return static_cast<CBaseObject*>(new CMakeOpaque()); });
    factory.Register(1407, [] { return static_cast<CBaseObject*>(new CMakeTransparent()); });
    factory.Register(1403,
                     [] { return static_cast<CBaseObject*>(new CBackgroundRemoverEffect()); });
    factory.Register(1405,
                     [] { return static_cast<CBaseObject*>(new CBackgroundRemoverEffect2()); });
    factory.Register(1404,
                     [] { return static_cast<CBaseObject*>(new CTransparentBorderEffect()); });
    factory.Register(1408, [] { return static_cast<CBaseObject*>(new CClippingEffect()); });
}
