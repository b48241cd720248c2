#pragma once
// The mirror effect (1307): a band along one edge of the parent's picture (a key-framed percentage
// of its size) replaced by the rest of the picture reflected into it, blurrier towards the edge.
// Types: 8100 bottom, 8101 top, 8102 left, 8103 right.

#include <string>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CMirrorEffect : public CEffectMember<CMirrorEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CMirrorEffect";
    static const ObjectClass kClass;
    CMirrorEffect();

    using CBaseEffect::Load;
    // The adjustment base's load, then "BegLevel"/"EndLevel"/"Type" of the older section
    // {F14E8EF1-76B3-4605-8DA6-7A4BB683A237}.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void DrawAdjustments(CBufferedImage& source) override;

    // The band's lines beyond the mirror line for a picture extent (0: no band).
    static int BandSize(int extent, double level);

private:
    std::string m_ShaderText, m_CopyText;
};
