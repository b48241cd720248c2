#pragma once
// The skew effect (1302): the parent's picture slanted into a parallelogram inside its own frame,
// horizontally or vertically, by a key-framed angle; the area it leaves is transparent.

#include <array>
#include <cstdint>
#include <string>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CSkewEffect : public CEffectMember<CSkewEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CSkewEffect";
    static const ObjectClass kClass;
    CSkewEffect();

    using CBaseEffect::Load;
    // The adjustment base's load, then "BegAngle"/"EndAngle"/"Vertical" of the older section
    // {15E199D2-4E16-4DAA-8A86-2AA957A0C344}.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void DrawAdjustments(CBufferedImage& source) override;

    // The parallelogram's corners (x, y) for the source corners (0, 0), (W, 0), (W, H), (0, H).
    static void Quad(double width, double height, double angle, bool vertical, double quad[4][2]);
    // The mapping from output pixels to source pixels: 1 no slant needed, -1 not computable, 0
    // with the six coefficients (x row, then y row).
    static int Matrix(std::int32_t width, std::int32_t height, double angle, bool vertical,
                      std::array<double, 6>* coefficients);

private:
    std::string m_ShaderText, m_CopyText;
};
