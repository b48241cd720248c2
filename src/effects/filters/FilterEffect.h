#pragma once
// The shared frame of the filter effects: the member's category, the processing mode under it
// (none for the CPU-only members), the cached shader text, values at the current frame, the GL
// pass with its logged fall-back, and the CPU target bound for the kernels.

#include <cstdint>
#include <string>

#include "effects/base/ShaderPass.h"
#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CObjectFactory;

class CFilterEffect : public CAdjustmentsEffect {
public:
    // kindFlags are added to the object's (0x800000: the member binds its own kernel views).
    CFilterEffect(int classId, const qc::effects::EffectParam& category, std::uint32_t kindFlags,
                  bool processingMode);
    const char* GetRuntimeClassName() const override { return "CFilterEffect"; }

    // A key-framed integer at the current frame, clamped to its range (NaN: the minimum, or 0).
    double ValueAt(const CBaseParameter* parameter) const;
    // A switch or enumeration at the current frame.
    int SwitchAt(const CBaseParameter* parameter) const;

protected:
    // Whether the processing mode resolves to OpenGL.
    bool GpuRequested();
    // The pass from the source into the own image at the result size (width x height). True when
    // it ran; a failed job is logged as "<glName> opengl version fail: %i".
    bool RunGpu(qc::effects::ShaderPass& pass, CBufferedImage& source, int width, int height,
                const char* glName);
    // (Re)creates the own image at the result size and binds the kernel views to it and, with
    // bindSource, to the source. False after logging "<className> Image allocation fail" (the own
    // image released).
    bool PrepareCpuTarget(CBufferedImage& source, const char* className, bool zeroFill,
                          bool bindSource = true);
    qc::effects::ShaderPass MakePass(std::int16_t id, const char* resource);
    // Maximal and minimal: the extreme over a (2L - 1)-pixel square, L = "Levels" at the zoom
    // (1..255); nothing below 2 or at strength 0.
    struct WindowFilter {
        std::int16_t programId;
        const char* resource;
        const char* glName;
        const char* className;
        void (*kernel)(const int*, qc::pixel::EffectKernelParams&, std::int32_t);
    };
    void DrawWindowExtreme(CBufferedImage& source, const WindowFilter& filter);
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
