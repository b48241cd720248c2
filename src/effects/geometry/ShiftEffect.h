#pragma once
// The shift effect (1303): the parent's picture moved by a key-framed amount, in pixels or in
// hundredths of a percent of the object's size. Clipping mode 0 moves the whole picture on the
// canvas; mode 1 slides it inside its own frame, transparent where it has left. Older files keep
// "BegXLevel"/"EndXLevel"/"BegYLevel"/"EndYLevel" in the section
// {6B4F80C4-09E4-4782-9F9E-28181F4D3398}: the keys of "XLevels" and "YLevels".

#include <cstdint>
#include <string>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CShiftEffect : public CEffectMember<CShiftEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CShiftEffect";
    static const ObjectClass kClass;
    CShiftEffect();

    void DrawAdjustments(CBufferedImage& source) override;

    // Whether a project created by this version ("10,2,3,680") shifts positive Y downwards in
    // clipping mode 1 (9.3.5.0 and later; an empty or unreadable version counts as older).
    static bool ShiftsDownwards(const std::string& version);

private:
    std::int32_t m_GpuOffset[2] = {0, 0};
    std::string m_ShaderText;
};
