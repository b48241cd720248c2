#pragma once
// Make opaque (1406) and make transparent (1407): the picture's alpha pulled towards 255 or 0 by
// the adjustment strength, colour unchanged. CPU: the copy with the constant alpha mixed with the
// incoming picture by a = round(255 · level / 100) (constant-alpha plus composition); OpenGL:
// mix(alpha, target, level / 100).

#include <string>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CAlphaPullEffect : public CAdjustmentsEffect {
public:
    void DrawAdjustments(CBufferedImage& source) override;

protected:
    // toOpaque: pull towards 255, else towards 0.
    CAlphaPullEffect(const ObjectClass& objectClass, bool toOpaque);

private:
    // The CPU path into the prepared own image (DrawAdjustment).
    void PullOnCpu(CBufferedImage& source);
    bool m_ToOpaque;
    std::string m_ShaderText;
};

class CMakeOpaque : public CEffectMember<CMakeOpaque, CAlphaPullEffect> {
public:
    static constexpr const char* kClassName = "CMakeOpaque";
    static const ObjectClass kClass;
    CMakeOpaque();
};

class CMakeTransparent : public CEffectMember<CMakeTransparent, CAlphaPullEffect> {
public:
    static constexpr const char* kClassName = "CMakeTransparent";
    static const ObjectClass kClass;
    CMakeTransparent();
};
