/*
 * Draws thirteen per-pixel colour effects. Each class joins a record of its identity with a table
 * of declared parameters, and its DrawAdjustments evaluates that table at the current frame, then
 * hands DrawAdjustment a shader pass and a CPU kernel call; bit reduction has a kernel only. Both
 * paths get the same settings in different scales, so a change to one has to be matched in the
 * other. The hue/saturation effects share the loading, saving and table building of
 * CHueCurveEffect, while YUV keeps a set of curves of its own. RegisterPixelEffectClasses makes
 * the classes known to the object factory.
 */
#include "effects/color/PixelEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/EffectRows.h"
#include "effects/color/ColorAdjustments.h"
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
using namespace qc::params;
using qc::effects::EffectPass;
using qc::pixel::CEffectsDrawHelper;
using qc::pixel::EffectKernelParams;

namespace {

// The hue reduced into [0, 360).
double HuePrime(double hue) {
    // A hue that is infinite or not a number would spread through the remainder below, so it
    // counts as 0.
    if (!std::isfinite(hue))
        return 0;
    // Removes whole turns towards zero, so a negative hue keeps its sign and needs one more turn:
    // 750 loses 720 and gives 30, while -30 loses nothing and becomes 330.
    double h = hue - std::trunc(hue / 360) * 360;
    return h < 0 ? h + 360 : h;
}

// The saturation factor of a curve value: −50 removes the saturation, 0 keeps it, 50 triples it.
double CurveFactor(double y) {
    // The positive side is twice as steep: 25 gives 2, while -25 gives 0.5.
    return (y > 0 ? 2 * y : y) / 50 + 1;
}

// Hands the CPU kernel one raw curve value; the context must point at the 256 doubles of m_Curve.
// The mask makes the index wrap like the hue itself, so 256 reads entry 0 and -1 reads entry 255.
// The shader gets factors from SaturationTable instead of these raw values.
double HueCurveCallback(void* context, std::int32_t k) {
    return (*static_cast<const std::array<double, 256>*>(context))[std::size_t(k & 255)];
}

// The curve's output for input i minus i (0 without the curve); slot 0 is the master.
double CurveCallback(void* context, std::int32_t slot, std::int32_t i) {
    // The context comes in as a plain pointer and is cast without a check, so the caller must pass
    // the address of a curve set and never null.
    const CBaseParameter* curve = static_cast<const CBaseCurve*>(context)->GetCurve(slot);
    // Returning the difference lets the caller add several curves together: a curve that maps 100
    // to 130 gives 30, and one that maps each input to itself gives 0.
    return curve ? GetLongParamCurveAt(curve, i, 255) - i : 0.0;
}

using namespace qc::effects::rows;
// Shared by the sepia and the black and white tables. The threshold effect has its own list,
// because it also offers -1.
constexpr ParamChoice kGrayscaleModes[] = {ChoiceId(26373, 0), ChoiceId(26374, 1),
                                           ChoiceId(26375, 2)};

// True when the running device has fewer than 1024 uniform components for fragment shaders. The
// YUV table alone takes 768 of them, so such a device gets its tables through a data texture.
// Without a running device the answer is false. The effects ask in their constructors, so the
// choice holds for the life of the object.
bool SmallUniformSpace() {
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    return device && device->MaxFragmentUniformComponents() < 1024;
}

} // namespace

// ---- hue curve ----------------------------------------------------------------------------------

bool CHueCurveEffect::PrepareCurve() {
    // Turns the curve's points into the 256 values of m_Curve. Without points it returns false and
    // leaves m_Curve as it was, so callers must look at the result before they use the array.
    if (m_HueCurve.empty())
        return false;
    const auto table = BuildHueCurve(m_HueCurve, 6);
    // A value that isn't finite becomes 0, which CurveFactor turns into 1, so that hue keeps its
    // saturation.
    for (std::size_t i = 0; i < 256; ++i)
        m_Curve[i] = std::isfinite(table[i]) ? table[i] : 0.0;
    return true;
}

// Adds the page for the curve's points below the settings row. The base fills the grid first,
// because the settings row's grid item is needed as the parent. Without a settings row, or without
// its parameter, no page is added.
void CHueCurveEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    CBaseParameter* settings = m_SettingsRow ? Declared(*m_SettingsRow) : nullptr;
    GridPageRowSpec page;
    page.page = 310;
    page.mode = m_PageMode;
    // The page gets the address of the member, not a copy, so it works directly on this effect's
    // points.
    page.data = &m_HueCurve;
    page.object = this;
    if (settings)
        (void)AddPageRows(settings->GetGridItem(), page);
}

// The shader's form of the curve: one saturation factor per hue step, multiplied by the given
// scale. PrepareCurve must have returned true before, since the values come from m_Curve.
std::vector<float> CHueCurveEffect::SaturationTable(double scale) const {
    std::vector<float> t(256);
    for (std::size_t i = 0; i < 256; ++i)
        t[i] = float(CurveFactor(m_Curve[i]) * scale);
    return t;
}

// Reads the points that SaveCurve wrote; both build the same key names, such as
// HSLCurvePointsCount and HSLCurveXPoint0, so a change to a key has to be made in both.
bool CHueCurveEffect::LoadCurve(CStorageReader& storage, const FMTID& fmtid, const char* prefix) {
    CPropertiesReader section = storage.OpenProperties(fmtid);
    // A file without the section is not an error: the effect simply has no stored curve.
    if (section.IsPropertiesFailed())
        return true;
    const std::string p = prefix;
    std::int32_t count = 0;
    (void)section.ReadInt(p + "PointsCount", &count);
    // The count comes from the file, so it is limited before it drives the loop; a negative one
    // means no points.
    count = std::clamp(count, 0, kMaxHSLCurvePoints);
    for (std::int32_t n = 0; n < count; ++n) {
        const std::string i = std::to_string(n);
        // A new point for each turn, so nothing carries over from the one before.
        HSLCurvePoint pt;
        (void)section.ReadInt(p + "CPoint" + i, &pt.C);
        (void)section.ReadInt(p + "VPoint" + i, &pt.V);
        (void)section.ReadInt(p + "EPoint" + i, &pt.E);
        (void)section.ReadDouble(p + "XPoint" + i, &pt.X);
        (void)section.ReadDouble(p + "YPoint" + i, &pt.Y);
        // Positions that aren't finite are replaced here, before they can reach the curve
        // calculation.
        if (!std::isfinite(pt.X))
            pt.X = 0;
        if (!std::isfinite(pt.Y))
            pt.Y = 0;
        m_HueCurve.push_back(pt);
    }
    section.CloseProperties();
    return true;
}

// Writes the points and then saves the base class too, so a derived Save only has to call this.
// The result is true only if the section, every point and the base were all written.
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
            // The write stands before "&& ok" so that it still runs after an earlier failure; the
            // other way round, one failed value would skip all that follow.
            ok = section.WriteInt(p + "CPoint" + i, pt.C) && ok;
            ok = section.WriteInt(p + "VPoint" + i, pt.V) && ok;
            ok = section.WriteInt(p + "EPoint" + i, pt.E) && ok;
            ok = section.WriteDouble(p + "XPoint" + i, pt.X) && ok;
            ok = section.WriteDouble(p + "YPoint" + i, pt.Y) && ok;
        }
    }
    // The base is saved even when the section couldn't be created, and while the section is still
    // open; the section is closed after it.
    ok = CAdjustmentsEffect::Save(storage, context) && ok;
    section.CloseProperties();
    return ok;
}

// Takes over the points of an effect of the same class. The cast alone isn't enough, because both
// hue effects share this base and would pass it, so the class name is checked as well. A null
// source fails the cast, and copying from itself is skipped.
void CHueCurveEffect::CopyCurve(const CDiagramEntity* source, std::string_view className) {
    const auto* other = dynamic_cast<const CHueCurveEffect*>(source);
    if (other && other != this && other->IsKindOf(className))
        m_HueCurve = other->m_HueCurve;
}

// ---- hue/saturation/lightness and value ---------------------------------------------------------

namespace {

// These identifiers are part of the saved format. With another value, Load would look in a
// different section and treat the stored curve as absent.
const FMTID kHSLSection = {
    0xE7886BE1, 0x0416, 0x4C23, {0x9B, 0x95, 0x45, 0x9A, 0x64, 0x04, 0xE0, 0xC6}};
const FMTID kHSVSection = {
    0x2221EFB8, 0xF663, 0x47E7, {0xA7, 0x2E, 0x5B, 0x69, 0x22, 0x3B, 0x9D, 0x84}};
// Hue, saturation and lightness (or value).
struct HueValues {
    // Hue in degrees, the other two in percent. The draw methods unpack the struct by position, so
    // the order of the fields matters.
    double h = 0, s = 100, third = 100;
};
// clang-format off
constexpr ParamDeclaration kHSL[] = {
    Settings("HSLSettings", 26380, "HSL effect settings"),
    Auto,
    Level("HLevels", 26381, "Hue levels", 0, 0, 360).Legacy("HBegLevel", "HEndLevel")
        .Into<&HueValues::h>(),
    Level("SLevels", 26382, "Saturation levels", 100, 0, 1000).Legacy("SBegLevel", "SEndLevel")
        .Into<&HueValues::s>(),
    Level("LLevels", 26383, "Lightness levels", 100, 0, 1000).Legacy("LBegLevel", "LEndLevel")
        .Into<&HueValues::third>(),
};
// Uses the same keys as the table above for hue and saturation; only the last level differs, and
// it lands in the same field.
constexpr ParamDeclaration kHSV[] = {
    Settings("HSVSettings", 26390, "HSV effect settings"),
    Auto,
    Level("HLevels", 26381, "Hue levels", 0, 0, 360).Legacy("HBegLevel", "HEndLevel")
        .Into<&HueValues::h>(),
    Level("SLevels", 26382, "Saturation levels", 100, 0, 1000).Legacy("SBegLevel", "SEndLevel")
        .Into<&HueValues::s>(),
    Level("VLevels", 26391, "Value levels", 100, 0, 1000).Legacy("VBegLevel", "VEndLevel")
        .Into<&HueValues::third>(),
};
// clang-format on

} // namespace

// Such a record goes to the constructor of each effect. The id, the command and the order differ
// between all the records here, so a new effect needs values of its own.
const ObjectClass CHueSaturationLigthnessEffect::kClass{.id = 1105,
                                                        .name = "CHueSaturationLigthnessEffect",
                                                        .kind = {.flags = 0x10A,
                                                                 .command = 35047,
                                                                 .nameString = 26389,
                                                                 .name = "HSL",
                                                                 .icon = 2,
                                                                 .color1 = 0x75DBFF,
                                                                 .order = 41},
                                                        .placement = EffectPlacement::Whole};

CHueSaturationLigthnessEffect::CHueSaturationLigthnessEffect()
    : CEffectMember(kClass, kHSL, &kHSLSection) {
    // Points into the constant table, so nothing has to be freed; FillPropertyGrid uses it to find
    // the parent of the curve page.
    m_SettingsRow = &RowOf(kHSL, "HSLSettings");
    m_DataTexture = SmallUniformSpace();
}

bool CHueSaturationLigthnessEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    // LoadCurve returns true even without a section, and the result of the base is dropped, so
    // loading this effect always reports success.
    return LoadCurve(storage, kHSLSection, "HSLCurve");
}

bool CHueSaturationLigthnessEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    // SaveCurve already saves the base class; calling the base here as well would save it twice.
    return SaveCurve(storage, kHSLSection, "HSLCurve", context);
}

void CHueSaturationLigthnessEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    // The class name keeps out the points of a hue/saturation/value effect, which has the same
    // base class.
    CopyCurve(source, kClassName);
}

void CHueSaturationLigthnessEffect::DrawAdjustments(CBufferedImage& source) {
    const auto [hue, s, l] = EvaluateDeclared<HueValues>(kHSL, CurrentFrame());
    // Has to run before SaturationTable and before the context is handed on, since both rely on
    // m_Curve.
    const bool curve = PrepareCurve();
    // Both shader variants are requested under the number 1006; m_DataTexture, fixed at
    // construction, decides between them.
    auto pass = EffectPass(*this, 1006, m_DataTexture ? "GL_SHADER_HSL_DATA" : "GL_SHADER_HSL",
                           &m_ShaderText);
    pass.ints = {{"iMode", curve ? 1 : 0}};
    // The shader takes the hue as a fraction of a turn and the percentages as factors: a hue of
    // -90 becomes 270 and then 0.75, and a saturation of 150 becomes 1.5.
    pass.vectors = {{"v3HSL", float(HuePrime(hue) / 360), float(s / 100), float(l / 100)}};
    std::vector<float> table;
    if (curve) {
        // For the uniform array the saturation is multiplied into the table: 150 percent with a
        // curve value of 0 gives 1.5. For the data texture the scale is a fixed quarter, so the
        // factor 3 at the top of the curve is stored as 0.75 and stays within 0..1; the saturation
        // then reaches the shader only through v3HSL.
        table = SaturationTable(m_DataTexture ? 0.25 : s / 100);
        pass.table = &table;
        pass.tableRows = 1;
        pass.dataWidth = m_DataTexture ? 256 : 0;
    }
    // The context and the callback are either both set or both null, because HueCurveCallback
    // reads through the context without a check.
    void* context = curve ? &m_Curve : nullptr;
    qc::effects::DrawAdjustment(*this, source,
                                {kClassName, "HueSaturationLightness effect", &pass,
                                 [&](const int* t, EffectKernelParams& k) {
                                     // The kernel takes the values in their own units, degrees and
                                     // percent, not the scaled ones in the pass. It also takes the
                                     // raw curve instead of the table of factors.
                                     CEffectsDrawHelper::AdjustHueSaturationLightness(
                                         t, k, hue, s, l, context,
                                         curve ? &HueCurveCallback : nullptr);
                                 }});
}

const ObjectClass CHueSaturationValueEffect::kClass{.id = 1104,
                                                    .name = "CHueSaturationValueEffect",
                                                    .kind = {.flags = 0x10A,
                                                             .command = 35048,
                                                             .nameString = 26399,
                                                             .name = "HSV",
                                                             .icon = 2,
                                                             .color1 = 0x75DBFF,
                                                             .order = 40},
                                                    .placement = EffectPlacement::Whole};

CHueSaturationValueEffect::CHueSaturationValueEffect() : CEffectMember(kClass, kHSV, &kHSVSection) {
    // Passed on by FillPropertyGrid, so the curve page opens in another mode than for the effect
    // above.
    m_PageMode = 1;
    m_SettingsRow = &RowOf(kHSV, "HSVSettings");
}

bool CHueSaturationValueEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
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
    const auto [hue, s, v] = EvaluateDeclared<HueValues>(kHSV, CurrentFrame());
    const bool curve = PrepareCurve();
    // The shader's values at the precision of the CPU path.
    const float h8 = std::floor(float(HuePrime(hue) / 360 * 255)) / 255;
    // Saturation and value use steps of 1/256, so 100 percent stays exactly 1, and 33 percent is
    // 84.48 steps and becomes 84/256.
    const float s8 = std::floor(float(s / 100 * 256)) / 256;
    const float v8 = std::floor(float(v / 100 * 256)) / 256;
    auto pass = EffectPass(*this, 1024, "GL_SHADER_HSV", &m_ShaderText);
    pass.ints = {{"iMode", curve ? 1 : 0}};
    pass.vectors = {{"v3HSV", h8, s8, v8}};
    std::vector<float> table;
    if (curve) {
        // Built from the stepped saturation, not from s itself, so that drawing with and without a
        // curve starts from the same factor. This effect has no data texture variant, so the table
        // is always sent as uniforms.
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

// Shared by the inverse, posterize and temperature tables, which each have a single level.
struct LevelValues {
    double levels = 0;
};
struct ModeValues {
    int mode = 0;
};
constexpr ParamDeclaration kInverse[] = {
    Settings("InverseSettings", 26960, "Inverse effect settings"),
    Auto,
    Level("Levels", 26421, "Threshold levels", 128, 0, 255).Into<&LevelValues::levels>(),
};
constexpr ParamDeclaration kNegative[] = {
    Settings("NegativeSettings", 26969, "Negative effect settings"), Auto};
constexpr ParamChoice kParabolizeModes[] = {ChoiceId(28371, 0), ChoiceId(28372, 1)};
constexpr ParamDeclaration kParabolize[] = {
    Settings("ParabolizeSettings", 28370, "Parabolize effect settings"),
    Auto,
    Mode("ParabolizeMode", 20300, "Mode", 0, kParabolizeModes).Into<&ModeValues::mode>(),
};
const FMTID kPosterizeSection = {
    0x5D433214, 0xD83E, 0x4B54, {0x88, 0x3B, 0x25, 0x99, 0x08, 0xFE, 0xDD, 0xD0}};
constexpr ParamDeclaration kPosterize[] = {
    Settings("PosterizeSettings", 26400, "Posterize effect settings"),
    Auto,
    Level("Levels", 26401, "Posterize levels", 2, 2, 255)
        .Legacy("BegLevel", "EndLevel")
        .Into<&LevelValues::levels>(),
};

} // namespace

const ObjectClass CInverseEffect::kClass{.id = 1122,
                                         .name = "CInverseEffect",
                                         .kind = {.flags = 0x10A,
                                                  .command = 35352,
                                                  .nameString = 26968,
                                                  .name = "Inverse",
                                                  .icon = 2,
                                                  .color1 = 0x75DBFF,
                                                  .order = 57},
                                         .placement = EffectPlacement::Whole};

CInverseEffect::CInverseEffect() : CEffectMember(kClass, kInverse) {}

void CInverseEffect::DrawAdjustments(CBufferedImage& source) {
    // Rounded once here, so that the shader and the kernel work from the same whole number.
    const int t = int(std::lround(EvaluateDeclared<LevelValues>(kInverse, CurrentFrame()).levels));
    auto pass = EffectPass(*this, 1016, "GL_SHADER_INVERSE", &m_ShaderText);
    // The shader gets twice the level as a fraction of 255: the default 128 gives 256/255, a
    // little above 1, and 255 gives 2. The kernel receives the level itself.
    const float v = float(2 * t) / 255;
    pass.vectors = {{"v3T", v, v, v}};
    qc::effects::DrawAdjustment(*this, source,
                                {kClassName, "CInverseEffect::DrawAdjustments", &pass,
                                 [&](const int* th, EffectKernelParams& k) {
                                     CEffectsDrawHelper::AdjustInverse(th, k, t);
                                 }});
}

const ObjectClass CNegativeEffect::kClass{.id = 1113,
                                          .name = "CNegativeEffect",
                                          .kind = {.flags = 0x10A,
                                                   .command = 35044,
                                                   .nameString = 26969,
                                                   .name = "Negative",
                                                   .icon = 2,
                                                   .color1 = 0x75DBFF,
                                                   .order = 53},
                                          .placement = EffectPlacement::Whole};

// The table doesn't depend on any parameter, so it is built once: entry 0 holds 1, entry 55 holds
// 200/255 and entry 255 holds 0.
CNegativeEffect::CNegativeEffect() : CEffectMember(kClass, kNegative), m_Table(256) {
    for (int i = 0; i < 256; ++i)
        m_Table[std::size_t(i)] = float(255 - i) / 255;
}

void CNegativeEffect::DrawAdjustments(CBufferedImage& source) {
    auto pass = EffectPass(*this, 1015, "GL_SHADER_NEGATIVE", &m_ShaderText);
    // Points at the member, so no table has to be made for each draw.
    pass.table = &m_Table;
    pass.tableRows = 1;
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "Negative effect", &pass,
         [](const int* t, EffectKernelParams& k) { CEffectsDrawHelper::AdjustNegative(t, k); }});
}

const ObjectClass CParabolizeEffect::kClass{.id = 1123,
                                            .name = "CParabolizeEffect",
                                            .kind = {.flags = 0x10A,
                                                     .command = 35353,
                                                     .nameString = 28379,
                                                     .name = "Parabolize",
                                                     .icon = 2,
                                                     .color1 = 0x75DBFF,
                                                     .order = 58},
                                            .placement = EffectPlacement::Whole};

CParabolizeEffect::CParabolizeEffect() : CEffectMember(kClass, kParabolize) {}

void CParabolizeEffect::DrawAdjustments(CBufferedImage& source) {
    // Any stored value other than 0 counts as 1, so both paths see one of the two offered modes.
    const int mode = EvaluateDeclared<ModeValues>(kParabolize, CurrentFrame()).mode == 0 ? 0 : 1;
    auto pass = EffectPass(*this, 1017, "GL_SHADER_PARAB", &m_ShaderText);
    pass.floats = {{"fMode", float(mode)}};
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "Parabolize effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustParabolize(t, k, mode);
         }});
}

const ObjectClass CPosterizeEffect::kClass{.id = 1110,
                                           .name = "CPosterizeEffect",
                                           .kind = {.flags = 0x10A,
                                                    .command = 35050,
                                                    .nameString = 26409,
                                                    .name = "Posterize",
                                                    .icon = 2,
                                                    .color1 = 0x75DBFF,
                                                    .order = 46},
                                           .placement = EffectPlacement::Whole};

CPosterizeEffect::CPosterizeEffect() : CEffectMember(kClass, kPosterize, &kPosterizeSection) {}

void CPosterizeEffect::DrawAdjustments(CBufferedImage& source) {
    // The limits are applied again here because the value may come from anywhere between or beyond
    // the keys. At least 2 levels also keeps fK, which is one less, at 1 or more.
    const double levels =
        std::clamp(EvaluateDeclared<LevelValues>(kPosterize, CurrentFrame()).levels, 2.0, 255.0);
    auto pass = EffectPass(*this, 1019, "GL_SHADER_POSTERIZE", &m_ShaderText);
    // The level isn't rounded, so an animated value may lie between whole numbers: 2.5 gives 2.5
    // and 1.5.
    pass.floats = {{"fL", float(levels)}, {"fK", float(levels - 1)}};
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "Posterize effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustPosterize(t, k, levels);
         }});
}

// ---- reduce bits, sepia, solarize ---------------------------------------------------------------

namespace {

// Filled from the table below by field, not by position; the draw method reads the fields by name.
struct ReduceBitsValues {
    int dither = 0;
    double noise = 0, levels = 8;
};
const FMTID kReduceBitsSection = {
    0x2F351B4A, 0xF133, 0x4186, {0xAC, 0x19, 0x31, 0xEA, 0x0F, 0x4A, 0x2B, 0x70}};
constexpr ParamChoice kDitherTypes[] = {ChoiceId(27304, 0), ChoiceId(27305, 1), ChoiceId(27306, 2),
                                        ChoiceId(27307, 3), ChoiceId(27308, 4)};
// The older files keep the flat parameters in the section (no pairs).
constexpr ParamDeclaration kReduceBits[] = {
    Settings("ReducingBitSettings", 27300, "Reducing bit effect settings"),
    Mode("DitherType", 27303, "Dither type", 0, kDitherTypes).Into<&ReduceBitsValues::dither>(),
    // Evaluated as stored (rounded, not kept in range).
    Keyed("Noise", 0)
        .Range(0, 100)
        .Texts(27301, "Noise")
        .Unit("%")
        .Edit(7)
        .Into<&ReduceBitsValues::noise>(),
    Keyed("Levels", 8)
        .Range(2, 256)
        .Texts(27302, "Levels")
        .Edit(7)
        .Into<&ReduceBitsValues::levels>(),
};
// Unpacked by position when drawing, so mode has to stay before level.
struct SepiaValues {
    int mode = 2;
    double level = 34;
};
constexpr ParamDeclaration kSepia[] = {
    Settings("SepiaSettings", 28330, "Sepia effect settings"),
    Auto,
    Mode("GrayscaleMode", 26371, "Grayscale mode", 2, kGrayscaleModes).Into<&SepiaValues::mode>(),
    Level("Levels", 20313, "Sepia levels", 34, 0, 128).Into<&SepiaValues::level>(),
};
struct SolarizeValues {
    int mode = 0;
    double level = 128;
};
constexpr ParamChoice kSolarizeModes[] = {ChoiceId(28341, 0), ChoiceId(28342, 1)};
constexpr ParamDeclaration kSolarize[] = {
    Settings("SolarizeSettings", 28340, "Solarize effect settings"),
    Auto,
    Mode("SolarizeMode", 20300, "Mode", 0, kSolarizeModes).Into<&SolarizeValues::mode>(),
    Level("Levels", 20313, "Solarize levels", 128, 0, 255).Into<&SolarizeValues::level>(),
};

} // namespace

const ObjectClass CReduceBitsEffect::kClass{.id = 1116,
                                            .name = "CReduceBitsEffect",
                                            .kind = {.flags = 0x10A,
                                                     .command = 35056,
                                                     .nameString = 27319,
                                                     .name = "ReducingBit",
                                                     .icon = 3,
                                                     .color1 = 0x83B6F7,
                                                     .order = 47},
                                            .placement = EffectPlacement::Whole};

CReduceBitsEffect::CReduceBitsEffect() : CEffectMember(kClass, kReduceBits, &kReduceBitsSection) {}

// This effect has no shader, so DrawAdjustment gets a null pass and only the kernel. The kernel
// reports whether it wrote a result, and the effect's own image is kept only in that case.
void CReduceBitsEffect::DrawAdjustments(CBufferedImage& source) {
    const ReduceBitsValues v = EvaluateDeclared<ReduceBitsValues>(kReduceBits, CurrentFrame());
    // Only the dither type is limited here, to the five choices of the table; noise and levels are
    // rounded and otherwise passed on as stored.
    const int dither = std::clamp(v.dither, 0, 4);
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    const int noise = RoundHalfAway(v.noise);
    const int levels = RoundHalfAway(v.levels);
    // Starts as false so that the own image is also released when the kernel isn't called at all.
    // The lambda sets it by reference, so it may only be read after DrawAdjustment has returned.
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

const ObjectClass CSepiaEffect::kClass{.id = 1119,
                                       .name = "CSepiaEffect",
                                       .kind = {.flags = 0x10A,
                                                .command = 35058,
                                                .nameString = 28339,
                                                .name = "Sepia",
                                                .icon = 2,
                                                .color1 = 0x75DBFF,
                                                .order = 54},
                                       .placement = EffectPlacement::Whole};

CSepiaEffect::CSepiaEffect() : CEffectMember(kClass, kSepia) {}

void CSepiaEffect::DrawAdjustments(CBufferedImage& source) {
    const auto [mode, level] = EvaluateDeclared<SepiaValues>(kSepia, CurrentFrame());
    auto pass = EffectPass(*this, 1018, "GL_SHADER_SEPIA", &m_ShaderText);
    pass.ints = {{"iMode", mode}};
    // The tint adds twice the level to the first channel, once to the second and nothing to the
    // third: the default 34 gives 68/255, 34/255 and 0.
    pass.vectors = {{"v3Add", float(2 * level / 255), float(level / 255), 0.0f}};
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "Sepia effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustSepia(t, k, std::clamp(mode, 0, 2), level);
         }});
}

const ObjectClass CSolarizeEffect::kClass{.id = 1120,
                                          .name = "CSolarizeEffect",
                                          .kind = {.flags = 0x10A,
                                                   .command = 35059,
                                                   .nameString = 28349,
                                                   .name = "Solarize",
                                                   .icon = 2,
                                                   .color1 = 0x75DBFF,
                                                   .order = 55},
                                          .placement = EffectPlacement::Whole};

CSolarizeEffect::CSolarizeEffect() : CEffectMember(kClass, kSolarize) {}

void CSolarizeEffect::DrawAdjustments(CBufferedImage& source) {
    const SolarizeValues v = EvaluateDeclared<SolarizeValues>(kSolarize, CurrentFrame());
    // As with the parabolize effect, every value other than 0 selects mode 1.
    const int mode = v.mode == 0 ? 0 : 1;
    // Limited before it is used, so the shader's fraction stays within 0..1. The kernel gets the
    // same level on the 0..255 scale: 128 here is about 0.502 there.
    const double level = std::clamp(v.level, 0.0, 255.0);
    auto pass = EffectPass(*this, 1020, "GL_SHADER_SOLARIZE", &m_ShaderText);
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
constexpr ParamDeclaration kTemperature[] = {
    Settings("TemperatureSettings", 26410, "Temperature effect settings"),
    Auto,
    Level("Levels", 26411, "Temperature levels", 100, -255, 255)
        .Legacy("BegLevel", "EndLevel")
        .Into<&LevelValues::levels>(),
};
// The compare levels and values of a channel at the frame, whole numbers in 0..255.
struct ThresholdValues {
    // The arrays hold red, green, blue and alpha in that order, which the loops over c depend on.
    // A gray of -1 is the additional choice that the other grayscale lists don't have.
    int gray = -1, mode = 1;
    double levelGT[4] = {}, valueGT[4] = {}, levelLT[4] = {}, valueLT[4] = {};
};
constexpr ParamChoice kThresholdGrayscale[] = {ChoiceId(26372, -1), ChoiceId(26373, 0),
                                               ChoiceId(26374, 1), ChoiceId(26375, 2)};
// The values 0 to 5 are stored in files and are tested by number in UpdateItemStates and
// ResultOpaque, so they can't be renumbered in one place alone.
constexpr ParamChoice kThresholdModes[] = {ChoiceId(27331, 0), ChoiceId(27332, 1),
                                           ChoiceId(27333, 2), ChoiceId(27334, 3),
                                           ChoiceId(27335, 4), ChoiceId(27336, 5)};
// Evaluated as stored (rounded and kept in 0..255 by the effect).
constexpr ParamDeclaration Compare(const char* key, int textId, const char* caption,
                                   std::int32_t value) {
    return Keyed(key, value).Range(0, 255).Texts(textId, caption).Edit(7);
}
// clang-format off
constexpr ParamDeclaration kThreshold[] = {
    Settings("ThresholdSettings", 26420, "Threshold effect settings"),
    Auto,
    Mode("GrayscaleMode", 26371, "Grayscale mode", -1, kThresholdGrayscale)
        .Into<&ThresholdValues::gray>(),
    Mode("Mode", 27330, "Compare operation", 1, kThresholdModes).Into<&ThresholdValues::mode>(),
    Compare("RedLevelGT", 27340, "Red level GT", 128).Into<&ThresholdValues::levelGT, 0>(),
    Compare("RedValueGT", 27344, "Red value GT", 255).Into<&ThresholdValues::valueGT, 0>(),
    Compare("GreenLevelGT", 27341, "Green level GT", 128).Into<&ThresholdValues::levelGT, 1>(),
    Compare("GreenValueGT", 27345, "Green value GT", 255).Into<&ThresholdValues::valueGT, 1>(),
    Compare("BlueLevelGT", 27342, "Blue level GT", 128).Into<&ThresholdValues::levelGT, 2>(),
    Compare("BlueValueGT", 27346, "Blue value GT", 255).Into<&ThresholdValues::valueGT, 2>(),
    Compare("AlfaLevelGT", 27343, "Alfa level GT", 255).Into<&ThresholdValues::levelGT, 3>(),
    Compare("AlfaValueGT", 27347, "Alfa value GT", 255).Into<&ThresholdValues::valueGT, 3>(),
    Compare("RedLevelLT", 27348, "Red level LT", 128).Into<&ThresholdValues::levelLT, 0>(),
    Compare("RedValueLT", 27352, "Red value LT", 0).Into<&ThresholdValues::valueLT, 0>(),
    Compare("GreenLevelLT", 27349, "Green level LT", 128).Into<&ThresholdValues::levelLT, 1>(),
    Compare("GreenValueLT", 27353, "Green value LT", 0).Into<&ThresholdValues::valueLT, 1>(),
    Compare("BlueLevelLT", 27350, "Blue level LT", 128).Into<&ThresholdValues::levelLT, 2>(),
    Compare("BlueValueLT", 27354, "Blue value LT", 0).Into<&ThresholdValues::valueLT, 2>(),
    Compare("AlfaLevelLT", 27351, "Alfa level LT", 0).Into<&ThresholdValues::levelLT, 3>(),
    Compare("AlfaValueLT", 27355, "Alfa value LT", 0).Into<&ThresholdValues::valueLT, 3>(),
};
// clang-format on
constexpr const ParamDeclaration& kThresholdMode = RowOf(kThreshold, "Mode");
// The rows of channel c: level GT, value GT at 4 + 2c, 5 + 2c; level LT, value LT at 12 + 2c,
// 13 + 2c.
constexpr int kThresholdRows = 4;
// The level stays on the 0..255 scale here; the draw method rounds it.
struct BlackAndWhiteValues {
    int gray = 2;
    double level = 128;
};
constexpr ParamDeclaration kBlackAndWhite[] = {
    Settings("BlackAndWhiteSettings", 28360, "Black and white effect settings"),
    Auto,
    Mode("GrayscaleMode", 26371, "Grayscale mode", 2, kGrayscaleModes)
        .Into<&BlackAndWhiteValues::gray>(),
    Level("Levels", 20315, "Threshold levels", 128, 0, 255).Into<&BlackAndWhiteValues::level>(),
};

} // namespace

const ObjectClass CTemperatureEffect::kClass{.id = 1112,
                                             .name = "CTemperatureEffect",
                                             .kind = {.flags = 0x10A,
                                                      .command = 35051,
                                                      .nameString = 26419,
                                                      .name = "Temperature",
                                                      .icon = 2,
                                                      .color1 = 0x75DBFF,
                                                      .order = 51},
                                             .placement = EffectPlacement::Whole};

CTemperatureEffect::CTemperatureEffect()
    : CEffectMember(kClass, kTemperature, &kTemperatureSection) {}

// Sets a constant temperature from outside: a whole number for "Levels" is written as both the
// start and the end value, so 40 gives 40 throughout. Other names and other value types change
// nothing.
void CTemperatureEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "Levels" && std::holds_alternative<std::int32_t>(value)) {
        const std::int32_t v = std::get<std::int32_t>(value);
        qc::effects::SetStartEndValues(Declared(RowOf(kTemperature, "Levels")), v, v);
    }
    // The value is cleared in every case, so the caller can't tell from it whether the name was
    // known.
    value = std::monostate{};
}

void CTemperatureEffect::DrawAdjustments(CBufferedImage& source) {
    const double level = EvaluateDeclared<LevelValues>(kTemperature, CurrentFrame()).levels;
    auto pass = EffectPass(*this, 1007, "GL_SHADER_TEMPERATURE", &m_ShaderText);
    // The range -255..255 becomes -1..1, and the default 100 becomes about 0.39. The kernel takes
    // the unscaled level.
    pass.floats = {{"fLevels", float(level / 255)}};
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "Temperature effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustTemperature(t, k, level);
         }});
}

const ObjectClass CThresholdEffect::kClass{.id = 1118,
                                           .name = "CThresholdEffect",
                                           .kind = {.flags = 0x10A,
                                                    .command = 35053,
                                                    .nameString = 26429,
                                                    .name = "Threshold",
                                                    .icon = 2,
                                                    .color1 = 0x75DBFF,
                                                    .order = 50},
                                           .placement = EffectPlacement::Whole};

CThresholdEffect::CThresholdEffect() : CEffectMember(kClass, kThreshold, &kThresholdSection) {}

// Shows only the rows that the compare mode uses: mode 0 both levels, mode 1 both levels and both
// values, mode 2 the GT level, mode 3 the GT level and value, mode 4 the LT level, mode 5 the LT
// level and value. A mode outside 0..5 hides all sixteen.
void CThresholdEffect::UpdateItemStates() {
    // The mode is read at the current frame, so for a mode that changes over time the rows follow
    // the frame shown.
    const int m = EvaluateDeclared<ThresholdValues>(kThreshold, CurrentFrame()).mode;
    const bool levelGT = m >= 0 && m <= 3, levelLT = m == 0 || m == 1 || m == 4 || m == 5,
               valueGT = m == 1 || m == 3, valueLT = m == 1 || m == 5;
    for (int c = 0; c < 4; ++c) {
        // Finds the rows by their place in kThreshold: for green, c = 1, the GT pair is at 6 and 7
        // and the LT pair at 14 and 15. Moving or inserting a row in that table would hide the
        // wrong ones unless kThresholdRows is adapted.
        const ParamDeclaration* gt = &kThreshold[kThresholdRows + 2 * c];
        const ParamDeclaration* lt = &kThreshold[kThresholdRows + 8 + 2 * c];
        SetParameterItemHidden(Declared(gt[0]), !levelGT);
        SetParameterItemHidden(Declared(gt[1]), !valueGT);
        SetParameterItemHidden(Declared(lt[0]), !levelLT);
        SetParameterItemHidden(Declared(lt[1]), !valueLT);
    }
}

void CThresholdEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    // Comes after the base has filled the grid, so the hidden state is applied to the rows that
    // were just set up.
    UpdateItemStates();
}

bool CThresholdEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    // Only a change of the compare mode can alter which rows are in use, so other changes skip the
    // update. The base handles the change first, and its result is returned.
    if (CBaseParameter* mode = Declared(kThresholdMode); mode && mode->IsChanged())
        UpdateItemStates();
    return result;
}

// Tells whether the result can be marked opaque, from the source's opacity and the levels and
// values of alpha. A source that isn't opaque never gives true. With the alpha defaults (GT 255
// and 255, LT 0 and 0) each of the modes simply keeps the source's answer.
bool CThresholdEffect::ResultOpaque(int m, bool source, int levelGT, int valueGT, int levelLT,
                                    int valueLT) {
    switch (m) {
    case 0:
        // An opaque source has an alpha of 255. No alpha is above a GT level of 255, and LT levels
        // of 0 and 255 leave 255 alone as well.
        return source && levelGT == 255 && (levelLT == 0 || levelLT == 255);
    case 1:
        // With a GT level below 255, an alpha of 255 lies above it and takes the GT value, so a
        // value below 255 ends the opacity. Otherwise the LT side decides, which is why the case
        // falls through to mode 5.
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
        // The same rule for the LT level as in mode 0, written as a range: only 1 to 254 cost the
        // opacity.
        return source && !(levelLT >= 1 && levelLT <= 254);
    default:
        // A mode outside the list leaves the source's opacity as it is.
        return source;
    }
}

void CThresholdEffect::DrawAdjustments(CBufferedImage& source) {
    const ThresholdValues v = EvaluateDeclared<ThresholdValues>(kThreshold, CurrentFrame());
    const int gray = std::clamp(v.gray, -1, 2);
    const int mode = v.mode;
    qc::pixel::ThresholdLevels levels;
    // Rounds first and limits afterwards: 127.5 becomes 128, 300.2 becomes 255 and -4 becomes 0.
    // The rows are evaluated as stored, so this is the only place that brings them into range.
    const auto level = [](double x) { return std::clamp(RoundHalfAway(x), 0, 255); };
    for (int c = 0; c < 4; ++c) {
        levels.levelGT[c] = level(v.levelGT[c]);
        levels.valueGT[c] = level(v.valueGT[c]);
        levels.levelLT[c] = level(v.levelLT[c]);
        levels.valueLT[c] = level(v.valueLT[c]);
    }
    auto pass = EffectPass(*this, 1021, "GL_SHADER_TRESHOLD", &m_ShaderText);
    pass.ints = {{"iMode", mode}, {"iGray", gray}};
    // The four columns (GT levels, LT levels, GT values, LT values) of red, green, blue, alpha.
    std::vector<float> columns(16);
    for (int c = 0; c < 4; ++c) {
        // Sorted by kind first and channel second, the reverse of the parameter table: the LT
        // level of green goes to 5 and the GT value of alpha to 11. The shader reads the columns
        // in this order, while the kernel takes the same numbers unscaled from the struct.
        columns[std::size_t(c)] = float(levels.levelGT[c]) / 255;
        columns[std::size_t(4 + c)] = float(levels.levelLT[c]) / 255;
        columns[std::size_t(8 + c)] = float(levels.valueGT[c]) / 255;
        columns[std::size_t(12 + c)] = float(levels.valueLT[c]) / 255;
    }
    // The pass keeps only the address, so the vector has to live until DrawAdjustment has
    // returned.
    pass.table = &columns;
    pass.tableRows = 1;
    qc::effects::DrawAdjustment(
        *this, source,
        {kClassName, "Treshold effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustThreshold(t, k, mode, gray, levels);
         }});
    // The opacity can be set only after drawing, when the own image has its content. Without a
    // picture in it there is nothing to mark. Only index 3, alpha, counts for the answer.
    CBufferedImage& own = GetBufferedImage();
    if (ImageHoldsPicture(own))
        own.SetOpaque(ResultOpaque(mode, source.IsOpaque(), levels.levelGT[3], levels.valueGT[3],
                                   levels.levelLT[3], levels.valueLT[3]));
}

const ObjectClass CBlackAndWhiteEffect::kClass{.id = 1111,
                                               .name = "CBlackAndWhiteEffect",
                                               .kind = {.flags = 0x10A,
                                                        .command = 35351,
                                                        .nameString = 28369,
                                                        .name = "BlackAndWhite",
                                                        .icon = 2,
                                                        .color1 = 0x75DBFF,
                                                        .order = 49},
                                               .placement = EffectPlacement::Whole};

CBlackAndWhiteEffect::CBlackAndWhiteEffect() : CEffectMember(kClass, kBlackAndWhite) {}

void CBlackAndWhiteEffect::DrawAdjustments(CBufferedImage& source) {
    const BlackAndWhiteValues v =
        EvaluateDeclared<BlackAndWhiteValues>(kBlackAndWhite, CurrentFrame());
    // Limited once for both paths, so the shader and the kernel get the same grayscale mode.
    const int gray = std::clamp(v.gray, 0, 2);
    const int level = int(std::lround(v.level));
    auto pass = EffectPass(*this, 1001, "GL_SHADER_BLACKWHITE", &m_ShaderText);
    pass.ints = {{"iMode", gray}};
    // Unlike the other effects, the level isn't divided by 255, and it is one higher than the
    // level the kernel receives: 128 is sent as 129.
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
// The multipliers are in thousandths, so 1000 changes nothing, and the offsets are in steps of the
// 0..255 scale. DrawAdjustments unpacks the six by position, a multiplier and its offset in turn.
struct YUVValues {
    double mY = 1000, oY = 0, mU = 1000, oU = 0, mV = 1000, oV = 0;
};
// clang-format off
constexpr ParamDeclaration kYUV[] = {
    Settings("YUVSettings", 26430, "YUV effect settings"),
    Auto,
    Level("YMultiplier", 26434, "Y multiplier", 1000, 0, 255000, 1000).Into<&YUVValues::mY>(),
    Level("YLevels", 26431, "Y levels", 0, -255, 255).Legacy("YBegLevel", "YEndLevel")
        .Into<&YUVValues::oY>(),
    Level("UMultiplier", 26435, "U multiplier", 1000, 0, 255000, 1000).Into<&YUVValues::mU>(),
    Level("ULevels", 26432, "U levels", 0, -255, 255).Legacy("UBegLevel", "UEndLevel")
        .Into<&YUVValues::oU>(),
    Level("VMultiplier", 26436, "V multiplier", 1000, 0, 255000, 1000).Into<&YUVValues::mV>(),
    Level("VLevels", 26433, "V levels", 0, -255, 255).Legacy("VBegLevel", "VEndLevel")
        .Into<&YUVValues::oV>(),
};
// clang-format on

} // namespace

const ObjectClass CYUVEffect::kClass{.id = 1106,
                                     .name = "CYUVEffect",
                                     .kind = {.flags = 0x10A,
                                              .command = 35049,
                                              .nameString = 26439,
                                              .name = "YUV",
                                              .icon = 2,
                                              .color1 = 0x75DBFF,
                                              .order = 42},
                                     .placement = EffectPlacement::Whole};

CYUVEffect::CYUVEffect() : CEffectMember(kClass, kYUV, &kYUVSection) {
    // Decided once for the life of the object; the table for this effect is three times as long as
    // the one for the hue curve.
    m_DataTexture = SmallUniformSpace();
}

// Always reports success: the base's result and the curves' result are both dropped, and a file
// without the section leaves the curves as they are.
bool CYUVEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kYUVSection);
    if (!section.IsPropertiesFailed())
        (void)m_Curves.LoadCurve(storage, section, "YUVCurve", 0);
    return true;
}

// Writes the curves and then the base while the section is still open. Both results are fed into
// the section's own result, which is what the caller gets. If the section can't be created, the
// curves are skipped, but the base is still saved.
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
    // A source of another class, or null, fails the cast, so only the base's part is copied then.
    // Copying from itself is skipped.
    if (const auto* other = dynamic_cast<const CYUVEffect*>(source); other && other != this)
        m_Curves.CopyFrom(other->m_Curves);
}

void CYUVEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    // Placed after the base call, because the curve rows are added to the settings row's
    // parameter.
    AddCurvesPageRows(this, Declared(RowOf(kYUV, "YUVSettings")), m_Curves, 1, context);
}

// Picks the simplest calculation that fits: 2 when there is a curve, 1 when a multiplier differs
// from 1, and 0 when only offsets are left. Only slot 0, the master, is asked to find out whether
// there are curves.
int CYUVEffect::ShaderMode() const {
    if (m_Curves.GetCurve(0))
        return 2;
    const YUVValues v = EvaluateDeclared<YUVValues>(kYUV, CurrentFrame());
    // Compared after rounding, so 1000.4, as it may come up between two keys, still counts as
    // unchanged, while 1000.6 does not.
    for (double m : {v.mY, v.mU, v.mV})
        if (std::lround(m) != 1000)
            return 1;
    return 0;
}

void CYUVEffect::DrawAdjustments(CBufferedImage& source) {
    // The two conversions round even when nothing changes: at strength 0 the source passes on.
    if (KernelContext().opacity8 == 0) {
        // With its own image released the effect has no picture of its own, and returning here
        // keeps the rounding conversions from running.
        GetBufferedImage().Release();
        return;
    }
    // The names are bound by position, so they must follow the order of the fields in YUVValues.
    const auto [mY, oY, mU, oU, mV, oV] = EvaluateDeclared<YUVValues>(kYUV, CurrentFrame());
    const int mode = ShaderMode();
    auto pass = EffectPass(*this, 1008, m_DataTexture ? "GL_SHADER_YUV_DATA" : "GL_SHADER_YUV",
                           &m_ShaderText);
    pass.ints = {{"iMode", mode}};
    // Thousandths become factors and offsets become fractions of 255: a multiplier of 1500 gives
    // 1.5 and an offset of 51 gives 0.2.
    pass.vectors = {{"v3YUVMul", float(mY / 1000), float(mU / 1000), float(mV / 1000)},
                    {"v3YUVOffset", float(oY / 255), float(oU / 255), float(oV / 255)}};
    std::vector<float> table;
    // With curves, the multiplier, offset and curve of each channel are worked into one table of 3
    // * 256 entries, so the shader needs a single lookup per channel.
    if (mode == 2) {
        const double m[3] = {mY, mU, mV}, o[3] = {oY, oU, oV};
        table.resize(768);
        for (int v = 0; v < 256; ++v)
            for (int ch = 0; ch < 3; ++ch) {
                // Both curves are read at the input v, not at the scaled value, and their
                // differences are added. For v = 100, a multiplier of 1500, an offset of -20 and a
                // master curve that maps 100 to 110, this is 150 - 20 + 10 = 140. A channel
                // without a curve adds 0.
                const double x = v * m[ch] / 1000 + o[ch] + CurveCallback(&m_Curves, 0, v) +
                                 CurveCallback(&m_Curves, 1 + ch, v);
                // Rounded to a whole step and limited to 0..255 before scaling, so 140 is stored
                // as 140/255. Channel 1 at v = 10 goes to index 266 for the texture and to 31 for
                // the uniform array.
                const float r = float(std::clamp(std::round(x), 0.0, 255.0) / 255);
                // Triples per entry for the uniform array, rows per component for the texture.
                table[std::size_t(m_DataTexture ? ch * 256 + v : v * 3 + ch)] = r;
            }
        pass.table = &table;
        pass.tableRows = 3;
        pass.dataWidth = m_DataTexture ? 256 : 0;
    }
    // Null unless the mode is 2, and the callback below is then null too, because CurveCallback
    // uses the context without a check.
    void* context = mode == 2 ? &m_Curves : nullptr;
    qc::effects::DrawAdjustment(
        *this, source, {kClassName, "YUV effect", &pass, [&](const int* t, EffectKernelParams& k) {
                            // The kernel gets the unscaled multipliers and offsets and asks for
                            // the curve differences itself, so it doesn't use the table.
                            CEffectsDrawHelper::AdjustYUV(t, k, mY, oY, mU, oU, mV, oV, context,
                                                          context ? &CurveCallback : nullptr);
                        }});
}

// ---- registration -------------------------------------------------------------------------------

void RegisterPixelEffectClasses(CObjectFactory& factory) {
    // Each effect class above has its line here; a new one has to be added, or the factory won't
    // know it.
    factory.Register<CHueSaturationLigthnessEffect>();
    factory.Register<CHueSaturationValueEffect>();
    factory.Register<CInverseEffect>();
    factory.Register<CNegativeEffect>();
    factory.Register<CParabolizeEffect>();
    factory.Register<CPosterizeEffect>();
    factory.Register<CReduceBitsEffect>();
    factory.Register<CSepiaEffect>();
    factory.Register<CSolarizeEffect>();
    factory.Register<CTemperatureEffect>();
    factory.Register<CThresholdEffect>();
    factory.Register<CBlackAndWhiteEffect>();
    factory.Register<CYUVEffect>();
}
