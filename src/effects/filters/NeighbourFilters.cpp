/*
 * Draws seven picture filters whose result at a pixel depends on the pixels around it: oil paint,
 * diffuse, emboss, maximal, median, minimal and sharpen. Each evaluates its declared parameter
 * table at the current frame, scales its main level by the zoom, and fills a GL pass with
 * uniforms. It then gives DrawAdjustment that pass together with a CPU kernel, and the return
 * value tells which of the two drew. Maximal and minimal share one drawing routine. Diffuse also
 * relies on a seeded base that stores, copies and renews its random number, and the seed must be
 * settled before the uniforms are filled.
 */
#include "effects/filters/NeighbourFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "effects/base/AdjustmentDraw.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/TickClock.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::params;
using qc::effects::AdjustmentDraw;
using qc::effects::RoundAway;
using qc::effects::ShaderVector;
using qc::pixel::CEffectsDrawHelper;
using qc::pixel::EffectKernelParams;

namespace {

// Added to a picture size before dividing by it. For a size of 1 or more it vanishes in float
// rounding, so it only matters for a size of 0, where it keeps the quotient finite.
constexpr float kTiny = 0.00000001f;

// Names the stored section that holds the diffuse settings and the seed. Like the other ids below
// it is part of the file format: with a changed value, settings already saved under it would no
// longer be found.
const FMTID kDiffuseSection = {
    0xC5D6A582, 0xC01D, 0x4DD3, {0xA4, 0x1B, 0xA6, 0x0E, 0xC1, 0x39, 0x9D, 0xFD}};
const FMTID kEmbossSection = {
    0xA7111EBB, 0xBCB9, 0x4F43, {0x81, 0x4B, 0xD9, 0x69, 0x9C, 0xAA, 0x01, 0x6E}};
const FMTID kMaximalSection = {
    0x98D6ADB9, 0xB6A6, 0x471B, {0x8E, 0x94, 0x37, 0x5B, 0x3D, 0x77, 0x9A, 0x2B}};
const FMTID kMedianSection = {
    0xA9C8C506, 0x1DE7, 0x4ED0, {0x8C, 0x2A, 0x4C, 0x05, 0x44, 0xA7, 0xDA, 0x79}};
const FMTID kMinimalSection = {
    0x7C474C8C, 0x9D9A, 0x4A34, {0xAE, 0xE4, 0x74, 0xA3, 0x6B, 0x66, 0x80, 0xF3}};
const FMTID kSharpenSection = {
    0x646224E7, 0xD0F8, 0x4790, {0x9C, 0x2A, 0xB2, 0xEA, 0x06, 0x79, 0x5A, 0xBC}};

// A member's settings heading with the processing mode under it, and its key-framed levels
// (evaluated inside their ranges).
constexpr ParamDeclaration Settings(const char* key, int textId, const char* caption) {
    // The heading has to come before the rows it groups, so every table here starts with it.
    return Category(key).Texts(textId, caption);
}
// One shared row for all the tables, so the processing mode starts out as automatic in each
// filter.
constexpr ParamDeclaration Auto = ProcessingMode(kProcessingAuto);
constexpr ParamDeclaration Level(const char* key, int textId, const char* caption,
                                 std::int32_t value, std::int32_t lo, std::int32_t hi,
                                 const char* unit = nullptr, int divider = 0) {
    // Every level is clamped and key-framed. A divider only affects how the number is shown and
    // typed, so the drawing code has to divide by itself, as the oil paint does with its
    // intensity.
    ParamDeclaration d =
        Keyed(key, value).Texts(textId, caption).Unit(unit).Divider(divider).Edit(7).Clamped();
    // Equal bounds mean "no range". The emboss amount passes 0 and 0 this way and is limited when
    // it is drawn.
    return lo != hi ? d.Range(lo, hi) : d;
}
// The one level most members have.
struct LevelValue {
    // Starts at 0 because tables with different defaults share it: 4 for maximal, median and
    // minimal, 100 for sharpen. The real default comes from the table row through Into.
    double level = 0;
};
// The starting values repeat the defaults in kEmboss; change both together. The same goes for the
// oil paint and diffuse structs.
struct EmbossValues {
    double distance = 1, angle = 0, amount = 100;
};
// The intensity is held in tenths: 200 stands for 20 levels.
struct OilValues {
    double radius = 4, intensity = 200;
};
// Drawing takes only the level from here. The switch is read by the seeded base through its own
// row, since it is also needed when asking whether a frame is animated.
struct DiffuseValues {
    bool dynamic = false;
    double level = 10;
};

// clang-format off
constexpr ParamDeclaration kOilPaint[] = {
    Settings("OilPaint", 28320, "Oil paint effect settings"), Auto,
    Level("Radius", 28321, "Radius", 4, 0, 10, "px").Into<&OilValues::radius>(),
    Level("Intensity", 28322, "Intensity", 200, 0, 2560, nullptr, 10)
        .Into<&OilValues::intensity>(),
};
// The constructor finds the switch by the key "Dynamic", so renaming that key here means renaming
// it there. The two legacy names of the level stand for its old start and end values.
constexpr ParamDeclaration kDiffuse[] = {
    Settings("DiffuseSettings", 26460, "Diffuse effect settings"), Auto,
    KeyedSwitch("Dynamic", false).Texts(26462, "Dynamic").Legacy("Dynamic")
        .Into<&DiffuseValues::dynamic>(),
    Level("Levels", 26461, "Diffuse levels", 10, 1, 255).Legacy("BegLevel", "EndLevel")
        .Into<&DiffuseValues::level>(),
};
// Distance and angle have ranges, the amount has none; DrawAdjustments brings it into 1 to 100.
constexpr ParamDeclaration kEmboss[] = {
    Settings("EmbossSettings", 26470, "Emboss effect settings"), Auto,
    Level("Levels", 26471, "Emboss distances", 1, 1, 1000, "px").Legacy("BegLevel", "EndLevel")
        .Into<&EmbossValues::distance>(),
    Level("Angle", 26472, "Emboss angles", 0, 0, 360, "\xC2\xB0").Legacy("BegAngle", "EndAngle")
        .Into<&EmbossValues::angle>(),
    Level("Amount", 26473, "Emboss amount", 100, 0, 0, "%").Legacy("BegAmount", "EndAmount")
        .Into<&EmbossValues::amount>(),
};
// A level counts from the centre pixel, so 1 is a window of a single pixel and draws nothing.
constexpr ParamDeclaration kMaximal[] = {
    Settings("MaximalSettings", 26490, "Maximal effect settings"), Auto,
    Level("Levels", 26491, "Maximal levels", 4, 1, 255).Legacy("BegLevel", "EndLevel")
        .Into<&LevelValue::level>(),
};
constexpr ParamDeclaration kMedian[] = {
    Settings("MedianSettings", 27280, "Median effect settings"), Auto,
    Level("Levels", 27281, "Median levels", 4, 1, 255).Legacy("BegLevel", "EndLevel")
        .Into<&LevelValue::level>(),
};
constexpr ParamDeclaration kMinimal[] = {
    Settings("MinimalSettings", 26500, "Minimal effect settings"), Auto,
    Level("Levels", 26501, "Minimal levels", 4, 1, 255).Legacy("BegLevel", "EndLevel")
        .Into<&LevelValue::level>(),
};
// Unlike the window filters the level may be 0, as it sets a strength and not a size.
constexpr ParamDeclaration kSharpen[] = {
    Settings("SharpenSettings", 26540, "Sharpen effect settings"), Auto,
    Level("Levels", 26541, "Sharpen levels", 100, 0, 100, "%").Legacy("BegLevel", "EndLevel")
        .Into<&LevelValue::level>(),
};
// clang-format on

// A pixel level at the zoom: rounded half away from zero and clamped.
int ZoomedLevel(double level, double zoom, int lo, int hi) {
    // A level of 5 at zoom 0.3 is 1.5 and becomes 2. The inner clamp to a million comes before
    // rounding so that the conversion to int can't overflow, and infinities and NaN, which a clamp
    // wouldn't sort out, give the lower bound.
    const double v = level * zoom;
    return std::isfinite(v) ? std::clamp(RoundAway(std::clamp(v, -1e6, 1e6)), lo, hi) : lo;
}

} // namespace

// Draws a filter that takes the largest or smallest value in a window; the caller's WindowFilter
// supplies the GL program, the names and the CPU kernel. A level L covers 2L - 1 pixels each way,
// L - 1 on either side of the centre: level 4 at zoom 1 gives 7 pixels with a reach of 3.
void CFilterEffect::DrawWindowExtreme(CBufferedImage& source, double level,
                                      const WindowFilter& filter) {
    const int L = ZoomedLevel(level, GetZoom(), 1, 255);
    CBufferedImage& own = GetBufferedImage();
    // The test uses the zoomed level, so a level of 2 at zoom 0.5 becomes 1 and is skipped as
    // well. The own image is released first, or the picture of an earlier frame would remain in
    // it.
    if (KernelContext().opacity16 == 0 || L < 2) {
        own.Release();
        return;
    }
    const int W = ResultWidth(), H = ResultHeight();
    auto pass = MakePass(filter.programId, filter.resource);
    // The opacity goes to the program in v3Res instead. The median does the same with v3Params,
    // and these are the two passes here that turn withAlpha off.
    pass.withAlpha = false;
    pass.ints = {{"iLevel", 2 * L - 1}};
    // The shader works in fractions of the picture, so pixel distances are divided by its size: a
    // reach of 3 in a width of 100 is 0.03. v2Sub is the step of one pixel.
    pass.vectors = {
        {"v3Res", float(KernelContext().opacity), float(L - 1) / (float(W) + kTiny),
         float(L - 1) / (float(H) + kTiny)},
        ShaderVector{"v2Sub", 1.f / (float(W) + kTiny), 1.f / (float(H) + kTiny), 0, 2}};
    // The kernel captures locals by reference, among them the level, so it must run before this
    // function returns and must not be kept.
    qc::effects::DrawAdjustment(*this, source,
                                {filter.className, filter.glName, OnGL(pass),
                                 [&](const int* threads, EffectKernelParams& kernel) {
                                     filter.kernel(threads, kernel, L);
                                 }});
}

// ---- seeded filters -----------------------------------------------------------------------------

CSeededFilter::CSeededFilter(const ObjectClass& objectClass, Declaration table,
                             const ParamDeclaration& dynamic, const FMTID& section)
    : CFilterEffect(objectClass, table, &section), m_Section(section), m_DynamicRow(dynamic),
      m_Seed(qc::pixel::TickCountMs()) {}

// The seed is stored so that a reopened project shows the same grain.
bool CSeededFilter::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(m_Section);
    bool ok = true;
    if (!section.IsPropertiesFailed())
        ok = section.WriteUInt("RandValue", m_Seed);
    // The base call stands on the left of && on purpose: the other settings are still saved after
    // the seed failed to write, and the failure is still reported.
    ok = CFilterEffect::Save(storage, context) && ok;
    section.CloseProperties();
    return ok;
}

// The seed follows only from an effect of the same class, so another seeded filter can't pass its
// number on. It is taken with flags 0 or with either bit of 5 set: flags 4 copies it, flags 2
// leaves this effect's own. A null source fails the cast and changes nothing here.
void CSeededFilter::Copy(const CDiagramEntity* source, int flags) {
    CFilterEffect::Copy(source, flags);
    const auto* other = dynamic_cast<const CSeededFilter*>(source);
    if (other && other->GetClassId() == GetClassId() && (flags == 0 || (flags & 5)))
        m_Seed = other->m_Seed;
}

// While the switch is on, each drawn frame takes a new seed, so a frame can't be reused even if no
// parameter changes. A hidden effect, or one with the switch off at this time, gets the base
// answer.
bool CSeededFilter::IsAnimatedAt(int time) const {
    const CBaseParameter* dynamic = Declared(m_DynamicRow);
    if (dynamic && IsVisible() && GetIntParamValueAt(dynamic, time, GetDuration()) != 0)
        return true;
    return CFilterEffect::IsAnimatedAt(time);
}

// Saved as unsigned but read as signed; the cast back restores the same 32 bits, so a seed of
// 4294967295 read as -1 comes out right. If the value is absent the seed from construction stays.
void CSeededFilter::LoadSeed(CPropertiesReader& section) {
    std::int32_t seed = 0;
    if (section.ReadInt("RandValue", &seed))
        m_Seed = std::uint32_t(seed);
}

// Call it before anything reads the seed for the frame. With the switch off the seed stays as it
// was, which keeps the grain still from frame to frame. The result is what ShaderSeed expects as
// its argument.
bool CSeededFilter::RenewSeed() {
    const CBaseParameter* dynamic = Declared(m_DynamicRow);
    const bool on = dynamic && GetIntParamValueAt(dynamic, CurrentFrame(), GetDuration()) != 0;
    if (on)
        m_Seed = qc::pixel::TickCountMs();
    return on;
}

// Maps the seed to a fraction from 0 up to but not including 1: a still seed of 2147483648 gives
// 0.5.
double CSeededFilter::ShaderSeed(bool dynamic) const {
    std::uint32_t v = m_Seed;
    // Tick counts of neighbouring frames are so close that their plain fractions would nearly
    // coincide as floats. The mixing, which relies on unsigned wraparound, moves the result by
    // 1664524 for each millisecond, about 0.0004 after the division. A seed of 0 gives about
    // 0.764.
    if (dynamic)
        v = m_Seed + ~(m_Seed * 1664525u + 1013904223u);
    return double(v) / 4294967296.0;
}

// ---- oil paint ----------------------------------------------------------------------------------

const ObjectClass COilPaintEffect::kClass{.id = 1213,
                                          .setFlags = 0x800000,
                                          .name = "COilPaintEffect",
                                          .kind = {.flags = 0x20A,
                                                   .command = 35083,
                                                   .nameString = 28329,
                                                   .name = "OilPaint",
                                                   .icon = 3,
                                                   .color1 = 0x83B6F7,
                                                   .order = 76},
                                          .placement = EffectPlacement::Whole};

// Passes no stored section, unlike the other filters here, and its rows accordingly have no legacy
// names.
COilPaintEffect::COilPaintEffect() : CEffectMember(kClass, kOilPaint) {}

void COilPaintEffect::DrawAdjustments(CBufferedImage& source) {
    const OilValues v = EvaluateDeclared<OilValues>(kOilPaint, CurrentFrame());
    // The cap applies after the zoom, so zooming in can't push the radius past 10 and make the
    // window ever larger.
    const double r = std::min(10.0, v.radius * GetZoom());
    // Back from tenths to levels. The largest setting, 2560, would be 256 and is held at 200.
    const double levels = std::min(200.0, v.intensity / 10);
    const int W = ResultWidth(), H = ResultHeight();
    auto pass = MakePass(1040, "GL_SHADER_OILPAINTEFFECT");
    // A radius of 0 would give the program a window of 0, so the width is at least 1. The CPU
    // kernel below gets the radius with its fraction cut off.
    pass.ints = {{"iIntensity", std::int32_t(levels)},
                 {"iRadius2", std::max(1, std::int32_t(2 * r))}};
    pass.floats = {{"fIntensityMax", float(std::floor(levels - 0.5))}};
    pass.vectors = {ShaderVector{"v2Res", float(W), float(H), 0, 2},
                    ShaderVector{"v2Sub", float(r - 0.5), float(r - 0.5), 0, 2}};
    qc::effects::DrawAdjustment(*this, source,
                                {"COilPaintEffect", "Oil paint effect", OnGL(pass),
                                 [&](const int* threads, EffectKernelParams& kernel) {
                                     CEffectsDrawHelper::EffectOilPaint(kernel, std::int32_t(r),
                                                                        levels, *threads);
                                 }});
}

// ---- diffuse ------------------------------------------------------------------------------------

const ObjectClass CDiffuseEffect::kClass{.id = 1206,
                                         .setFlags = 0x800000,
                                         .name = "CDiffuseEffect",
                                         .kind = {.flags = 0x20A,
                                                  .command = 35075,
                                                  .nameString = 26469,
                                                  .name = "Diffuse",
                                                  .icon = 3,
                                                  .color1 = 0x83B6F7,
                                                  .order = 70},
                                         .placement = EffectPlacement::Whole};

// Tells the seeded base which row is its switch and in which section its seed is stored; the base
// does the rest of the seed handling.
CDiffuseEffect::CDiffuseEffect()
    : CEffectMember(kClass, kDiffuse, RowOf(kDiffuse, "Dynamic"), kDiffuseSection) {}

// The base reads the declared settings first, then the seed is taken from the same section.
// Without that section the effect still loads and keeps the seed it was built with.
bool CDiffuseEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kDiffuseSection);
    if (!section.IsPropertiesFailed())
        LoadSeed(section);
    return true;
}

void CDiffuseEffect::DrawAdjustments(CBufferedImage& source) {
    // Comes first because both routes read the seed afterwards, ShaderSeed for the uniforms and
    // Seed() inside the kernel. Renewing it later would leave them with different numbers.
    const bool dynamic = RenewSeed();
    // The lower bound is 0, not 1, so a small level at a small zoom may scatter by nothing at all.
    const int c = ZoomedLevel(EvaluateDeclared<DiffuseValues>(kDiffuse, CurrentFrame()).level,
                              GetZoom(), 0, 255);
    const int W = ResultWidth(), H = ResultHeight();
    const float o = float(ShaderSeed(dynamic));
    auto pass = MakePass(1041, "GL_SHADER_DIFFUSEEFFECT");
    // The scatter distance as a fraction of each side: 10 pixels in a width of 200 is 0.05. The
    // factor 0.943 gives the second random component a value of its own, so the two don't run in
    // step.
    pass.vectors = {ShaderVector{"v2Params", float(c) / float(W), float(c) / float(H), 0, 2},
                    ShaderVector{"v2Rnd", o, 0.943f * o, 0, 2}};
    qc::effects::DrawAdjustment(*this, source,
                                {"CDiffuseEffect", "Diffuse effect", OnGL(pass),
                                 [&](const int* threads, EffectKernelParams& kernel) {
                                     // The CPU takes the whole seed rather than the fraction, with
                                     // its bits kept through the signed cast.
                                     CEffectsDrawHelper::EffectDiffuse(threads, kernel, c,
                                                                       std::int32_t(Seed()));
                                 }});
}

// ---- emboss -------------------------------------------------------------------------------------

const ObjectClass CEmbossEffect::kClass{.id = 1207,
                                        .setFlags = 0x800000,
                                        .name = "CEmbossEffect",
                                        .kind = {.flags = 0x20A,
                                                 .command = 35077,
                                                 .nameString = 26479,
                                                 .name = "Emboss",
                                                 .icon = 3,
                                                 .color1 = 0x83B6F7,
                                                 .order = 71},
                                        .placement = EffectPlacement::Whole};

CEmbossEffect::CEmbossEffect() : CEffectMember(kClass, kEmboss, &kEmbossSection) {}

// The distance is scaled by the zoom but not rounded, so it moves smoothly while key-framed. The
// kernel gets the angle in degrees and the full distance; the shader gets a ready step vector.
void CEmbossEffect::DrawAdjustments(CBufferedImage& source) {
    const EmbossValues v = EvaluateDeclared<EmbossValues>(kEmboss, CurrentFrame());
    const double d = v.distance * GetZoom();
    const double angle = v.angle;
    // A percentage doesn't depend on the zoom, hence the 1. The whole division turns 100 into 10
    // and 37 into 3; anything that rounds to less than 10 becomes 0.
    const int s = ZoomedLevel(v.amount, 1, 1, 100) / 10;
    const int W = ResultWidth(), H = ResultHeight();
    const double a = angle * std::numbers::pi / 180;
    auto pass = MakePass(1039, "GL_SHADER_EMBOSSEFFECT");
    // The CPU's rows run from the top; the texture's in memory order.
    const float up = source.Stride() < 0 ? -1.f : 1.f;
    // Half the distance along the angle: a distance of 4 at 0 degrees is a step of (2, 0). The
    // vertical part changes sign with the row order, or the relief would be lit from the wrong
    // side.
    pass.vectors = {ShaderVector{"v3Step", float(std::cos(a) * d / 2),
                                 up * float(std::sin(a) * d / 2), float(s)},
                    ShaderVector{"v2Res", float(W), float(H), 0, 2}};
    qc::effects::DrawAdjustment(*this, source,
                                {"CEmbossEffect", "Emboss effect", OnGL(pass),
                                 [&](const int* threads, EffectKernelParams& kernel) {
                                     CEffectsDrawHelper::EffectEmboss(threads, kernel, angle, d, s);
                                 }});
}

// ---- maximal ------------------------------------------------------------------------------------

const ObjectClass CMaximalEffect::kClass{.id = 1209,
                                         .setFlags = 0x800000,
                                         .name = "CMaximalEffect",
                                         .kind = {.flags = 0x20A,
                                                  .command = 35079,
                                                  .nameString = 26499,
                                                  .name = "Maximal",
                                                  .icon = 3,
                                                  .color1 = 0x83B6F7,
                                                  .order = 73},
                                         .placement = EffectPlacement::Whole};

CMaximalEffect::CMaximalEffect() : CEffectMember(kClass, kMaximal, &kMaximalSection) {}

// Adds only the program and the kernel to the shared routine. The kernel is passed by name, so its
// parameters must stay thread count, kernel settings and level, in that order.
void CMaximalEffect::DrawAdjustments(CBufferedImage& source) {
    DrawWindowExtreme(source, EvaluateDeclared<LevelValue>(kMaximal, CurrentFrame()).level,
                      {1038, "GL_SHADER_MAXIMALEFFECT", "MaximalEffect effect", "CMaximalEffect",
                       CEffectsDrawHelper::EffectMaximal});
}

// ---- median -------------------------------------------------------------------------------------

const ObjectClass CMedianEffect::kClass{.id = 1210,
                                        .setFlags = 0x800000,
                                        .name = "CMedianEffect",
                                        .kind = {.flags = 0x20A,
                                                 .command = 35080,
                                                 .nameString = 27289,
                                                 .name = "Median",
                                                 .icon = 3,
                                                 .color1 = 0x83B6F7,
                                                 .order = 74},
                                        .placement = EffectPlacement::Whole};

CMedianEffect::CMedianEffect() : CEffectMember(kClass, kMedian, &kMedianSection) {}

// Follows the steps of DrawWindowExtreme but stands apart, because it also needs the middle rank,
// a size limit for the GL route and the opacity of the source.
void CMedianEffect::DrawAdjustments(CBufferedImage& source) {
    // Cleared before the early return, so a frame that draws nothing doesn't report the route of
    // an earlier one.
    m_LastOnGpu = false;
    const int L =
        ZoomedLevel(EvaluateDeclared<LevelValue>(kMedian, CurrentFrame()).level, GetZoom(), 1, 255);
    CBufferedImage& own = GetBufferedImage();
    if (KernelContext().opacity16 == 0 || L < 2) {
        own.Release();
        return;
    }
    const int W = ResultWidth(), H = ResultHeight();
    auto pass = MakePass(1042, "GL_SHADER_MEDIANEFFECT");
    pass.withAlpha = false;
    // iMedian is the zero-based place of the middle value among the sorted window pixels: level 4
    // has 7 * 7 = 49 of them, and 49 / 2 = 24 leaves 24 on each side.
    pass.ints = {{"iMedian", (2 * L - 1) * (2 * L - 1) / 2}, {"iLevel", L - 1}};
    pass.vectors = {{"v3Params", float(L - 1) / float(W), float(L - 1) / float(H),
                     float(KernelContext().opacity)},
                    ShaderVector{"v2Step", 1.f / float(W), 1.f / float(H), 0, 2}};
    // The program keeps the window in 121 entries: wider windows draw on the CPU.
    const auto drawn = qc::effects::DrawAdjustment(
        *this, source,
        {"CMedianEffect", "Median effect", L <= 6 ? OnGL(pass) : nullptr,
         [&](const int* threads, EffectKernelParams& kernel) {
             // Level 6 is the last one for GL, with 11 * 11 = 121 pixels; level 7 would need 169.
             // The null pass leaves this kernel as the only route.
             CEffectsDrawHelper::EffectMedian(threads, kernel, L, source.IsOpaque() ? 1 : 0);
         }});
    m_LastOnGpu = drawn == qc::effects::Drawn::OnGL;
}

// ---- minimal ------------------------------------------------------------------------------------

const ObjectClass CMinimalEffect::kClass{.id = 1208,
                                         .setFlags = 0x800000,
                                         .name = "CMinimalEffect",
                                         .kind = {.flags = 0x20A,
                                                  .command = 35078,
                                                  .nameString = 26509,
                                                  .name = "Minimal",
                                                  .icon = 3,
                                                  .color1 = 0x83B6F7,
                                                  .order = 72},
                                         .placement = EffectPlacement::Whole};

CMinimalEffect::CMinimalEffect() : CEffectMember(kClass, kMinimal, &kMinimalSection) {}

// The counterpart of the maximal filter: same level, window and skipping rules, with another
// program and kernel.
void CMinimalEffect::DrawAdjustments(CBufferedImage& source) {
    DrawWindowExtreme(source, EvaluateDeclared<LevelValue>(kMinimal, CurrentFrame()).level,
                      {1037, "GL_SHADER_MINIMALEFFECT", "MinimalEffect effect", "CMinimalEffect",
                       CEffectsDrawHelper::EffectMinimal});
}

// ---- sharpen ------------------------------------------------------------------------------------

const ObjectClass CSharpenEffect::kClass{.id = 1203,
                                         .setFlags = 0x800000,
                                         .name = "CSharpenEffect",
                                         .kind = {.flags = 0x20A,
                                                  .command = 35071,
                                                  .nameString = 26549,
                                                  .name = "Sharpen",
                                                  .icon = 3,
                                                  .color1 = 0x83B6F7,
                                                  .order = 67},
                                         .placement = EffectPlacement::Whole};

CSharpenEffect::CSharpenEffect() : CEffectMember(kClass, kSharpen, &kSharpenSection) {}

// The level is a strength, yet it follows the zoom too: 100 at zoom 0.5 sharpens like 50, while
// zooming in can't take it past 100.
void CSharpenEffect::DrawAdjustments(CBufferedImage& source) {
    const int s = ZoomedLevel(EvaluateDeclared<LevelValue>(kSharpen, CurrentFrame()).level,
                              GetZoom(), 0, 100);
    const int W = ResultWidth(), H = ResultHeight();
    // The clamp to 0 through 100 keeps this between 2400 and 100, so the divisions below never
    // meet a zero.
    const float sum = float(2400 - 23 * s);
    const float k = -100.f / sum;
    auto pass = MakePass(1009, "GL_SHADER_SHARPEN");
    // The nine weights add up to 1, which keeps flat areas at their brightness: eight neighbours
    // of -100 / sum and a centre of (3200 - 23s) / sum. At 100 they are -1 and 9; at 50 the sum is
    // 1250, giving -0.08 and 1.64.
    pass.vectors = {
        {"v3Row", k, k, k},
        {"v3DataRow", k, float(3200 - 23 * s) / sum, k},
        ShaderVector{"v2Res", 1.f / (float(W) + 0.000001f), 1.f / (float(H) + 0.000001f), 0, 2}};
    qc::effects::DrawAdjustment(*this, source,
                                {"CSharpenEffect", "Sharpen effect", OnGL(pass),
                                 [&](const int* threads, EffectKernelParams& kernel) {
                                     CEffectsDrawHelper::EffectSharpen(threads, kernel, s);
                                 }});
}
