#pragma once
// The shared frame of the filter effects: the member's parameters declared in one table (its
// category, the processing mode under it unless the member draws only on the CPU, its values),
// the cached shader text and the frame's result size. Each member draws through DrawAdjustment.

#include <cstdint>
#include <string>

#include "effects/base/ShaderPass.h"
#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CObjectFactory;

class CFilterEffect : public CAdjustmentsEffect {
public:
    // The member's class (kind flag 0x800000: the member binds its own kernel views). The table's
    // older flat values come from legacySection.
    CFilterEffect(const ObjectClass& objectClass, Declaration table,
                  const FMTID* legacySection = nullptr);
    const char* GetRuntimeClassName() const override { return "CFilterEffect"; }

    // A key-framed integer at the current frame, clamped to its range (NaN: the minimum, or 0).
    double ValueAt(const CBaseParameter* parameter) const;
    // A switch or enumeration at the current frame.
    int SwitchAt(const CBaseParameter* parameter) const;

protected:
    // The pass the member draws on GL: none for a member without a processing mode.
    const qc::effects::ShaderPass* OnGL(const qc::effects::ShaderPass& pass) const {
        return m_ProcessingMode ? &pass : nullptr;
    }
    qc::effects::ShaderPass MakePass(std::int16_t id, const char* resource);
    // Maximal and minimal: the extreme over a (2L - 1)-pixel square, L = the level at the zoom
    // (1..255); nothing below 2 or at strength 0.
    struct WindowFilter {
        std::int16_t programId;
        const char* resource;
        const char* glName;
        const char* className;
        void (*kernel)(const int*, qc::pixel::EffectKernelParams&, std::int32_t);
    };
    void DrawWindowExtreme(CBufferedImage& source, double level, const WindowFilter& filter);
    int ResultWidth() { return Result().Width >> 12; }
    int ResultHeight() { return Result().Height >> 12; }
    std::string m_ShaderText;
};

// Registers the filter effects 1200 to 1214.
void RegisterFilterEffectClasses(CObjectFactory& factory);

namespace qc::effects {
// Half away from zero, as the effects round their pixel values.
inline std::int32_t RoundAway(double v) {
    return v < 0 ? -std::int32_t(-v + 0.5) : std::int32_t(v + 0.5);
}
} // namespace qc::effects
