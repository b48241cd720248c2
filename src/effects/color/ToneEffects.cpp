#include "effects/color/ToneEffects.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/color/ColorEffectHelpers.h"
#include "gl/device/OpenGL.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using qc::effects::EffectParam;
using qc::effects::EffectParamKind;
using qc::pixel::CEffectsDrawHelper;
using qc::pixel::EffectKernelParams;

using namespace qc::effects::color;

// ---- base ---------------------------------------------------------------------------------------

CToneEffect::CToneEffect(int classId, const EffectParam& category, int processingDefault,
                         bool presets)
    : CAdjustmentsEffect(presets) {
    SetClassId(classId);
    SetType(qc::base::GetClassDisplayName(classId, true));
    CBaseParameter* cat = qc::effects::CreateEffectParameters(*this, std::span(&category, 1));
    if (processingDefault < 0)
        return; // CPU only, the views bound by the base
    AddKindFlags(0x800000);
    (void)AddProcessingModeParameter(cat, &m_ProcessingMode, processingDefault);
    InsertParameter(int(GetParameters().size()), std::unique_ptr<CBaseParameter>(m_ProcessingMode));
}

double CToneEffect::ValueAt(const CBaseParameter* parameter) const {
    const double v = GetLongParamValueAt(parameter, CurrentFrame(), GetDuration());
    int lo = 0, hi = 0;
    if (!parameter || !parameter->GetIntRange(&lo, &hi))
        return std::isnan(v) ? 0.0 : v;
    return std::isnan(v) ? double(lo) : std::clamp(v, double(lo), double(hi));
}

// ---- automatic tone -----------------------------------------------------------------------------

CAutoLevelsEffect::CAutoLevelsEffect()
    : CEffectMember(1100, Category("AutoLevelsSettings", 26939, "Auto level settings")) {}
CAutoContrastEffect::CAutoContrastEffect()
    : CEffectMember(1101, Category("AutoContrastSettings", 26940, "Auto contrast settings")) {}
CAutoGammaEffect::CAutoGammaEffect()
    : CEffectMember(1114, Category("AutoGammaSettings", 26933, "Auto gamma settings")) {}
CAutoGammaInvEffect::CAutoGammaInvEffect()
    : CEffectMember(1115, Category("AutoGammaInvSettings", 26932, "Auto gamma recovery settings")) {
}

// Both histogram effects measure the frame on the CPU: without pixels in memory the source
// passes through.
void CAutoLevelsEffect::DrawAdjustments(CBufferedImage& source) {
    if (!qc::effects::BindSourceView(*this, source)) {
        GetBufferedImage().Release();
        return;
    }
    auto& kernel = KernelContext();
    std::vector<float> table(256 * 3);
    auto pass = Pass(1025, "GL_SHADER_AUTOLEVEL", &m_ShaderText, kernel);
    pass.table = &table;
    pass.tableRows = 3;
    const bool gl =
        qc::GetEffectiveProcessingMode(RequestedProcessingMode(), this) == qc::kProcessingOpenGL;
    if (gl) {
        const int threads = 0;
        std::vector<float> triples(256 * 3);
        CEffectsDrawHelper::AdjustAutoLevels(&threads, kernel,
                                             reinterpret_cast<float(*)[3]>(triples.data()));
        table = triples;
    }
    qc::effects::DrawAdjustment(*this, source,
                                {"CAutoLevelsEffect", "AutoLevels effect", gl ? &pass : nullptr,
                                 [](const int* t, EffectKernelParams& k) {
                                     CEffectsDrawHelper::AdjustAutoLevels(t, k, nullptr);
                                 }});
}

void CAutoContrastEffect::DrawAdjustments(CBufferedImage& source) {
    if (!qc::effects::BindSourceView(*this, source)) {
        GetBufferedImage().Release();
        return;
    }
    auto& kernel = KernelContext();
    std::vector<float> table(256);
    auto pass = Pass(1026, "GL_SHADER_AUTOCONTRAST", &m_ShaderText, kernel);
    pass.table = &table;
    const bool gl =
        qc::GetEffectiveProcessingMode(RequestedProcessingMode(), this) == qc::kProcessingOpenGL;
    if (gl) {
        const int threads = 0;
        CEffectsDrawHelper::AdjustAutoContrast(&threads, kernel, table.data());
    }
    qc::effects::DrawAdjustment(*this, source,
                                {"CAutoContrastEffect", "AutoContrast effect", gl ? &pass : nullptr,
                                 [](const int* t, EffectKernelParams& k) {
                                     CEffectsDrawHelper::AdjustAutoContrast(t, k, nullptr);
                                 }});
}

void CAutoGammaEffect::DrawAdjustments(CBufferedImage& source) {
    const auto pass = Pass(1027, "GL_SHADER_AUTOGAMMA", &m_ShaderText, KernelContext());
    qc::effects::DrawAdjustment(
        *this, source,
        {"CAutoGammaEffect", "AutoGamma effect", &pass,
         [](const int* t, EffectKernelParams& k) { CEffectsDrawHelper::AdjustAutoGamma(t, k); }});
}

void CAutoGammaInvEffect::DrawAdjustments(CBufferedImage& source) {
    const auto pass = Pass(1028, "GL_SHADER_AUTOGAMMAINV", &m_ShaderText, KernelContext());
    qc::effects::DrawAdjustment(*this, source,
                                {"CAutoGammaInvEffect", "AutoGamma recover effect", &pass,
                                 [](const int* t, EffectKernelParams& k) {
                                     CEffectsDrawHelper::AdjustAutoGammaInv(t, k);
                                 }});
}

// ---- brightness, contrast, gamma ----------------------------------------------------------------

namespace {

const FMTID kBCGSection = {
    0x8C12EC2A, 0xC2D9, 0x449E, {0xB8, 0xB5, 0x46, 0xB0, 0xF8, 0x33, 0xA1, 0x39}};
constexpr std::array kBCGParams{
    Long("BLevels", 26341, "Brightness levels", 0, -255, 255),
    Long("CLevels", 26342, "Contrast levels", 0, -100, 100),
    Long("GLevels", 26343, "Gamma levels", 0, -100, 100),
};
constexpr std::array kBCGPairs{qc::effects::LegacyPair{"BBegLevel", "BEndLevel", "BLevels"},
                               qc::effects::LegacyPair{"CBegLevel", "CEndLevel", "CLevels"},
                               qc::effects::LegacyPair{"GBegLevel", "GEndLevel", "GLevels"}};
constexpr std::array kBCGNames{qc::effects::NamedProperty{"EffectBrightness", "BLevels"},
                               qc::effects::NamedProperty{"EffectContrast", "CLevels"},
                               qc::effects::NamedProperty{"EffectGamma", "GLevels"}};

} // namespace

CBrightnessContrastGammaEffect::CBrightnessContrastGammaEffect()
    : CEffectMember(1102, Category("BCGSettings", 26340, "BCG effect settings")) {
    qc::effects::CreateEffectParameters(*this, kBCGParams);
}

bool CBrightnessContrastGammaEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    return qc::effects::LoadLegacyPairs(*this, storage, kBCGSection, kBCGPairs);
}

void CBrightnessContrastGammaEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "EffectTransparent") {
        CAdjustmentsEffect::SetProperty(name, value);
        return;
    }
    (void)qc::effects::ApplyNamedProperty(*this, kBCGNames, name, value);
    value = std::monostate{};
}

void CBrightnessContrastGammaEffect::DrawAdjustments(CBufferedImage& source) {
    const double b = ValueAt(FindParameter("BLevels")), c = ValueAt(FindParameter("CLevels")),
                 g = ValueAt(FindParameter("GLevels"));
    auto pass = Pass(1002, "GL_SHADER_BCG", &m_ShaderText, KernelContext());
    pass.vectors = {{"v3BrCnGm", float(std::clamp(b / 255, -1.0, 1.0)),
                     float(std::clamp(c / 100, -1.0, 1.0)), float(std::clamp(g / 100, -1.0, 1.0))}};
    qc::effects::DrawAdjustment(*this, source,
                                {"CBrightnessContrastGammaEffect", "BeightnessContrastGamma effect",
                                 &pass, [&](const int* t, EffectKernelParams& k) {
                                     CEffectsDrawHelper::AdjustBrightnessContrastGamma(t, k, b, c,
                                                                                       g);
                                 }});
}

// ---- RGB correction -----------------------------------------------------------------------------

namespace {

const FMTID kRGBSection = {
    0xAB55A97F, 0xE42F, 0x4E58, {0xAB, 0xEE, 0x77, 0x1F, 0x98, 0xA1, 0xF2, 0x38}};
constexpr std::array kRGBParams{
    Long("RMultiplier", 26354, "Red multiplier", 1000, 0, 255000, 1000),
    Long("RLevels", 26351, "Red offset", 0, -255, 255),
    Long("GMultiplier", 26355, "Green multiplier", 1000, 0, 255000, 1000),
    Long("GLevels", 26352, "Green offset", 0, -255, 255),
    Long("BMultiplier", 26356, "Blue multiplier", 1000, 0, 255000, 1000),
    Long("BLevels", 26353, "Blue offset", 0, -255, 255),
};
constexpr std::array kRGBPairs{qc::effects::LegacyPair{"RBegLevel", "REndLevel", "RLevels"},
                               qc::effects::LegacyPair{"GBegLevel", "GEndLevel", "GLevels"},
                               qc::effects::LegacyPair{"BBegLevel", "BEndLevel", "BLevels"}};

// The curve's output for input i minus i (0 without the curve).
double CurveOffset(const CBaseCurve& curves, int slot, int i) {
    const CBaseParameter* curve = curves.GetCurve(slot);
    return curve ? GetLongParamCurveAt(curve, i, 255) - i : 0.0;
}

// The kernels' curve callback: slot 0 the master curve, 1 red, 2 green, 3 blue.
double RGBCurveCallback(void* context, std::int32_t slot, std::int32_t i) {
    return CurveOffset(*static_cast<const CBaseCurve*>(context), slot, i);
}

bool RoundsToOne(double m) {
    return std::lround(m) == 1000;
}

} // namespace

CRGBCorrectionEffect::CRGBCorrectionEffect()
    : CEffectMember(1103, Category("RGBSettings", 26350, "RGB correction effect settings")) {
    qc::effects::CreateEffectParameters(*this, kRGBParams);
    // The uniform table needs 768 components; smaller devices take the data-texture form.
    if (qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice())
        m_DataTexture = device->MaxFragmentUniformComponents() < 1024;
}

bool CRGBCorrectionEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    (void)qc::effects::LoadLegacyPairs(*this, storage, kRGBSection, kRGBPairs);
    CPropertiesReader section = storage.OpenProperties(kRGBSection);
    if (!section.IsPropertiesFailed())
        (void)m_Curves.LoadCurve(storage, section, "RGBCurve", 0);
    return true;
}

bool CRGBCorrectionEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    bool ok = true;
    CPropertiesWriter section = storage.CreateProperties(kRGBSection);
    if (!section.IsPropertiesFailed())
        ok = m_Curves.SaveCurve(storage, section, "RGBCurve");
    ok = CAdjustmentsEffect::Save(storage, context) && ok;
    section.CloseProperties();
    return ok;
}

void CRGBCorrectionEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    if (const auto* other = dynamic_cast<const CRGBCorrectionEffect*>(source))
        m_Curves.CopyFrom(other->m_Curves);
}

void CRGBCorrectionEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    CBaseParameter* settings = FindParameter("RGBSettings");
    for (int slot = 0; slot < CBaseCurve::kSlotCount; ++slot)
        if (CBaseParameter* curve = m_Curves.GetCurve(slot)) {
            curve->SetOwner(settings);
            curve->CreateGridItem(context);
        }
}

int CRGBCorrectionEffect::ShaderMode() const {
    if (m_Curves.GetCurve(0))
        return 2;
    for (const char* key : {"RMultiplier", "GMultiplier", "BMultiplier"})
        if (!RoundsToOne(ValueAt(const_cast<CRGBCorrectionEffect*>(this)->FindParameter(key))))
            return 1;
    return 0;
}

void CRGBCorrectionEffect::DrawAdjustments(CBufferedImage& source) {
    const double mR = ValueAt(FindParameter("RMultiplier")), oR = ValueAt(FindParameter("RLevels")),
                 mG = ValueAt(FindParameter("GMultiplier")), oG = ValueAt(FindParameter("GLevels")),
                 mB = ValueAt(FindParameter("BMultiplier")), oB = ValueAt(FindParameter("BLevels"));
    const bool curves = m_Curves.GetCurve(0) != nullptr;
    const int mode = ShaderMode();
    auto pass = Pass(1011, m_DataTexture ? "GL_SHADER_RGB_DATA" : "GL_SHADER_RGB", &m_ShaderText,
                     KernelContext());
    pass.ints = {{"iMode", mode}};
    pass.vectors = {{"v3RGBMul", float(mR / 1000), float(mG / 1000), float(mB / 1000)},
                    {"v3RGBOffset", float(oR / 255), float(oG / 255), float(oB / 255)}};
    std::vector<float> table;
    if (mode == 2) {
        const double m[3] = {mR, mG, mB}, o[3] = {oR, oG, oB};
        table.resize(768);
        for (int v = 0; v < 256; ++v)
            for (int ch = 0; ch < 3; ++ch) {
                const float x = float(v * m[ch] / 1000 + o[ch] + RGBCurveCallback(&m_Curves, 0, v) +
                                      RGBCurveCallback(&m_Curves, 1 + ch, v));
                const float r = std::clamp(std::round(x), 0.0f, 255.0f) / 255.0f;
                // Triples per entry for the uniform array, rows per channel for the texture.
                table[m_DataTexture ? ch * 256 + v : v * 3 + ch] = r;
            }
        pass.table = &table;
        pass.tableRows = 3;
        pass.dataWidth = m_DataTexture ? 256 : 0;
    }
    void* context = curves ? &m_Curves : nullptr;
    qc::effects::DrawAdjustment(*this, source,
                                {"CRGBCorrectionEffect", "RGBCorrection effect", &pass,
                                 [&](const int* t, EffectKernelParams& k) {
                                     CEffectsDrawHelper::AdjustRGBCorrection(
                                         t, k, mR, oR, mG, oG, mB, oB, context,
                                         curves ? &RGBCurveCallback : nullptr);
                                 }});
}

// ---- colorize, colour quantization, colour twist ------------------------------------------------

namespace {

const FMTID kColorizeSection = {
    0xE4683F0C, 0xF91D, 0x45C5, {0x98, 0xE2, 0xF0, 0x8C, 0x36, 0xB8, 0x1E, 0x76}};
constexpr std::array kColorizeParams{
    Long("RLevels", 20316, "Red levels", 128, 0, 512),
    Long("GLevels", 20317, "Green levels", 128, 0, 512),
    Long("BLevels", 20318, "Blue levels", 128, 0, 512),
};
constexpr std::array kColorizePairs{qc::effects::LegacyPair{"RBegLevel", "REndLevel", "RLevels"},
                                    qc::effects::LegacyPair{"GBegLevel", "GEndLevel", "GLevels"},
                                    qc::effects::LegacyPair{"BBegLevel", "BEndLevel", "BLevels"}};
const FMTID kQuantizationSection = {
    0x2F351B4A, 0xF133, 0x4186, {0xAC, 0x19, 0x31, 0xEA, 0x0F, 0x4A, 0x2B, 0x70}};
constexpr std::array kQuantizationParams{Long("Noise", 27301, "Noise", 0, 0, 100),
                                         Long("Levels", 27302, "Levels", 8, 2, 256)};

constexpr std::array<std::int32_t, 12> kBuiltInTwist{1400, -200, -200, -400, -200, 1400,
                                                     -200, -550, -200, -200, 1400, -400};

} // namespace

const std::array<std::int32_t, 12>* GetBuiltInTwistMatrix(int n) {
    return n == 1 ? &kBuiltInTwist : nullptr;
}

CColorizeEffect::CColorizeEffect()
    : CEffectMember(1109, Category("ColorizeSettings", 26360, "Colorize effect settings")) {
    AddEnum(*this, "ColorizeMode", 20300, "Mode", 0, {{26361, 0}, {26362, 1}});
    qc::effects::CreateEffectParameters(*this, kColorizeParams);
}

bool CColorizeEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    return qc::effects::LoadLegacyPairs(*this, storage, kColorizeSection, kColorizePairs);
}

void CColorizeEffect::DrawAdjustments(CBufferedImage& source) {
    const double r = ValueAt(FindParameter("RLevels")), g = ValueAt(FindParameter("GLevels")),
                 b = ValueAt(FindParameter("BLevels"));
    const int mode = EnumAt(*this, "ColorizeMode") == 1 ? 1 : 0;
    auto pass = Pass(1003, "GL_SHADER_COLORIZE", &m_ShaderText, KernelContext());
    const float strength =
        mode == 0 ? 1.0f
                  : CEffectsDrawHelper::ColorizeIntensity(float(r), float(g), float(b)) / 255.0f;
    pass.ints = {{"iMode", mode}};
    pass.floats = {{"fValue", strength}};
    pass.vectors = {{"v3RGB", float(r / 255), float(g / 255), float(b / 255)}};
    qc::effects::DrawAdjustment(
        *this, source,
        {"CColorizeEffect", "Colorize effect", &pass, [&](const int* t, EffectKernelParams& k) {
             if (mode == 0)
                 CEffectsDrawHelper::AdjustColorize(t, k, r, g, b);
             else
                 CEffectsDrawHelper::AdjustColorizeBlend(t, k, r, g, b);
         }});
}

CColorQuantizationEffect::CColorQuantizationEffect()
    : CEffectMember(
          1117, Category("ColorQuantization", 27320, "Color quantization effect settings"), -1) {
    AddEnum(*this, "DitherType", 27303, "Dither type", 0,
            {{27304, 0}, {27305, 1}, {27306, 2}, {27307, 3}, {27308, 4}});
    qc::effects::CreateEffectParameters(*this, kQuantizationParams);
}

bool CColorQuantizationEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kQuantizationSection);
    if (!section.IsPropertiesFailed())
        (void)LoadLegacyParameters(section);
    return true;
}

void CColorQuantizationEffect::DrawAdjustments(CBufferedImage& source) {
    const int noise = int(std::lround(ValueAt(FindParameter("Noise"))));
    const int levels = int(std::lround(ValueAt(FindParameter("Levels"))));
    qc::effects::DrawAdjustment(*this, source,
                                {"CColorQuantizationEffect", "ColorQuantization effect", nullptr,
                                 [&](const int* t, EffectKernelParams& k) {
                                     CEffectsDrawHelper::AdjustColorQuantization(t, k, 1, noise,
                                                                                 levels);
                                 }});
}

std::vector<ColorTwistTemplate>& ColorTwistTemplates() {
    static std::vector<ColorTwistTemplate> templates;
    return templates;
}

CColorTwistEffect::CColorTwistEffect()
    : CEffectMember(1124, Category("ColorTwistSettings", 28380, "Color twist effect settings")) {
    AddEnum(*this, "ColorTwistTemplate", 20310, "Template", 0, {{28400, 0}});
    RebuildTemplateItems();
    static const std::array<std::string, 12> keys = [] {
        std::array<std::string, 12> k;
        for (int i = 0; i < 12; ++i)
            k[i] = "t" + std::to_string(i / 4) + std::to_string(i % 4);
        return k;
    }();
    for (int i = 0; i < 12; ++i) {
        const EffectParam row =
            Long(keys[i].c_str(), 28381 + i, nullptr, kBuiltInTwist[i], -255000, 255000, 1000);
        qc::effects::CreateEffectParameters(*this, std::span(&row, 1));
    }
    CBaseParameter* category = FindParameter("ColorTwistSettings");
    InsertParameter(
        int(GetParameters().size()),
        std::make_unique<CParameterButton>(category, 1208, "SetParameters", "Set parameters"))
        ->SetTextsById(20306);
}

void CColorTwistEffect::RebuildTemplateItems() {
    auto* picker = dynamic_cast<CParameterEnum*>(FindParameter("ColorTwistTemplate"));
    if (!picker)
        return;
    picker->ClearItems();
    picker->AddItemById(28400, 0);
    const auto& templates = ColorTwistTemplates();
    for (std::size_t i = 0; i < templates.size(); ++i)
        picker->AddItem(templates[i].name, std::int32_t(i + 1));
    picker->FillGridItem();
    SetParamItemEnumValue(picker, 0);
}

bool CColorTwistEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    CBaseParameter* picker = FindParameter("ColorTwistTemplate");
    if (picker && picker->IsChanged()) {
        std::int32_t v = 0;
        picker->GetKeyValue(0, &v);
        picker->SetKeyValue(0, std::int32_t(0));
        SetParamItemEnumValue(picker, 0);
        const auto& templates = ColorTwistTemplates();
        if (v >= 1 && std::size_t(v) <= templates.size())
            for (int i = 0; i < 12; ++i) {
                const std::string key = "t" + std::to_string(i / 4) + std::to_string(i % 4);
                if (CBaseParameter* p = FindParameter(key)) {
                    SetConstantValue(p, templates[std::size_t(v - 1)].values[std::size_t(i)]);
                    p->UpdateGridItem();
                }
            }
    }
    CBaseParameter* button = FindParameter("SetParameters");
    if (button && button->IsChanged() && m_EditorPost)
        m_EditorPost(1208, this, 64);
    return result;
}

std::array<std::array<float, 4>, 3> CColorTwistEffect::MatrixAt(int frame) const {
    std::array<std::array<float, 4>, 3> m{};
    auto* self = const_cast<CColorTwistEffect*>(this);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            const std::string key = "t" + std::to_string(r) + std::to_string(c);
            const CBaseParameter* p = self->FindParameter(key.c_str());
            double v = GetLongParamValueAt(p, frame, GetDuration());
            v = std::isnan(v) ? 0.0 : std::clamp(v, -255000.0, 255000.0);
            m[r][c] = float(v / 1000);
        }
    return m;
}

void CColorTwistEffect::DrawAdjustments(CBufferedImage& source) {
    const auto m = MatrixAt(CurrentFrame());
    auto pass = Pass(1004, "GL_SHADER_COLORTWIST", &m_ShaderText, KernelContext());
    pass.vectors = {{"v3Blue", m[0][0], m[1][0], m[2][0]},
                    {"v3Green", m[0][1], m[1][1], m[2][1]},
                    {"v3Red", m[0][2], m[1][2], m[2][2]},
                    {"v3C", m[0][3] / 255, m[1][3] / 255, m[2][3] / 255}};
    float matrix[3][4];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            matrix[r][c] = m[r][c];
    qc::effects::DrawAdjustment(
        *this, source,
        {"CColorTwistEffect", "ColorTwist effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustColorTwist(t, k, matrix);
         }});
}

// ---- equalize, histogram equalization, grayscale ------------------------------------------------

namespace {

const FMTID kGrayscaleSection = {
    0x78584FB2, 0x4E9A, 0x42E1, {0xB1, 0xA0, 0x46, 0xB5, 0x62, 0xE1, 0xC2, 0xA4}};
constexpr std::array kEqHistParams{Long("Levels", 20313, "Levels", 255, 0, 255)};

} // namespace

CEqualizeEffect::CEqualizeEffect()
    : CEffectMember(1108, Category("EqualizeSettings", 0, "Equalize effect settings")) {}

void CEqualizeEffect::DrawAdjustments(CBufferedImage& source) {
    const auto pass = Pass(1005, "GL_SHADER_EQUALIZE", &m_ShaderText, KernelContext());
    qc::effects::DrawAdjustment(
        *this, source,
        {"CEqualizeEffect", "Equalize effect", &pass,
         [](const int* t, EffectKernelParams& k) { CEffectsDrawHelper::AdjustEqualize(t, k); }});
}

CEqualizeHistogramEffect::CEqualizeHistogramEffect()
    : CEffectMember(
          1121, Category("EqualizeHistogramSettings", 28350, "Equalize histogram effect settings"),
          1) {
    qc::effects::CreateEffectParameters(*this, kEqHistParams);
}

void CEqualizeHistogramEffect::DrawAdjustments(CBufferedImage& source) {
    const double levels = ValueAt(FindParameter("Levels"));
    const bool gl =
        qc::GetEffectiveProcessingMode(RequestedProcessingMode(), this) == qc::kProcessingOpenGL;
    // Both paths measure the frame on the CPU.
    if (!qc::effects::BindSourceView(*this, source)) {
        GetBufferedImage().Release();
        return;
    }
    std::vector<float> table(256);
    auto pass = Pass(1030, "GL_SHADER_EQHIST", &m_ShaderText, KernelContext());
    pass.table = &table;
    if (gl) {
        const int threads = 0;
        CEffectsDrawHelper::AdjustEqualizeHistogram(&threads, KernelContext(), levels,
                                                    table.data());
    }
    qc::effects::DrawAdjustment(*this, source,
                                {"CEqualizeHistogramEffect", "EqHistogram effect",
                                 gl ? &pass : nullptr, [&](const int* t, EffectKernelParams& k) {
                                     CEffectsDrawHelper::AdjustEqualizeHistogram(t, k, levels,
                                                                                 nullptr);
                                 }});
}

CGrayscaleEffect::CGrayscaleEffect()
    : CEffectMember(1107, Category("GrayscaleSettings", 26370, "Grayscale effect settings")) {
    AddEnum(*this, "GrayscaleMode", 26371, "Grayscale mode", 2,
            {{26373, 0}, {26374, 1}, {26375, 2}});
}

bool CGrayscaleEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kGrayscaleSection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t desaturate = 0;
    if (section.ReadInt("Desaturate", &desaturate)) {
        if (CBaseParameter* p = FindParameter("GrayscaleMode"))
            p->SetKeyValue(0, std::int32_t(desaturate != 0 ? 1 : 2));
    } else {
        (void)LoadLegacyParameters(section);
    }
    return true;
}

void CGrayscaleEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "EffectTransparent") {
        CAdjustmentsEffect::SetProperty(name, value);
        return;
    }
    if (name == "Desaturate")
        if (CBaseParameter* p = FindParameter("GrayscaleMode"))
            p->SetKeyValue(0, std::int32_t((IntegerOf(value) & 0xFFFF) != 0 ? 1 : 2));
    value = std::monostate{};
}

void CGrayscaleEffect::DrawAdjustments(CBufferedImage& source) {
    const std::int32_t mode = EnumAt(*this, "GrayscaleMode");
    auto pass = Pass(1000, "GL_SHADER_GRAYSCALE", &m_ShaderText, KernelContext());
    pass.ints = {{"iMode", mode}};
    qc::effects::DrawAdjustment(
        *this, source,
        {"CGrayscaleEffect", "Grayscale effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustGrayscale(t, k, mode);
         }});
}

// ---- registration -------------------------------------------------------------------------------

void RegisterToneEffectClasses(CObjectFactory& factory) {
    auto add = [&](int id, auto make) {
        factory.Register(id, [make] { return static_cast<CBaseObject*>(make()); });
    };
    add(1100, [] { return new CAutoLevelsEffect(); });
    add(1101, [] { return new CAutoContrastEffect(); });
    add(1114, [] { return new CAutoGammaEffect(); });
    add(1115, [] { return new CAutoGammaInvEffect(); });
    add(1102, [] { return new CBrightnessContrastGammaEffect(); });
    add(1103, [] { return new CRGBCorrectionEffect(); });
    add(1109, [] { return new CColorizeEffect(); });
    add(1117, [] { return new CColorQuantizationEffect(); });
    add(1124, [] { return new CColorTwistEffect(); });
    add(1108, [] { return new CEqualizeEffect(); });
    add(1121, [] { return new CEqualizeHistogramEffect(); });
    add(1107, [] { return new CGrayscaleEffect(); });
}
