#pragma once
// The page-turn transition (1505): every cell folds its corner away along a diagonal (simple
// mode), or the whole picture curls from one corner as a page with shadows and a bright zone
// (curl mode).

#include <string>

#include "effects/transitions/TransitionEffect.h"
#include "model/objectbase/EffectMember.h"

class CPageTurnEffect : public CEffectMember<CPageTurnEffect, CTransitionEffect> {
public:
    static constexpr const char* kClassName = "CPageTurnEffect";
    static const ObjectClass kClass;
    CPageTurnEffect();
    void DrawAdjustments(CBufferedImage& source) override;
    void ApplyRowVisibility() override;
    // After the grid edit: a warning popup when the edited setting is not used by the path the
    // effect draws on (CPU-only curl settings under OpenGL, the GPU curl radius on the CPU).
    using CTransitionEffect::OnPropertyChanged;
    int OnPropertyChanged(PropertyChange& change) override;
    // The warning text for an edited key, or empty.
    std::string WarningFor(const std::string& key) const;

private:
    // The curl as GL program 1048; false when the device did not draw.
    bool DrawCurlOnGpu(CBufferedImage& source, const qc::effects::transitions::TransitionFrame& f,
                       std::int32_t type);
    // The simple grid or the curl in the prepared own image (true: drawn).
    bool DrawOnCpu(const qc::effects::transitions::TransitionFrame& f, bool simple,
                   std::int32_t type);
    std::string m_SimpleShader, m_CurlShader;
};
