#pragma once
// The sprite that wraps the objects of a user's effect template (class 99): a sprite in every
// other respect, told apart so that a template's wrapper is known when the template is applied.

#include "objects/sprite/SpriteObject.h"

inline constexpr int kClassProtectedSprite = 99;

class CProtectedSpriteObject : public CSpriteObject {
public:
    static const ObjectClass kClass;
    CProtectedSpriteObject();
    const char* GetRuntimeClassName() const override { return "CProtectedSpriteObject"; }
    bool IsKindOf(std::string_view className) const override;
    CProtectedSpriteObject* Clone(int flags) override;
};
