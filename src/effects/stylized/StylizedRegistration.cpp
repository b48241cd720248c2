#include "effects/stylized/StylizedRegistration.h"

#include "effects/stylized/BlurBackgroundEffect.h"
#include "effects/stylized/FlowBurnEffects.h"
#include "effects/stylized/MatrixEffect.h"
#include "effects/stylized/PaintBrushEffect.h"
#include "model/objectbase/ObjectFactory.h"

void RegisterStylizedEffectClasses(CObjectFactory& factory) {
    factory.Register(1313, [] { return static_cast<CBaseObject*>(new CBlurBackgroundEffect()); });
    factory.Register(1511, [] { return static_cast<CBaseObject*>(new CPaintBrushEffect()); });
    factory.Register(1614, [] { return static_cast<CBaseObject*>(new CMatrixEffect()); });
    factory.Register(1508, [] { return static_cast<CBaseObject*>(new CGLPaperBurnEffect()); });
    factory.Register(1509, [] { return static_cast<CBaseObject*>(new CGLFlowTransformEffect()); });
}
