#pragma once
// The push transition (1502): in every cell the content slides in from one edge (side), two
// halves slide apart from the cell's middle line (door) or neighbouring half-cells slide in from
// opposite ends (strips); the uncovered part is transparent with a soft edge.

#include <string>

#include "effects/transitions/TransitionEffect.h"
#include "model/objectbase/EffectMember.h"

class CPushEffect : public CEffectMember<CPushEffect, CTransitionEffect> {
public:
    static constexpr const char* kClassName = "CPushEffect";
    static const ObjectClass kClass;
    CPushEffect();
    void DrawAdjustments(CBufferedImage& source) override;

private:
    // The GL program of the kind (doors, slide or strips); false when the device did not draw.
    bool DrawOnGpu(CBufferedImage& source, const qc::effects::transitions::TransitionFrame& f);
    std::string m_DoorsShader, m_SlideShader, m_StripShader;
};
