#pragma once
// The blurs: box (1212, separable box filter), stack (1200, stack blur on the CPU, a two-pass
// Gaussian on the GPU) and Gaussian (1201). Radii follow the strength and the object's zoom; with
// the extend-bounds switch the result grows by a transparent border (each radius by default, twice
// each radius for the Gaussian). The GPU draws two one-dimensional passes. Older files keep the
// axes' levels as "XBegLevel" ... "YEndLevel" of {F573CEDC-225B-4AE3-873D-15B908A6B652} (box and
// stack) and the Gaussian's strength as "BegLevel"/"EndLevel" of
// {579D5C71-6E42-43FC-A9EB-94C7E46B00D4}.

#include <string>

#include "effects/filters/FilterEffect.h"

// What a blur draws at the current frame.
struct BlurPlan {
    bool draw = false;     // false: the picture passes through
    int rx = 0, ry = 0;    // box and stack radii (pixels)
    double gx = 0, gy = 0; // Gaussian radii
    int bx = 0, by = 0;    // border added on each side
    double strength = 0;   // box and stack: the multiplier m (Levels x zoom / 10)
};

class CBoxBlurEffect : public CEffectMember<CBoxBlurEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CBoxBlurEffect";
    static const ObjectClass kClass;
    CBoxBlurEffect();
    // "XYLevels": both radii constant at the value; other names are ignored. Always cleared.
    void SetProperty(const std::string& name, PropertyValue& value) override;
    void DrawAdjustments(CBufferedImage& source) override;
    BlurPlan Plan();
};

class CStackBlurEffect : public CEffectMember<CStackBlurEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CStackBlurEffect";
    static const ObjectClass kClass;
    CStackBlurEffect();
    void DrawAdjustments(CBufferedImage& source) override;
    BlurPlan Plan();
};

class CGaussianBlurEffect : public CEffectMember<CGaussianBlurEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CGaussianBlurEffect";
    static const ObjectClass kClass;
    CGaussianBlurEffect();
    void DrawAdjustments(CBufferedImage& source) override;
    BlurPlan Plan();
    // The number of GPU passes the plan takes (1 when one axis has no radius).
    static int GpuPasses(const BlurPlan& plan);
};
