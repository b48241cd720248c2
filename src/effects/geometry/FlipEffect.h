#pragma once
// The flip effect (1300): the parent's picture upside down (direction 0), left to right (1) or
// both (2), mixed with the unflipped picture by the adjustment strength. As a geometric transform
// it also flips the object's outline points, so that selection frames and hit tests follow it.
// Older files keep "Diraction" (so spelled) in the section {89C12802-A81A-43A0-9153-F664855D7359}:
// read as the first key of "Direction".

#include <string>
#include <vector>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CFlipEffect : public CEffectMember<CFlipEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CFlipEffect";
    static const ObjectClass kClass;
    CFlipEffect();

    void DrawAdjustments(CBufferedImage& source) override;

    // Flips the points within the rectangle, then hands them to the shown geometric child effects.
    void GetOutline(double zoom, const CRectD& rect, std::vector<CPointD>* points,
                    int midpoints) const override;
    // The shown geometric child effects first, then the flip within the given rectangle (flag set)
    // or the points' bounding box.
    bool GetTransformedOutline(double zoom, CRectD* rect, std::vector<CPointD>* points,
                               int flag) override;

    // The direction, read from the first key (0 when out of range).
    int Direction() const;
    // Flips a point within the rectangle by the direction.
    static void FlipPoint(int direction, const CRectD& rect, CPointD& point);

private:
    std::string m_ShaderText;
};
