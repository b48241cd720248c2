/*
 * Draws a border band along chosen sides of a picture, either fading it out or filling it, and
 * manages the settings for it. The table kBorder ties each row to a field of BorderValues, and
 * DrawAdjustments evaluates them all for the current frame, works out the band and the inner
 * rectangle, and prepares the same geometry for shader and CPU kernels. Load also accepts an older
 * section, and the grid methods show only the rows that suit the chosen type. Position values
 * carry their type's base, which drawing subtracts again.
 */
#include "effects/transparency/TransparentBorderEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "model/params/EffectHelpers.h"
#include "model/params/Evaluation.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParamDeclaration.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/chroma/TransparentBorder.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "storage/keyed/StorageReader.h"

namespace {

// The older projects' section.
const FMTID kLegacySection = {
    0xDC9F9B06, 0x1470, 0x4CCC, {0x92, 0x29, 0xE0, 0xA0, 0xA7, 0x10, 0xA6, 0x38}};

constexpr std::array kPositionKeys{"ModeSolid", "ModeTransparent", "ModeLightGradient",
                                   "ModeDarkGradient"};

// The position items in display order: text id and offset from the type's base.
constexpr std::array<std::pair<int, int>, 7> kPositionItems{
    {{26671, 0}, {26672, 1}, {26673, 4}, {26674, 3}, {26675, 2}, {26676, 5}, {26677, 6}}};

// Folds any unknown type, such as -1 or 7, into 1, so the result can index the four-element arrays
// without a further check.
int TypeIndex(std::int32_t type) {
    return type == 0 || type == 2 || type == 3 ? type : 1;
}

// Gives each type its own block of a hundred position values: type 2 starts at 10300, so its
// offset 4 is stored as 10304.
constexpr int Base(int typeIndex) {
    return 10100 + 100 * typeIndex;
}

using namespace qc::params;

// Receives the evaluated rows of kBorder; its defaults repeat the ones declared there, so a change
// to either belongs in both. Each type has its own position, which is therefore kept while another
// type is selected.
struct BorderValues {
    int type = CTransparentBorderEffect::kTransparent;
    int positions[4] = {Base(0), Base(1), Base(2), Base(3)};
    double size = 8;
    std::uint32_t colour = 0x808080u;
    bool resize = false;
};
constexpr ParamChoice kTypes[] = {ChoiceId(26662, 0), ChoiceId(26663, 1), ChoiceId(26664, 2),
                                  ChoiceId(26665, 3)};
// The positions of a type, valued from the type's base.
constexpr std::array<ParamChoice, kPositionItems.size()> PositionChoices(int typeIndex) {
    std::array<ParamChoice, kPositionItems.size()> choices{};
    for (std::size_t i = 0; i < kPositionItems.size(); ++i)
        choices[i] = ChoiceId(kPositionItems[i].first, Base(typeIndex) + kPositionItems[i].second);
    return choices;
}
constexpr std::array<ParamChoice, kPositionItems.size()> kPositionChoices[] = {
    PositionChoices(0), PositionChoices(1), PositionChoices(2), PositionChoices(3)};
// The default is the base itself, offset 0, which puts the band on all four sides.
constexpr ParamDeclaration Position(int typeIndex) {
    return Choice(kPositionKeys[std::size_t(typeIndex)], Base(typeIndex))
        .Texts(26670, "Position")
        .Choices(kPositionChoices[typeIndex]);
}
// clang-format off
constexpr ParamDeclaration kBorder[] = {
    Category("BorderSettings").Texts(26660, "Transparent border effect settings"),
    ProcessingMode(kProcessingAuto),
    Choice("ModeType", CTransparentBorderEffect::kTransparent).Texts(26661, "Type")
        .Choices(kTypes).Into<&BorderValues::type>(),
    Position(0).Into<&BorderValues::positions, 0>(),
    Position(1).Into<&BorderValues::positions, 1>(),
    Position(2).Into<&BorderValues::positions, 2>(),
    Position(3).Into<&BorderValues::positions, 3>(),
    Keyed("BorderSize", 8).Range(0, 5120).Texts(26680, "Border size").Unit("px").Edit(7)
        .Flags(1024).Into<&BorderValues::size>(),
    KeyedColour("BorderColor", 0x808080u).Texts(26681, "Color").Into<&BorderValues::colour>(),
    Switch("UseResizing", false).Texts(26682, "Use resizing").Into<&BorderValues::resize>(),
};
// clang-format on

} // namespace

const ObjectClass CTransparentBorderEffect::kClass{.id = 1404,
                                                   .setFlags = 0x800000,
                                                   .name = "CTransparentBorderEffect",
                                                   .kind = {.flags = 0x80A,
                                                            .command = 35029,
                                                            .nameString = 26689,
                                                            .name = "Border",
                                                            .icon = 2,
                                                            .color1 = 0x9DE5FF,
                                                            .order = 95},
                                                   .placement = EffectPlacement::Whole};

CTransparentBorderEffect::CTransparentBorderEffect() {
    InitClass(kClass);
    DeclareEffect(kBorder);
    // Looks the rows up once and keeps the pointers for Load and the grid methods. The static
    // casts rely on these rows being declared with Choice in kBorder; changing a row's kind means
    // changing the cast.
    m_Type = static_cast<CParameterEnum*>(Declared(RowOf(kBorder, "ModeType")));
    constexpr const ParamDeclaration* kPositions[4] = {
        &RowOf(kBorder, kPositionKeys[0]), &RowOf(kBorder, kPositionKeys[1]),
        &RowOf(kBorder, kPositionKeys[2]), &RowOf(kBorder, kPositionKeys[3])};
    for (int t = 0; t < 4; ++t)
        m_Positions[t] = static_cast<CParameterEnum*>(Declared(*kPositions[t]));
    m_Size = Declared(RowOf(kBorder, "BorderSize"));
    m_Color = Declared(RowOf(kBorder, "BorderColor"));
    m_Resize = Declared(RowOf(kBorder, "UseResizing"));
}

// Limits the band so that two opposite ones never meet. For 64 × 48 the limit is 24 − 1 = 23,
// which leaves two rows of picture; a side shorter than 4 pixels gives a limit of 0 or less, and
// so no border.
int CTransparentBorderEffect::ClampBorder(int border, int width, int height) {
    const int limit = std::min(width / 2, height / 2) - 1;
    return limit <= 0 ? 0 : std::clamp(border, 0, limit);
}

bool CTransparentBorderEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    // No such section means there is nothing older to convert, and the rows stay as the base class
    // loaded them.
    CPropertiesReader section = storage.OpenProperties(kLegacySection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t type = 0;
    // Two older layouts share this section. If "ModeType" cannot be read as a plain integer, the
    // parameters are loaded by the legacy reader; otherwise the four plain values below are
    // converted.
    if (!section.ReadInt("ModeType", &type)) {
        (void)LoadLegacyParameters(section);
        return true;
    }
    std::int32_t mode = 0, size = 8, colour = 8421504;
    (void)section.ReadIntDef("Mode", &mode, 0);
    (void)section.ReadIntDef("BorderSize", &size, 8);
    (void)section.ReadIntDef("BorderColor", &colour, 8421504);
    m_Type->SetKeyValue(0, type);
    // A type outside 0 to 3 has no position row to fill, though the type key keeps it and
    // TypeIndex later treats it as 1. The mode goes in as it stands; drawing subtracts the base,
    // so 10304 for type 2 means offset 4.
    if (type >= 0 && type <= 3)
        m_Positions[type]->SetKeyValue(0, mode);
    // One stored number becomes a constant value by using it for both start and end. The casts
    // depend on "BorderSize" and "BorderColor" keeping their declared kinds.
    static_cast<CParameterComplexLong*>(m_Size)->SetStartEndValues(size, size);
    static_cast<CParameterComplexColor*>(m_Color)->SetStartEndValues(std::uint32_t(colour),
                                                                     std::uint32_t(colour));
    return true;
}

void CTransparentBorderEffect::DrawAdjustments(CBufferedImage& source) {
    const BorderValues v = EvaluateDeclared<BorderValues>(kBorder, CurrentFrame());
    const bool resizeOn = v.resize;
    const int index = TypeIndex(v.type);
    const std::int32_t position = v.positions[index];
    const double size = v.size;
    const std::uint32_t colour = v.colour & 0xFFFFFF;
    // The size is set in pixels of the unzoomed picture: 8 at zoom 0.5 draws a band of 4.
    const double scaled = GetZoom() * size;
    // A value that is not finite has no valid integer form, so it counts as 0, and the clamp keeps
    // the rounded result well inside the range of int.
    const int wanted = std::isfinite(scaled) ? int(std::lround(std::clamp(scaled, 0.0, 1e6))) : 0;
    const PreparedPicture& result = Result();
    // The prepared size has 12 fractional bits: 262144 >> 12 is 64 pixels.
    const int w = result.Width >> 12, h = result.Height >> 12;
    int b = ClampBorder(wanted, w, h);
    // A position outside the table (a damaged project) draws no band on either path.
    const int side = position - Base(index);
    if (side < 0 || side > 6)
        b = 0;
    // The fading type keeps the picture in place, so the switch is ignored for it even if it was
    // left on.
    const bool resize = resizeOn && index != kTransparent;

    // L, B, R and T bound the part the band leaves free, starting as the whole picture; each case
    // moves only the edges it covers. For 64 × 48, side 0 and b = 8 this gives 8, 8, 56 and 40.
    int L = 0, B = 0, R = w, T = h;
    switch (side) {
    case 0:
        L = b, B = b, R = w - b, T = h - b;
        break;
    case 1:
        L = b;
        break;
    case 2:
        B = b;
        break;
    case 3:
        R = w - b;
        break;
    case 4:
        T = h - b;
        break;
    case 5:
        L = b, R = w - b;
        break;
    case 6:
        B = b, T = h - b;
        break;
    default:
        break;
    }
    auto& kernel = KernelContext();
    qc::effects::ShaderPass pass;
    pass.programId = 1035;
    pass.resourceName = "GL_SHADER_BORDERS";
    pass.cachedText = &m_ShaderText;
    pass.withAlpha = false;
    pass.ints = {{"iType", index}};
    const float level = float(kernel.opacity);
    // The spare third components carry the band width and the opacity. The colour is split with
    // its low byte first and scaled to 0..1.
    pass.vectors = {
        {"v3BordersLB", float(L), float(B), float(b)},
        {"v3BordersRT", float(R), float(T), level},
        {"v3Color", float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
         float((colour >> 16) & 0xFF) / 255.0f},
    };
    // Scale and offset relate the inner rectangle to the whole picture: with w = 64, L = 8 and R =
    // 56 the scale is 64 / 48 = 1.333 and the offset 0.125. The test also keeps both divisors
    // above zero. Linear filtering is switched on because stretched positions fall between pixels.
    if (resize && b > 0 && R > L && T > B) {
        pass.vectors.push_back({"v3Stretch", float(w) / float(R - L), float(h) / float(T - B), 1});
        pass.vectors.push_back({"v2Offset", float(L) / float(w), float(B) / float(h), 0, 2});
        pass.linearFilter = true;
    } else {
        pass.vectors.push_back({"v3Stretch", 1, 1, 0});
        pass.vectors.push_back({"v2Offset", 0, 0, 0, 2});
    }
    // A negative side is passed as 7, just past the table; b is already 0 in that case.
    const std::int32_t code = qc::pixel::TransparentBorderPosition(index, side < 0 ? 7 : side);
    qc::effects::DrawAdjustment(*this, source,
                                {"CTransparentBorderEffect", "Borders effect", &pass,
                                 [&](const int*, qc::pixel::EffectKernelParams& k) {
                                     // The fade takes neither colour nor resizing, while the fill
                                     // takes both. The opacity mix runs after either kernel,
                                     // whereas the shader gets the opacity as a value.
                                     if (index == kTransparent)
                                         qc::pixel::TransparentBorderFadeKernel(&k, code, b);
                                     else
                                         qc::pixel::TransparentBorderFillKernel(
                                             nullptr, &k, code, 0, b, std::int32_t(colour),
                                             resize ? 1 : 0);
                                     qc::pixel::CEffectsDrawHelper::OpacityMix4(k);
                                 }});
    CBufferedImage& own = GetBufferedImage();
    // Only a fading band that is really drawn takes away opacity. With b = 0, or with a filled
    // band, the source's flag still holds.
    if (ImageHoldsPicture(own))
        own.SetOpaque(index == kTransparent && b > 0 ? false : source.IsOpaque());
}

void CTransparentBorderEffect::UpdateHiddenRows() {
    std::int32_t type = 0;
    m_Type->GetKeyValue(0, &type);
    // Uses the same folding as the drawing, so for an unknown type the visible position row is the
    // one that takes effect.
    const int index = TypeIndex(type);
    for (int t = 0; t < 4; ++t)
        SetParameterItemHidden(m_Positions[t], t != index);
    SetParameterItemHidden(m_Color, index == kTransparent);
    SetParameterItemHidden(m_Resize, index == kTransparent);
}

void CTransparentBorderEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    // Runs after the base class has filled the grid, because the hiding applies to the rows' items
    // there.
    UpdateHiddenRows();
}

int CTransparentBorderEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CAdjustmentsEffect::OnPropertyChanged(change);
    // The base class handles the change first, so the type read here is the new one. It runs for
    // any property, not just the type, and gives the same result when repeated.
    UpdateHiddenRows();
    return result;
}
