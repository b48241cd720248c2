#include "objects/sprite/ProtectedSpriteObject.h"

CProtectedSpriteObject::CProtectedSpriteObject() {
    SetClassId(kClassProtectedSprite);
}

bool CProtectedSpriteObject::IsKindOf(std::string_view className) const {
    return className == "CProtectedSpriteObject" || CSpriteObject::IsKindOf(className);
}

CProtectedSpriteObject* CProtectedSpriteObject::Clone(int flags) {
    auto* clone = new CProtectedSpriteObject();
    clone->Copy(this, flags);
    return clone;
}
