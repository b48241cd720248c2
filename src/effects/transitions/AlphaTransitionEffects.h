#pragma once
// The transitions that keep every pixel in place and only take its opacity away: the chess board
// (1500), the diffusion into scattered pixels (1506), the patterned fade (1507) and the mosaic of
// tiles vanishing by rank (1503).

#include "effects/base/EffectMember.h"
#include "effects/transitions/TransitionEffect.h"

class CChessEffect : public CEffectMember<CChessEffect, CTransitionEffect> {
public:
    static constexpr const char* kClassName = "CChessEffect";
    CChessEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CDiffuseFXEffect : public CEffectMember<CDiffuseFXEffect, CTransitionEffect> {
public:
    static constexpr const char* kClassName = "CDiffuseFXEffect";
    CDiffuseFXEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CFadeFXEffect : public CEffectMember<CFadeFXEffect, CTransitionEffect> {
public:
    static constexpr const char* kClassName = "CFadeFXEffect";
    CFadeFXEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CMosaicEffect : public CEffectMember<CMosaicEffect, CTransitionEffect> {
public:
    static constexpr const char* kClassName = "CMosaicEffect";
    CMosaicEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};
