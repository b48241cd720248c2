#include "effects/transitions/PushEffect.h"

#include <array>

#include "pixel/image/BufferedImage.h"

namespace {

using qc::effects::transitions::kKeepDefault;
using qc::effects::transitions::LegacyValue;

constexpr qc::effects::transitions::TransitionTraits kTraits{
    1502, "PushSettings", "Push effect settings", 26800, 2, 8, 10000, 1, true, true, false, 1, 2};

// {FAA37886-CE75-4B65-930B-AB6C7C0B4153}
const FMTID kLegacySection = {
    0xFAA37886, 0xCE75, 0x4B65, {0x93, 0x0B, 0xAB, 0x6C, 0x7C, 0x0B, 0x41, 0x53}};

constexpr std::array kLegacyValues{
    LegacyValue{"PushType", "ModeType", 0},
    LegacyValue{"CellWidthDivider", "CellWidthDivider", 1},
    LegacyValue{"CellHeightDivider", "CellHeightDivider", 1},
    LegacyValue{"CellWidth", "CellWidth", 8},
    LegacyValue{"CellHeight", "CellHeight", 8},
    LegacyValue{"PushTypeDoor", "ModeDoor", kKeepDefault},
    LegacyValue{"PushTypeSide", "ModeSide", kKeepDefault},
    LegacyValue{"PushTypeStrips", "ModeStrips", kKeepDefault},
};

} // namespace

CPushEffect::CPushEffect() : CEffectMember(kTraits, kLegacySection, kLegacyValues) {
    AddKind(26801, 0, {{26802, 0}, {26803, 1}, {26804, 2}});
    AddMode(0, "ModeDoor", 26805, 2100,
            {{"Vertical in", 2100},
             {"Vertical out", 2101},
             {"Horizontal in", 2102},
             {"Horizontal out", 2103}});
    AddMode(1, "ModeSide", 26805, 2200,
            {{"Right to left", 2200},
             {"Left to right", 2201},
             {"Bottom to top", 2202},
             {"Top to bottom", 2203}});
    AddMode(2, "ModeStrips", 26805, 2300, {{"Vertical", 2300}, {"Horizontal", 2301}});
    AddTransitionBlock();
}

void CPushEffect::DrawAdjustments(CBufferedImage& source) {
    const auto f = EvaluateFrame();
    if (!PrepareOwnImage(source, f, "CPushEffect"))
        return;
    // The mode value alone selects the shape; sizes are handed on as they are.
    const std::int32_t kind = Kind();
    const bool door = kind == 0;
    FinishFrame(source.PushTo(GetBufferedImage(), f.directly ? 1 : 0, f.level,
                              std::uint32_t(f.cellWidth), std::uint32_t(f.cellHeight),
                              std::uint32_t(ModeOfKind(kind)), f.gradient, door ? f.overlap : 0.0,
                              KernelContext().opacity8) != 0);
}
