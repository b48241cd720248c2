/*
 * A sprite that changes only its class identity: the base constructor sets up everything, then the
 * id is overwritten, and Clone fills a new instance through the inherited Copy.
 */
#include "objects/sprite/ProtectedSpriteObject.h"

const ObjectClass CProtectedSpriteObject::kClass{
    .id = kClassProtectedSprite, .name = "CProtectedSpriteObject", .noKind = true};

CProtectedSpriteObject::CProtectedSpriteObject() {
    SetClassId(kClass.id);
}

bool CProtectedSpriteObject::IsKindOf(std::string_view className) const {
    return className == "CProtectedSpriteObject" || CSpriteObject::IsKindOf(className);
}

CProtectedSpriteObject* CProtectedSpriteObject::Clone(int flags) {
    auto* clone = new CProtectedSpriteObject();
    clone->Copy(this, flags);
    return clone;
}
