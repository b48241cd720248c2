/*
 * Implements four transition effects that hide parts of a picture in cell patterns. The constant
 * tables give a constructor its traits, parameter rows, section id and legacy values. A draw
 * starts with EvaluateFrame, turns the shown share and the cell size into shader values, and hands
 * DrawTransition two callbacks, one for the device and one in software. The shader pass borrows
 * pointers to the effect's m_ShaderText and, for the fade and the mosaic, to a local table, so it
 * must not outlive the draw.
 */
#include "effects/transitions/AlphaTransitionEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/TickClock.h"
#include "pixel/kernels/transition/AlphaTransitions.h"
#include "pixel/kernels/transition/Transitions.h"

namespace {

using qc::effects::transitions::LegacyValue;
using qc::effects::transitions::TransitionTraits;

// The values are positional, so their order has to follow the fields of TransitionTraits. The
// mosaic differs from the other three in its first flag and its last two numbers.
constexpr TransitionTraits kChess{
    "ChessSettings", "Chess effect settings", 26720, 0, 16, 10000, 16, false, false, true, 0, 0};
constexpr TransitionTraits kDiffuse{"DiffuseFXSettings",
                                    "Diffuse FX effect settings",
                                    26730,
                                    2,
                                    8,
                                    10000,
                                    1,
                                    false,
                                    false,
                                    true,
                                    0,
                                    0};
constexpr TransitionTraits kFade{
    "FadeFXSettings", "Fade FX effect settings", 26740, 0, 32, 625, 16, false, false, true, 0, 0};
constexpr TransitionTraits kMosaic{
    "MosaicSettings", "Mosaic effect settings", 26760, 0, 8, 10000, 1, true, false, true, 2, 3};

// Derived from the traits at compile time, so a changed trait reaches its rows without a second
// edit.
constexpr auto kChessRows = qc::effects::transitions::DeclareTransitionRows(kChess);
constexpr auto kDiffuseRows = qc::effects::transitions::DeclareTransitionRows(kDiffuse);
constexpr auto kFadeRows = qc::effects::transitions::DeclareTransitionRows(kFade);
constexpr auto kMosaicRows = qc::effects::transitions::DeclareTransitionRows(kMosaic);

// {43DEA78B-EF8D-40CA-8135-7DF2E622CE9B}
const FMTID kChessSection = {
    0x43DEA78B, 0xEF8D, 0x40CA, {0x81, 0x35, 0x7D, 0xF2, 0xE6, 0x22, 0xCE, 0x9B}};
// {F9FA4A14-5DB7-4991-A1A2-5142AFC20E35}
const FMTID kDiffuseSection = {
    0xF9FA4A14, 0x5DB7, 0x4991, {0xA1, 0xA2, 0x51, 0x42, 0xAF, 0xC2, 0x0E, 0x35}};
// {B53FA528-5FD5-4A6C-B051-5130A6B59C35}
const FMTID kFadeSection = {
    0xB53FA528, 0x5FD5, 0x4A6C, {0xB0, 0x51, 0x51, 0x30, 0xA6, 0xB5, 0x9C, 0x35}};
// {FCA9433E-D612-4E7F-B830-55359ECED9F0}
const FMTID kMosaicSection = {
    0xFCA9433E, 0xD612, 0x4E7F, {0xB8, 0x30, 0x55, 0x35, 0x9E, 0xCE, 0xD9, 0xF0}};

// An entry holds a name from an older section, the parameter it fills and the value used when the
// section lacks that name.
constexpr std::array kChessLegacy{LegacyValue{"CellWidth", "CellWidth", 32},
                                  LegacyValue{"CellHeight", "CellHeight", 32}};
// DiffuseFXType fills ModeType, so searching an older section for the parameter's own name would
// miss it.
constexpr std::array kDiffuseLegacy{
    LegacyValue{"DiffuseFXType", "ModeType", 1},
    LegacyValue{"CellWidthDivider", "CellWidthDivider", 1},
    LegacyValue{"CellHeightDivider", "CellHeightDivider", 1},
    LegacyValue{"CellWidth", "CellWidth", 8},
    LegacyValue{"CellHeight", "CellHeight", 8},
};
// A section that stores only the direction ends up with kind 13, dividers 0 and 16-pixel cells,
// which a zoom of 2 turns into 32 pixels in the frame.
constexpr std::array kFadeLegacy{
    LegacyValue{"FadeFXType", "ModeType", 13},
    LegacyValue{"CellWidthDivider", "CellWidthDivider", 0},
    LegacyValue{"CellHeightDivider", "CellHeightDivider", 0},
    LegacyValue{"CellWidth", "CellWidth", 16},
    LegacyValue{"CellHeight", "CellHeight", 16},
};
constexpr std::array kMosaicLegacy{
    LegacyValue{"Type", "ModeType", 3100},
    LegacyValue{"CellWidth", "CellWidth", 8},
    LegacyValue{"CellHeight", "CellHeight", 8},
};

// Sets only the fields the four effects share; the caller fills in the rest. The pass keeps the
// address of text, not a copy, so it is given a string that lives as long as the effect.
qc::effects::ShaderPass Pass(std::int16_t id, const char* name, std::string* text) {
    qc::effects::ShaderPass pass;
    pass.programId = id;
    pass.resourceName = name;
    pass.cachedText = text;
    return pass;
}

} // namespace

namespace qc::effects::transitions {

// Slides a ramp e ranks wide through the tile order as hidden goes from 0 to 1. With a soft edge,
// ranks up to lo get 0, ranks from f up get 1, and those between rise linearly. The ends are
// complete for any gradient: hidden 0 puts f at 0, and hidden 1 puts lo at 63 or 64, past or on
// the last rank.
std::array<float, 64> MosaicFactors(std::int32_t kind, double hidden, double gradient) {
    const auto& ranks = qc::pixel::MosaicOrderTable(std::uint32_t(kind));
    const auto e = std::int32_t(std::clamp(gradient, 0.0, 1.0) * 64);
    // For hidden 0.5 and gradient 0.5, e is 32, f is 32 + 16 = 48 and lo is 16, so rank 16 gets 0,
    // rank 32 gets 0.5 and rank 48 gets 1.
    const std::int32_t f =
        std::int32_t(hidden * 64 + 0.5) + std::int32_t((hidden - 0.5) * e + e / 2);
    const std::int32_t lo = f - e;
    std::array<float, 64> factors{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const int rank = ranks[r][c];
            float v;
            // Without a soft edge the division by e is impossible, so the front is a hard step:
            // with lo at 32, rank 31 gets 0 and rank 32 gets 1.
            if (e == 0)
                v = rank < lo ? 0.f : 1.f;
            else
                v = rank > f ? 1.f : std::max(0.f, float(rank - lo) / float(e));
            // The shader counts tile rows from the bottom of the cell.
            factors[std::size_t(8 * (7 - r) + c)] = v;
        }
    return factors;
}

} // namespace qc::effects::transitions

// In the four class records here, command is id + 33591 and order is id - 1375: 1500 gives 35091
// and 125.
const ObjectClass CChessEffect::kClass{.id = 1500,
                                       .setFlags = kTransitionKinds,
                                       .name = "CChessEffect",
                                       .kind = {.flags = 0x800A,
                                                .command = 35091,
                                                .nameString = 26729,
                                                .name = "Chess",
                                                .icon = 5,
                                                .color1 = 0x9F9EF0,
                                                .order = 125}};

CChessEffect::CChessEffect()
    : CEffectMember(kClass, kChess, kChessRows, kChessSection, kChessLegacy) {
    AddTransitionBlock();
}

void CChessEffect::DrawAdjustments(CBufferedImage& source) {
    const auto f = EvaluateFrame();
    // The hidden share runs in two halves, one for each set of cells. fSelect changes from 0 to 1
    // at w 0.5, and the third v3CellLv value falls from 1 towards 0 within each half. With 0.75
    // shown the pair is 0 and 0.5; with 0.25 shown it is 1 and 0.5.
    const double w = 1 - f.shown;
    qc::effects::ShaderPass pass = Pass(1081, "GL_SHADER_TRANSITION_CHESS", &m_ShaderText);
    pass.alpha = float(KernelContext().opacity);
    pass.floats = {{"fSelect", w >= 0.5 ? 1.f : 0.f}};
    pass.vectors = {{"v3CellLv", float(f.cellWidth), float(f.cellHeight),
                     float(w < 0.5 ? 1 - 2 * w : 1 - 2 * (w - 0.5))}};
    DrawTransition(
        source, "CChessEffect",
        [&] { return DrawOnDevice(pass, source, f, "Chess HW fail, result:%d"); },
        [&] {
            const std::int32_t threads = 0;
            qc::pixel::ChessTransition32(&threads, KernelContext(), f.directly ? 1 : 0, f.level,
                                         f.cellWidth, f.cellHeight);
            // The strength takes effect in this step: when the board hides everything at strength
            // 50, an opaque pixel ends near alpha 128.
            MixWithSource(source);
            return true;
        });
}

namespace {

using namespace qc::params;

// The values do not follow the list order: the third entry is kind 4 and the fourth is kind 3, so
// a list index cannot stand in for a kind.
constexpr ParamChoice kDiffuseKinds[] = {ChoiceId(26734, 1), ChoiceId(26735, 2), ChoiceId(26736, 4),
                                         ChoiceId(26737, 3)};
// clang-format off
constexpr ParamDeclaration kDiffuseKind[] = {
    Choice("ModeType", 1).Texts(26733, "Type").Choices(kDiffuseKinds),
};
// clang-format on

} // namespace

const ObjectClass CDiffuseFXEffect::kClass{.id = 1506,
                                           .setFlags = kTransitionKinds,
                                           .name = "CDiffuseFXEffect",
                                           .kind = {.flags = 0x800A,
                                                    .command = 35097,
                                                    .nameString = 26739,
                                                    .name = "DiffuseFX",
                                                    .icon = 5,
                                                    .color1 = 0x9F9EF0,
                                                    .order = 131}};

CDiffuseFXEffect::CDiffuseFXEffect()
    : CEffectMember(kClass, kDiffuse, kDiffuseRows, kDiffuseSection, kDiffuseLegacy) {
    DeclareKind(kDiffuseKind);
    AddTransitionBlock();
}

void CDiffuseFXEffect::DrawAdjustments(CBufferedImage& source) {
    const auto f = EvaluateFrame();
    const std::int32_t kind = Kind();
    std::function<bool()> gl;
    qc::effects::ShaderPass pass;
    // Any other kind leaves gl empty and builds no pass, while the software draw still receives
    // the kind as it is.
    if (kind >= 1 && kind <= 4) {
        const float v = float(f.shown);
        // A side of at least 2 keeps n at 1 or more, so 1 / n stays finite.
        const std::int32_t w2 = std::max(2, f.cellWidth), h2 = std::max(2, f.cellHeight);
        // Scales the last index in the cell, not the width: width 8 at share 0.5 gives 7 * 0.5 =
        // 3.5, cut to 3. The minimum of 1 keeps 1 / m finite at share 0.
        const std::int32_t lw = std::max(1, std::int32_t((w2 - 1) * double(v)));
        const std::int32_t lh = std::max(1, std::int32_t((h2 - 1) * double(v)));
        // Kinds 1 and 2 are measured along the width, 3 and 4 along the height. Within a pair only
        // one offset differs: ox for 1 and 2, oy for 3 and 4.
        const bool vertical = kind >= 3;
        const float n = float(vertical ? h2 - 1 : w2 - 1), m = float(vertical ? lh : lw);
        const float ox = kind == 2 ? 0.f : -n, oy = kind == 3 ? 0.f : -float(h2);
        pass = Pass(1082, "GL_SHADER_TRANSITION_DIFFUSE", &m_ShaderText);
        pass.alpha = v == 1.f ? 0.f : float(KernelContext().opacity);
        // With n 7 and m 3 the last v3Values entry is 1 / 4 = 0.25. A 2-pixel side gives n = m = 1
        // at any share, so the zero test matters there too. The clock term drops the low 22 bits
        // of the tick count and so changes once in 4194304 ms, about 70 minutes.
        pass.vectors = {{"v3CellFr", float(w2), float(h2), v},
                        {"v3LvSel", m, n, vertical ? 1.f : 0.f},
                        // At the full share N - M is 0: the last value is not used then.
                        {"v3Values", 1 / n, 1 / m, n - m != 0 ? 1 / (n - m) : 0.f},
                        {"v3Sz", ox, oy, float(qc::pixel::TickCountMs() >> 22) / 1024}};
        // The callback captures pass by reference, which is why pass is declared outside this
        // block: it must still exist when DrawTransition runs.
        gl = [&] { return DrawOnDevice(pass, source, f, "DiffuseFX HW fail, result:%d"); };
    }
    DrawTransition(source, "CDiffuseFXEffect", gl, [&] {
        // Unlike the chess and fade callbacks, which return true unconditionally, this one turns a
        // result of 0 into false.
        return source.DiffuseTo(GetBufferedImage(), f.directly ? 1 : 0, f.level, f.cellWidth,
                                f.cellHeight, kind, KernelContext().opacity8) != 0;
    });
}

namespace {

using namespace qc::params;

// Values run from 2 to 13 in step with the text ids, so there is no kind 1; kinds 1 and 14 draw
// the same picture as kind 2.
constexpr ParamChoice kFadeKinds[] = {
    ChoiceId(26742, 2),  ChoiceId(26743, 3),  ChoiceId(26744, 4),  ChoiceId(26745, 5),
    ChoiceId(26746, 6),  ChoiceId(26747, 7),  ChoiceId(26748, 8),  ChoiceId(26749, 9),
    ChoiceId(26750, 10), ChoiceId(26751, 11), ChoiceId(26752, 12), ChoiceId(26753, 13)};
// clang-format off
constexpr ParamDeclaration kFadeKind[] = {
    Choice("ModeType", 13).Texts(26741, "Type").Choices(kFadeKinds),
};
// clang-format on

} // namespace

const ObjectClass CFadeFXEffect::kClass{.id = 1507,
                                        .setFlags = kTransitionKinds,
                                        .name = "CFadeFXEffect",
                                        .kind = {.flags = 0x800A,
                                                 .command = 35098,
                                                 .nameString = 26759,
                                                 .name = "FadeFX",
                                                 .icon = 5,
                                                 .color1 = 0x9F9EF0,
                                                 .order = 132}};

CFadeFXEffect::CFadeFXEffect()
    : CEffectMember(kClass, kFade, kFadeRows, kFadeSection, kFadeLegacy) {
    DeclareKind(kFadeKind);
    AddTransitionBlock();
}

void CFadeFXEffect::DrawAdjustments(CBufferedImage& source) {
    const auto f = EvaluateFrame();
    const float v = float(f.shown);
    std::vector<float> table(64);
    // The pattern becomes 64 floats, row after row: a '#' in row 2, column 3 sets entry 19 to 1.
    // Rows keep their order here, unlike the flipped ones in MosaicFactors.
    const auto& rows = qc::pixel::FadeFXPattern(Kind());
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            table[std::size_t(8 * r + c)] = rows[r][c] == '#' ? 1.f : 0.f;
    qc::effects::ShaderPass pass = Pass(1083, "GL_SHADER_TRANSITION_FADEFX", &m_ShaderText);
    pass.withAlpha = false;
    pass.table = &table;
    pass.tableRows = 1;
    // The first value fills up while v goes from 0 to 0.5, the second from 0.5 to 1: v 0.25 gives
    // 0.5 and 0, v 0.75 gives 1 and 0.5. Unmarked squares return in the first half, marked ones in
    // the second. The opacity travels here instead of in pass.alpha.
    pass.vectors = {{"v3Params", float(KernelContext().opacity), 0.f, std::min(1.f, 2 * v)},
                    {"v3Size", float(f.cellWidth), float(f.cellHeight), std::max(0.f, 2 * v - 1)}};
    DrawTransition(
        source, "CFadeFXEffect",
        [&] { return DrawOnDevice(pass, source, f, "FadeFX opengl version fail: %i"); },
        [&] {
            const std::int32_t threads = 0;
            qc::pixel::FadeFXTransition32(&threads, KernelContext(), f.directly ? 1 : 0, f.level,
                                          f.cellWidth, f.cellHeight, Kind());
            MixWithSource(source);
            return true;
        });
}

namespace {

using namespace qc::params;

// The mosaic's nineteen patterns, 3100 to 3118.
constexpr std::array<ParamChoice, 19> MosaicKinds() {
    // Text ids and values climb together: entry 0 pairs 26762 with 3100, entry 18 pairs 26780 with
    // 3118.
    std::array<ParamChoice, 19> kinds{};
    for (int i = 0; i < 19; ++i)
        kinds[std::size_t(i)] = ChoiceId(26762 + i, 3100 + i);
    return kinds;
}
constexpr auto kMosaicKinds = MosaicKinds();
constexpr ParamDeclaration kMosaicKind[] = {
    Choice("ModeType", 3100).Texts(26761, "Type").Choices(kMosaicKinds)};

} // namespace

const ObjectClass CMosaicEffect::kClass{.id = 1503,
                                        .setFlags = kTransitionKinds,
                                        .name = "CMosaicEffect",
                                        .kind = {.flags = 0x800A,
                                                 .command = 35094,
                                                 .nameString = 26789,
                                                 .name = "Mosaic",
                                                 .icon = 5,
                                                 .color1 = 0x9F9EF0,
                                                 .order = 128}};

CMosaicEffect::CMosaicEffect()
    : CEffectMember(kClass, kMosaic, kMosaicRows, kMosaicSection, kMosaicLegacy) {
    DeclareKind(kMosaicKind);
    AddTransitionBlock();
}

void CMosaicEffect::DrawAdjustments(CBufferedImage& source) {
    const auto f = EvaluateFrame();
    // A zoom can make the width 0; both paths divide by it.
    const std::int32_t cw = std::max(f.cellWidth, 2);
    // MosaicFactors expects the share that is gone, so 0.7 shown goes in as 0.3. Only the shader
    // pass uses these factors; MosaicTo is given the level, kind and gradient instead.
    const auto factors = qc::effects::transitions::MosaicFactors(Kind(), 1 - f.shown, f.gradient);
    const std::vector<float> table(factors.begin(), factors.end());
    qc::effects::ShaderPass pass = Pass(1084, "GL_SHADER_TRANSITION_MOSAIC", &m_ShaderText);
    pass.withAlpha = false;
    pass.table = &table;
    pass.tableRows = 1;
    pass.vectors = {{"v3Size", float(cw), float(f.cellHeight), float(KernelContext().opacity)}};
    DrawTransition(
        source, "CMosaicEffect",
        [&] { return DrawOnDevice(pass, source, f, "Mosaic HW fail, result:%d"); },
        [&] {
            // Takes the opacity as opacity16, where DiffuseTo takes opacity8; the two are not
            // interchangeable.
            return source.MosaicTo(GetBufferedImage(), f.directly ? 1 : 0, f.level, cw,
                                   f.cellHeight, std::uint32_t(Kind()), f.gradient,
                                   KernelContext().opacity16) != 0;
        });
}
