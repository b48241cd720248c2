#pragma once
// The tint effect: the colour balance moved between green (negative levels) and magenta
// (positive) by scaling red, green and blue with one key-framed level in hundredths of a percent
// (-10000..10000): gains 1 + 18/128·L, 1 − 7/128·L and 1 + 14/128·L for L = level / 10000. Alpha is
// never changed; the result is mixed with the source by the adjustment strength. Older files keep
// the level as "BegLevel"/"EndLevel" of the section {94B096EE-09B1-456E-AF4F-71BF21F02CAE}.

#include <string>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CTintEffect : public CEffectMember<CTintEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CTintEffect";
    static const ObjectClass kClass;
    CTintEffect();

    // "Levels": a constant level. The value is cleared in every case.
    void SetProperty(const std::string& name, PropertyValue& value) override;
    void DrawAdjustments(CBufferedImage& source) override;

    // The level at an effect-local frame, clamped to -10000..10000 (NaN: 0).
    double LevelAt(int frame) const;

private:
    std::string m_ShaderText;
};
