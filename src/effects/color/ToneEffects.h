#pragma once
// Tone and colour effects: the automatic tone effects (auto levels 1100, auto contrast 1101, auto
// gamma 1114, gamma recovery 1115), brightness/contrast/gamma (1102), RGB correction (1103),
// colorize (1109), colour quantization (1117, CPU only), colour twist (1124), equalize (1108),
// histogram equalization (1121) and grayscale (1107). Each declares its parameters in one table,
// evaluates it at the frame into a struct of values and draws through the GL-else-CPU function of
// the effect base; the kernels keep alpha and the result takes the source's opaque flag.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"
#include "model/params/BaseCurve.h"

class CObjectFactory;

// A picture effect of this family: its parameters declared in one table (the member's category,
// the processing mode under it unless the member draws only on the CPU, its values), their older
// flat values in the legacy section when it has one, and the cached shader text.
class CToneEffect : public CAdjustmentsEffect {
public:
    CToneEffect(const ObjectClass& objectClass, Declaration table,
                const FMTID* legacySection = nullptr, bool presets = false);
    const char* GetRuntimeClassName() const override { return "CToneEffect"; }

protected:
    std::string m_ShaderText;
};

class CAutoLevelsEffect : public CEffectMember<CAutoLevelsEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CAutoLevelsEffect";
    static const ObjectClass kClass;
    CAutoLevelsEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CAutoContrastEffect : public CEffectMember<CAutoContrastEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CAutoContrastEffect";
    static const ObjectClass kClass;
    CAutoContrastEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CAutoGammaEffect : public CEffectMember<CAutoGammaEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CAutoGammaEffect";
    static const ObjectClass kClass;
    CAutoGammaEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CAutoGammaInvEffect : public CEffectMember<CAutoGammaInvEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CAutoGammaInvEffect";
    static const ObjectClass kClass;
    CAutoGammaInvEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CBrightnessContrastGammaEffect
    : public CEffectMember<CBrightnessContrastGammaEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CBrightnessContrastGammaEffect";
    static const ObjectClass kClass;
    CBrightnessContrastGammaEffect();
    // "EffectBrightness", "EffectContrast", "EffectGamma" (and the base's names).
    void SetProperty(const std::string& name, PropertyValue& value) override;
    void DrawAdjustments(CBufferedImage& source) override;
};

class CRGBCorrectionEffect : public CEffectMember<CRGBCorrectionEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CRGBCorrectionEffect";
    static const ObjectClass kClass;
    CRGBCorrectionEffect();
    using CBaseEffect::Load;
    using CBaseEffect::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void DrawAdjustments(CBufferedImage& source) override;
    // The base rows, then the curves page under the settings (a plain row per curve where the
    // grid has no page).
    void FillPropertyGrid(const GridRefreshContext& context) override;

    // Master, red, green and blue curves; present when the master exists.
    CBaseCurve& Curves() { return m_Curves; }
    // "iMode" of the shader: 0 plain, 1 multipliers, 2 with the curve table.
    int ShaderMode() const;

private:
    CBaseCurve m_Curves;
    bool m_DataTexture = false;
};

// The curves page rows of a curve set under the settings row (RGB 0, YUV 1), or a plain row per
// curve where the grid has no such page (tools without the editor).
void AddCurvesPageRows(CBaseObject* effect, CBaseParameter* settings, CBaseCurve& curves, int mode,
                       const GridRefreshContext& context);

class CColorizeEffect : public CEffectMember<CColorizeEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CColorizeEffect";
    static const ObjectClass kClass;
    CColorizeEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CColorQuantizationEffect : public CEffectMember<CColorQuantizationEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CColorQuantizationEffect";
    static const ObjectClass kClass;
    CColorQuantizationEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

// A stored colour-twist template: its name and twelve coefficients in thousandths, row by row.
struct ColorTwistTemplate {
    std::string name;
    std::array<std::int32_t, 12> values{};
};
// The templates the twist effects offer (held by the application settings; empty until then).
std::vector<ColorTwistTemplate>& ColorTwistTemplates();

class CColorTwistEffect : public CEffectMember<CColorTwistEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CColorTwistEffect";
    static const ObjectClass kClass;
    // Where the settings request goes: message 1208 with the effect and 64, to the editor.
    using EditorPost = std::function<void(unsigned message, CBaseObject* effect, int flags)>;

    CColorTwistEffect();
    void DrawAdjustments(CBufferedImage& source) override;
    // The template picker applies template v (1-based) to the twelve coefficients and shows
    // "Custom" again; the "SetParameters" button asks the editor for the settings dialog.
    bool OnPropertyChanged(CBaseParameter* item) override;
    // The template items again: "Custom" (0), then each template's name.
    void RebuildTemplateItems();
    void SetEditorPost(EditorPost post) { m_EditorPost = std::move(post); }
    // Row r gives blue, green, red; column 3 is a constant in 8-bit levels.
    std::array<std::array<float, 4>, 3> MatrixAt(int frame) const;

private:
    EditorPost m_EditorPost;
};

class CEqualizeEffect : public CEffectMember<CEqualizeEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CEqualizeEffect";
    static const ObjectClass kClass;
    CEqualizeEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CEqualizeHistogramEffect : public CEffectMember<CEqualizeHistogramEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CEqualizeHistogramEffect";
    static const ObjectClass kClass;
    CEqualizeHistogramEffect();
    void DrawAdjustments(CBufferedImage& source) override;
};

class CGrayscaleEffect : public CEffectMember<CGrayscaleEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CGrayscaleEffect";
    static const ObjectClass kClass;
    CGrayscaleEffect();
    using CBaseEffect::Load;
    // "Desaturate" of the older section: lightness when not 0, else luminance.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void SetProperty(const std::string& name, PropertyValue& value) override;
    void DrawAdjustments(CBufferedImage& source) override;
};

// The built-in colour-twist coefficients in thousandths, row by row; null for a set that does not
// exist (only set 1 is built in).
const std::array<std::int32_t, 12>* GetBuiltInTwistMatrix(int n);

// Registers the family's classes.
void RegisterToneEffectClasses(CObjectFactory& factory);
