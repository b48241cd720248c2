#pragma once
// The raindrops (1702): the parent seen through a wet window. Drops run down and refract the
// picture, leave trails, small static drops appear and fade; outside the drops the picture may be
// blurred and colour-adjusted. Two looks: layered falling drops (1) and sliding drops with fog
// trails (2). GPU only, one program (1073) assembled from a header chosen by the device's version
// and a body.

#include <cstdint>
#include <string>

#include "effects/light/LightEffect.h"

class CGLWaterDropEffect : public CEffectMember<CGLWaterDropEffect, CLightEffect> {
public:
    static constexpr const char* kClassName = "CGLWaterDropEffect";
    static const ObjectClass kClass;
    CGLWaterDropEffect();

    void Copy(const CDiagramEntity* source, int flags) override;
    using CBaseEffect::Load;
    // The adjustments base's load, then "RandValue" of the shared properties section.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void DrawAdjustments(CBufferedImage& source) override;
    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;

    std::int32_t RandomValue() const { return m_Random; }
    void SetRandomValue(std::int32_t value) { m_Random = value; }
    // The program for a device version (major × 10 + minor).
    static std::string ProgramText(int version);
    // The animation time T at a frame for a rate and effect type.
    static float AnimationTime(std::int32_t random, int frame, double rate, int type);

private:
    void UpdateItems();
    std::int32_t m_Random = 0;
};
