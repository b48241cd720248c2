#include "objects/text/TextRegistration.h"

#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/ObjectFactory.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/CounterObject.h"
#include "objects/text/SubtitleObject.h"
#include "objects/text/TextObject.h"
#include "objects/text/TooltipObject.h"

void RegisterTextObjectClasses(CObjectFactory& factory) {
    factory.Register(kClassPlainText, [] { return static_cast<CBaseObject*>(new CTextObject()); });
    factory.Register(kClassCallout, [] { return static_cast<CBaseObject*>(new CTooltipObject()); });
    factory.Register(kClassRichText,
                     [] { return static_cast<CBaseObject*>(new CAdvTextObject()); });
    factory.Register(kClassCounterText,
                     [] { return static_cast<CBaseObject*>(new CCounterObject()); });
    factory.Register(kClassSubtitleObject,
                     [] { return static_cast<CBaseObject*>(new CSubtitleObject()); });
}
