#pragma once
// The shadow (1610): a drop shadow (the parent's silhouette in the shadow colour, blurred and
// offset along an angle) or a long shadow (the silhouette extruded along the direction to the
// edge of the enlarged output, optionally blurred), both optionally broken up by noise. The
// offset is polar or the vector to a bound tracking point. Drawn by the CPU shadow kernels; the
// output grows so that the shadow fits.

#include <cstdint>
#include <string>
#include <vector>

#include "effects/light/LightEffect.h"
#include "pixel/kernels/light/ShadowKernels.h"

class CShadowEffect : public CEffectMember<CShadowEffect, CLightEffect> {
public:
    static constexpr const char* kClassName = "CShadowEffect";
    static const ObjectClass kClass;
    CShadowEffect();

    using CBaseEffect::Load;
    // The adjustments base's load, then the older section: "ShadowFXAngle" and its three
    // companions become constants; otherwise its flat parameters.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void DrawAdjustments(CBufferedImage& source) override;
    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;

    // The direction and distance of the frame (degrees in (-180, 180], pixels at the zoom).
    struct Offset {
        float angle = 0, distance = 0, dx = 0, dy = 0;
    };
    Offset FrameOffset() const;
    // The record the kernels get for a source of w × h (the result placement moved and grown).
    qc::pixel::ShadowKernelParams MakeRecord(int w, int h, bool* longShadow);
    std::uint32_t Seed() const { return m_Seed; }

private:
    void UpdateItems();
    // The drop shadow on the device from the record (rows from the top); false when the job
    // failed or no device runs.
    bool DrawDropShadowGpu(CBufferedImage& source, const qc::pixel::ShadowKernelParams& p, int W,
                           int H);
    // The long shadow likewise (the record's rectangles in 1/4096 pixel, the area in pixels).
    bool DrawLongShadowGpu(CBufferedImage& source, const qc::pixel::ShadowKernelParams& p, int W,
                           int H);
    std::string m_ShadowText, m_LongText;
    std::vector<float> m_Params, m_LongWeights;
    std::uint32_t m_Seed = 0;
    mutable double m_LastBound[2] = {-1e300, -1e300};
};
