/*
 * Makes the text family's object classes known to a factory: one call registers five classes by
 * type, and it changes nothing but the factory passed in.
 */
#include "objects/text/TextRegistration.h"

#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/ObjectFactory.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/CounterObject.h"
#include "objects/text/SubtitleObject.h"
#include "objects/text/TextObject.h"
#include "objects/text/TooltipObject.h"

void RegisterTextObjectClasses(CObjectFactory& factory) {
    factory.Register<CTextObject>();
    factory.Register<CTooltipObject>();
    factory.Register<CAdvTextObject>();
    factory.Register<CCounterObject>();
    factory.Register<CSubtitleObject>();
}
