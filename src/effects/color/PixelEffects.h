#pragma once
// Colour effects that change each pixel from that pixel alone: hue/saturation/lightness (1105),
// hue/saturation/value (1104), inverse (1122), negative (1113), parabolize (1123), posterize
// (1110), reduce bits (1116, CPU only), sepia (1119), solarize (1120), temperature (1112),
// threshold (1118), black and white (1111) and YUV (1106). Each draws through the GL-else-CPU
// function of the effect base; alpha is kept and the result takes the source's opaque flag
// (the threshold effect decides its own).

#include <string>
#include <vector>

#include "effects/color/ToneEffects.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "model/params/BaseCurve.h"

class CObjectFactory;

// The hue curve shared by the HSL and HSV effects: points edited in the grid's curve editor,
// stored under the member's prefix ("HSLCurve", "HSVCurve").
class CHueCurveEffect : public CToneEffect {
public:
    using CToneEffect::CToneEffect;
    std::vector<HSLCurvePoint>& HueCurve() { return m_HueCurve; }
    using CBaseEffect::Load;
    using CBaseEffect::Save;
    // The base rows, then the colour-point page under the settings (HSL 0, HSV 1).
    void FillPropertyGrid(const GridRefreshContext& context) override;

protected:
    // The saturation factor table of the shaders: entry i = factor(y(i·360/256)) × scale.
    std::vector<float> SaturationTable(double scale) const;
    // The curve's y at j·360/256 degrees for j = 0..255 (the kernels' callback reads it).
    std::array<double, 256> m_Curve{};
    bool PrepareCurve();
    bool LoadCurve(CStorageReader& storage, const FMTID& section, const char* prefix);
    bool SaveCurve(CStorageWriter& storage, const FMTID& section, const char* prefix,
                   CSaveContext* context);
    void CopyCurve(const CDiagramEntity* source, std::string_view className);
    std::vector<HSLCurvePoint> m_HueCurve;
    int m_PageMode = 0;
    const qc::params::ParamDeclaration* m_SettingsRow = nullptr; // the settings row's declaration
};

class CHueSaturationLigthnessEffect
    : public CEffectMember<CHueSaturationLigthnessEffect, CHueCurveEffect> {
public:
    static constexpr const char* kClassName = "CHueSaturationLigthnessEffect";
    static const ObjectClass kClass;
    CHueSaturationLigthnessEffect();
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void DrawAdjustments(CBufferedImage& source) override;
    bool UsesDataTexture() const { return m_DataTexture; }

private:
    bool m_DataTexture = false;
};

class CHueSaturationValueEffect : public CEffectMember<CHueSaturationValueEffect, CHueCurveEffect> {
public:
    static constexpr const char* kClassName = "CHueSaturationValueEffect";
    static const ObjectClass kClass;
    CHueSaturationValueEffect();
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void DrawAdjustments(CBufferedImage& source) override;
};

class CInverseEffect : public CEffectMember<CInverseEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CInverseEffect";
    static const ObjectClass kClass;
    CInverseEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CNegativeEffect : public CEffectMember<CNegativeEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CNegativeEffect";
    static const ObjectClass kClass;
    CNegativeEffect();
    void DrawAdjustments(CBufferedImage& source) override;

private:
    std::vector<float> m_Table; // (255 − i) / 255
};

class CParabolizeEffect : public CEffectMember<CParabolizeEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CParabolizeEffect";
    static const ObjectClass kClass;
    CParabolizeEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CPosterizeEffect : public CEffectMember<CPosterizeEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CPosterizeEffect";
    static const ObjectClass kClass;
    CPosterizeEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CReduceBitsEffect : public CEffectMember<CReduceBitsEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CReduceBitsEffect";
    static const ObjectClass kClass;
    CReduceBitsEffect();
    // A frame whose work buffer cannot be had passes the source through.
    void DrawAdjustments(CBufferedImage& source) override;
};

class CSepiaEffect : public CEffectMember<CSepiaEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CSepiaEffect";
    static const ObjectClass kClass;
    CSepiaEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CSolarizeEffect : public CEffectMember<CSolarizeEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CSolarizeEffect";
    static const ObjectClass kClass;
    CSolarizeEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CTemperatureEffect : public CEffectMember<CTemperatureEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CTemperatureEffect";
    static const ObjectClass kClass;
    CTemperatureEffect();
    // "Levels" (an integer) sets both ends; every other name is ignored. The value is cleared.
    void SetProperty(const std::string& name, PropertyValue& value) override;
    void DrawAdjustments(CBufferedImage& source) override;
};

class CThresholdEffect : public CEffectMember<CThresholdEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CThresholdEffect";
    static const ObjectClass kClass;
    CThresholdEffect();
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    void DrawAdjustments(CBufferedImage& source) override;
    // Shows the level and value rows the compare operation uses, hides the others.
    void UpdateItemStates();
    // The result's opaque flag for operation m with the alpha levels and values.
    static bool ResultOpaque(int mode, bool sourceOpaque, int levelGT, int valueGT, int levelLT,
                             int valueLT);
};

class CBlackAndWhiteEffect : public CEffectMember<CBlackAndWhiteEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CBlackAndWhiteEffect";
    static const ObjectClass kClass;
    CBlackAndWhiteEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CYUVEffect : public CEffectMember<CYUVEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CYUVEffect";
    static const ObjectClass kClass;
    CYUVEffect();
    using CBaseEffect::Load;
    using CBaseEffect::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    void DrawAdjustments(CBufferedImage& source) override;
    // Master, Y, U and V curves; present when the master exists.
    CBaseCurve& Curves() { return m_Curves; }
    // 0 offsets only, 1 multipliers and offsets, 2 through the curve tables.
    int ShaderMode() const;
    bool UsesDataTexture() const { return m_DataTexture; }

private:
    CBaseCurve m_Curves;
    bool m_DataTexture = false;
};

// Registers the classes above.
void RegisterPixelEffectClasses(CObjectFactory& factory);
