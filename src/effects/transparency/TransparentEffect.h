#pragma once
// The transparency effect (1402) and its two presets, the fade-in (1400: level 0 to 100 over the
// effect's span) and the fade-out (1401: 100 to 0, linked to its parent's end). The level scales
// the alpha of the parent's picture: alpha' = (alpha · c) >> 16 with c = round(level / 100 ·
// 65536); an opaque picture takes the constant alpha round(level / 100 · 255). Colour bytes never
// change. The effect draws its own copy, or changes the incoming picture in place when its
// producer redraws it every frame (render flag 8).

#include <string>

#include "effects/base/ShaderPass.h"
#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CTransparentEffect : public CEffectMember<CTransparentEffect, CBaseVisualEffect> {
public:
    static constexpr const char* kClassName = "CTransparentEffect";
    static const ObjectClass kClass;
    CTransparentEffect();
    ~CTransparentEffect() override;

    using CBaseEffect::Load;
    // The visual base's load, then "BegLevel"/"EndLevel" of the older section
    // {CD3F1B1A-A454-4282-82A6-4F2A2DBE9EAD}. Always true.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void ApplyFilter(CBufferedImage* clip, POINT clipPosition,
                     const PreparedPicture& input) override;

    // The level (0 to 100) at an effect-local frame.
    double LevelAt(int frame) const;

protected:
    CTransparentEffect(const ObjectClass& objectClass, std::int32_t first, std::int32_t last);

private:
    // The picture at the level changed in place (the incoming picture is redrawn every frame).
    void DrawInPlace(CBufferedImage& source);
    // The same on the OpenGL device; false when it did not draw (no device, or a failed job).
    bool DrawInPlaceOnGpu(CBufferedImage& source);
    // The picture at the level into the own image, on the device or the CPU; false when nothing
    // was drawn (the own image could not be allocated).
    bool DrawOwn(CBufferedImage& source, const PreparedPicture& input);
    qc::effects::ShaderPass LevelPass();

    qc::pixel::EffectKernelParams m_Kernel;
    CBaseParameter* m_Levels = nullptr;
    CParameterEnum* m_ProcessingMode = nullptr;
    std::string m_ShaderText;
};

class CFadeIn : public CEffectMember<CFadeIn, CTransparentEffect> {
public:
    static constexpr const char* kClassName = "CFadeIn";
    static const ObjectClass kClass;
    static constexpr const char* kAliasName = "FadeIn";
    CFadeIn();
};

class CFadeOut : public CEffectMember<CFadeOut, CTransparentEffect> {
public:
    static constexpr const char* kClassName = "CFadeOut";
    static const ObjectClass kClass;
    static constexpr const char* kAliasName = "FadeOut";
    CFadeOut();
};
