#pragma once
// The background blur (1313): the area around a picture filled with a blurred, enlarged copy of
// it. With "WorkMode" on (the default) the effect draws nothing itself: its image or video parent
// fills its own free area with the copy from the effect's values. Off, the effect's output is the
// bounding box of the parent's outline on the canvas, the blurred copy behind and the frame on top
// at its own place, and the effect takes that box as its area.

#include <cstdint>
#include <vector>

#include "effects/light/LightEffect.h"

class CBlurBackgroundEffect : public CEffectMember<CBlurBackgroundEffect, CLightEffect> {
public:
    static constexpr const char* kClassName = "CBlurBackgroundEffect";
    static const ObjectClass kClass;
    CBlurBackgroundEffect();

    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    void DrawAdjustments(CBufferedImage& frame) override;

    // The grid rows the motion type shows.
    void UpdateModeVisibility();
    // The offsets are read-only while the parent is turned and the parent's properties are used.
    void UpdateOffsetsReadOnly();
    // The parent's corners as they stand on the canvas (R the parent's rectangle at the zoom), or
    // nothing when neither the effect nor an ancestor changes the outline.
    std::vector<CPointD> GetParentOutline(double zoom, const CRectD& R) const;
    static void ApplyParentOutlineTransforms(const CBaseObject* parent, const CBaseObject* after,
                                             double zoom, const CRectD& rect,
                                             std::vector<CPointD>* points);
    // The size of the output of the last rendering.
    std::int32_t LastOutputWidth() const { return m_LastOutputSize[0]; }
    std::int32_t LastOutputHeight() const { return m_LastOutputSize[1]; }

private:
    std::int32_t m_LastOutputSize[2] = {0, 0};
};
