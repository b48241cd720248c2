/*
 * Draws four TV-style looks on the CPU, each from a small table of parameters. A table serves
 * twice: the constructor declares the effect's rows from it, and RunRoutine evaluates the same
 * rows at the current frame into a plain struct of values. The shared base sets up the drawing in
 * DrawAdjustments, checks the image sizes and then calls the member's RunRoutine, which limits the
 * values, scales pixel sizes by the zoom where needed and passes them to one TV routine. The aging
 * effect also has private settings in its kernel context, which it discards at several points.
 */
#include "effects/signal/TvEffects.h"

#include <algorithm>
#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/EffectRows.h"
#include "pixel/kernels/tv/TvRoutines.h"

using namespace qc::params;

namespace {

// The family's section of older projects.
const FMTID kLegacySection = {
    0xF9CC2CB9, 0x7697, 0x4A1C, {0x87, 0xAB, 0x9C, 0xB7, 0x41, 0x28, 0x15, 0x47}};

// The unit of pixel sizes (string 20064).
constexpr const char* kPx = "px";

constexpr ParamDeclaration Settings(const char* key, int textId, const char* caption,
                                    const char* description) {
    return Category(key).Texts(textId, caption).Describe(description);
}
// The limits given here belong to the parameter row. The drawing code clamps the evaluated value
// again and does not rely on them.
constexpr ParamDeclaration Number(const char* key, int textId, const char* caption,
                                  std::int32_t value, std::int32_t lo, std::int32_t hi,
                                  const char* unit, int flags, int editFlags) {
    return qc::effects::KeyedInRange(key, value, lo, hi, textId, caption, unit)
        .Flags(flags)
        .Edit(editFlags);
}

// Each member is tied to its row by Into in the table below, and its initial value repeats the
// row's default. Change both together.
struct AgingValues {
    double scratches = 7;
    int colorAging = 1, pits = 1, dust = 1;
};
// clang-format off
constexpr ParamDeclaration kAging[] = {
    Settings("AgingTVSettings", 27360, "Aging TV effect settings", "Aging TV effect category"),
    Number("ScratchesNumber", 27361, "Scratches number", 7, 0, 100, nullptr, 4, 5)
        .Into<&AgingValues::scratches>(),
    KeyedSwitch("UseColorAging", true).Texts(27362, "Use color aging")
        .Into<&AgingValues::colorAging>(),
    KeyedSwitch("UsePits", true).Texts(27363, "Use pits").Into<&AgingValues::pits>(),
    KeyedSwitch("UseDust", true).Texts(27364, "Use dust").Into<&AgingValues::dust>(),
};
// clang-format on

struct BrokenValues {
    // Both are in pixels before the zoom is applied; RollAt does the scaling.
    double step = 30, noiseRows = 5;
};
// clang-format off
constexpr ParamDeclaration kBroken[] = {
    Settings("BrokenTVSettings", 27370, "Broken TV effect settings", "Broken TV effect category"),
    Number("ScrollingStep", 27371, "Scrolling step", 30, -1024, 1024, kPx, 0, 7)
        .Into<&BrokenValues::step>(),
    Number("NoiseHeight", 27373, "Noise height", 5, 0, 32768, kPx, 0, 7)
        .Into<&BrokenValues::noiseRows>(),
};
// clang-format on

struct StereoValues {
    // Holds the number of the chosen method, 0 or 1, which goes to the routine unchanged.
    int mode = 0;
    double stride = 80;
};
constexpr ParamChoice kStereoModes[] = {ChoiceText("Method 1", 0), ChoiceText("Method 2", 1)};
// clang-format off
constexpr ParamDeclaration kStereo[] = {
    Settings("RandomDotStereoTV", 27380, "Random Dot Stereo TV effect settings",
             "Random Dot Stereo TV effect category"),
    Choice("Mode", 0).Texts(27381, "Mode").Choices(kStereoModes).Into<&StereoValues::mode>(),
    Number("Stride", 27384, "Stride", 80, 1, 1024, kPx, 0, 7).Into<&StereoValues::stride>(),
};
// clang-format on

struct NoiseValues {
    int mono = 0;
};
constexpr ParamDeclaration kNoise[] = {
    Settings("NoiseTV", 27390, "Noise TV effect settings", "Noise TV effect category"),
    KeyedSwitch("Mono", false).Texts(26522, "Mono").Into<&NoiseValues::mono>(),
};

// Turns NaN and infinities into 0 before clamping. std::clamp would let a NaN through, and
// rounding it to an integer afterwards has no defined result.
double Finite(double v) {
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

// Answers for the family's own name and leaves every other name to the adjustment base.
bool CTvEffect::IsKindOf(std::string_view className) const {
    return className == "CTvEffect" || CAdjustmentsEffect::IsKindOf(className);
}

// The legacy section and the members' tables have static storage, so their addresses stay valid
// for as long as any effect exists.
CTvEffect::CTvEffect(const ObjectClass& objectClass, Declaration table)
    : CAdjustmentsEffect(false) {
    InitClass(objectClass);
    DeclareEffect(table, &kLegacySection);
}

// A shown effect must be redrawn even when no parameter changes; only a hidden one leaves the
// answer to the base.
bool CTvEffect::IsAnimatedAt(int time) const {
    return IsVisible() ? true : CAdjustmentsEffect::IsAnimatedAt(time);
}

// Fills in a request for the shared adjustment drawing and supplies the pixel work as a callback.
// The callback captures locals by reference, so it must not be kept beyond this call.
void CTvEffect::DrawAdjustments(CBufferedImage& source) {
    qc::effects::AdjustmentDraw draw;
    draw.className = LogName();
    // The kernel context's source view is bound by the adjustment base.
    draw.bindSource = false;
    draw.opaque = OutputOpaque(source) ? 1 : 0;
    draw.cpuOrNothing = [&](const int*, qc::pixel::EffectKernelParams& kernel) {
        // The routines read the source view and use its size for both images: without pixels,
        // or larger than the output, there is nothing to draw.
        const CBufferedImage& own = GetBufferedImage();
        // A 640 x 480 source with a 320 x 240 output returns false here, because the routine would
        // write 640 pixels into rows of 320.
        if (!kernel.source.data || kernel.source.width <= 0 || kernel.source.height <= 0 ||
            kernel.source.width > own.Width() || kernel.source.height > own.Height())
            return false;
        RunRoutine(kernel, CurrentFrame());
        return true;
    };
    (void)qc::effects::DrawAdjustment(*this, source, draw);
}

// ---- aging --------------------------------------------------------------------------------------

const ObjectClass CAgingTVEffect::kClass{.id = 1603,
                                         .name = "CAgingTVEffect",
                                         .kind = {.flags = 0x100A,
                                                  .command = 35203,
                                                  .nameString = 27369,
                                                  .name = "AgingTV",
                                                  .icon = 7,
                                                  .color1 = 0xFAE682,
                                                  .order = 101},
                                         .placement = EffectPlacement::Whole};

CAgingTVEffect::CAgingTVEffect() : CEffectMember(kClass, kAging) {}

// Besides answering, a query for time 0 discards the private settings, which is why the const has
// to be cast away. It happens before the visibility check in the base, so it applies to a hidden
// effect too.
bool CAgingTVEffect::IsAnimatedAt(int time) const {
    if (time == 0)
        qc::pixel::DeletePrivateSettings(const_cast<CAgingTVEffect*>(this)->KernelContext());
    return CTvEffect::IsAnimatedAt(time);
}

void CAgingTVEffect::ResetRuntimeState() {
    qc::pixel::DeletePrivateSettings(KernelContext());
}

// The private settings go first, before the base collects anything; ReloadChangedResources keeps
// the same order.
void CAgingTVEffect::CollectUsedFeatures(int type, std::uint64_t* features, int flags) {
    qc::pixel::DeletePrivateSettings(KernelContext());
    CTvEffect::CollectUsedFeatures(type, features, flags);
}

void CAgingTVEffect::ReloadChangedResources(int flags) {
    qc::pixel::DeletePrivateSettings(KernelContext());
    CTvEffect::ReloadChangedResources(flags);
}

void CAgingTVEffect::RunRoutine(qc::pixel::EffectKernelParams& kernel, int t) {
    const AgingValues v = EvaluateDeclared<AgingValues>(kAging, t);
    // Rounds first and clamps the integer: 7.5 becomes 8, and the routine gets a count from 0 to
    // 100 whatever the row holds.
    const int scratches = std::clamp(RoundHalfAway(v.scratches), 0, 100);
    // Keeps the low byte of a switch, so 0 stays off and 1 stays on.
    auto on = [](int value) { return std::uint8_t(value & 0xFF); };
    qc::pixel::DrawAgingTV(kernel, scratches, on(v.colorAging), on(v.pits), on(v.dust));
}

// ---- broken -------------------------------------------------------------------------------------

const ObjectClass CBrokenTVEffect::kClass{.id = 1604,
                                          .name = "CBrokenTVEffect",
                                          .kind = {.flags = 0x100A,
                                                   .command = 35204,
                                                   .nameString = 27379,
                                                   .name = "BrokenTV",
                                                   .icon = 7,
                                                   .color1 = 0xFAE682,
                                                   .order = 102},
                                          .placement = EffectPlacement::Whole};

CBrokenTVEffect::CBrokenTVEffect() : CEffectMember(kClass, kBroken) {}

// Computes the roll from the frame number alone, without a running total, so frames can be drawn
// in any order. With step 30, frame 10 and zoom 0.5 the offset is 30 x 5 = 150 rows, and 5 noise
// rows become 2.5, rounded to 3. The step at this frame multiplies all frames so far: a key-framed
// step rescales the whole distance instead of adding to it.
CBrokenTVEffect::Roll CBrokenTVEffect::RollAt(int t, double zoom) const {
    const BrokenValues v = EvaluateDeclared<BrokenValues>(kBroken, t);
    const double step = std::clamp(Finite(v.step), -1024.0, 1024.0);
    const double rows = std::clamp(Finite(v.noiseRows), 0.0, 32768.0);
    // A zoom that is not finite counts as 1, which leaves sizes unscaled; 0 would make them
    // vanish.
    const double z = std::isfinite(zoom) ? std::clamp(zoom, 0.0, 1e6) : 1.0;
    Roll roll;
    // The bounds lie within the 64-bit range, so the rounding cannot overflow. A negative step
    // gives a negative offset.
    roll.offset = std::llround(std::clamp(step * (double(t) * z), -9e18, 9e18));
    // 32768 rows at the largest zoom would be about 3.3e10, too much for 32 bits, hence the limit
    // of 2e9.
    roll.noiseRows = std::int32_t(std::lround(std::clamp(rows * z, 0.0, 2e9)));
    return roll;
}

void CBrokenTVEffect::RunRoutine(qc::pixel::EffectKernelParams& kernel, int t) {
    const Roll roll = RollAt(t, GetZoom());
    qc::pixel::DrawBrokenTV(kernel, roll.offset, roll.noiseRows);
}

// ---- random-dot stereogram ----------------------------------------------------------------------

const ObjectClass CRandomDotStereoTVEffect::kClass{.id = 1605,
                                                   .name = "CRandomDotStereoTVEffect",
                                                   .kind = {.flags = 0x100A,
                                                            .command = 35205,
                                                            .nameString = 27389,
                                                            .name = "RandomDotStereoTV",
                                                            .icon = 7,
                                                            .color1 = 0xFAE682,
                                                            .order = 103},
                                                   .placement = EffectPlacement::Whole};

CRandomDotStereoTVEffect::CRandomDotStereoTVEffect() : CEffectMember(kClass, kStereo) {}

// Scales the stride like the other pixel sizes: 80 at zoom 0.25 gives 20. A zero zoom or a stride
// that is not finite gives 0, which the final maximum raises to 1, so the routine never gets a
// stride of 0.
std::int32_t CRandomDotStereoTVEffect::StrideAt(int t, double zoom) const {
    const double stride =
        std::clamp(Finite(EvaluateDeclared<StereoValues>(kStereo, t).stride), 0.0, 1024.0);
    const double z = std::isfinite(zoom) ? std::clamp(zoom, 0.0, 1e6) : 1.0;
    return std::max<std::int32_t>(1, std::int32_t(std::lround(std::min(stride * z, 2e9))));
}

// The table is evaluated here for the mode and once more inside StrideAt for the stride, both at
// the same frame.
void CRandomDotStereoTVEffect::RunRoutine(qc::pixel::EffectKernelParams& kernel, int t) {
    qc::pixel::DrawRandomDotStereoTV(kernel, EvaluateDeclared<StereoValues>(kStereo, t).mode,
                                     StrideAt(t, GetZoom()));
}

// ---- noise --------------------------------------------------------------------------------------

const ObjectClass CRndmTVEffect::kClass{.id = 1606,
                                        .name = "CRndmTVEffect",
                                        .kind = {.flags = 0x100A,
                                                 .command = 35206,
                                                 .nameString = 27399,
                                                 .name = "NoiseTV",
                                                 .icon = 7,
                                                 .color1 = 0xFAE682,
                                                 .order = 104},
                                        .placement = EffectPlacement::Whole};

CRndmTVEffect::CRndmTVEffect() : CEffectMember(kClass, kNoise) {}

// The routine has a single setting, the mono switch, passed as its low byte; no pixel size is
// involved, so the zoom plays no part.
void CRndmTVEffect::RunRoutine(qc::pixel::EffectKernelParams& kernel, int t) {
    qc::pixel::DrawNoiseTV(kernel,
                           std::uint8_t(EvaluateDeclared<NoiseValues>(kNoise, t).mono & 0xFF));
}
