/*
 * Adds noise, averages pictures into cells and runs a Wiener filter, each driven by a table of
 * declared parameters. At every draw EvaluateDeclared fills a plain value struct from the table at
 * the current frame; the effect turns stored units into fractions or pixels and passes a CPU
 * kernel, for noise a GL pass as well, to DrawAdjustment. Noise and pixelize release their own
 * image when there is nothing to do, which hands the source on. Noise must renew its seed before
 * either path reads it, and Wiener keeps its anchor inside the mask when editing and again when
 * drawing.
 */
#include "effects/filters/NoiseFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "effects/base/AdjustmentDraw.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "model/params/GridItem.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "storage/keyed/StorageReader.h"

using namespace qc::params;
using qc::effects::RoundAway;
using qc::pixel::CEffectsDrawHelper;
using qc::pixel::EffectKernelParams;

namespace {

// Goes to the seeded base as the section that keeps "RandValue", and is opened again in Load.
// Changing the id would cut existing projects off from their saved seed.
const FMTID kNoiseSection = {
    0x2F351B4A, 0xF133, 0x4186, {0xAC, 0x19, 0x31, 0xEA, 0x0F, 0x4A, 0x2B, 0x70}};
// Passed to the base by the constructor, whereas the Wiener section below is read by that effect's
// own Load.
const FMTID kPixelizeSection = {
    0xD7832F28, 0xA292, 0x494E, {0xA1, 0xBB, 0xE0, 0x3C, 0x0E, 0x91, 0xA1, 0xDD}};
const FMTID kWienerSection = {
    0xE2B3B062, 0x3F51, 0x4EE1, {0x91, 0xC4, 0x7E, 0x5C, 0x64, 0x8A, 0x2E, 0xB0}};

// A key-framed level evaluated inside its range, shown with the spin and key buttons.
constexpr ParamDeclaration Level(const char* key, int textId, const char* caption,
                                 std::int32_t value, std::int32_t lo, std::int32_t hi,
                                 const char* unit = nullptr, int divider = 0,
                                 const char* parent = nullptr, int editFlags = 7, int flags = 0) {
    // Values are stored as whole units and the divider relates them to the unit shown: 1000 with
    // divider 10 stands for 100 %, which the draw code turns into 1.0 by dividing by 1000.
    return Keyed(key, value)
        .Range(lo, hi)
        .Texts(textId, caption)
        .Unit(unit)
        .Divider(divider)
        .Under(parent)
        .Edit(editFlags)
        .Flags(flags)
        .Clamped();
}

// Levels are in tenths of a percent, so 1000 is full strength. The initial values repeat the
// defaults of the rows in kNoise; keep the two in step.
struct NoiseValues {
    int alphaMode = 1;
    double levels = 100, r = 1000, g = 1000, b = 1000, a = 0;
    bool dynamic = true, mono = true;
};
// The numbers 1 and 2 are compared directly in CNoiseEffect::DrawAdjustments, so they must not be
// renumbered.
constexpr ParamChoice kAlphaUsages[] = {ChoiceText("Opaque noise", 1),
                                        ChoiceText("Semitransparent noise", 2)};
// clang-format off
constexpr ParamDeclaration kNoise[] = {
    Category("NoiseSettings").Texts(26520, "Noise effect settings"),
    ProcessingMode(kProcessingAuto),
    Choice("AlfaChannelUsage", 1).Texts(26524, "Alfa channel usage").Choices(kAlphaUsages)
        .Into<&NoiseValues::alphaMode>(),
    Level("Levels", 26521, "Noise levels", 100, 0, 1000, "%", 10).Legacy("BegLevel", "EndLevel")
        .Into<&NoiseValues::levels>(),
    Level("RLevels", 20316, "Red levels", 1000, 0, 1000, "%", 10).Into<&NoiseValues::r>(),
    Level("GLevels", 20317, "Green levels", 1000, 0, 1000, "%", 10).Into<&NoiseValues::g>(),
    Level("BLevels", 20318, "Blue levels", 1000, 0, 1000, "%", 10).Into<&NoiseValues::b>(),
    Level("ALevels", 20335, "Alfa levels", 0, 0, 1000, "%", 10).Into<&NoiseValues::a>(),
    KeyedSwitch("Dynamic", true).Texts(26523, "Dynamic").Legacy("Dynamic")
        .Into<&NoiseValues::dynamic>(),
    KeyedSwitch("Mono", true).Texts(26522, "Mono").Legacy("Mono").Into<&NoiseValues::mono>(),
};
// clang-format on

struct PixelizeValues {
    // 0 by pixels, 1 by percent, 2 by number of cells; CellSize and ShowModeRows both branch on
    // these numbers.
    int mode = 0;
    // The factors are in hundredths of a percent: 10000 is a factor of 1.
    double levels = 10, xFactor = 10000, yFactor = 10000, commonFactor = 10000;
    // Width and height are shares of the picture in hundredths of a percent, so 1000 is a tenth of
    // it; columns and rows are plain counts.
    double cellWidth = 1000, cellHeight = 1000, columns = 10, rows = 10;
    bool simple = true;
};
constexpr ParamChoice kCellModes[] = {ChoiceText("By pixels", 0), ChoiceText("By percent", 1),
                                      ChoiceText("By number of cells", 2)};
// clang-format off
constexpr ParamDeclaration kPixelize[] = {
    Category("PixelizeSettings").Texts(26530, "Pixelize effect settings"),
    Choice("CellMode", 0).Texts(20336, "Cell size mode").Choices(kCellModes).Expanded()
        .Into<&PixelizeValues::mode>(),
    Level("Levels", 20340, "Cell size", 10, 1, 16384, "px", 0, "CellMode")
        .Legacy("BegLevel", "EndLevel").Into<&PixelizeValues::levels>(),
    Level("XFactor", 20341, "X factor", 10000, 1, 163840000, "%", 100, "CellMode")
        .Into<&PixelizeValues::xFactor>(),
    Level("YFactor", 20342, "Y factor", 10000, 1, 163840000, "%", 100, "CellMode")
        .Into<&PixelizeValues::yFactor>(),
    Level("CommonFactor", 20343, "Common factor", 10000, 1, 163840000, "%", 100, "CellMode")
        .Into<&PixelizeValues::commonFactor>(),
    Level("CellWidth", 20344, "Cell width", 1000, 1, 10000, "%", 100, "CellMode")
        .Into<&PixelizeValues::cellWidth>(),
    Level("CellHeight", 20345, "Cell height", 1000, 1, 10000, "%", 100, "CellMode")
        .Into<&PixelizeValues::cellHeight>(),
    Level("ColumnsNumber", 20347, "Columns number", 10, 1, 16384, nullptr, 0, "CellMode")
        .Into<&PixelizeValues::columns>(),
    Level("RowsNumber", 20346, "Rows number", 10, 1, 16384, nullptr, 0, "CellMode")
        .Into<&PixelizeValues::rows>(),
    KeyedSwitch("Simple", true).Texts(26532, "Simple").Under("PixelizeSettings").Legacy("Simple")
        .Into<&PixelizeValues::simple>(),
};
// clang-format on
constexpr const ParamDeclaration& kCellMode = RowOf(kPixelize, "CellMode");

// "Center" has no field here because it does not shape the drawing directly: UpdateAnchor reads
// its key and writes the resulting anchor into the anchor parameters.
struct WienerValues {
    double maskWidth = 3, maskHeight = 3, anchorX = 1, anchorY = 1;
    // Thousandths; the rows stop at 999, so the fraction passed to the kernel stays below 1.
    double r = 500, g = 500, b = 500;
};
// clang-format off
constexpr ParamDeclaration kWiener[] = {
    Category("WienerSettings").Texts(27290, "Wiener effect settings"),
    Category("MaskSettings").Texts(27291, "Mask Size").Under("WienerSettings"),
    Level("MaskWidth", 24501, "Width", 3, 2, 32, "px", 0, "MaskSettings", 5, 4)
        .Into<&WienerValues::maskWidth>(),
    Level("MaskHeight", 24502, "Height", 3, 2, 32, "px", 0, "MaskSettings", 5, 4)
        .Into<&WienerValues::maskHeight>(),
    Category("AnchorSettings").Texts(27292, "Anchor cell").Under("WienerSettings"),
    Switch("Center", true).Texts(27293, "Center").Under("AnchorSettings"),
    Level("AnchorX", 20062, "X", 1, 0, 2, "px", 0, "AnchorSettings", 5, 4)
        .Into<&WienerValues::anchorX>(),
    Level("AnchorY", 20063, "Y", 1, 0, 2, "px", 0, "AnchorSettings", 5, 4)
        .Into<&WienerValues::anchorY>(),
    Category("NoiseSettings").Texts(27294, "Noise levels"),
    Level("RLevel", 27295, "Red level", 500, 0, 999, "%", 1000, "NoiseSettings", 5, 4)
        .Into<&WienerValues::r>(),
    Level("GLevel", 27296, "Green level", 500, 0, 999, "%", 1000, "NoiseSettings", 5, 4)
        .Into<&WienerValues::g>(),
    Level("BLevel", 27297, "Blue level", 500, 0, 999, "%", 1000, "NoiseSettings", 5, 4)
        .Into<&WienerValues::b>(),
};
// clang-format on
constexpr const ParamDeclaration& kMaskWidth = RowOf(kWiener, "MaskWidth");
constexpr const ParamDeclaration& kMaskHeight = RowOf(kWiener, "MaskHeight");
// Not keyed over time: its value is read and written at key 0 only.
constexpr const ParamDeclaration& kCenter = RowOf(kWiener, "Center");
// Declared with the range 0 to 2, which fits the default mask of 3; UpdateAnchor replaces it when
// the mask has another size.
constexpr const ParamDeclaration& kAnchorX = RowOf(kWiener, "AnchorX");
constexpr const ParamDeclaration& kAnchorY = RowOf(kWiener, "AnchorY");

// Halves go away from zero, so 10.5 becomes 11. NaN and infinities give 0, and the clamp to 2e9
// keeps the result inside 32 bits, whose limit is about 2.147e9.
std::int32_t LRound(double v) {
    return std::isfinite(v) ? RoundAway(std::clamp(v, -2e9, 2e9)) : 0;
}

// A parameter has no grid item until a property grid shows it; then there is nothing to hide and
// the call does nothing.
void SetHidden(CBaseParameter* p, bool hidden) {
    if (p && p->GetGridItem())
        p->GetGridItem()->SetHidden(hidden);
}

} // namespace

// ---- noise --------------------------------------------------------------------------------------

const ObjectClass CNoiseEffect::kClass{.id = 1205,
                                       .setFlags = 0x800000,
                                       .name = "CNoiseEffect",
                                       .kind = {.flags = 0x20A,
                                                .command = 35074,
                                                .nameString = 26529,
                                                .name = "Noise",
                                                .icon = 3,
                                                .color1 = 0x83B6F7,
                                                .order = 69},
                                       .placement = EffectPlacement::Whole};

// The base needs the "Dynamic" row to know when to renew the seed, and the section to know where
// the seed is saved.
CNoiseEffect::CNoiseEffect()
    : CEffectMember(kClass, kNoise, RowOf(kNoise, "Dynamic"), kNoiseSection) {}

// The base loads the declared parameters; the seed is not one of them and is read separately. A
// project without the section keeps the seed taken at construction and still counts as loaded.
bool CNoiseEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kNoiseSection);
    if (!section.IsPropertiesFailed())
        LoadSeed(section);
    return true;
}

// Settles the seed once per frame and then offers the same settings to the shader and to the CPU
// kernel, so that the kernel can take over if the GL job fails.
void CNoiseEffect::DrawAdjustments(CBufferedImage& source) {
    const NoiseValues v = EvaluateDeclared<NoiseValues>(kNoise, CurrentFrame());
    const int n = LRound(v.levels);
    CBufferedImage& own = GetBufferedImage();
    // Zero opacity or a level that rounds to 0 would change no pixel. Releasing the own image
    // makes the source itself the result.
    if (KernelContext().opacity16 == 0 || n <= 0) {
        own.Release();
        return;
    }
    const double r = v.r / 1000, g = v.g / 1000, b = v.b / 1000, a = v.a / 1000;
    const int alphaMode = v.alphaMode;
    const bool mono = v.mono;
    // Must come before ShaderSeed and before the kernel calls Seed(), or the frame would be drawn
    // with the previous seed. It stands after the early return, so a frame without noise does not
    // use up a seed.
    const bool dynamic = RenewSeed();
    auto pass = MakePass(1094, "GL_SHADER_NOISEEFFECT");
    pass.withAlpha = false;
    // With the defaults the colour vector is 80, 80, 80 and the level is 100 x 0.1 = 10, in
    // percent. The flags travel as floats: 1 or 0 for opaque noise, 1 or -1 for mono. The factor
    // on the alpha level depends on the mode, 80 for semitransparent noise and 7 otherwise.
    pass.vectors = {{"v3RGBLevels", float(80 * r), float(80 * g), float(80 * b)},
                    {"v3Params", alphaMode == 1 ? 1.f : 0.f, float(ShaderSeed(dynamic) * 0.943),
                     mono ? 1.f : -1.f},
                    {"v3LvATr", float(std::min(n, 1000) * 0.1),
                     float(alphaMode == 2 ? 80 * a : 7 * a), float(KernelContext().opacity)}};
    qc::effects::AdjustmentDraw draw{"CNoiseEffect", "Noise effect", OnGL(pass),
                                     [&](const int* threads, EffectKernelParams& kernel) {
                                         // The seed is read when the kernel runs, after the
                                         // renewal above. The cast keeps all 32 bits; seeds from
                                         // 2^31 upwards merely arrive as negative numbers.
                                         CEffectsDrawHelper::EffectNoise(
                                             threads, kernel, n, r, g, b, a, alphaMode,
                                             mono ? 1 : 0, std::int32_t(Seed()));
                                     }};
    // Only semitransparent noise with an alpha level above zero can make pixels transparent, so
    // only then is the opaque flag dropped; with "ALevels" at 0 the source's flag is kept.
    draw.opaque = alphaMode == 2 && a > 0.000000001 ? 0 : qc::effects::kOpaqueOfSource;
    qc::effects::DrawAdjustment(*this, source, draw);
}

// ---- pixelize -----------------------------------------------------------------------------------

const ObjectClass CPixelizeEffect::kClass{.id = 1204,
                                          .name = "CPixelizeEffect",
                                          .kind = {.flags = 0x20A,
                                                   .command = 35072,
                                                   .nameString = 26539,
                                                   .name = "Pixelize",
                                                   .icon = 3,
                                                   .color1 = 0x83B6F7,
                                                   .order = 68},
                                          .placement = EffectPlacement::Whole};

CPixelizeEffect::CPixelizeEffect() : CEffectMember(kClass, kPixelize, &kPixelizeSection) {}

// Gives the cell size in pixels for a picture of the given size at the current frame. A result may
// be 0, for instance 10 % of a width of 3 gives 0.3; the caller has to raise it to 1 before using
// it as a cell.
void CPixelizeEffect::CellSize(int width, int height, int* cellWidth, int* cellHeight) {
    const PixelizeValues v = EvaluateDeclared<PixelizeValues>(kPixelize, CurrentFrame());
    // Used by the percent and count modes only; the pixel mode has separate X and Y factors
    // instead.
    const double f = v.commonFactor / 10000;
    switch (v.mode) {
    // A share of the picture: width 105 with a cell width of 2000 (20 %) and factor 1 gives 21.
    case 1:
        *cellWidth = LRound(width * v.cellWidth / 10000 * f);
        *cellHeight = LRound(height * v.cellHeight / 10000 * f);
        break;
    // The picture divided by the number of cells: 105 over 10 columns is 10.5, so 11. The rows'
    // range starts at 1, which rules out a division by zero.
    case 2:
        *cellWidth = LRound(width * f / v.columns);
        *cellHeight = LRound(height * f / v.rows);
        break;
    default: {
        // The level is rounded before it is scaled, so an animated size moves in whole pixels of
        // the unzoomed picture: 2.4 counts as 2 and gives 6 at zoom 3.
        const double s = LRound(v.levels);
        // Only this mode needs the zoom, since the other two already measure the picture as it is
        // drawn.
        const double zoom = GetZoom();
        *cellWidth = LRound(v.xFactor / 10000 * zoom * s);
        *cellHeight = LRound(v.yFactor / 10000 * zoom * s);
        break;
    }
    }
}

void CPixelizeEffect::DrawAdjustments(CBufferedImage& source) {
    int cw = 0, ch = 0;
    CellSize(ResultWidth(), ResultHeight(), &cw, &ch);
    CBufferedImage& own = GetBufferedImage();
    // Cells of one pixel both ways would reproduce the source. If only one side is below 2 the
    // filter still runs, with that side raised to 1: 5 by 0 is drawn as strips of 5 x 1.
    if (KernelContext().opacity16 == 0 || (cw < 2 && ch < 2)) {
        own.Release();
        return;
    }
    const bool simple = EvaluateDeclared<PixelizeValues>(kPixelize, CurrentFrame()).simple;
    // No GL pass is given, so pixelize is drawn by the CPU kernel.
    qc::effects::DrawAdjustment(
        *this, source,
        {"CPixelizeEffect", nullptr, nullptr, [&](const int* threads, EffectKernelParams& kernel) {
             CEffectsDrawHelper::EffectPixelize(threads, kernel, std::max(cw, 1), std::max(ch, 1),
                                                simple ? 1 : 0);
         }});
}

// Changes only what the grid shows; which values count is decided by CellSize, so the groups below
// must match its cases.
void CPixelizeEffect::ShowModeRows() {
    const int mode = EvaluateDeclared<PixelizeValues>(kPixelize, CurrentFrame()).mode;
    // Levels, X and Y factors by pixels; the common factor by percent and by count; cell width
    // and height by percent; columns and rows by count.
    const auto hide = [&](const ParamDeclaration& row, bool hidden) {
        SetHidden(Declared(row), hidden);
    };
    for (const ParamDeclaration* row :
         {&RowOf(kPixelize, "Levels"), &RowOf(kPixelize, "XFactor"), &RowOf(kPixelize, "YFactor")})
        hide(*row, mode != 0);
    // Serves two modes, hence the double test: it is hidden only when neither percent nor count is
    // chosen.
    hide(RowOf(kPixelize, "CommonFactor"), mode != 1 && mode != 2);
    for (const ParamDeclaration* row :
         {&RowOf(kPixelize, "CellWidth"), &RowOf(kPixelize, "CellHeight")})
        hide(*row, mode != 1);
    for (const ParamDeclaration* row :
         {&RowOf(kPixelize, "ColumnsNumber"), &RowOf(kPixelize, "RowsNumber")})
        hide(*row, mode != 2);
}

// The base has to fill the grid first, because rows without a grid item cannot be hidden.
void CPixelizeEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CFilterEffect::FillPropertyGrid(context);
    ShowModeRows();
}

bool CPixelizeEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool more = CFilterEffect::OnPropertyChanged(item);
    // Only a change of the cell mode alters which rows apply; other edits leave the visible set
    // alone.
    if (item && item == Declared(kCellMode))
        ShowModeRows();
    return more;
}

// ---- Wiener -------------------------------------------------------------------------------------

const ObjectClass CWienerEffect::kClass{.id = 1211,
                                        .name = "CWienerEffect",
                                        .kind = {.flags = 0x20A,
                                                 .command = 35081,
                                                 .nameString = 27299,
                                                 .name = "Wiener",
                                                 .icon = 3,
                                                 .color1 = 0x83B6F7,
                                                 .order = 75},
                                        .placement = EffectPlacement::Whole};

CWienerEffect::CWienerEffect() : CEffectMember(kClass, kWiener) {}

// Reads two layouts of the older section. When it is absent, the parameters loaded by the base
// stand as they are.
bool CWienerEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kWienerSection);
    if (section.IsPropertiesFailed())
        return true;
    // The same defaults as the rows in kWiener, used for keys that the section lacks.
    std::int32_t width = 3, height = 3, center = 1, ax = 1, ay = 1;
    double levels[3] = {0.5, 0.5, 0.5};
    // The presence of "MaskSizeCX" tells the layouts apart: without it the values are taken
    // through the rows' legacy keys, with it they are plain constants read one by one below.
    if (!section.ReadInt("MaskSizeCX", &width)) {
        (void)LoadLegacyParameters(section);
        return true;
    }
    section.ReadIntDef("MaskSizeCY", &height, 3);
    section.ReadIntDef("Center", &center, 1);
    section.ReadIntDef("AnchorX", &ax, 1);
    section.ReadIntDef("AnchorY", &ay, 1);
    section.ReadDoubleDef("RLevel", &levels[0], 0.5);
    section.ReadDoubleDef("GLevel", &levels[1], 0.5);
    section.ReadDoubleDef("BLevel", &levels[2], 0.5);
    SetConstantValue(Declared(kMaskWidth), width);
    SetConstantValue(Declared(kMaskHeight), height);
    SetConstantValue(Declared(kAnchorX), ax);
    SetConstantValue(Declared(kAnchorY), ay);
    // Any value other than 0 counts as on and is stored as 1.
    Declared(kCenter)->SetKeyValue(0, std::int32_t(center != 0));
    // In the same order as the levels array, which the loop below walks in parallel.
    constexpr const ParamDeclaration* kLevels[3] = {
        &RowOf(kWiener, "RLevel"), &RowOf(kWiener, "GLevel"), &RowOf(kWiener, "BLevel")};
    // The section holds fractions while the rows hold thousandths, so 0.5 becomes 500.
    for (int i = 0; i < 3; ++i)
        SetConstantValue(Declared(*kLevels[i]), LRound(levels[i] * 1000));
    return true;
}

void CWienerEffect::DrawAdjustments(CBufferedImage& source) {
    const WienerValues v = EvaluateDeclared<WienerValues>(kWiener, CurrentFrame());
    const int mw = LRound(v.maskWidth);
    const int mh = LRound(v.maskHeight);
    // Mask and anchor are evaluated separately, so a frame can pair an anchor of 2 with a mask of
    // 2; the clamp makes that 1. The mask rows start at 2, which keeps the upper bound above the
    // lower one as std::clamp requires.
    const int ax = std::clamp(LRound(v.anchorX), 0, mw - 1);
    const int ay = std::clamp(LRound(v.anchorY), 0, mh - 1);
    // The own image takes the source's opaque flag before the filter runs.
    qc::effects::AdjustmentDraw draw{
        "CWienerEffect", nullptr, nullptr, [&](const int* threads, EffectKernelParams& kernel) {
            GetBufferedImage().SetOpaque(source.IsOpaque());
            CEffectsDrawHelper::EffectWiener(threads, kernel, mw, mh, ax, ay, v.r / 1000,
                                             v.g / 1000, v.b / 1000);
        }};
    // Goes with the SetOpaque call in the kernel function: the flag is set there, ahead of the
    // filter, and not through this field.
    draw.opaque = qc::effects::kOpaqueKept;
    qc::effects::DrawAdjustment(*this, source, draw);
}

// Fits the anchor's range, its read-only state and, after a relevant edit, its value to the mask.
// With null only the range and the read-only state are refreshed, so showing the grid does not
// alter the anchor's value here.
void CWienerEffect::UpdateAnchor(const CBaseParameter* changed) {
    CBaseParameter* ax = Declared(kAnchorX);
    CBaseParameter* ay = Declared(kAnchorY);
    const WienerValues v = EvaluateDeclared<WienerValues>(kWiener, CurrentFrame());
    const int mw = LRound(v.maskWidth);
    const int mh = LRound(v.maskHeight);
    // The last cell is one less than the mask size: a width of 5 allows 0 to 4.
    if (auto* x = dynamic_cast<CParameterComplexLong*>(ax))
        x->SetRange(0, std::max(0, mw - 1));
    if (auto* y = dynamic_cast<CParameterComplexLong*>(ay))
        y->SetRange(0, std::max(0, mh - 1));
    // Starts as off, the value used if the key cannot be read.
    std::int32_t center = 0;
    Declared(kCenter)->GetKeyValue(0, &center);
    // A centred anchor is computed, so it is locked against typing. The item is missing while no
    // grid shows the parameter.
    if (ax->GetGridItem())
        ax->GetGridItem()->SetReadOnly(center != 0);
    if (ay->GetGridItem())
        ay->GetGridItem()->SetReadOnly(center != 0);
    if (!changed)
        return;
    // Edits of the anchor itself or of the noise levels end here; moving the anchor in reply to
    // them would override what was just typed.
    if (changed != Declared(kCenter) && changed != Declared(kMaskWidth) &&
        changed != Declared(kMaskHeight))
        return;
    if (center) {
        // Whole division: 5 gives cell 2, and an even mask takes the cell after the middle, so 4
        // also gives 2. The result is always below the mask size.
        SetConstantValue(ax, mw / 2);
        SetConstantValue(ay, mh / 2);
    } else {
        // The stored anchor, before the new range clamps it.
        if (LRound(GetLongParamValueAt(ax, CurrentFrame(), GetDuration())) >= mw)
            SetConstantValue(ax, mw - 1);
        // Only an anchor beyond the mask is pulled back to the last cell, so a width of 2 turns 2
        // into 1; one that still fits keeps its place. The height is treated the same way on its
        // own.
        if (LRound(GetLongParamValueAt(ay, CurrentFrame(), GetDuration())) >= mh)
            SetConstantValue(ay, mh - 1);
    }
}

void CWienerEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CFilterEffect::FillPropertyGrid(context);
    // Runs after the base has filled the grid, since the read-only state is set on the grid items;
    // null because no parameter was edited.
    UpdateAnchor(nullptr);
}

bool CWienerEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool more = CFilterEffect::OnPropertyChanged(item);
    // The base handles the edit first, so the mask and "Center" are read here with their new
    // values.
    UpdateAnchor(item);
    return more;
}
