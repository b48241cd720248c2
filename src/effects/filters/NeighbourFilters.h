#pragma once
// Neighbourhood filters: oil paint (1213), diffuse (1206), emboss (1207), maximal (1209), median
// (1210), minimal (1208) and sharpen (1203), and the seed the random patterns of diffuse and
// noise keep. Each turns its levels into pixel quantities at the object's zoom and draws through
// its CPU kernel or one GL pass; the result keeps the source's size and opaque flag.

#include <cstdint>

#include "effects/filters/FilterEffect.h"

// A filter that draws a random pattern from a 32-bit seed: taken from the tick clock when made,
// saved as "RandValue" in the member's section, copied with the effect and renewed at every frame
// in which the "Dynamic" switch is on (the effect is then animated at every frame).
class CSeededFilter : public CFilterEffect {
public:
    // dynamic: the member's row of the "Dynamic" switch; section: the member's legacy section,
    // which also keeps the seed.
    CSeededFilter(const ObjectClass& objectClass, Declaration table,
                  const qc::params::ParamDeclaration& dynamic, const FMTID& section);
    using CBaseEffect::Save;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    bool IsAnimatedAt(int time) const override;
    std::uint32_t Seed() const { return m_Seed; }
    void SetSeed(std::uint32_t seed) { m_Seed = seed; }

protected:
    // Reads "RandValue" of the open section into the seed (kept when missing).
    void LoadSeed(CPropertiesReader& section);
    // "Dynamic" at the current frame; when on the seed becomes the tick count.
    bool RenewSeed();
    // The seed the shaders start from: the seed, or with "Dynamic" on seed + NOT(seed x 1664525 +
    // 1013904223), as a fraction of 2^32.
    double ShaderSeed(bool dynamic) const;
    const FMTID& m_Section;
    const qc::params::ParamDeclaration& m_DynamicRow;

private:
    std::uint32_t m_Seed;
};

class COilPaintEffect : public CEffectMember<COilPaintEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "COilPaintEffect";
    static const ObjectClass kClass;
    COilPaintEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CDiffuseEffect : public CEffectMember<CDiffuseEffect, CSeededFilter> {
public:
    static constexpr const char* kClassName = "CDiffuseEffect";
    static const ObjectClass kClass;
    CDiffuseEffect();
    using CBaseEffect::Load;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void DrawAdjustments(CBufferedImage& source) override;
};

class CEmbossEffect : public CEffectMember<CEmbossEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CEmbossEffect";
    static const ObjectClass kClass;
    CEmbossEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CMaximalEffect : public CEffectMember<CMaximalEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CMaximalEffect";
    static const ObjectClass kClass;
    CMaximalEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CMedianEffect : public CEffectMember<CMedianEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CMedianEffect";
    static const ObjectClass kClass;
    CMedianEffect();
    void DrawAdjustments(CBufferedImage& source) override;
    // Whether the last frame was drawn by the GL program.
    bool LastFrameOnGpu() const { return m_LastOnGpu; }

private:
    bool m_LastOnGpu = false;
};

class CMinimalEffect : public CEffectMember<CMinimalEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CMinimalEffect";
    static const ObjectClass kClass;
    CMinimalEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CSharpenEffect : public CEffectMember<CSharpenEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CSharpenEffect";
    static const ObjectClass kClass;
    CSharpenEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};
