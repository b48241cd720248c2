/*
 * Declares the settings of a page transition and draws its frames, either as a grid of folding
 * cells or as one curling picture. The constexpr tables become parameter rows in the constructor,
 * and ValuesAt reads those rows back into a PageTurnValues for the current frame. DrawAdjustments
 * evaluates the frame, picks the mode and hands DrawTransition two callbacks, one for OpenGL and
 * one for the processor, which both work from that same frame. The two paths read different
 * subsets of the curl settings, and this difference also drives the warnings shown after an edit.
 * The curl table, its index enum and the value array share one order and must change together.
 */
#include "effects/transitions/PageTurnEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "base/processingmode/ProcessingMode.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/transition/AlphaTransitions.h"
#include "pixel/kernels/transition/PageCurl.h"

namespace {

using qc::effects::EffectParam;
using qc::effects::EffectParamKind;
using qc::effects::transitions::LegacyValue;

// The first string is also the category key that the PTE_AA row names in its Under call, so the
// two must stay equal or antialiasing loses its place.
constexpr qc::effects::transitions::TransitionTraits kTraits{"PageTurnSettings",
                                                             "Page turn effect settings",
                                                             26790,
                                                             2,
                                                             64,
                                                             10000,
                                                             1,
                                                             false,
                                                             false,
                                                             true,
                                                             0,
                                                             0};
constexpr auto kRows = qc::effects::transitions::DeclareTransitionRows(kTraits);

// {AF84EC41-9140-4AB2-AE28-C71AC2BE6BD4}
const FMTID kLegacySection = {
    0xAF84EC41, 0x9140, 0x4AB2, {0xAE, 0x28, 0xC7, 0x1A, 0xC2, 0xBE, 0x6B, 0xD4}};

// Only the first entry pairs two different names; its 8 is also the default that kKind gives
// ModeType.
constexpr std::array kLegacyValues{
    LegacyValue{"PageTurnType", "ModeType", 8},
    LegacyValue{"CellWidthDivider", "CellWidthDivider", 1},
    LegacyValue{"CellHeightDivider", "CellHeightDivider", 1},
    LegacyValue{"CellWidth", "CellWidth", 8},
    LegacyValue{"CellHeight", "CellHeight", 8},
};

// One curl setting as a table row, from which CurlRow builds a parameter declaration. Values are
// integers in stored units: with divider 10 and unit "%", a stored 10 means 1.0 percent.
struct CurlSetting {
    const char* key;
    const char* langKey;
    const char* caption;
    std::int32_t value, minimum, maximum;
    const char* unit;
    int divider;
    bool advanced;
};
constexpr std::array kCurlSettings{
    CurlSetting{"PTE_ShadowSzL", "PageTurnEffect.maxShadowSizeLeft", "Max empty space shadow size",
                10, 0, 1000, "%", 10, true},
    CurlSetting{"PTE_ShadowSzR", "PageTurnEffect.maxShadowSizeRight",
                "Max shadow size from turned page", 20, 0, 1000, "%", 10, true},
    CurlSetting{"PTE_BrightSz", "PageTurnEffect.maxBrightZoneSize", "Max bright zone size", 5, 0,
                1000, "%", 10, true},
    CurlSetting{"PTE_ShadowSzIn", "PageTurnEffect.maxInnerShadowSize", "Max inner shadow size", 300,
                0, 1000, "%", 10, true},
    CurlSetting{"PTE_ShadowSzInLeft", "PageTurnEffect.maxInnerShadowLeft", "Inner shadow left size",
                330, 0, 1000, "%", 10, true},
    CurlSetting{"PTE_PageCurlX", "PageTurnEffect.PageCurlCoeffX", "Page curl offset", 500, 1, 1000,
                nullptr, 10, true},
    CurlSetting{"PTE_PageCurlY", "PageTurnEffect.PageCurlCoeffY", "Page curl deformation", 200, 0,
                1000, nullptr, 10, true},
    CurlSetting{"PTE_PageSizeHW", "PageTurnEffect.PageCurlSize", "Page curl radius", 200, 1, 1000,
                nullptr, 10, true},
    CurlSetting{"PTE_ShadowIntLeft", "PageTurnEffect.LeftShadowInt", "Empty space shadow intensity",
                128, 0, 255, nullptr, 0, true},
    CurlSetting{"PTE_BrightZone", "PageTurnEffect.BrightZoneInt", "Bright zone intensity", 128, 0,
                255, nullptr, 0, true},
    CurlSetting{"PTE_InnerShadow", "PageTurnEffect.InnerShadowInt", "Inner shadow intensity", 100,
                0, 255, nullptr, 0, true},
    CurlSetting{"PTE_ExtShadow", "PageTurnEffect.ExtShadowInt", "Shadow from turned page intensity",
                64, 0, 255, nullptr, 0, true},
};

// Settings only the CPU curl routine reads.
constexpr std::array kCpuOnly{"PTE_ShadowSzR", "PTE_ShadowSzInLeft", "PTE_PageCurlX",
                              "PTE_PageCurlY", "PTE_ExtShadow",      "PTE_AA"};

using namespace qc::params;

// The page turn's values at a frame: the mode, the antialiasing, the angle (tenths of a degree)
// and the curl settings in the order of kCurlSettings.
struct PageTurnValues {
    std::int32_t mode = 0, antialiasing = 0;
    // Tenths of a degree, so 150 is 15.0 degrees; both drawing paths divide by 10.
    double angle = 150;
    // Kept as doubles after evaluation; the drawing code rounds each one to a whole number before
    // using it.
    double curl[kCurlSettings.size()] = {};
};
// The curl settings' places.
enum : std::size_t {
    // Starts at 0 and counts up without gaps, because these are direct indexes into kCurlSettings
    // and PageTurnValues::curl.
    kShadowSzL,
    kShadowSzR,
    kBrightSz,
    kShadowSzIn,
    kShadowSzInLeft,
    kPageCurlX,
    kPageCurlY,
    kPageSizeHW,
    kShadowIntLeft,
    kBrightZone,
    kInnerShadow,
    kExtShadow
};

// Value 1 selects the curl. The drawing and visibility code compare with 1, so any other value
// behaves as the simple mode.
constexpr ParamChoice kModes[] = {ChoiceKey("PageTurnEffect.Mode1", 0),
                                  ChoiceKey("PageTurnEffect.Mode2", 1)};
// The values are the type numbers that the drawing code tests. In both modes the named type fixes
// where the picture remains or appears first: 8 is bottom left, 7 top left, 6 top right and 5
// bottom right.
constexpr ParamChoice kCorners[] = {ChoiceId(26792, 6), ChoiceId(26793, 5), ChoiceId(26794, 7),
                                    ChoiceId(26795, 8)};
// The stored values skip 2 and reach the CPU curl routine unchanged, so they are not positions in
// this list.
constexpr ParamChoice kAntialiasing[] = {ChoiceKey("PageTurnEffect.AAMode1", 0),
                                         ChoiceKey("PageTurnEffect.AAMode2", 1),
                                         ChoiceKey("PageTurnEffect.AAMode3", 3)};
// Held apart from kPageTurn so that the constructor can declare it ahead of the type and the
// shared block. ValuesAt must therefore evaluate it separately.
constexpr ParamDeclaration kMode[] = {Choice("PTE_Mode", 0)
                                          .TextKey("PageTurnEffect.Mode", "Mode")
                                          .Choices(kModes)
                                          .Into<&PageTurnValues::mode>()};
constexpr ParamDeclaration kKind[] = {Choice("ModeType", 8).Texts(26791, "Type").Choices(kCorners)};

// The index is a template argument because Into needs the array element at compile time.
template <std::size_t I> constexpr ParamDeclaration CurlRow() {
    const CurlSetting& s = kCurlSettings[I];
    return Keyed(s.key, s.value)
        .Range(s.minimum, s.maximum)
        .TextKey(s.langKey, s.caption)
        .Unit(s.unit)
        .Divider(s.divider)
        .Edit(7)
        .Into<&PageTurnValues::curl, I>();
}
// The angle, the advanced category with the curl settings, and the antialiasing (under the
// settings' category), declared after the shared block.
template <std::size_t... I>
constexpr std::array<ParamDeclaration, 3 + sizeof...(I)> PageTurnRows(std::index_sequence<I...>) {
    // Gives 15 rows for the 12 curl settings: the angle, the category, the settings in table order
    // and the antialiasing. The angle's range of 0 to 900 is 0 to 90.0 degrees.
    return {Keyed("PTE_Angle", 150)
                .Range(0, 900)
                .TextKey("PageTurnEffect.Angle", "Page angle")
                .Unit("°")
                .Divider(10)
                .Edit(7)
                .Into<&PageTurnValues::angle>(),
            Category("PageTurnAdvSettings", false)
                .TextKey("PageTurnEffect.AdvSettings", "Page turn effect advanced settings"),
            CurlRow<I>()...,
            Choice("PTE_AA", 0)
                .TextKey("PageTurnEffect.AA", "Antialiasing")
                .Choices(kAntialiasing)
                .Under("PageTurnSettings")
                .Into<&PageTurnValues::antialiasing>()};
}
constexpr auto kPageTurn = PageTurnRows(std::make_index_sequence<kCurlSettings.size()>());
constexpr std::size_t kFirstCurlRow = 2;

// Reads the values in two passes. No row of kPageTurn writes the mode, so the first pass leaves it
// at 0 and the second supplies it; a caller that skipped this helper would see simple mode
// whatever the user chose.
PageTurnValues ValuesAt(const CBaseObject& e, int frame) {
    PageTurnValues v = e.EvaluateDeclared<PageTurnValues>(kPageTurn, frame);
    v.mode = e.EvaluateDeclared<PageTurnValues>(kMode, frame).mode;
    return v;
}

} // namespace

const ObjectClass CPageTurnEffect::kClass{.id = 1505,
                                          .setFlags = kTransitionKinds,
                                          .name = "CPageTurnEffect",
                                          .kind = {.flags = 0x800A,
                                                   .command = 35096,
                                                   .nameString = 26799,
                                                   .name = "PageTurn",
                                                   .icon = 5,
                                                   .color1 = 0x9F9EF0,
                                                   .order = 130}};

// The declaration order is mode, type, shared transition block, then the angle and curl rows.
CPageTurnEffect::CPageTurnEffect()
    : CEffectMember(kClass, kTraits, kRows, kLegacySection, kLegacyValues) {
    (void)DeclareEffect(kMode);
    DeclareKind(kKind);
    AddTransitionBlock();
    (void)DeclareEffect(kPageTurn);
}

// The base class sets its own visibility first and this method then adjusts it; in the reverse
// order the base call could undo the changes made here.
void CPageTurnEffect::ApplyRowVisibility() {
    CTransitionEffect::ApplyRowVisibility();
    const bool curl = ValuesAt(*this, CurrentFrame()).mode == 1;
    if (CBaseParameter* type = BlockRow(CellTypePlace()))
        type->SetItemHidden(curl);
    // The six rows after the cell type are only ever hidden here, not shown again. In simple mode
    // the state chosen by the base call stands, while the cell type row above is switched both
    // ways.
    if (curl)
        for (int i = 1; i <= 6; ++i)
            if (CBaseParameter* cell = BlockRow(CellTypePlace() + i))
                cell->SetItemHidden(true);
    // Every row but the curl radius is shown only in curl mode.
    constexpr const ParamDeclaration* kAdvanced = &RowOf(kPageTurn, "PageTurnAdvSettings");
    // Both pointers are addresses inside kPageTurn, and the loop below tells rows apart by
    // address. It must therefore iterate by reference, since a copied row would match neither
    // pointer.
    constexpr const ParamDeclaration* kRadius = &RowOf(kPageTurn, kCurlSettings[kPageSizeHW].key);
    // The category row is skipped along with the radius, so neither is touched in either mode. The
    // angle and antialiasing rows are toggled together with the other curl settings.
    for (const ParamDeclaration& row : kPageTurn)
        if (CBaseParameter* p = Declared(row); p && &row != kAdvanced && &row != kRadius)
            p->SetItemHidden(!curl);
}

// Resolves the requested processing mode to the effective one and then checks the key against the
// settings which that path ignores. Under OpenGL "PTE_AA" gives a text; on the processor only
// "PTE_PageSizeHW" does. The search compares characters, not pointers, because the key is a
// std::string.
std::string CPageTurnEffect::WarningFor(const std::string& key) const {
    const bool gpu =
        qc::GetEffectiveProcessingMode(RequestedProcessingMode(), this) == qc::kProcessingOpenGL;
    const char* langKey = nullptr;
    if (gpu && std::find(kCpuOnly.begin(), kCpuOnly.end(), key) != kCpuOnly.end())
        langKey = "Messages.SWOnlyParameterUsage";
    else if (!gpu && key == "PTE_PageSizeHW")
        langKey = "Messages.HWPageCurlWarning";
    if (!langKey)
        return {};
    return qc::base::CLanguageManager::Instance().GetStringByKey(langKey, langKey);
}

// The base class handles the edit first, and its result is returned unchanged whether or not a
// popup appears. The warning is only information and does not reject or revert the new value.
int CPageTurnEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CTransitionEffect::OnPropertyChanged(change);
    for (const auto& p : GetParameters())
        if (p->OwnsGridItem(change.Item())) {
            const std::string text = WarningFor(p->GetKeyName());
            if (!text.empty())
                (void)msg::PresentTaskMessage({}, text, msg::kPopup, nullptr, 0, {}, nullptr);
            // Stops at the first parameter that owns the edited item, so one edit raises at most
            // one popup.
            break;
        }
    return result;
}

// Turns the settings into the program's uniforms: shadow and highlight terms, a unit direction
// with the curl's travel along it, and mirroring for the corner. Sizes are relative here, whereas
// DrawOnCpu converts them to pixels.
bool CPageTurnEffect::DrawCurlOnGpu(CBufferedImage& source,
                                    const qc::effects::transitions::TransitionFrame& f,
                                    std::int32_t type) {
    const PageTurnValues values = ValuesAt(*this, CurrentFrame());
    auto value = [&](std::size_t curl) { return double(RoundHalfAway(values.curl[curl])); };
    const double v = std::clamp(f.shown, 0.0, 1.0);
    // The stored radius is in tenths of a percent: 200 becomes 0.2.
    const double R = value(kPageSizeHW) / 10 / 100;
    const double s1 = value(kShadowSzL) / 1000;
    // Size 0 needs its own case, because the formula would still give ln 2, about 0.69, and leave
    // a shadow term. The default 10 gives s1 = 0.01 and ln 2.1 + 0.05, about 0.79.
    const double So = s1 != 0 ? std::log(10 * s1 + 2) + 5 * s1 : 0.0;
    // The same zero rule applies here: without it the 0.55 offset would remain. The default 300
    // gives 0.85.
    const double Si = value(kShadowSzIn) != 0 ? value(kShadowSzIn) / 1000 + 0.55 : 0.0;
    const double b1 = value(kBrightSz) / 1000;
    // Runs from 1 at size 0 down to 0 at size 1000. The default 5 gives b1 = 0.005 and 1 - (0.0045
    // + 0.05) = 0.9455; the second part stops growing at 0.1, from a stored size of 10 upwards.
    const double B = b1 != 0 ? 1 - (0.9 * b1 + std::min(std::max(10 * b1, 0.0), 0.1)) : 1.0;
    // Measured from the other axis: a page angle of 0 gives a direction purely along x, and 90
    // degrees one purely along y.
    const double a = (90 - values.angle / 10) * 3.14159265358979 / 180;
    double dx = std::sin(a) * v, dy = std::cos(a) * v;
    const double length = std::hypot(dx, dy);
    // The vector's length equals v, so at v = 0 there is nothing to normalize and dividing would
    // produce NaN. The comma keeps both divisions under the one condition.
    if (v != 0 && length > 0)
        dx /= length, dy /= length;
    // Travel starts at -2R and ends at 1.1 + 0.9R, which is beyond both 0 and 1. With R = 0.2 it
    // goes from -0.4 to 1.28.
    const double E = ((1 - R) * 1.1 + 4 * R) * length - 2 * R;
    // The program mirrors a type outside the corners as type 6 (the CPU clears the picture).
    const std::int32_t m = type >= 5 && type <= 8 ? type : 6;
    // Each offset goes with the sign on the next line: 1 with +1 and 0 with -1. Type 6 is the
    // unmirrored case and type 8 flips both axes, so the two lines must be changed together.
    const float mx = m == 7 || m == 8 ? 0.f : 1.f, my = m == 5 || m == 8 ? 0.f : 1.f;
    const float sx = m == 7 || m == 8 ? -1.f : 1.f, sy = m == 5 || m == 8 ? -1.f : 1.f;
    qc::effects::ShaderPass pass;
    pass.programId = 1048;
    pass.resourceName = "GL_SHADER_PAGETURN";
    // Each program has its own text member; sharing one between the curl and the simple program
    // would mix their sources.
    pass.cachedText = &m_CurlShader;
    pass.alpha = float(KernelContext().opacity);
    pass.vectors = {{"v3Params", float(R), float(So), float(value(kShadowIntLeft) / 255)},
                    {"v3Params2", float(Si), float(value(kInnerShadow) / 255), 0.5f},
                    {"v3Res", float(f.width), float(f.height), 0.f},
                    {"v3MoveTo", float(dx), float(dy), float(E)},
                    {"v3MulRes", mx, my, float(B)},
                    {"v3Mul", sx, sy, float(7 * value(kBrightZone) / 255)}};
    // A failed job is not logged: the frame is drawn on the CPU.
    return DrawOnDevice(pass, source, f, nullptr);
}

// Reads the frame, type and values once, then lets DrawTransition run the matching callback.
// DrawOnCpu evaluates the curl settings again by itself and takes only the mode decision from
// here.
void CPageTurnEffect::DrawAdjustments(CBufferedImage& source) {
    const auto f = EvaluateFrame();
    const std::int32_t type = Kind();
    const PageTurnValues values = ValuesAt(*this, CurrentFrame());
    const bool simple = values.mode != 1;
    const auto simpleOnGpu = [&] {
        // The program mirrors a type outside the corners as the top-right one.
        const std::int32_t t = type >= 5 && type <= 7 ? type : 8;
        const float cw = float(f.cellWidth), ch = float(f.cellHeight);
        // The part still hidden: shown = 0.25 gives 0.75.
        const float q = float(1 - f.shown);
        // An axis with sign 1 gets the cell's size as its offset in the vectors below, and a
        // mirrored axis gets 0. Type 8 has both signs positive and so uses cw and ch.
        const float mx = t == 5 || t == 6 ? -1.f : 1.f, my = t == 6 || t == 7 ? -1.f : 1.f;
        qc::effects::ShaderPass pass;
        pass.programId = 1047;
        pass.resourceName = "GL_SHADER_PAGETURNSIMPLE";
        pass.cachedText = &m_SimpleShader;
        pass.alpha = float(KernelContext().opacity);
        // The last component is the fold's distance in whole pixels, measured as x plus y. A 100
        // by 100 cell at half progress gives (100 + 100) * 0.5 = 100, the cell's diagonal.
        pass.vectors = {{"v2MulXY", mx, my, 0.f, 2},
                        {"v3Size", cw, ch, t == 7 || t == 8 ? cw : 0.f},
                        {"v3Res", float(f.width), float(f.height), t == 5 || t == 8 ? ch : 0.f},
                        {"v3ATL", float(values.angle / 10), q, std::round((cw + ch) * q)}};
        // A failed job is not logged: the frame is drawn on the CPU.
        return DrawOnDevice(pass, source, f, nullptr);
    };
    // The callbacks capture locals by reference, so they are valid only while this call runs and
    // must not be kept for later.
    DrawTransition(
        source, "CPageTurnEffect",
        [&] { return simple ? simpleOnGpu() : DrawCurlOnGpu(source, f, type); },
        [&] { return DrawOnCpu(f, simple, type); });
}

// Both branches report success, so there is no further fallback after this path. A type outside
// the four corners leaves the picture cleared here, unlike on the GPU, which substitutes a corner.
bool CPageTurnEffect::DrawOnCpu(const qc::effects::transitions::TransitionFrame& f, bool simple,
                                std::int32_t type) {
    const std::int32_t threads = 0;
    auto& kernel = KernelContext();
    if (simple) {
        qc::pixel::PageTurnGrid32(&threads, kernel, f.directly ? 1 : 0, f.level, f.cellWidth,
                                  f.cellHeight, type);
        return true;
    }
    const PageTurnValues values = ValuesAt(*this, CurrentFrame());
    // Widened to 64 bits because the products below multiply settings by the frame width and by
    // each other.
    auto value = [&](std::size_t curl) { return std::int64_t(RoundHalfAway(values.curl[curl])); };
    // Widths from tenths of a percent of the frame width.
    const std::int64_t wk = kernel.target.width;
    // Limits a width to 0 through 16777216 before narrowing it, so the cast to 32 bits cannot
    // wrap.
    auto width = [](std::int64_t w) {
        return std::int32_t(std::clamp<std::int64_t>(w, 0, 1 << 24));
    };
    // For a frame 1920 wide the default 10 gives 19200 / 1000 = 19 pixels; the fraction is
    // dropped.
    const std::int32_t empty = width(value(kShadowSzL) * wk / 1000);
    const std::int32_t bright = width(value(kBrightSz) * wk / 1000);
    // The whole inner shadow in thousandths of a pixel, kept undivided so that the split below
    // loses less. At width 1920 the default 300 gives 576000, that is 576 pixels.
    const std::int64_t hi = value(kShadowSzIn) * wk;
    // The left share is a part of the inner shadow, not of the frame: 330 * 5760 / 10000 = 190
    // pixels.
    const std::int32_t left = width(value(kShadowSzInLeft) * (hi / 100) / 10000);
    // Taken as the remainder, 576 - 190 = 386, so the two sides add up to the full width despite
    // rounding. A left share of 1000 leaves 0 here.
    const std::int32_t right = width(hi / 1000 - left);
    const std::int32_t turned = width(value(kShadowSzR) * wk / 1000);
    // Filled by position, so the order matters and a swap of two integers would still compile.
    // Each width is passed twice, first raised to at least 1 and then as computed, so a width of 0
    // arrives as the pair 1 and 0.
    const qc::pixel::PageCurlSettings settings{
        std::int32_t(value(kPageCurlX)),     std::max(empty, 1),  empty,
        std::int32_t(value(kPageCurlY)),     std::max(bright, 1), bright,
        std::int32_t(value(kShadowIntLeft)), std::max(left, 1),   left,
        std::int32_t(value(kBrightZone)),    std::max(right, 1),  right,
        std::int32_t(value(kInnerShadow)),   std::max(turned, 1), turned,
        std::int32_t(value(kExtShadow)),     values.antialiasing,
    };
    const double angle = values.angle / 10;
    qc::pixel::PageCurlTransition32(&threads, kernel, f.directly ? 1 : 0, f.level, &settings,
                                    float(angle), type);
    return true;
}
