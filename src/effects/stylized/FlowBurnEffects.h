#pragma once
// The two map transitions on the GL device. The flow transform (1509, "GL_SHADER_FLOWTRANSFORM"
// 1046) pushes every pixel along a flow vector read from the map while the picture fades out; the
// paper burn (1508, "GL_SHADER_PAPERBURN" 1045) burns the picture away from a chosen side with a
// front of layered noise followed by an outer fire rim and an inner glow. Without a device the
// own image is released and the picture passes unchanged.

#include <array>
#include <cstdint>

#include "effects/stylized/MapTransitionEffect.h"

class CGLFlowTransformEffect : public CEffectMember<CGLFlowTransformEffect, CMapTransitionEffect> {
public:
    static constexpr const char* kClassName = "CGLFlowTransformEffect";
    static const ObjectClass kClass;
    CGLFlowTransformEffect();

    // "m_bDirectly": the time inversion takes the value, the fade-out its opposite.
    void SetProperty(const std::string& name, PropertyValue& value) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    void DrawAdjustments(CBufferedImage& source) override;

    // The values of one frame as the program receives them.
    struct FrameValues {
        float s = 0, g = 0, h = 1; // distortion, 1 - e, fade-out factor
        float k = 0, tau = 0;      // map scale, transparency switch
        float omega = 0, px = 1, py = 1;
    };
    FrameValues ComputeFrame() const;
    // The fade-out factor for e and the start offset l (both fractions).
    static double FadeOut(double e, double l);

private:
    void UpdateStartOffsetItem();
};

class CGLPaperBurnEffect : public CEffectMember<CGLPaperBurnEffect, CMapTransitionEffect> {
public:
    static constexpr const char* kClassName = "CGLPaperBurnEffect";
    static const ObjectClass kClass;
    CGLPaperBurnEffect();

    // "m_bDirectly": the time inversion takes the value.
    void SetProperty(const std::string& name, PropertyValue& value) override;
    void CollectUsedFeatures(int type, std::uint64_t* features, int flags) override;
    void DrawAdjustments(CBufferedImage& source) override;

    // The 18 values of "vecParams" for a result of width × height.
    std::array<float, 18> ComputeBurnParams(int width, int height) const;
    // "v3Direction" for a direction value (and vecParams[6] through `vertical`).
    static std::array<float, 3> Direction(int value, float* vertical);
};
