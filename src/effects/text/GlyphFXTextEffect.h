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
    static const ObjectClass kClass;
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

    // The rows read once per layout: the type and axis (first keys) and each type's pivot in
    // hundredths of a percent as stored. The type's own values replay their key-framed curve unit
    // by unit and are read from their rows.
    struct Values {
        std::int32_t type = kScale;
        std::int32_t axis = 0;
        std::array<double, 3> pivotX{};
        std::array<double, 3> pivotY{};
    };

private:
    double m_fObjectWidth = 0;
    double m_fObjectHeight = 0;
};
