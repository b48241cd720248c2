#pragma once
// The clipping effect (1408): a container whose nested effects run on a copy of the incoming
// picture; their result is then cut to the incoming picture's shape (blend code 5, "source in":
// the nested colours with alpha = nested alpha · incoming alpha / 255). Whatever a nested effect
// moves, blurs or paints outside the object's outline is cut away. Without nested effects the
// incoming picture passes unchanged and the effect keeps no image.

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CClippingEffect : public CEffectMember<CClippingEffect, CBaseVisualEffect> {
public:
    static constexpr const char* kClassName = "CClippingEffect";
    static const ObjectClass kClass;
    CClippingEffect();

    void ApplyFilter(CBufferedImage* clip, POINT clipPosition,
                     const PreparedPicture& input) override;
    // The redraw on the device: true when the clipped result is in the own image, false when the
    // caller must draw on the CPU.
    bool ApplyClippingHW(const PreparedPicture& input, bool forced);

private:
    // The CPU redraw; false when an image could not be allocated (logged).
    bool ApplyClippingCPU(const PreparedPicture& input);
    // Runs the nested effects over `readed` (a copy of the incoming picture); their result.
    CBufferedImage* RunNested(CBufferedImage& readed, const PreparedPicture& input);

    CParameterEnum* m_ProcessingMode = nullptr;
};
