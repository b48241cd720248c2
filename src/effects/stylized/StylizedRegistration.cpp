/*
 * Adds the stylised effect classes to the factory the caller passes in, after which
 * CObjectFactory::Create can build them from a class id alone, as the tests do.
 */
#include "effects/stylized/StylizedRegistration.h"

#include "effects/stylized/BlurBackgroundEffect.h"
#include "effects/stylized/FlowBurnEffects.h"
#include "effects/stylized/MatrixEffect.h"
#include "effects/stylized/PaintBrushEffect.h"
#include "model/objectbase/ObjectFactory.h"

void RegisterStylizedEffectClasses(CObjectFactory& factory) {
    factory.Register<CBlurBackgroundEffect>();
    factory.Register<CPaintBrushEffect>();
    factory.Register<CMatrixEffect>();
    factory.Register<CGLPaperBurnEffect>();
    factory.Register<CGLFlowTransformEffect>();
}
