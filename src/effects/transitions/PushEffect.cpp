/*
 * Declares the settings of a transition that pushes picture content along inside a grid of cells,
 * and draws one frame of it. The constructor hands the tables below to the base class.
 * DrawAdjustments evaluates the frame once and offers two routes for it, a shader pass built by
 * DrawOnGpu and the image's own PushTo. DrawOnGpu turns kind, mode and cell size into band
 * origins, band sizes and travelled distance, and passes them on as uniforms. Its branches compare
 * the numbers in the kind and mode tables, so tables and comparisons must change together.
 */
#include "effects/transitions/PushEffect.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/processingmode/ProcessingMode.h"
#include "pixel/image/BufferedImage.h"

namespace {

using qc::effects::transitions::kKeepDefault;
using qc::effects::transitions::LegacyValue;

constexpr qc::effects::transitions::TransitionTraits kTraits{
    "PushSettings", "Push effect settings", 26800, 2, 8, 10000, 1, true, true, false, 1, 2};
constexpr auto kRows = qc::effects::transitions::DeclareTransitionRows(kTraits);

// {FAA37886-CE75-4B65-930B-AB6C7C0B4153}
const FMTID kLegacySection = {
    0xFAA37886, 0xCE75, 0x4B65, {0x93, 0x0B, 0xAB, 0x6C, 0x7C, 0x0B, 0x41, 0x53}};

// Pairs a name in the older section with the parameter it fills and a number; a section without
// CellWidthDivider, for instance, leaves that parameter at 1.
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

// First position of `count` bands of `size` centred on a frame `extent` long.
std::int64_t Centred(std::int64_t count, std::int64_t size, std::int64_t extent) {
    // Zero or negative whenever the bands cover the frame, so the overhang is shared by both ends:
    // 8 bands of 15 on 100 pixels give -((120 - 100) / 2) = -10.
    return -((count * size - extent) / 2);
}

} // namespace

namespace {

using namespace qc::params;

constexpr ParamChoice kPushKinds[] = {ChoiceId(26802, 0), ChoiceId(26803, 1), ChoiceId(26804, 2)};
// DrawOnGpu reads the numbers themselves: up to 2101 the bands lie along y, and 2100 and 2102 are
// the modes with low = 1.
constexpr ParamChoice kPushModeDoor[] = {
    ChoiceText("Vertical in", 2100), ChoiceText("Vertical out", 2101),
    ChoiceText("Horizontal in", 2102), ChoiceText("Horizontal out", 2103)};
constexpr ParamChoice kPushModeSide[] = {
    ChoiceText("Right to left", 2200), ChoiceText("Left to right", 2201),
    ChoiceText("Bottom to top", 2202), ChoiceText("Top to bottom", 2203)};
constexpr ParamChoice kPushModeStrips[] = {ChoiceText("Vertical", 2300),
                                           ChoiceText("Horizontal", 2301)};
// clang-format off
constexpr ParamDeclaration kPushKind[] = {
    Choice("ModeType", 0).Texts(26801, "Type").Choices(kPushKinds),
    Choice("ModeDoor", 2100).Texts(26805, "Mode").Choices(kPushModeDoor),
    Choice("ModeSide", 2200).Texts(26805, "Mode").Choices(kPushModeSide),
    Choice("ModeStrips", 2300).Texts(26805, "Mode").Choices(kPushModeStrips),
};
// clang-format on
constexpr std::int32_t kPushModeKinds[] = {0, 1, 2};

} // namespace

const ObjectClass CPushEffect::kClass{.id = 1502,
                                      .setFlags = kTransitionKinds,
                                      .name = "CPushEffect",
                                      .kind = {.flags = 0x800A,
                                               .command = 35093,
                                               .nameString = 26819,
                                               .name = "Push",
                                               .icon = 5,
                                               .color1 = 0x9F9EF0,
                                               .order = 127}};

CPushEffect::CPushEffect() : CEffectMember(kClass, kTraits, kRows, kLegacySection, kLegacyValues) {
    // The mode kinds 0, 1, 2 stand in the order of the ModeDoor, ModeSide and ModeStrips rows and
    // equal the ModeType values; keep the three in step.
    DeclareKind(kPushKind, kPushModeKinds);
    AddTransitionBlock();
}

bool CPushEffect::DrawOnGpu(CBufferedImage& source,
                            const qc::effects::transitions::TransitionFrame& f) {
    const std::int32_t kind = Kind(), mode = ModeOfKind(kind);
    const bool doors = kind == 0 && mode >= 2100 && mode <= 2103;
    const bool slide = kind == 1 && mode >= 2200 && mode <= 2203;
    const bool strips = kind == 2 && (mode == 2300 || mode == 2301);
    if (!doors && !slide && !strips)
        return false;
    // The bands the processor's kernel lays: half-cells for doors and strips, whole cells one
    // pixel wider for the side slide, centred on the frame.
    const std::int64_t W = f.width, H = f.height;
    const std::int64_t cw = std::max(f.cellWidth, 1), ch = std::max(f.cellHeight, 1);
    const std::int64_t hw = (cw + 1) / 2, hc = (ch + 1) / 2;
    // Two half-cells for every cell begun: a height of 100 with cells of 30 has (99 / 30) * 2 + 2
    // = 8 row bands. With half-cells rounded up, the bands cover the frame at least once.
    const std::int64_t rowBands = ((H - 1) / ch) * 2 + 2, columnBands = ((W - 1) / cw) * 2 + 2;
    bool alongY = false;
    std::int64_t sx = 0, sy = 0, bw = W, bh = H;
    float parity = 0, low = 1;
    if (doors) {
        alongY = mode <= 2101;
        parity = 1;
        low = mode == 2100 || mode == 2102 ? 1.f : 0.f;
        if (alongY)
            bh = hc, sy = Centred(rowBands, hc, H);
        else
            bw = hw, sx = Centred(columnBands, hw, W);
    } else if (slide) {
        alongY = mode >= 2202;
        // Right to left and bottom to top move toward the low end (row 0 is the top row).
        low = mode == 2200 || mode == 2202 ? 1.f : 0.f;
        if (alongY)
            bh = ch + 1, sy = Centred((H - 1) / ch + 1, ch + 1, H);
        else
            bw = cw + 1, sx = Centred((W - 1) / cw + 1, cw + 1, W);
    } else {
        alongY = mode == 2300;
        parity = 2;
        bw = hw, bh = hc;
        sx = Centred(columnBands, hw, W), sy = Centred(rowBands, hc, H);
    }
    // Band length in the direction of movement; the distances below are fractions of it.
    const std::int64_t n = alongY ? bh : bw;
    const double e = std::clamp(f.shown, 0.0, 1.0);
    const double gradient = std::clamp(f.gradient, 0.0, 1.0);
    const double overlap = doors ? std::clamp(f.overlap, 0.0, 1.0) : 0.0;
    // Distance still to travel, truncated to whole pixels: the full band at e = 0, nothing at e =
    // 1, and 25 of 50 at e = 0.5.
    const auto u = std::int32_t((1 - e) * double(n));
    const auto wg = std::int32_t(gradient * double(n));
    // The bracket comes to e * wg, so the edge shrinks from the full gradient width to 0 as the
    // picture arrives. With wg = 10 and e = 0.5 it is 10 - 5 = 5, and a gradient of 0 keeps it at
    // 0 throughout.
    const std::int32_t edge = wg - std::int32_t((e - 0.5) * wg + 0.5 * wg);
    const auto half = std::int32_t(0.5 * double(n) * overlap);
    qc::effects::ShaderPass pass;
    pass.programId = doors ? 1085 : slide ? 1086 : 1087;
    pass.resourceName = doors   ? "GL_SHADER_TRANSITION_PUSH_DOORS"
                        : slide ? "GL_SHADER_TRANSITION_PUSH_SLIDE"
                                : "GL_SHADER_TRANSITION_PUSH_STRIP";
    // Every kind points at a string of its own, so a change of kind cannot pick up the text cached
    // for another program.
    pass.cachedText = doors ? &m_DoorsShader : slide ? &m_SlideShader : &m_StripShader;
    pass.withAlpha = false;
    pass.vectors = {{"v3Screen", float(W), float(H), alongY ? 1.f : 0.f},
                    {"v3Offset", float(sx), float(sy), parity},
                    {"v3Size", float(bw), float(bh), low},
                    {"v3Mul", float(u), float(edge), float(half)},
                    {"v3Overlap", overlap != 0 ? 1.f : 0.f, 0.f, float(KernelContext().opacity)}};
    return DrawOnDevice(pass, source, f, "Push HW fail, result:%d");
}

void CPushEffect::DrawAdjustments(CBufferedImage& source) {
    // Both routes capture this one evaluation, so they work from the same progress, cell sizes and
    // gradient.
    const auto f = EvaluateFrame();
    DrawTransition(
        source, "CPushEffect", [&] { return DrawOnGpu(source, f); },
        [&] {
            // The mode value alone selects the shape; sizes are handed on as they are.
            const std::int32_t kind = Kind();
            // Overlap has a meaning for doors alone; the other kinds hand on 0, as DrawOnGpu does.
            const bool door = kind == 0;
            return source.PushTo(GetBufferedImage(), f.directly ? 1 : 0, f.level,
                                 std::uint32_t(f.cellWidth), std::uint32_t(f.cellHeight),
                                 std::uint32_t(ModeOfKind(kind)), f.gradient,
                                 door ? f.overlap : 0.0, KernelContext().opacity8) != 0;
        });
}
