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

void RegisterGeometryEffectClasses(CObjectFactory& factory) {
    factory.Register(1300, [] { return static_cast<CBaseObject*>(new CFlipEffect()); });
    factory.Register(1304, [] { return static_cast<CBaseObject*>(new CRotateEffect()); });
    factory.Register(1305, [] { return static_cast<CBaseObject*>(new CResampleEffect()); });
    factory.Register(1303, [] { return static_cast<CBaseObject*>(new CShiftEffect()); });
    factory.Register(1307, [] { return static_cast<CBaseObject*>(new CMirrorEffect()); });
    factory.Register(1301, [] { return static_cast<CBaseObject*>(new CPerspectiveEffect()); });
    factory.Register(1302, [] { return static_cast<CBaseObject*>(new CSkewEffect()); });
    factory.Register(1306, [] { return static_cast<CBaseObject*>(new CZoomEffect()); });
    factory.Register(1310, [] { return static_cast<CBaseObject*>(new CCropEffect()); });
    factory.Register(1311, [] { return static_cast<CBaseObject*>(new CDistortEffect()); });
    factory.Register(1312, [] { return static_cast<CBaseObject*>(new CLensDistortionEffect()); });
    factory.Register(1308, [] { return static_cast<CBaseObject*>(new CVideo360Effect()); });
    factory.Register(1309, [] { return static_cast<CBaseObject*>(new CVideo3DEffect()); });
}
