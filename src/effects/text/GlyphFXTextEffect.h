#pragma once
// The glyph FX text effect (4002): scales, turns or skews the glyphs unit by unit through one 2-D
// affine transform per character that the layout applies to the glyph before placing it. Each
// unit replays the whole key-framed curve of the effect within its own window of the schedule.

#include <array>

#include "effects/text/BaseTextEffect.h"
#include "model/objectbase/EffectMember.h"

class CGlyphFXTextEffect : public CEffectMember<CGlyphFXTextEffect, CBaseTextEffect> {
public:
    static constexpr const char* kClassName = "CGlyphFXTextEffect";
    enum : int { kScale = 0, kRotate = 1, kSkew = 2 };

    CGlyphFXTextEffect();

    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    bool ApplyToText(richtext::TextEffectLayoutContext& context) override;
    void UpdateGlyphItems();

    // Composes the type's transform about the pivot onto the character's transform.
    void ApplyGlyphTransform(const richtext::typeCharProperties& r,
                             richtext::TextCharTransform& transform, int type, int axis,
                             double pivotX, double pivotY, double a, double b) const;

private:
    CBaseParameter* m_Mode = nullptr;
    CBaseParameter* m_RotationMode = nullptr;
    CBaseParameter* m_ZoomX = nullptr;
    CBaseParameter* m_ZoomY = nullptr;
    CBaseParameter* m_Angle = nullptr;
    CBaseParameter* m_SkewX = nullptr;
    CBaseParameter* m_SkewY = nullptr;
    std::array<CBaseParameter*, 3> m_PivotX{};
    std::array<CBaseParameter*, 3> m_PivotY{};
    double m_fObjectWidth = 0;
    double m_fObjectHeight = 0;
};
