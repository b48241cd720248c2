#pragma once
// The transitions that keep every pixel in place and only take its opacity away: the chess board
// (1500), the diffusion into scattered pixels (1506), the patterned fade (1507) and the mosaic of
// tiles vanishing by rank (1503).

#include <array>
#include <cstdint>
#include <string>

#include "effects/transitions/TransitionEffect.h"
#include "model/objectbase/EffectMember.h"

namespace qc::effects::transitions {
// The 64 tile factors of a mosaic kind for the hidden share and the soft-edge share, placed as
// the shader reads them (the bottom row of tiles first).
std::array<float, 64> MosaicFactors(std::int32_t kind, double hidden, double gradient);
} // namespace qc::effects::transitions

class CChessEffect : public CEffectMember<CChessEffect, CTransitionEffect> {
public:
    static constexpr const char* kClassName = "CChessEffect";
    static const ObjectClass kClass;
    CChessEffect();
    void DrawAdjustments(CBufferedImage& source) override;

private:
    std::string m_ShaderText;
};

class CDiffuseFXEffect : public CEffectMember<CDiffuseFXEffect, CTransitionEffect> {
public:
    static constexpr const char* kClassName = "CDiffuseFXEffect";
    static const ObjectClass kClass;
    CDiffuseFXEffect();
    void DrawAdjustments(CBufferedImage& source) override;

private:
    std::string m_ShaderText;
};

class CFadeFXEffect : public CEffectMember<CFadeFXEffect, CTransitionEffect> {
public:
    static constexpr const char* kClassName = "CFadeFXEffect";
    static const ObjectClass kClass;
    CFadeFXEffect();
    void DrawAdjustments(CBufferedImage& source) override;

private:
    std::string m_ShaderText;
};

class CMosaicEffect : public CEffectMember<CMosaicEffect, CTransitionEffect> {
public:
    static constexpr const char* kClassName = "CMosaicEffect";
    static const ObjectClass kClass;
    CMosaicEffect();
    void DrawAdjustments(CBufferedImage& source) override;

private:
    std::string m_ShaderText;
};
