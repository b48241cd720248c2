/*
 * Registers the transparency effect classes with the object factory, one call for each class.
 */
#include "effects/transparency/TransparencyRegistration.h"

#include "effects/transparency/BackgroundRemoverEffect.h"
#include "effects/transparency/BackgroundRemoverEffect2.h"
#include "effects/transparency/ClippingEffect.h"
#include "effects/transparency/MakeOpacity.h"
#include "effects/transparency/TransparentBorderEffect.h"
#include "effects/transparency/TransparentEffect.h"
#include "model/objectbase/ObjectFactory.h"

// A new transparency effect needs its own line here as well as its header above. The calls do not
// follow the class ids: the border, 1404, comes after both background removers, 1403 and 1405.
void RegisterTransparencyEffectClasses(CObjectFactory& factory) {
    factory.Register<CFadeIn>();
    factory.Register<CFadeOut>();
    factory.Register<CTransparentEffect>();
    factory.Register<CMakeOpaque>();
    factory.Register<CMakeTransparent>();
    factory.Register<CBackgroundRemoverEffect>();
    factory.Register<CBackgroundRemoverEffect2>();
    factory.Register<CTransparentBorderEffect>();
    factory.Register<CClippingEffect>();
}
