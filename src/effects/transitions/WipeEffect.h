#pragma once
// The wipe transition (1501): in every cell a shown region with a soft edge grows from one side,
// from two sides like doors, from the centre as a box, diamond, circle or cross, in strips, as
// random one-pixel strips, as a shifted checker or as the sweep of clock hands.

#include <cstdint>
#include <string>

#include "effects/transitions/TransitionEffect.h"
#include "model/objectbase/EffectMember.h"

class CWipeEffect : public CEffectMember<CWipeEffect, CTransitionEffect> {
public:
    static constexpr const char* kClassName = "CWipeEffect";
    static const ObjectClass kClass;
    CWipeEffect();
    void DrawAdjustments(CBufferedImage& source) override;

private:
    // Every kind as a GL job; false: drawn on the CPU.
    bool DrawOnGpu(CBufferedImage& source, const qc::effects::transitions::TransitionFrame& f,
                   std::int32_t kind, std::int32_t mode);
    bool DrawStripsOnGpu(CBufferedImage& source, const qc::effects::transitions::TransitionFrame& f,
                         std::int32_t kind, std::int32_t mode);
    bool DrawClockOnGpu(CBufferedImage& source, const qc::effects::transitions::TransitionFrame& f,
                        std::int32_t mode);
    bool DrawCenterOnGpu(CBufferedImage& source, const qc::effects::transitions::TransitionFrame& f,
                         std::int32_t mode);

    std::string m_DoorsShader, m_SideShader, m_CenterShader, m_StripsShader, m_ClockShader;
};
