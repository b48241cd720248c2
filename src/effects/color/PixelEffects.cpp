#include "effects/color/PixelEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/color/ColorAdjustments.h"
#include "effects/color/ColorEffectHelpers.h"
#include "gl/device/OpenGL.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/EffectHelpers.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::effects::color;
using qc::effects::EffectParam;
using qc::pixel::CEffectsDrawHelper;
using qc::pixel::EffectKernelParams;

namespace {

// The hue reduced into [0, 360).
double HuePrime(double hue) {
    if (!std::isfinite(hue))
        return 0;
    double h = hue - std::trunc(hue / 360) * 360;
    return h < 0 ? h + 360 : h;
}

// The saturation factor of a curve value: −50 removes the saturation, 0 keeps it, 50 triples it.
double CurveFactor(double y) {
    return (y > 0 ? 2 * y : y) / 50 + 1;
}

double HueCurveCallback(void* context, std::int32_t k) {
    return (*static_cast<const std::array<double, 256>*>(context))[std::size_t(k & 255)];
}

// The curve's output for input i minus i (0 without the curve); slot 0 is the master.
double CurveCallback(void* context, std::int32_t slot, std::int32_t i) {
    const CBaseParameter* curve = static_cast<const CBaseCurve*>(context)->GetCurve(slot);
    return curve ? GetLongParamCurveAt(curve, i, 255) - i : 0.0;
}

bool SmallUniformSpace() {
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    return device && device->MaxFragmentUniformComponents() < 1024;
}

} // namespace

// ---- hue curve ----------------------------------------------------------------------------------

bool CHueCurveEffect::PrepareCurve() {
    if (m_HueCurve.empty())
        return false;
    const auto table = BuildHueCurve(m_HueCurve, 6);
    for (std::size_t i = 0; i < 256; ++i)
        m_Curve[i] = std::isfinite(table[i]) ? table[i] : 0.0;
    return true;
}

std::vector<float> CHueCurveEffect::SaturationTable(double scale) const {
    std::vector<float> t(256);
    for (std::size_t i = 0; i < 256; ++i)
        t[i] = float(CurveFactor(m_Curve[i]) * scale);
    return t;
}

bool CHueCurveEffect::LoadCurve(CStorageReader& storage, const FMTID& fmtid, const char* prefix) {
    CPropertiesReader section = storage.OpenProperties(fmtid);
    if (section.IsPropertiesFailed())
        return true;
    const std::string p = prefix;
    std::int32_t count = 0;
    (void)section.ReadInt(p + "PointsCount", &count);
    count = std::clamp(count, 0, kMaxHSLCurvePoints);
    for (std::int32_t n = 0; n < count; ++n) {
        const std::string i = std::to_string(n);
        HSLCurvePoint pt;
        (void)section.ReadInt(p + "CPoint" + i, &pt.C);
        (void)section.ReadInt(p + "VPoint" + i, &pt.V);
        (void)section.ReadInt(p + "EPoint" + i, &pt.E);
        (void)section.ReadDouble(p + "XPoint" + i, &pt.X);
        (void)section.ReadDouble(p + "YPoint" + i, &pt.Y);
        if (!std::isfinite(pt.X))
            pt.X = 0;
        if (!std::isfinite(pt.Y))
            pt.Y = 0;
        m_HueCurve.push_back(pt);
    }
    section.CloseProperties();
    return true;
}

bool CHueCurveEffect::SaveCurve(CStorageWriter& storage, const FMTID& fmtid, const char* prefix,
                                CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(fmtid);
    bool ok = !section.IsPropertiesFailed();
    if (ok) {
        const std::string p = prefix;
        ok = section.WriteInt(p + "PointsCount", std::int32_t(m_HueCurve.size()));
        for (std::size_t n = 0; n < m_HueCurve.size(); ++n) {
            const std::string i = std::to_string(n);
            const HSLCurvePoint& pt = m_HueCurve[n];
            ok = section.WriteInt(p + "CPoint" + i, pt.C) && ok;
            ok = section.WriteInt(p + "VPoint" + i, pt.V) && ok;
            ok = section.WriteInt(p + "EPoint" + i, pt.E) && ok;
            ok = section.WriteDouble(p + "XPoint" + i, pt.X) && ok;
            ok = section.WriteDouble(p + "YPoint" + i, pt.Y) && ok;
        }
    }
    ok = CAdjustmentsEffect::Save(storage, context) && ok;
    section.CloseProperties();
    return ok;
}

void CHueCurveEffect::CopyCurve(const CDiagramEntity* source, std::string_view className) {
    const auto* other = dynamic_cast<const CHueCurveEffect*>(source);
    if (other && other != this && other->IsKindOf(className))
        m_HueCurve = other->m_HueCurve;
}

// ---- hue/saturation/lightness and value ---------------------------------------------------------

namespace {

const FMTID kHSLSection = {
    0xE7886BE1, 0x0416, 0x4C23, {0x9B, 0x95, 0x45, 0x9A, 0x64, 0x04, 0xE0, 0xC6}};
const FMTID kHSVSection = {
    0x2221EFB8, 0xF663, 0x47E7, {0xA7, 0x2E, 0x5B, 0x69, 0x22, 0x3B, 0x9D, 0x84}};
constexpr std::array kHSLParams{Long("HLevels", 26381, "Hue levels", 0, 0, 360),
                                Long("SLevels", 26382, "Saturation levels", 100, 0, 1000),
                                Long("LLevels", 26383, "Lightness levels", 100, 0, 1000)};
constexpr std::array kHSVParams{Long("HLevels", 26381, "Hue levels", 0, 0, 360),
                                Long("SLevels", 26382, "Saturation levels", 100, 0, 1000),
                                Long("VLevels", 26391, "Value levels", 100, 0, 1000)};
constexpr std::array kHSLPairs{qc::effects::LegacyPair{"HBegLevel", "HEndLevel", "HLevels"},
                               qc::effects::LegacyPair{"SBegLevel", "SEndLevel", "SLevels"},
                               qc::effects::LegacyPair{"LBegLevel", "LEndLevel", "LLevels"}};
constexpr std::array kHSVPairs{qc::effects::LegacyPair{"HBegLevel", "HEndLevel", "HLevels"},
                               qc::effects::LegacyPair{"SBegLevel", "SEndLevel", "SLevels"},
                               qc::effects::LegacyPair{"VBegLevel", "VEndLevel", "VLevels"}};

} // namespace

CHueSaturationLigthnessEffect::CHueSaturationLigthnessEffect()
    : CEffectMember(1105, Category("HSLSettings", 26380, "HSL effect settings")) {
    qc::effects::CreateEffectParameters(*this, kHSLParams);
    m_DataTexture = SmallUniformSpace();
}

bool CHueSaturationLigthnessEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    (void)qc::effects::LoadLegacyPairs(*this, storage, kHSLSection, kHSLPairs);
    return LoadCurve(storage, kHSLSection, "HSLCurve");
}

bool CHueSaturationLigthnessEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    return SaveCurve(storage, kHSLSection, "HSLCurve", context);
}

void CHueSaturationLigthnessEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    CopyCurve(source, kClassName);
}

void CHueSaturationLigthnessEffect::DrawAdjustments(CBufferedImage& source) {
    const double hue = ValueAt(FindParameter("HLevels")), s = ValueAt(FindParameter("SLevels")),
                 l = ValueAt(FindParameter("LLevels"));
    const bool curve = PrepareCurve();
    auto pass = Pass(1006, m_DataTexture ? "GL_SHADER_HSL_DATA" : "GL_SHADER_HSL", &m_ShaderText,
                     KernelContext());
    pass.ints = {{"iMode", curve ? 1 : 0}};
    pass.vectors = {{"v3HSL", float(HuePrime(hue) / 360), float(s / 100), float(l / 100)}};
    std::vector<float> table;
    if (curve) {
        table = SaturationTable(m_DataTexture ? 0.25 : s / 100);
        pass.table = &table;
        pass.tableRows = 1;
        pass.dataWidth = m_DataTexture ? 256 : 0;
    }
    void* context = curve ? &m_Curve : nullptr;
    qc::effects::DrawAdjustment(*this, source,
                                {kClassName, "HueSaturationLightness effect", &pass,
                                 [&](const int* t, EffectKernelParams& k) {
                                     CEffectsDrawHelper::AdjustHueSaturationLightness(
                                         t, k, hue, s, l, context,
                                         curve ? &HueCurveCallback : nullptr);
                                 }});
}

CHueSaturationValueEffect::CHueSaturationValueEffect()
    : CEffectMember(1104, Category("HSVSettings", 26390, "HSV effect settings")) {
    qc::effects::CreateEffectParameters(*this, kHSVParams);
}

bool CHueSaturationValueEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    (void)qc::effects::LoadLegacyPairs(*this, storage, kHSVSection, kHSVPairs);
    return LoadCurve(storage, kHSVSection, "HSVCurve");
}

bool CHueSaturationValueEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    return SaveCurve(storage, kHSVSection, "HSVCurve", context);
}

void CHueSaturationValueEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    CopyCurve(source, kClassName);
}

void CHueSaturationValueEffect::DrawAdjustments(CBufferedImage& source) {
    const double hue = ValueAt(FindParameter("HLevels")), s = ValueAt(FindParameter("SLevels")),
                 v = ValueAt(FindParameter("VLevels"));
    const bool curve = PrepareCurve();
    // The shader's values at the precision of the CPU path.
    const float h8 = std::floor(float(HuePrime(hue) / 360 * 255)) / 255;
    const float s8 = std::floor(float(s / 100 * 256)) / 256;
    const float v8 = std::floor(float(v / 100 * 256)) / 256;
    auto pass = Pass(1024, "GL_SHADER_HSV", &m_ShaderText, KernelContext());
    pass.ints = {{"iMode", curve ? 1 : 0}};
    pass.vectors = {{"v3HSV", h8, s8, v8}};
    std::vector<float> table;
    if (curve) {
        table = SaturationTable(s8);
        pass.table = &table;
        pass.tableRows = 1;
    }
    void* context = curve ? &m_Curve : nullptr;
    qc::effects::DrawAdjustment(
        *this, source, {kClassName, "HSV effect", &pass, [&](const int* t, EffectKernelParams& k) {
                            CEffectsDrawHelper::AdjustHueSaturationValue(
                                t, k, hue, s, v, context, curve ? &HueCurveCallback : nullptr);
                        }});
}

// ---- inverse, negative, parabolize, posterize ---------------------------------------------------

namespace {

constexpr std::array kInverseParams{Long("Levels", 26421, "Threshold levels", 128, 0, 255)};
constexpr std::array kPosterizeParams{Long("Levels", 26401, "Posterize levels", 2, 2, 255)};
const FMTID kPosterizeSection = {
    0x5D433214, 0xD83E, 0x4B54, {0x88, 0x3B, 0x25, 0x99, 0x08, 0xFE, 0xDD, 0xD0}};
constexpr std::array kLevelsPair{qc::effects::LegacyPair{"BegLevel", "EndLevel", "Levels"}};

} // namespace

CInverseEffect::CInverseEffect()
    : CEffectMember(1122, Category("InverseSettings", 26960, "Inverse effect settings")) {
    qc::effects::CreateEffectParameters(*this, kInverseParams);
}

void CInverseEffect::DrawAdjustments(CBufferedImage& source) {
    const int t = int(std::lround(ValueAt(FindParameter("Levels"))));
    auto pass = Pass(1016, "GL_SHADER_INVERSE", &m_ShaderText, KernelContext());
    const float v = float(2 * t) / 255;
    pass.vectors = {{"v3T", v, v, v}};
    qc::effects::DrawAdjustment(*this, source,
                                {kClassName, "CInverseEffect::DrawAdjustments", &pass,
                                 [&](const int* th, EffectKernelParams& k) {
                                     CEffectsDrawHelper::AdjustInverse(th, k, t);
                                 }});
}

CNegativeEffect::CNegativeEffect()
    : CEffectMember(1113, Category("NegativeSettings", 26969, "Negative effect settings")),
      m_Table(256) {
    for (int i = 0; i < 256; ++i)
        m_Table[std::size_t(i)] = float(255 - i) / 255;
}

void CNegativeEffect::DrawAdjustments(CBufferedImage& source) {
    auto pass = Pass(1015, "GL_SHADER_NEGATIVE", &m_ShaderText, KernelContext());
    pass.table = &m_Table;
    pass.tableRows = 1;
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "Negative effect", &pass,
         [](const int* t, EffectKernelParams& k) { CEffectsDrawHelper::AdjustNegative(t, k); }});
}

CParabolizeEffect::CParabolizeEffect()
    : CEffectMember(1123, Category("ParabolizeSettings", 28370, "Parabolize effect settings")) {
    AddEnum(*this, "ParabolizeMode", 20300, "Mode", 0, {{28371, 0}, {28372, 1}});
}

void CParabolizeEffect::DrawAdjustments(CBufferedImage& source) {
    const int mode = EnumAt(*this, "ParabolizeMode") == 0 ? 0 : 1;
    auto pass = Pass(1017, "GL_SHADER_PARAB", &m_ShaderText, KernelContext());
    pass.floats = {{"fMode", float(mode)}};
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "Parabolize effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustParabolize(t, k, mode);
         }});
}

CPosterizeEffect::CPosterizeEffect()
    : CEffectMember(1110, Category("PosterizeSettings", 26400, "Posterize effect settings")) {
    qc::effects::CreateEffectParameters(*this, kPosterizeParams);
}

bool CPosterizeEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    return qc::effects::LoadLegacyPairs(*this, storage, kPosterizeSection, kLevelsPair);
}

void CPosterizeEffect::DrawAdjustments(CBufferedImage& source) {
    const double levels = std::clamp(ValueAt(FindParameter("Levels")), 2.0, 255.0);
    auto pass = Pass(1019, "GL_SHADER_POSTERIZE", &m_ShaderText, KernelContext());
    pass.floats = {{"fL", float(levels)}, {"fK", float(levels - 1)}};
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "Posterize effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustPosterize(t, k, levels);
         }});
}

// ---- reduce bits, sepia, solarize ---------------------------------------------------------------

namespace {

const FMTID kReduceBitsSection = {
    0x2F351B4A, 0xF133, 0x4186, {0xAC, 0x19, 0x31, 0xEA, 0x0F, 0x4A, 0x2B, 0x70}};
constexpr std::array kReduceBitsParams{Long("Noise", 27301, "Noise", 0, 0, 100, 0, "%"),
                                       Long("Levels", 27302, "Levels", 8, 2, 256)};
constexpr std::array kSepiaParams{Long("Levels", 20313, "Sepia levels", 34, 0, 128)};
constexpr std::array kSolarizeParams{Long("Levels", 20313, "Solarize levels", 128, 0, 255)};

} // namespace

CReduceBitsEffect::CReduceBitsEffect()
    : CEffectMember(1116, Category("ReducingBitSettings", 27300, "Reducing bit effect settings"),
                    -1) {
    AddEnum(*this, "DitherType", 27303, "Dither type", 0,
            {{27304, 0}, {27305, 1}, {27306, 2}, {27307, 3}, {27308, 4}});
    qc::effects::CreateEffectParameters(*this, kReduceBitsParams);
}

bool CReduceBitsEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kReduceBitsSection);
    if (!section.IsPropertiesFailed())
        (void)LoadLegacyParameters(section);
    return true;
}

void CReduceBitsEffect::DrawAdjustments(CBufferedImage& source) {
    const int dither = std::clamp(EnumAt(*this, "DitherType"), 0, 4);
    const int noise = GetLongParamIntAt(FindParameter("Noise"), CurrentFrame(), GetDuration());
    const int levels = GetLongParamIntAt(FindParameter("Levels"), CurrentFrame(), GetDuration());
    bool written = false;
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "ReduceBits effect", nullptr, [&](const int* t, EffectKernelParams& k) {
             written = CEffectsDrawHelper::AdjustReduceBits(t, k, dither, noise, levels);
         }});
    // The fresh own image holds nothing the picture could show: the source passes through.
    if (!written)
        GetBufferedImage().Release();
}

CSepiaEffect::CSepiaEffect()
    : CEffectMember(1119, Category("SepiaSettings", 28330, "Sepia effect settings")) {
    AddEnum(*this, "GrayscaleMode", 26371, "Grayscale mode", 2,
            {{26373, 0}, {26374, 1}, {26375, 2}});
    qc::effects::CreateEffectParameters(*this, kSepiaParams);
}

void CSepiaEffect::DrawAdjustments(CBufferedImage& source) {
    const int mode = EnumAt(*this, "GrayscaleMode");
    const double level = ValueAt(FindParameter("Levels"));
    auto pass = Pass(1018, "GL_SHADER_SEPIA", &m_ShaderText, KernelContext());
    pass.ints = {{"iMode", mode}};
    pass.vectors = {{"v3Add", float(2 * level / 255), float(level / 255), 0.0f}};
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "Sepia effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustSepia(t, k, std::clamp(mode, 0, 2), level);
         }});
}

CSolarizeEffect::CSolarizeEffect()
    : CEffectMember(1120, Category("SolarizeSettings", 28340, "Solarize effect settings")) {
    AddEnum(*this, "SolarizeMode", 20300, "Mode", 0, {{28341, 0}, {28342, 1}});
    qc::effects::CreateEffectParameters(*this, kSolarizeParams);
}

void CSolarizeEffect::DrawAdjustments(CBufferedImage& source) {
    const int mode = EnumAt(*this, "SolarizeMode") == 0 ? 0 : 1;
    const double level = std::clamp(ValueAt(FindParameter("Levels")), 0.0, 255.0);
    auto pass = Pass(1020, "GL_SHADER_SOLARIZE", &m_ShaderText, KernelContext());
    pass.ints = {{"iMode", mode}};
    pass.floats = {{"fLevel", float(level / 255)}};
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "Solarize effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustSolarize(t, k, mode, level);
         }});
}

// ---- temperature, threshold, black and white ----------------------------------------------------

namespace {

const FMTID kTemperatureSection = {
    0x94B096EE, 0x09B1, 0x456E, {0xAE, 0x4E, 0x71, 0xBF, 0x21, 0xF0, 0x2C, 0xAE}};
const FMTID kThresholdSection = {
    0xFDF49F13, 0x4254, 0x4296, {0xBE, 0x86, 0x5D, 0x43, 0x79, 0x23, 0x7B, 0xF6}};
constexpr std::array kTemperatureParams{
    Long("Levels", 26411, "Temperature levels", 100, -255, 255)};
constexpr std::array kThresholdParams{
    Long("RedLevelGT", 27340, "Red level GT", 128, 0, 255),
    Long("RedValueGT", 27344, "Red value GT", 255, 0, 255),
    Long("GreenLevelGT", 27341, "Green level GT", 128, 0, 255),
    Long("GreenValueGT", 27345, "Green value GT", 255, 0, 255),
    Long("BlueLevelGT", 27342, "Blue level GT", 128, 0, 255),
    Long("BlueValueGT", 27346, "Blue value GT", 255, 0, 255),
    Long("AlfaLevelGT", 27343, "Alfa level GT", 255, 0, 255),
    Long("AlfaValueGT", 27347, "Alfa value GT", 255, 0, 255),
    Long("RedLevelLT", 27348, "Red level LT", 128, 0, 255),
    Long("RedValueLT", 27352, "Red value LT", 0, 0, 255),
    Long("GreenLevelLT", 27349, "Green level LT", 128, 0, 255),
    Long("GreenValueLT", 27353, "Green value LT", 0, 0, 255),
    Long("BlueLevelLT", 27350, "Blue level LT", 128, 0, 255),
    Long("BlueValueLT", 27354, "Blue value LT", 0, 0, 255),
    Long("AlfaLevelLT", 27351, "Alfa level LT", 0, 0, 255),
    Long("AlfaValueLT", 27355, "Alfa value LT", 0, 0, 255),
};
constexpr const char* kChannels[4] = {"Red", "Green", "Blue", "Alfa"};
constexpr std::array kBlackAndWhiteParams{Long("Levels", 20315, "Threshold levels", 128, 0, 255)};

} // namespace

CTemperatureEffect::CTemperatureEffect()
    : CEffectMember(1112, Category("TemperatureSettings", 26410, "Temperature effect settings")) {
    qc::effects::CreateEffectParameters(*this, kTemperatureParams);
}

bool CTemperatureEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    return qc::effects::LoadLegacyPairs(*this, storage, kTemperatureSection, kLevelsPair);
}

void CTemperatureEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "Levels" && std::holds_alternative<std::int32_t>(value)) {
        const std::int32_t v = std::get<std::int32_t>(value);
        qc::effects::SetStartEndValues(FindParameter("Levels"), v, v);
    }
    value = std::monostate{};
}

void CTemperatureEffect::DrawAdjustments(CBufferedImage& source) {
    const double level = ValueAt(FindParameter("Levels"));
    auto pass = Pass(1007, "GL_SHADER_TEMPERATURE", &m_ShaderText, KernelContext());
    pass.floats = {{"fLevels", float(level / 255)}};
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "Temperature effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustTemperature(t, k, level);
         }});
}

CThresholdEffect::CThresholdEffect()
    : CEffectMember(1118, Category("ThresholdSettings", 26420, "Threshold effect settings")) {
    AddEnum(*this, "GrayscaleMode", 26371, "Grayscale mode", -1,
            {{26372, -1}, {26373, 0}, {26374, 1}, {26375, 2}});
    AddEnum(*this, "Mode", 27330, "Compare operation", 1,
            {{27331, 0}, {27332, 1}, {27333, 2}, {27334, 3}, {27335, 4}, {27336, 5}});
    qc::effects::CreateEffectParameters(*this, kThresholdParams);
}

bool CThresholdEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kThresholdSection);
    if (!section.IsPropertiesFailed())
        (void)LoadLegacyParameters(section);
    return true;
}

void CThresholdEffect::UpdateItemStates() {
    const int m = EnumAt(*this, "Mode");
    const bool levelGT = m >= 0 && m <= 3, levelLT = m == 0 || m == 1 || m == 4 || m == 5,
               valueGT = m == 1 || m == 3, valueLT = m == 1 || m == 5;
    for (const char* channel : kChannels) {
        const std::string c = channel;
        SetParameterItemHidden(FindParameter(c + "LevelGT"), !levelGT);
        SetParameterItemHidden(FindParameter(c + "ValueGT"), !valueGT);
        SetParameterItemHidden(FindParameter(c + "LevelLT"), !levelLT);
        SetParameterItemHidden(FindParameter(c + "ValueLT"), !valueLT);
    }
}

void CThresholdEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    UpdateItemStates();
}

bool CThresholdEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    if (CBaseParameter* mode = FindParameter("Mode"); mode && mode->IsChanged())
        UpdateItemStates();
    return result;
}

bool CThresholdEffect::ResultOpaque(int m, bool source, int levelGT, int valueGT, int levelLT,
                                    int valueLT) {
    switch (m) {
    case 0:
        return source && levelGT == 255 && (levelLT == 0 || levelLT == 255);
    case 1:
        if (levelGT < 255 && valueGT < 255)
            return false;
        [[fallthrough]];
    case 5:
        return source && (levelLT == 0 || valueLT == 255);
    case 2:
        return source && levelGT == 255;
    case 3:
        return source && (levelGT == 255 || valueGT == 255);
    case 4:
        return source && !(levelLT >= 1 && levelLT <= 254);
    default:
        return source;
    }
}

void CThresholdEffect::DrawAdjustments(CBufferedImage& source) {
    const int gray = std::clamp(EnumAt(*this, "GrayscaleMode"), -1, 2);
    const int mode = EnumAt(*this, "Mode");
    qc::pixel::ThresholdLevels levels;
    auto at = [&](const std::string& key) {
        return std::clamp(GetLongParamIntAt(FindParameter(key), CurrentFrame(), GetDuration()), 0,
                          255);
    };
    for (int c = 0; c < 4; ++c) {
        const std::string ch = kChannels[c];
        levels.levelGT[c] = at(ch + "LevelGT");
        levels.valueGT[c] = at(ch + "ValueGT");
        levels.levelLT[c] = at(ch + "LevelLT");
        levels.valueLT[c] = at(ch + "ValueLT");
    }
    auto pass = Pass(1021, "GL_SHADER_TRESHOLD", &m_ShaderText, KernelContext());
    pass.ints = {{"iMode", mode}, {"iGray", gray}};
    // The four columns (GT levels, LT levels, GT values, LT values) of red, green, blue, alpha.
    std::vector<float> columns(16);
    for (int c = 0; c < 4; ++c) {
        columns[std::size_t(c)] = float(levels.levelGT[c]) / 255;
        columns[std::size_t(4 + c)] = float(levels.levelLT[c]) / 255;
        columns[std::size_t(8 + c)] = float(levels.valueGT[c]) / 255;
        columns[std::size_t(12 + c)] = float(levels.valueLT[c]) / 255;
    }
    pass.table = &columns;
    pass.tableRows = 1;
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "Treshold effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustThreshold(t, k, mode, gray, levels);
         }});
    CBufferedImage& own = GetBufferedImage();
    if (ImageHoldsPicture(own))
        own.SetOpaque(ResultOpaque(mode, source.IsOpaque(), levels.levelGT[3], levels.valueGT[3],
                                   levels.levelLT[3], levels.valueLT[3]));
}

CBlackAndWhiteEffect::CBlackAndWhiteEffect()
    : CEffectMember(1111,
                    Category("BlackAndWhiteSettings", 28360, "Black and white effect settings")) {
    AddEnum(*this, "GrayscaleMode", 26371, "Grayscale mode", 2,
            {{26373, 0}, {26374, 1}, {26375, 2}});
    qc::effects::CreateEffectParameters(*this, kBlackAndWhiteParams);
}

void CBlackAndWhiteEffect::DrawAdjustments(CBufferedImage& source) {
    const int gray = std::clamp(EnumAt(*this, "GrayscaleMode"), 0, 2);
    const int level = int(std::lround(ValueAt(FindParameter("Levels"))));
    auto pass = Pass(1001, "GL_SHADER_BLACKWHITE", &m_ShaderText, KernelContext());
    pass.ints = {{"iMode", gray}};
    pass.floats = {{"fLevel", float(level + 1)}};
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "BlackAndWhite effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustBlackAndWhite(t, k, level, gray);
         }});
}

// ---- YUV ----------------------------------------------------------------------------------------

namespace {

const FMTID kYUVSection = {
    0x4F1CDE3D, 0x2282, 0x43F1, {0x99, 0x59, 0xBE, 0x0B, 0x27, 0xE9, 0x9B, 0x5D}};
constexpr std::array kYUVParams{
    Long("YMultiplier", 26434, "Y multiplier", 1000, 0, 255000, 1000),
    Long("YLevels", 26431, "Y levels", 0, -255, 255),
    Long("UMultiplier", 26435, "U multiplier", 1000, 0, 255000, 1000),
    Long("ULevels", 26432, "U levels", 0, -255, 255),
    Long("VMultiplier", 26436, "V multiplier", 1000, 0, 255000, 1000),
    Long("VLevels", 26433, "V levels", 0, -255, 255),
};
constexpr std::array kYUVPairs{qc::effects::LegacyPair{"YBegLevel", "YEndLevel", "YLevels"},
                               qc::effects::LegacyPair{"UBegLevel", "UEndLevel", "ULevels"},
                               qc::effects::LegacyPair{"VBegLevel", "VEndLevel", "VLevels"}};

} // namespace

CYUVEffect::CYUVEffect()
    : CEffectMember(1106, Category("YUVSettings", 26430, "YUV effect settings")) {
    qc::effects::CreateEffectParameters(*this, kYUVParams);
    m_DataTexture = SmallUniformSpace();
}

bool CYUVEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    (void)qc::effects::LoadLegacyPairs(*this, storage, kYUVSection, kYUVPairs);
    CPropertiesReader section = storage.OpenProperties(kYUVSection);
    if (!section.IsPropertiesFailed())
        (void)m_Curves.LoadCurve(storage, section, "YUVCurve", 0);
    return true;
}

bool CYUVEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(kYUVSection);
    if (!section.IsPropertiesFailed())
        section.UpdatePropertiesResult(m_Curves.SaveCurve(storage, section, "YUVCurve"));
    const bool ok = CAdjustmentsEffect::Save(storage, context);
    const bool result = section.UpdatePropertiesResult(ok);
    section.CloseProperties();
    return result;
}

void CYUVEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    if (const auto* other = dynamic_cast<const CYUVEffect*>(source); other && other != this)
        m_Curves.CopyFrom(other->m_Curves);
}

void CYUVEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    // The curve control belongs to the editor page; until it hosts one, each curve is a plain row.
    CBaseParameter* settings = FindParameter("YUVSettings");
    for (int slot = 0; slot < CBaseCurve::kSlotCount; ++slot)
        if (CBaseParameter* curve = m_Curves.GetCurve(slot)) {
            curve->SetOwner(settings);
            curve->CreateGridItem(context);
        }
}

int CYUVEffect::ShaderMode() const {
    if (m_Curves.GetCurve(0))
        return 2;
    for (const char* key : {"YMultiplier", "UMultiplier", "VMultiplier"})
        if (std::lround(ValueAt(const_cast<CYUVEffect*>(this)->FindParameter(key))) != 1000)
            return 1;
    return 0;
}

void CYUVEffect::DrawAdjustments(CBufferedImage& source) {
    // The two conversions round even when nothing changes: at strength 0 the source passes on.
    if (KernelContext().opacity8 == 0) {
        GetBufferedImage().Release();
        return;
    }
    const double mY = ValueAt(FindParameter("YMultiplier")), oY = ValueAt(FindParameter("YLevels")),
                 mU = ValueAt(FindParameter("UMultiplier")), oU = ValueAt(FindParameter("ULevels")),
                 mV = ValueAt(FindParameter("VMultiplier")), oV = ValueAt(FindParameter("VLevels"));
    const int mode = ShaderMode();
    auto pass = Pass(1008, m_DataTexture ? "GL_SHADER_YUV_DATA" : "GL_SHADER_YUV", &m_ShaderText,
                     KernelContext());
    pass.ints = {{"iMode", mode}};
    pass.vectors = {{"v3YUVMul", float(mY / 1000), float(mU / 1000), float(mV / 1000)},
                    {"v3YUVOffset", float(oY / 255), float(oU / 255), float(oV / 255)}};
    std::vector<float> table;
    if (mode == 2) {
        const double m[3] = {mY, mU, mV}, o[3] = {oY, oU, oV};
        table.resize(768);
        for (int v = 0; v < 256; ++v)
            for (int ch = 0; ch < 3; ++ch) {
                const double x = v * m[ch] / 1000 + o[ch] + CurveCallback(&m_Curves, 0, v) +
                                 CurveCallback(&m_Curves, 1 + ch, v);
                const float r = float(std::clamp(std::round(x), 0.0, 255.0) / 255);
                // Triples per entry for the uniform array, rows per component for the texture.
                table[std::size_t(m_DataTexture ? ch * 256 + v : v * 3 + ch)] = r;
            }
        pass.table = &table;
        pass.tableRows = 3;
        pass.dataWidth = m_DataTexture ? 256 : 0;
    }
    void* context = mode == 2 ? &m_Curves : nullptr;
    qc::effects::DrawAdjustment(
        *this, source, {kClassName, "YUV effect", &pass, [&](const int* t, EffectKernelParams& k) {
                            CEffectsDrawHelper::AdjustYUV(t, k, mY, oY, mU, oU, mV, oV, context,
                                                          context ? &CurveCallback : nullptr);
                        }});
}

// ---- registration -------------------------------------------------------------------------------

void RegisterPixelEffectClasses(CObjectFactory& factory) {
    auto add = [&](int id, auto make) {
        factory.Register(id, [make] { return static_cast<CBaseObject*>(make()); });
    };
    add(1105, [] { return new CHueSaturationLigthnessEffect(); });
    add(1104, [] { return new CHueSaturationValueEffect(); });
    add(1122, [] { return new CInverseEffect(); });
    add(1113, [] { return new CNegativeEffect(); });
    add(1123, [] { return new CParabolizeEffect(); });
    add(1110, [] { return new CPosterizeEffect(); });
    add(1116, [] { return new CReduceBitsEffect(); });
    add(1119, [] { return new CSepiaEffect(); });
    add(1120, [] { return new CSolarizeEffect(); });
    add(1112, [] { return new CTemperatureEffect(); });
    add(1118, [] { return new CThresholdEffect(); });
    add(1111, [] { return new CBlackAndWhiteEffect(); });
    add(1106, [] { return new CYUVEffect(); });
}
