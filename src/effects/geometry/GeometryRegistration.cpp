/*
 * Hands thirteen geometric effect classes to the given object factory and keeps no state of its
 * own. The calls pass nothing but the type, so whatever the factory learns about an effect comes
 * from its class.
 */
#include "effects/geometry/GeometryRegistration.h"

#include "effects/geometry/CropEffect.h"
#include "effects/geometry/DistortEffect.h"
#include "effects/geometry/FlipEffect.h"
#include "effects/geometry/LensDistortionEffect.h"
#include "effects/geometry/MirrorEffect.h"
#include "effects/geometry/PerspEffect.h"
#include "effects/geometry/ResampleEffect.h"
#include "effects/geometry/RotateEffect.h"
#include "effects/geometry/ShiftEffect.h"
#include "effects/geometry/SkewEffect.h"
#include "effects/geometry/SourceViewEffects.h"
#include "effects/geometry/ZoomEffect.h"
#include "model/objectbase/ObjectFactory.h"

// The calls do not run in id order (flip, 1300, is followed by rotate, 1304), so no id may be
// derived from a position here.
void RegisterGeometryEffectClasses(CObjectFactory& factory) {
    factory.Register<CFlipEffect>();
    factory.Register<CRotateEffect>();
    factory.Register<CResampleEffect>();
    factory.Register<CShiftEffect>();
    factory.Register<CMirrorEffect>();
    factory.Register<CPerspectiveEffect>();
    factory.Register<CSkewEffect>();
    factory.Register<CZoomEffect>();
    factory.Register<CCropEffect>();
    factory.Register<CDistortEffect>();
    factory.Register<CLensDistortionEffect>();
    factory.Register<CVideo360Effect>();
    factory.Register<CVideo3DEffect>();
}
