#pragma once
// The TV effects: an aged film look with scratches, pits and dust (1603), a picture rolling
// vertically with a noise band at the seam (1604), a random-dot stereogram of the picture (1605)
// and noise modulated by the picture (1606). Each is an adjustment effect with one category of
// settings whose frame is drawn by one TV routine (pixel/kernels/tv) on the CPU. The routines draw
// from one generator shared by the program, so a visible TV effect changes at every frame.

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

// The family's shared frame: the output image at the result size, its opaque flag, the target
// view, then the member's routine.
class CTvEffect : public CAdjustmentsEffect {
public:
    // Declares the member's table; the older flat parameters come from the family's section
    // {F9CC2CB9-7697-4A1C-87AB-9CB741281547}.
    CTvEffect(const ObjectClass& objectClass, Declaration table);
    const char* GetRuntimeClassName() const override { return "CTvEffect"; }
    bool IsKindOf(std::string_view className) const override;
    // True while the effect is shown: the routines draw new noise at every frame.
    bool IsAnimatedAt(int time) const override;
    void DrawAdjustments(CBufferedImage& source) override;

protected:
    // The class's name for its allocation message.
    virtual const char* LogName() const = 0;
    virtual bool OutputOpaque(const CBufferedImage& source) const { return source.IsOpaque(); }
    // The routine over the kernel context (views bound) at the effect-local frame.
    virtual void RunRoutine(qc::pixel::EffectKernelParams& kernel, int frame) = 0;
};

class CAgingTVEffect : public CEffectMember<CAgingTVEffect, CTvEffect> {
public:
    static constexpr const char* kClassName = "CAgingTVEffect";
    static const ObjectClass kClass;
    CAgingTVEffect();
    // Frame 0 starts the scratches afresh.
    bool IsAnimatedAt(int time) const override;
    void ResetRuntimeState() override;
    void CollectUsedFeatures(int type, std::uint64_t* features, int flags) override;
    void ReloadChangedResources(int flags) override;

protected:
    const char* LogName() const override { return kClassName; }
    void RunRoutine(qc::pixel::EffectKernelParams& kernel, int frame) override;
};

class CBrokenTVEffect : public CEffectMember<CBrokenTVEffect, CTvEffect> {
public:
    static constexpr const char* kClassName = "CBrokenTVEffect";
    static const ObjectClass kClass;
    CBrokenTVEffect();
    // The roll offset (rows) and noise rows at an effect-local frame and zoom.
    struct Roll {
        std::int64_t offset = 0;
        std::int32_t noiseRows = 0;
    };
    Roll RollAt(int frame, double zoom) const;

protected:
    const char* LogName() const override { return kClassName; }
    void RunRoutine(qc::pixel::EffectKernelParams& kernel, int frame) override;
};

class CRandomDotStereoTVEffect : public CEffectMember<CRandomDotStereoTVEffect, CTvEffect> {
public:
    static constexpr const char* kClassName = "CRandomDotStereoTVEffect";
    static const ObjectClass kClass;
    CRandomDotStereoTVEffect();
    // "Stride" at the frame times the zoom, at least 1.
    std::int32_t StrideAt(int frame, double zoom) const;

protected:
    const char* LogName() const override { return kClassName; }
    bool OutputOpaque(const CBufferedImage&) const override { return true; }
    void RunRoutine(qc::pixel::EffectKernelParams& kernel, int frame) override;
};

class CRndmTVEffect : public CEffectMember<CRndmTVEffect, CTvEffect> {
public:
    static constexpr const char* kClassName = "CRndmTVEffect";
    static const ObjectClass kClass;
    CRndmTVEffect();

protected:
    const char* LogName() const override { return kClassName; }
    void RunRoutine(qc::pixel::EffectKernelParams& kernel, int frame) override;
};
