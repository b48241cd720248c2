#include "effects/transitions/AlphaTransitionEffects.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/transition/AlphaTransitions.h"

namespace {

using qc::effects::transitions::LegacyValue;
using qc::effects::transitions::TransitionTraits;

constexpr TransitionTraits kChess{
    1500, "ChessSettings", "Chess effect settings", 26720, 0, 16, 10000, 16, false, false, true, 0,
    0};
constexpr TransitionTraits kDiffuse{1506,
                                    "DiffuseFXSettings",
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
    1507, "FadeFXSettings", "Fade FX effect settings", 26740, 0, 32, 625, 16, false, false, true, 0,
    0};
constexpr TransitionTraits kMosaic{
    1503, "MosaicSettings", "Mosaic effect settings", 26760, 0, 8, 10000, 1, true, false, true, 2,
    3};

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

constexpr std::array kChessLegacy{LegacyValue{"CellWidth", "CellWidth", 32},
                                  LegacyValue{"CellHeight", "CellHeight", 32}};
constexpr std::array kDiffuseLegacy{
    LegacyValue{"DiffuseFXType", "ModeType", 1},
    LegacyValue{"CellWidthDivider", "CellWidthDivider", 1},
    LegacyValue{"CellHeightDivider", "CellHeightDivider", 1},
    LegacyValue{"CellWidth", "CellWidth", 8},
    LegacyValue{"CellHeight", "CellHeight", 8},
};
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

} // namespace

CChessEffect::CChessEffect() : CEffectMember(kChess, kChessSection, kChessLegacy) {
    AddTransitionBlock();
}

void CChessEffect::DrawAdjustments(CBufferedImage& source) {
    const auto f = EvaluateFrame();
    if (!PrepareOwnImage(source, f, "CChessEffect"))
        return;
    const std::int32_t threads = 0;
    qc::pixel::ChessTransition32(&threads, KernelContext(), f.directly ? 1 : 0, f.level,
                                 f.cellWidth, f.cellHeight);
    MixWithSource(source);
    FinishFrame();
}

CDiffuseFXEffect::CDiffuseFXEffect() : CEffectMember(kDiffuse, kDiffuseSection, kDiffuseLegacy) {
    AddKind(26733, 1, {{26734, 1}, {26735, 2}, {26736, 4}, {26737, 3}});
    AddTransitionBlock();
}

void CDiffuseFXEffect::DrawAdjustments(CBufferedImage& source) {
    const auto f = EvaluateFrame();
    if (!PrepareOwnImage(source, f, "CDiffuseFXEffect"))
        return;
    const std::int32_t kind = Kind();
    FinishFrame(source.DiffuseTo(GetBufferedImage(), f.directly ? 1 : 0, f.level, f.cellWidth,
                                 f.cellHeight, kind, KernelContext().opacity8) != 0);
}

CFadeFXEffect::CFadeFXEffect() : CEffectMember(kFade, kFadeSection, kFadeLegacy) {
    AddKind(26741, 13,
            {{26742, 2},
             {26743, 3},
             {26744, 4},
             {26745, 5},
             {26746, 6},
             {26747, 7},
             {26748, 8},
             {26749, 9},
             {26750, 10},
             {26751, 11},
             {26752, 12},
             {26753, 13}});
    AddTransitionBlock();
}

void CFadeFXEffect::DrawAdjustments(CBufferedImage& source) {
    const auto f = EvaluateFrame();
    if (!PrepareOwnImage(source, f, "CFadeFXEffect"))
        return;
    const std::int32_t threads = 0;
    qc::pixel::FadeFXTransition32(&threads, KernelContext(), f.directly ? 1 : 0, f.level,
                                  f.cellWidth, f.cellHeight, Kind());
    MixWithSource(source);
    FinishFrame();
}

CMosaicEffect::CMosaicEffect() : CEffectMember(kMosaic, kMosaicSection, kMosaicLegacy) {
    CParameterEnum* kind = AddKind(26761, 3100, {});
    for (int v = 3100; v <= 3118; ++v)
        kind->AddItemById(26762 + (v - 3100), v);
    AddTransitionBlock();
}

void CMosaicEffect::DrawAdjustments(CBufferedImage& source) {
    const auto f = EvaluateFrame();
    if (!PrepareOwnImage(source, f, "CMosaicEffect"))
        return;
    // A zoom can make the width 0; the kernel divides by it.
    const std::int32_t cw = std::max(f.cellWidth, 2);
    FinishFrame(source.MosaicTo(GetBufferedImage(), f.directly ? 1 : 0, f.level, cw, f.cellHeight,
                                std::uint32_t(Kind()), f.gradient, KernelContext().opacity16) != 0);
}
