/*
 * Implements the tone and colour adjustments, from automatic levels to grayscale. An effect is
 * described by a constexpr parameter table and a class record, which its constructor hands to the
 * shared base. When drawing, effects with levels or modes evaluate the table at the current frame
 * into a small struct, then build shader inputs, a CPU kernel call, or both from it and give them
 * to DrawAdjustment. The two paths scale the same values separately, so a change to one usually
 * needs its match in the other. Histogram effects must bind the source pixels first, because their
 * shader tables are measured on the CPU.
 */
#include "effects/color/ToneEffects.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/EffectRows.h"
#include "gl/device/OpenGL.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::params;
using qc::effects::EffectPass;
using qc::pixel::CEffectsDrawHelper;
using qc::pixel::EffectKernelParams;

namespace {

using namespace qc::effects::rows;

} // namespace

// ---- base ---------------------------------------------------------------------------------------

CToneEffect::CToneEffect(const ObjectClass& objectClass, Declaration table,
                         const FMTID* legacySection, bool presets)
    : CAdjustmentsEffect(presets) {
    InitClass(objectClass);
    // Runs before the test of m_ProcessingMode below, because the table is what declares the
    // parameters; kEqHist, for instance, carries a ProcessingMode row of its own.
    DeclareEffect(table, legacySection);
    // A member that can draw on GL binds its own kernel views; the base binds them for the
    // CPU-only members.
    if (m_ProcessingMode)
        AddKindFlags(0x800000);
}

// ---- automatic tone -----------------------------------------------------------------------------

namespace {

// The automatic effects have no levels to key-frame: their tables hold a settings row and the
// shared Auto row, so drawing evaluates nothing from them.
constexpr ParamDeclaration kAutoLevels[] = {
    Settings("AutoLevelsSettings", 26939, "Auto level settings"), Auto};
constexpr ParamDeclaration kAutoContrast[] = {
    Settings("AutoContrastSettings", 26940, "Auto contrast settings"), Auto};
constexpr ParamDeclaration kAutoGamma[] = {
    Settings("AutoGammaSettings", 26933, "Auto gamma settings"), Auto};
constexpr ParamDeclaration kAutoGammaInv[] = {
    Settings("AutoGammaInvSettings", 26932, "Auto gamma recovery settings"), Auto};

} // namespace

// The id, command and order numbers differ between the records written out here, so a new effect
// needs values that are not yet taken. The kind name is separate from the class name: "AutoLevels"
// against "CAutoLevelsEffect".
const ObjectClass CAutoLevelsEffect::kClass{.id = 1100,
                                            .name = "CAutoLevelsEffect",
                                            .kind = {.flags = 0x10A,
                                                     .command = 35046,
                                                     .nameString = 26939,
                                                     .name = "AutoLevels",
                                                     .icon = 2,
                                                     .color1 = 0x75DBFF,
                                                     .order = 34},
                                            .placement = EffectPlacement::Whole};
const ObjectClass CAutoContrastEffect::kClass{.id = 1101,
                                              .name = "CAutoContrastEffect",
                                              .kind = {.flags = 0x10A,
                                                       .command = 35045,
                                                       .nameString = 26949,
                                                       .name = "AutoContrast",
                                                       .icon = 2,
                                                       .color1 = 0x75DBFF,
                                                       .order = 35},
                                              .placement = EffectPlacement::Whole};
const ObjectClass CAutoGammaEffect::kClass{.id = 1114,
                                           .name = "CAutoGammaEffect",
                                           .kind = {.flags = 0x10A,
                                                    .command = 35054,
                                                    .nameString = 26930,
                                                    .name = "AutoGamma",
                                                    .icon = 2,
                                                    .color1 = 0x75DBFF,
                                                    .order = 36},
                                           .placement = EffectPlacement::Whole};
const ObjectClass CAutoGammaInvEffect::kClass{.id = 1115,
                                              .name = "CAutoGammaInvEffect",
                                              .kind = {.flags = 0x10A,
                                                       .command = 35055,
                                                       .nameString = 26931,
                                                       .name = "AutoGammaInv",
                                                       .icon = 2,
                                                       .color1 = 0x75DBFF,
                                                       .order = 37},
                                              .placement = EffectPlacement::Whole};

CAutoLevelsEffect::CAutoLevelsEffect() : CEffectMember(kClass, kAutoLevels) {}
CAutoContrastEffect::CAutoContrastEffect() : CEffectMember(kClass, kAutoContrast) {}
CAutoGammaEffect::CAutoGammaEffect() : CEffectMember(kClass, kAutoGamma) {}
CAutoGammaInvEffect::CAutoGammaInvEffect() : CEffectMember(kClass, kAutoGammaInv) {}

// Both histogram effects measure the frame on the CPU: without pixels in memory the source
// passes through.
void CAutoLevelsEffect::DrawAdjustments(CBufferedImage& source) {
    // Has to come before the kernel context is used, since the measurement below reads the view
    // bound here. On failure the effect also gives up its own result image, so no picture from an
    // earlier draw is left in it.
    if (!qc::effects::BindSourceView(*this, source)) {
        GetBufferedImage().Release();
        return;
    }
    auto& kernel = KernelContext();
    std::vector<float> table(256 * 3);
    auto pass = EffectPass(*this, 1025, "GL_SHADER_AUTOLEVEL", &m_ShaderText);
    // The pass keeps the address of the vector, not its contents. The table can therefore be
    // filled after this line, but it has to live until DrawAdjustment returns.
    pass.table = &table;
    pass.tableRows = 3;
    const bool gl = qc::effects::DrawsOnGL(*this);
    if (gl) {
        const int threads = 0;
        // The kernel writes 256 rows of three floats, and the flat vector is viewed in that shape:
        // the entry for level 10, channel 2 sits at index 10 * 3 + 2 = 32. Fewer than 768 floats
        // would let the kernel write past the end.
        std::vector<float> triples(256 * 3);
        CEffectsDrawHelper::AdjustAutoLevels(&threads, kernel,
                                             reinterpret_cast<float(*)[3]>(triples.data()));
        // Replaces the contents while the vector object stays the same, so the pointer stored in
        // pass.table remains valid.
        table = triples;
    }
    // The pass is handed over only when drawing on GL. Otherwise the table was never measured and
    // still holds zeros, so the shader must not see it, and the CPU kernel does its own measuring
    // from the bound view.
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
    // One curve of 256 entries is enough here, so tableRows keeps its default, unlike the three
    // rows of the automatic levels.
    std::vector<float> table(256);
    auto pass = EffectPass(*this, 1026, "GL_SHADER_AUTOCONTRAST", &m_ShaderText);
    pass.table = &table;
    const bool gl = qc::effects::DrawsOnGL(*this);
    if (gl) {
        // The shader's table comes from the same kernel function that the CPU lambda below calls,
        // so a change to the measurement reaches both paths.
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
    // Nothing is measured for the shader beforehand, so no source view is bound here and the pass
    // is offered in every case; the same holds for the inverse gamma below.
    const auto pass = EffectPass(*this, 1027, "GL_SHADER_AUTOGAMMA", &m_ShaderText);
    qc::effects::DrawAdjustment(
        *this, source,
        {"CAutoGammaEffect", "AutoGamma effect", &pass,
         [](const int* t, EffectKernelParams& k) { CEffectsDrawHelper::AdjustAutoGamma(t, k); }});
}

void CAutoGammaInvEffect::DrawAdjustments(CBufferedImage& source) {
    const auto pass = EffectPass(*this, 1028, "GL_SHADER_AUTOGAMMAINV", &m_ShaderText);
    qc::effects::DrawAdjustment(*this, source,
                                {"CAutoGammaInvEffect", "AutoGamma recover effect", &pass,
                                 [](const int* t, EffectKernelParams& k) {
                                     CEffectsDrawHelper::AdjustAutoGammaInv(t, k);
                                 }});
}

// ---- brightness, contrast, gamma ----------------------------------------------------------------

namespace {

// Receives the evaluated rows through Into. DrawAdjustments unpacks the struct by position, so
// adding or reordering members means changing the binding there too. Zero is the neutral value
// that the table also uses as default.
struct BCGValues {
    double b = 0, c = 0, g = 0;
};
// Identifies the section in which older files keep the begin and end levels named by the Legacy
// entries. A changed byte would make those files load with default levels.
const FMTID kBCGSection = {
    0x8C12EC2A, 0xC2D9, 0x449E, {0xB8, 0xB5, 0x46, 0xB0, 0xF8, 0x33, 0xA1, 0x39}};
// clang-format off
constexpr ParamDeclaration kBCG[] = {
    Settings("BCGSettings", 26340, "BCG effect settings"),
    Auto,
    Level("BLevels", 26341, "Brightness levels", 0, -255, 255).Legacy("BBegLevel", "BEndLevel")
        .Property("EffectBrightness").Into<&BCGValues::b>(),
    Level("CLevels", 26342, "Contrast levels", 0, -100, 100).Legacy("CBegLevel", "CEndLevel")
        .Property("EffectContrast").Into<&BCGValues::c>(),
    Level("GLevels", 26343, "Gamma levels", 0, -100, 100).Legacy("GBegLevel", "GEndLevel")
        .Property("EffectGamma").Into<&BCGValues::g>(),
};
// clang-format on

} // namespace

const ObjectClass CBrightnessContrastGammaEffect::kClass{.id = 1102,
                                                         .name = "CBrightnessContrastGammaEffect",
                                                         .kind = {.flags = 0x10A,
                                                                  .command = 35040,
                                                                  .nameString = 26349,
                                                                  .name = "BCG",
                                                                  .icon = 2,
                                                                  .color1 = 0x75DBFF,
                                                                  .order = 38},
                                                         .placement = EffectPlacement::Whole};

CBrightnessContrastGammaEffect::CBrightnessContrastGammaEffect()
    : CEffectMember(kClass, kBCG, &kBCGSection) {}

void CBrightnessContrastGammaEffect::SetProperty(const std::string& name, PropertyValue& value) {
    // This one property belongs to the base, which also deals with the value; the early return
    // keeps the clearing below from touching it.
    if (name == "EffectTransparent") {
        CAdjustmentsEffect::SetProperty(name, value);
        return;
    }
    (void)SetDeclaredProperty(name, value);
    // The value is emptied for every other name, whether or not a declared row accepted it, so a
    // caller cannot learn from it that a name was unknown.
    value = std::monostate{};
}

void CBrightnessContrastGammaEffect::DrawAdjustments(CBufferedImage& source) {
    const auto [b, c, g] = EvaluateDeclared<BCGValues>(kBCG, CurrentFrame());
    auto pass = EffectPass(*this, 1002, "GL_SHADER_BCG", &m_ShaderText);
    // The shader takes fractions of full range: brightness 51 becomes 0.2 and contrast -50 becomes
    // -0.5. The clamp keeps an out-of-range stored value, such as gamma 150, at 1.
    pass.vectors = {{"v3BrCnGm", float(std::clamp(b / 255, -1.0, 1.0)),
                     float(std::clamp(c / 100, -1.0, 1.0)), float(std::clamp(g / 100, -1.0, 1.0))}};
    qc::effects::DrawAdjustment(*this, source,
                                {"CBrightnessContrastGammaEffect", "BeightnessContrastGamma effect",
                                 &pass, [&](const int* t, EffectKernelParams& k) {
                                     // The kernel is given the levels in their own units, 255 for
                                     // full brightness and 100 for full contrast or gamma, not the
                                     // fractions made for the shader.
                                     CEffectsDrawHelper::AdjustBrightnessContrastGamma(t, k, b, c,
                                                                                       g);
                                 }});
}

// ---- RGB correction -----------------------------------------------------------------------------

namespace {

// Multipliers are in thousandths, so 1000 leaves a channel as it is, and offsets are in 8-bit
// levels. The members alternate multiplier and offset for red, green and blue; DrawAdjustments
// unpacks them in exactly this order.
struct RGBValues {
    double mR = 1000, oR = 0, mG = 1000, oG = 0, mB = 1000, oB = 0;
};
// Serves two purposes: older files keep their begin and end offsets here, and Load and Save keep
// the curves here under "RGBCurve".
const FMTID kRGBSection = {
    0xAB55A97F, 0xE42F, 0x4E58, {0xAB, 0xEE, 0x77, 0x1F, 0x98, 0xA1, 0xF2, 0x38}};
// clang-format off
constexpr ParamDeclaration kRGB[] = {
    Settings("RGBSettings", 26350, "RGB correction effect settings"),
    Auto,
    Level("RMultiplier", 26354, "Red multiplier", 1000, 0, 255000, 1000).Into<&RGBValues::mR>(),
    Level("RLevels", 26351, "Red offset", 0, -255, 255).Legacy("RBegLevel", "REndLevel")
        .Into<&RGBValues::oR>(),
    Level("GMultiplier", 26355, "Green multiplier", 1000, 0, 255000, 1000).Into<&RGBValues::mG>(),
    Level("GLevels", 26352, "Green offset", 0, -255, 255).Legacy("GBegLevel", "GEndLevel")
        .Into<&RGBValues::oG>(),
    Level("BMultiplier", 26356, "Blue multiplier", 1000, 0, 255000, 1000).Into<&RGBValues::mB>(),
    Level("BLevels", 26353, "Blue offset", 0, -255, 255).Legacy("BBegLevel", "BEndLevel")
        .Into<&RGBValues::oB>(),
};
// clang-format on

// The curve's output for input i minus i (0 without the curve).
double CurveOffset(const CBaseCurve& curves, int slot, int i) {
    // A curve that maps 100 to 130 gives +30 at input 100. A missing curve gives 0, the same as an
    // identity curve, so callers can add the offsets of two slots without testing which of them
    // exist.
    const CBaseParameter* curve = curves.GetCurve(slot);
    return curve ? GetLongParamCurveAt(curve, i, 255) - i : 0.0;
}

// The kernels' curve callback: slot 0 the master curve, 1 red, 2 green, 3 blue.
double RGBCurveCallback(void* context, std::int32_t slot, std::int32_t i) {
    // The context is dereferenced unchecked, so it must point to a CBaseCurve; DrawAdjustments
    // passes null for the callback whenever it passes null for the context.
    return CurveOffset(*static_cast<const CBaseCurve*>(context), slot, i);
}

// Tests in whole thousandths, so small interpolation residue does not count as a multiplier:
// 1000.4 and 999.5 both round to 1000, while 999.4 gives 999 and does not pass.
bool RoundsToOne(double m) {
    return std::lround(m) == 1000;
}

} // namespace

const ObjectClass CRGBCorrectionEffect::kClass{.id = 1103,
                                               .name = "CRGBCorrectionEffect",
                                               .kind = {.flags = 0x10A,
                                                        .command = 35041,
                                                        .nameString = 26359,
                                                        .name = "RGB",
                                                        .icon = 2,
                                                        .color1 = 0x75DBFF,
                                                        .order = 39},
                                               .placement = EffectPlacement::Whole};

// The choice is made once, at construction. With no GL device running at that moment m_DataTexture
// keeps its initial value. It later selects both the shader name and the layout of the curve
// table, which have to match.
CRGBCorrectionEffect::CRGBCorrectionEffect() : CEffectMember(kClass, kRGB, &kRGBSection) {
    // The uniform table needs 768 components; smaller devices take the data-texture form.
    if (qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice())
        m_DataTexture = device->MaxFragmentUniformComponents() < 1024;
}

// Reports success whatever the base or the curves return. If the section cannot be opened, the
// curves are left as they were before the call.
bool CRGBCorrectionEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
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
    // The base call stands left of && so that it runs even after a failed curve save. The other
    // way round, short-circuiting would skip it and the ordinary parameters would not be written.
    ok = CAdjustmentsEffect::Save(storage, context) && ok;
    section.CloseProperties();
    return ok;
}

void CRGBCorrectionEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    // A source of another class still passes its common settings through the base call; the cast
    // then gives null and the curves here stay unchanged.
    if (const auto* other = dynamic_cast<const CRGBCorrectionEffect*>(source))
        m_Curves.CopyFrom(other->m_Curves);
}

void AddCurvesPageRows(CBaseObject* effect, CBaseParameter* settings, CBaseCurve& curves, int mode,
                       const GridRefreshContext& context) {
    // The row holds plain pointers to the effect and its curves, not copies, so both have to
    // outlive the row.
    GridPageRowSpec page;
    page.page = 309;
    page.mode = mode;
    page.data = &curves;
    page.object = effect;
    // If the grid accepts the page as a whole, that one row stands for all the curves. Without a
    // settings parameter, or when the page is refused, the loop below gives each existing curve
    // its own row instead.
    if (settings && AddPageRows(settings->GetGridItem(), page))
        return;
    for (int slot = 0; slot < CBaseCurve::kSlotCount; ++slot)
        if (CBaseParameter* curve = curves.GetCurve(slot)) {
            // Ownership is set ahead of CreateGridItem, so the curve already belongs to the
            // settings parameter when its row is made.
            curve->SetOwner(settings);
            curve->CreateGridItem(context);
        }
}

void CRGBCorrectionEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    AddCurvesPageRows(this, Declared(RowOf(kRGB, "RGBSettings")), m_Curves, 0, context);
}

int CRGBCorrectionEffect::ShaderMode() const {
    // The master curve alone selects the table mode, and it does so before the multipliers are
    // looked at, because the table already includes them. Curves in slots 1 to 3 without a master
    // curve do not switch to mode 2.
    if (m_Curves.GetCurve(0))
        return 2;
    const RGBValues v = EvaluateDeclared<RGBValues>(kRGB, CurrentFrame());
    // One multiplier away from 1000 is enough for mode 1: 1500, 1000, 1000 gives 1, while 1000.3,
    // 1000, 1000 gives 0. Offsets play no part in the choice and are sent to the shader in every
    // mode.
    for (double m : {v.mR, v.mG, v.mB})
        if (!RoundsToOne(m))
            return 1;
    return 0;
}

void CRGBCorrectionEffect::DrawAdjustments(CBufferedImage& source) {
    const auto [mR, oR, mG, oG, mB, oB] = EvaluateDeclared<RGBValues>(kRGB, CurrentFrame());
    // Uses the same condition as mode 2 in ShaderMode, so the CPU kernel applies curves exactly
    // when the shader reads the table.
    const bool curves = m_Curves.GetCurve(0) != nullptr;
    const int mode = ShaderMode();
    auto pass = EffectPass(*this, 1011, m_DataTexture ? "GL_SHADER_RGB_DATA" : "GL_SHADER_RGB",
                           &m_ShaderText);
    pass.ints = {{"iMode", mode}};
    // Thousandths become plain factors and 8-bit offsets become fractions of full scale:
    // multiplier 1500 is sent as 1.5 and offset 51 as 0.2.
    pass.vectors = {{"v3RGBMul", float(mR / 1000), float(mG / 1000), float(mB / 1000)},
                    {"v3RGBOffset", float(oR / 255), float(oG / 255), float(oB / 255)}};
    std::vector<float> table;
    if (mode == 2) {
        const double m[3] = {mR, mG, mB}, o[3] = {oR, oG, oB};
        table.resize(768);
        for (int v = 0; v < 256; ++v)
            for (int ch = 0; ch < 3; ++ch) {
                // Both curve offsets are taken at the input level v, not at the already multiplied
                // value, and are then summed. With v = 100, multiplier 1500, offset -20, a master
                // curve adding 10 and no channel curve, x is 150 - 20 + 10 = 140.
                const float x = float(v * m[ch] / 1000 + o[ch] + RGBCurveCallback(&m_Curves, 0, v) +
                                      RGBCurveCallback(&m_Curves, 1 + ch, v));
                // Rounds to a whole 8-bit level before scaling, so the table holds exact steps of
                // 1/255. The clamp comes after the sum, which lets a negative offset undo an
                // overshoot from the multiplier.
                const float r = std::clamp(std::round(x), 0.0f, 255.0f) / 255.0f;
                // Triples per entry for the uniform array, rows per channel for the texture.
                table[m_DataTexture ? ch * 256 + v : v * 3 + ch] = r;
            }
        pass.table = &table;
        pass.tableRows = 3;
        // A width of 256 goes with the layout of one row per channel, and 0 with the uniform
        // array. For v = 10 and ch = 2 the entry lies at 522 in the first form and at 32 in the
        // second, so this must change together with the index above.
        pass.dataWidth = m_DataTexture ? 256 : 0;
    }
    // Context and callback are either both set or both null, as RGBCurveCallback needs. The
    // context points into this effect, so the curves must not change while the kernel runs.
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

struct ColorizeValues {
    int mode = 0;
    // Levels run from 0 to 512 although they are divided by 255 for the shader, so the default 128
    // is about 0.5 and the upper limit about 2.
    double r = 128, g = 128, b = 128;
};
const FMTID kColorizeSection = {
    0xE4683F0C, 0xF91D, 0x45C5, {0x98, 0xE2, 0xF0, 0x8C, 0x36, 0xB8, 0x1E, 0x76}};
constexpr ParamChoice kColorizeModes[] = {ChoiceId(26361, 0), ChoiceId(26362, 1)};
// clang-format off
constexpr ParamDeclaration kColorize[] = {
    Settings("ColorizeSettings", 26360, "Colorize effect settings"),
    Auto,
    Mode("ColorizeMode", 20300, "Mode", 0, kColorizeModes).Into<&ColorizeValues::mode>(),
    Level("RLevels", 20316, "Red levels", 128, 0, 512).Legacy("RBegLevel", "REndLevel")
        .Into<&ColorizeValues::r>(),
    Level("GLevels", 20317, "Green levels", 128, 0, 512).Legacy("GBegLevel", "GEndLevel")
        .Into<&ColorizeValues::g>(),
    Level("BLevels", 20318, "Blue levels", 128, 0, 512).Legacy("BBegLevel", "BEndLevel")
        .Into<&ColorizeValues::b>(),
};
// clang-format on

struct QuantizationValues {
    int dither = 0;
    // Both values may be fractional between key frames; they are rounded when drawing, because the
    // kernel is called with integers.
    double noise = 0, levels = 8;
};
const FMTID kQuantizationSection = {
    0x2F351B4A, 0xF133, 0x4186, {0xAC, 0x19, 0x31, 0xEA, 0x0F, 0x4A, 0x2B, 0x70}};
constexpr ParamChoice kDitherTypes[] = {ChoiceId(27304, 0), ChoiceId(27305, 1), ChoiceId(27306, 2),
                                        ChoiceId(27307, 3), ChoiceId(27308, 4)};
// The older files keep the flat parameters in the section (no pairs).
// clang-format off
constexpr ParamDeclaration kQuantization[] = {
    Settings("ColorQuantization", 27320, "Color quantization effect settings"),
    Mode("DitherType", 27303, "Dither type", 0, kDitherTypes).Into<&QuantizationValues::dither>(),
    Level("Noise", 27301, "Noise", 0, 0, 100).Into<&QuantizationValues::noise>(),
    Level("Levels", 27302, "Levels", 8, 2, 256).Into<&QuantizationValues::levels>(),
};
// clang-format on

constexpr std::array<std::int32_t, 12> kBuiltInTwist{1400, -200, -200, -400, -200, 1400,
                                                     -200, -550, -200, -200, 1400, -400};

// The matrix is stored row by row, four values to a row: index r * 4 + c, so t[7] is row 1, column
// 3. The rows of kTwist write to these indexes through Into.
struct TwistValues {
    double t[12] = {};
};
constexpr ParamChoice kTwistCustom[] = {ChoiceId(28400, 0)};
// The twelve coefficients "t<row><column>" in thousandths.
constexpr ParamDeclaration Twist(const char* key, int i) {
    // The index selects both the default and the text id: "t11" has i = 5, so it starts at 1400,
    // which stands for 1.4, and uses text 28386. An index above 11 would read past the defaults
    // and is rejected in a constant expression.
    return Keyed(key, kBuiltInTwist[std::size_t(i)])
        .Range(-255000, 255000)
        .Texts(28381 + i)
        .Divider(1000)
        .Edit(7);
}
// clang-format off
constexpr ParamDeclaration kTwist[] = {
    Settings("ColorTwistSettings", 28380, "Color twist effect settings"),
    Auto,
    Mode("ColorTwistTemplate", 20310, "Template", 0, kTwistCustom),
    Twist("t00", 0).Into<&TwistValues::t, 0>(),   Twist("t01", 1).Into<&TwistValues::t, 1>(),
    Twist("t02", 2).Into<&TwistValues::t, 2>(),   Twist("t03", 3).Into<&TwistValues::t, 3>(),
    Twist("t10", 4).Into<&TwistValues::t, 4>(),   Twist("t11", 5).Into<&TwistValues::t, 5>(),
    Twist("t12", 6).Into<&TwistValues::t, 6>(),   Twist("t13", 7).Into<&TwistValues::t, 7>(),
    Twist("t20", 8).Into<&TwistValues::t, 8>(),   Twist("t21", 9).Into<&TwistValues::t, 9>(),
    Twist("t22", 10).Into<&TwistValues::t, 10>(), Twist("t23", 11).Into<&TwistValues::t, 11>(),
    Button("SetParameters", 1208).Texts(20306, "Set parameters"),
};
// clang-format on
constexpr const ParamDeclaration& kTwistPicker = RowOf(kTwist, "ColorTwistTemplate");
// Used as an array of twelve, which works only while the rows t00 to t23 stand together in kTwist
// in this order. A row inserted between them would shift the coefficients that a template writes.
constexpr const ParamDeclaration* kTwistCoefficients = &RowOf(kTwist, "t00");
constexpr const ParamDeclaration& kTwistSettingsButton = RowOf(kTwist, "SetParameters");

} // namespace

// Only number 1 exists; any other gives null, which the caller has to check. The result points to
// static data and must not be freed. In each row the first three coefficients add up to 1000, so a
// grey input keeps its value apart from the small negative offset in the fourth.
const std::array<std::int32_t, 12>* GetBuiltInTwistMatrix(int n) {
    return n == 1 ? &kBuiltInTwist : nullptr;
}

const ObjectClass CColorizeEffect::kClass{.id = 1109,
                                          .name = "CColorizeEffect",
                                          .kind = {.flags = 0x10A,
                                                   .command = 35052,
                                                   .nameString = 26369,
                                                   .name = "Colorize",
                                                   .icon = 2,
                                                   .color1 = 0x75DBFF,
                                                   .order = 45},
                                          .placement = EffectPlacement::Whole};

CColorizeEffect::CColorizeEffect() : CEffectMember(kClass, kColorize, &kColorizeSection) {}

void CColorizeEffect::DrawAdjustments(CBufferedImage& source) {
    const ColorizeValues v = EvaluateDeclared<ColorizeValues>(kColorize, CurrentFrame());
    const double r = v.r, g = v.g, b = v.b;
    // Any stored mode other than 1 is treated as 0, so the shader and the CPU branch below never
    // receive an unknown mode.
    const int mode = v.mode == 1 ? 1 : 0;
    auto pass = EffectPass(*this, 1003, "GL_SHADER_COLORIZE", &m_ShaderText);
    // Only the blending mode needs an intensity, worked out from the colour by the kernel helper
    // and scaled from 255 to 1. Mode 0 sends 1 instead.
    const float strength =
        mode == 0 ? 1.0f
                  : CEffectsDrawHelper::ColorizeIntensity(float(r), float(g), float(b)) / 255.0f;
    pass.ints = {{"iMode", mode}};
    pass.floats = {{"fValue", strength}};
    pass.vectors = {{"v3RGB", float(r / 255), float(g / 255), float(b / 255)}};
    qc::effects::DrawAdjustment(
        *this, source,
        {"CColorizeEffect", "Colorize effect", &pass, [&](const int* t, EffectKernelParams& k) {
             // The shader receives the mode as a number, whereas the CPU has one kernel per mode;
             // a new mode needs a branch in both places.
             if (mode == 0)
                 CEffectsDrawHelper::AdjustColorize(t, k, r, g, b);
             else
                 CEffectsDrawHelper::AdjustColorizeBlend(t, k, r, g, b);
         }});
}

const ObjectClass CColorQuantizationEffect::kClass{.id = 1117,
                                                   .name = "CColorQuantizationEffect",
                                                   .kind = {.flags = 0x10A,
                                                            .command = 35057,
                                                            .nameString = 27329,
                                                            .name = "ColorQuantization",
                                                            .icon = 3,
                                                            .color1 = 0x83B6F7,
                                                            .order = 48},
                                                   .placement = EffectPlacement::Whole};

CColorQuantizationEffect::CColorQuantizationEffect()
    : CEffectMember(kClass, kQuantization, &kQuantizationSection) {}

void CColorQuantizationEffect::DrawAdjustments(CBufferedImage& source) {
    const QuantizationValues v =
        EvaluateDeclared<QuantizationValues>(kQuantization, CurrentFrame());
    // Rounds to the nearest integer, with halves away from zero: a level count of 8.5 between two
    // keys is drawn as 9. The step from one count to the next therefore falls halfway between
    // them.
    const int noise = int(std::lround(v.noise));
    const int levels = int(std::lround(v.levels));
    // There is no shader for this effect, so the pass is null and the CPU kernel does the drawing.
    qc::effects::DrawAdjustment(*this, source,
                                {"CColorQuantizationEffect", "ColorQuantization effect", nullptr,
                                 [&](const int* t, EffectKernelParams& k) {
                                     CEffectsDrawHelper::AdjustColorQuantization(t, k, 1, noise,
                                                                                 levels);
                                 }});
}

std::vector<ColorTwistTemplate>& ColorTwistTemplates() {
    // Created on first use, so it is ready even for effects built during static initialization.
    // Callers get the list itself and may change it; pickers filled earlier do not follow until
    // RebuildTemplateItems runs again. The list has no lock of its own.
    static std::vector<ColorTwistTemplate> templates;
    return templates;
}

const ObjectClass CColorTwistEffect::kClass{.id = kClassColorTwist,
                                            .name = "CColorTwistEffect",
                                            .kind = {.flags = 0x10A,
                                                     .command = 35354,
                                                     .nameString = 28419,
                                                     .name = "ColorTwist",
                                                     .icon = 2,
                                                     .color1 = 0x75DBFF,
                                                     .order = 59},
                                            .placement = EffectPlacement::Whole};

CColorTwistEffect::CColorTwistEffect() : CEffectMember(kClass, kTwist) {
    // The base constructor has already declared the picker by now, so its items can be replaced
    // with the templates known at this moment.
    RebuildTemplateItems();
}

void CColorTwistEffect::RebuildTemplateItems() {
    // The declared parameter may be absent or of another type; the cast then gives null and the
    // picker is left alone.
    auto* picker = dynamic_cast<CParameterEnum*>(Declared(kTwistPicker));
    if (!picker)
        return;
    picker->ClearItems();
    picker->AddItemById(28400, 0);
    const auto& templates = ColorTwistTemplates();
    // Template i gets the value i + 1, because 0 is taken by the custom entry added above.
    // OnPropertyChanged reverses this with v - 1, so both places must use the same shift.
    for (std::size_t i = 0; i < templates.size(); ++i)
        picker->AddItem(templates[i].name, std::int32_t(i + 1));
    picker->FillGridItem();
    // Selects the custom entry again, since an earlier selection could now refer to a different
    // template or to none.
    SetParamItemEnumValue(picker, 0);
}

bool CColorTwistEffect::OnPropertyChanged(CBaseParameter* item) {
    // The base handles the change first, and its result is what the caller gets; applying a
    // template or opening the dialog does not alter it.
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    CBaseParameter* picker = Declared(kTwistPicker);
    if (picker && picker->IsChanged()) {
        std::int32_t v = 0;
        picker->GetKeyValue(0, &v);
        // The picker works like a command rather than a lasting setting: the choice is read first
        // and then put back to 0. The coefficients can be edited afterwards without the picker
        // still naming a template, and the same template can be picked again.
        picker->SetKeyValue(0, std::int32_t(0));
        SetParamItemEnumValue(picker, 0);
        const auto& templates = ColorTwistTemplates();
        // Skips 0, the custom entry, and numbers beyond the list, which can arise if the list has
        // shrunk since the picker was filled. With two templates, v = 2 reads templates[1] and v =
        // 3 changes nothing.
        if (v >= 1 && std::size_t(v) <= templates.size())
            for (int i = 0; i < 12; ++i)
                if (CBaseParameter* p = Declared(kTwistCoefficients[i])) {
                    // Writes one constant per coefficient, in thousandths as the table stores
                    // them, and then refreshes its grid row so that the new number shows.
                    SetConstantValue(p, templates[std::size_t(v - 1)].values[std::size_t(i)]);
                    p->UpdateGridItem();
                }
    }
    CBaseParameter* button = Declared(kTwistSettingsButton);
    // The settings dialog is the canvas's: through the editor post when one is given, else as
    // the canvas's object action of the effect.
    if (button && button->IsChanged()) {
        // 1208 is the number the button was declared with in kTwist, so the two must be changed
        // together.
        if (m_EditorPost)
            m_EditorPost(1208, this, 64);
        else
            GetObjectGridServices().PostToCanvas(this, kCanvasObjectActionMessage, 64);
    }
    return result;
}

std::array<std::array<float, 4>, 3> CColorTwistEffect::MatrixAt(int frame) const {
    const TwistValues v = EvaluateDeclared<TwistValues>(kTwist, frame);
    std::array<std::array<float, 4>, 3> m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            double x = v.t[r * 4 + c];
            // NaN has to be caught before the clamp: std::clamp compares with less-than, which is
            // false for NaN, and would return it unchanged. Finite values are held to the range
            // declared in Twist and then scaled, so 1400 becomes 1.4.
            x = std::isnan(x) ? 0.0 : std::clamp(x, -255000.0, 255000.0);
            m[r][c] = float(x / 1000);
        }
    return m;
}

void CColorTwistEffect::DrawAdjustments(CBufferedImage& source) {
    const auto m = MatrixAt(CurrentFrame());
    auto pass = EffectPass(*this, 1004, "GL_SHADER_COLORTWIST", &m_ShaderText);
    // Each vector gathers one column of the matrix, while the kernel below takes it by rows. With
    // the built-in matrix v3Blue is (1.4, -0.2, -0.2). The fourth column counts in 8-bit levels
    // and is divided by 255 for the shader: -0.4 becomes about -0.0016.
    pass.vectors = {{"v3Blue", m[0][0], m[1][0], m[2][0]},
                    {"v3Green", m[0][1], m[1][1], m[2][1]},
                    {"v3Red", m[0][2], m[1][2], m[2][2]},
                    {"v3C", m[0][3] / 255, m[1][3] / 255, m[2][3] / 255}};
    // The kernel gets a plain two-dimensional array instead of std::array. The lambda refers to
    // this local, so it has to live until DrawAdjustment returns.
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

constexpr ParamDeclaration kEqualize[] = {
    Settings("EqualizeSettings", 0, "Equalize effect settings"), Auto};

struct EqHistValues {
    double levels = 255;
};
// Names the CPU as processing mode where the neighbouring tables use the Auto row. The effect
// still has a GL path, taken when DrawsOnGL says so.
constexpr ParamDeclaration kEqHist[] = {
    Settings("EqualizeHistogramSettings", 28350, "Equalize histogram effect settings"),
    ProcessingMode(kProcessingCPU),
    Level("Levels", 20313, "Levels", 255, 0, 255).Into<&EqHistValues::levels>(),
};

struct GrayscaleValues {
    // Matches the default in kGrayscale and the value that the old "Desaturate" flag maps to when
    // it is off.
    int mode = 2;
};
const FMTID kGrayscaleSection = {
    0x78584FB2, 0x4E9A, 0x42E1, {0xB1, 0xA0, 0x46, 0xB5, 0x62, 0xE1, 0xC2, 0xA4}};
constexpr ParamChoice kGrayscaleModes[] = {ChoiceId(26373, 0), ChoiceId(26374, 1),
                                           ChoiceId(26375, 2)};
constexpr ParamDeclaration kGrayscale[] = {
    Settings("GrayscaleSettings", 26370, "Grayscale effect settings"),
    Auto,
    Mode("GrayscaleMode", 26371, "Grayscale mode", 2, kGrayscaleModes)
        .Into<&GrayscaleValues::mode>(),
};

} // namespace

const ObjectClass CEqualizeEffect::kClass{.id = 1108,
                                          .name = "CEqualizeEffect",
                                          .kind = {.flags = 0x10A,
                                                   .command = 35042,
                                                   .nameString = 26959,
                                                   .name = "Equalize",
                                                   .icon = 2,
                                                   .color1 = 0x75DBFF,
                                                   .order = 44},
                                          .placement = EffectPlacement::Whole};

CEqualizeEffect::CEqualizeEffect() : CEffectMember(kClass, kEqualize) {}

void CEqualizeEffect::DrawAdjustments(CBufferedImage& source) {
    // No table is prepared for the shader and no parameter is read, so the pass goes out
    // unconditionally, as in the automatic gamma effects.
    const auto pass = EffectPass(*this, 1005, "GL_SHADER_EQUALIZE", &m_ShaderText);
    qc::effects::DrawAdjustment(
        *this, source,
        {"CEqualizeEffect", "Equalize effect", &pass,
         [](const int* t, EffectKernelParams& k) { CEffectsDrawHelper::AdjustEqualize(t, k); }});
}

const ObjectClass CEqualizeHistogramEffect::kClass{.id = 1121,
                                                   .name = "CEqualizeHistogramEffect",
                                                   .kind = {.flags = 0x10A,
                                                            .command = 35350,
                                                            .nameString = 28359,
                                                            .name = "EqualizeHistogram",
                                                            .icon = 2,
                                                            .color1 = 0x75DBFF,
                                                            .order = 56},
                                                   .placement = EffectPlacement::Whole};

CEqualizeHistogramEffect::CEqualizeHistogramEffect() : CEffectMember(kClass, kEqHist) {}

void CEqualizeHistogramEffect::DrawAdjustments(CBufferedImage& source) {
    // Read once and used for both the shader's table and the CPU kernel, so the two paths work
    // with the same value. It stays fractional between key frames.
    const double levels = EvaluateDeclared<EqHistValues>(kEqHist, CurrentFrame()).levels;
    const bool gl = qc::effects::DrawsOnGL(*this);
    // Both paths measure the frame on the CPU.
    if (!qc::effects::BindSourceView(*this, source)) {
        GetBufferedImage().Release();
        return;
    }
    std::vector<float> table(256);
    auto pass = EffectPass(*this, 1030, "GL_SHADER_EQHIST", &m_ShaderText);
    pass.table = &table;
    // Without GL the table stays at zero and is not handed on: the pass goes out as null below,
    // and the CPU kernel measures and adjusts in one call.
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

const ObjectClass CGrayscaleEffect::kClass{.id = 1107,
                                           .name = "CGrayscaleEffect",
                                           .kind = {.flags = 0x10A,
                                                    .command = 35043,
                                                    .nameString = 26379,
                                                    .name = "Grayscale",
                                                    .icon = 2,
                                                    .color1 = 0x75DBFF,
                                                    .order = 43},
                                           .placement = EffectPlacement::Whole};

CGrayscaleEffect::CGrayscaleEffect() : CEffectMember(kClass, kGrayscale) {}

bool CGrayscaleEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    // The constructor gives the base no legacy section for this effect, so the older section is
    // read here, after the base has loaded. Values found here therefore replace those loaded
    // before, and a file without the section keeps them.
    CPropertiesReader section = storage.OpenProperties(kGrayscaleSection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t desaturate = 0;
    // The old flag takes precedence: nonzero becomes mode 1 and zero becomes mode 2. Mode 0 cannot
    // come from it. The declared legacy parameters are read only when the flag is absent.
    if (section.ReadInt("Desaturate", &desaturate)) {
        if (CBaseParameter* p = Declared(RowOf(kGrayscale, "GrayscaleMode")))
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
    // Only the low 16 bits decide, so -1 counts as true (0xFFFF) and 65536 as false. The mapping
    // to modes 1 and 2 is the one used in Load.
    if (name == "Desaturate")
        if (CBaseParameter* p = Declared(RowOf(kGrayscale, "GrayscaleMode")))
            p->SetKeyValue(0, std::int32_t((PropertyInteger(value) & 0xFFFF) != 0 ? 1 : 2));
    // Clears the value for unknown names as well, which are otherwise ignored.
    value = std::monostate{};
}

void CGrayscaleEffect::DrawAdjustments(CBufferedImage& source) {
    // The mode goes unchanged to both the shader and the kernel, so its numbers 0 to 2 must mean
    // the same in each of them.
    const std::int32_t mode = EvaluateDeclared<GrayscaleValues>(kGrayscale, CurrentFrame()).mode;
    auto pass = EffectPass(*this, 1000, "GL_SHADER_GRAYSCALE", &m_ShaderText);
    pass.ints = {{"iMode", mode}};
    qc::effects::DrawAdjustment(
        *this, source,
        {"CGrayscaleEffect", "Grayscale effect", &pass, [&](const int* t, EffectKernelParams& k) {
             CEffectsDrawHelper::AdjustGrayscale(t, k, mode);
         }});
}

// ---- registration -------------------------------------------------------------------------------

void RegisterToneEffectClasses(CObjectFactory& factory) {
    // A new effect class needs its own line here for the factory to know it; defining its kClass
    // record does not register it.
    factory.Register<CAutoLevelsEffect>();
    factory.Register<CAutoContrastEffect>();
    factory.Register<CAutoGammaEffect>();
    factory.Register<CAutoGammaInvEffect>();
    factory.Register<CBrightnessContrastGammaEffect>();
    factory.Register<CRGBCorrectionEffect>();
    factory.Register<CColorizeEffect>();
    factory.Register<CColorQuantizationEffect>();
    factory.Register<CColorTwistEffect>();
    factory.Register<CEqualizeEffect>();
    factory.Register<CEqualizeHistogramEffect>();
    factory.Register<CGrayscaleEffect>();
}
