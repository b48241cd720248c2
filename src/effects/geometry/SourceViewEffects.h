#pragma once
// The two effects that change a video or image object's picture at its source, right after it is
// read: the 360-degree view (1308) turns an equirectangular or cube-map frame into a flat view in
// a chosen direction, the 3-D view (1309) keeps one eye's half of a stereoscopic frame. Neither
// takes part in the object's image chain: their DrawAdjustments only releases the own image.

#include <cstddef>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CVideo360Effect : public CEffectMember<CVideo360Effect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CVideo360Effect";
    static const ObjectClass kClass;
    CVideo360Effect();
    ~CVideo360Effect() override;

    void DrawAdjustments(CBufferedImage& source) override;
    void InvalidateCache(bool withChildren = false) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    // The flat view of the source (the target takes it over); nothing while the effect is not
    // shown, which frees the work buffers.
    void PrepareSourceImage(CBufferedImage* source, CBufferedImage* target) override;
    // width = round(tan(view angle / 2) x (width / 3)), the height by the aspect choice.
    void GetSourceProjection(int* width, int* height) override;
    // The view size for a source width (0 x 0 for a source narrower than 3 columns).
    void ViewSize(int sourceWidth, int* width, int* height) const;
    // The floats the work buffers hold (0 when freed).
    std::size_t WorkFloats() const { return m_WorkFloats; }

private:
    void FreeWork();
    float* m_Work = nullptr;
    std::size_t m_WorkFloats = 0;
};

class CVideo3DEffect : public CEffectMember<CVideo3DEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CVideo3DEffect";
    static const ObjectClass kClass;
    CVideo3DEffect();

    void DrawAdjustments(CBufferedImage& source) override;
    // "VR3D" on: the picture narrowed to the chosen part in place; off: that part stretched back
    // to the whole frame.
    void PrepareSourceImage(CBufferedImage* source, CBufferedImage* target) override;
    // "VR3D" on: half the width (side by side) or half the height; off: unchanged.
    void GetSourceProjection(int* width, int* height) override;
};
