/*
 * Draws a transition that moves soft edges through the cells of a frame, in seven kinds from doors
 * to clock hands. DrawAdjustments evaluates the frame once and hands the shared draw path two
 * callbacks, one for the device and one for the CPU. On the device DrawOnGpu picks the program by
 * kind and mode; it builds doors and sides itself and passes the rest to the strips, clock and
 * center methods. These turn progress and gradient into uniform vectors and end in DrawOnDevice. A
 * false result sends the frame to the CPU callback, which gives the same settings to the image's
 * WipeTo.
 */
#include "effects/transitions/WipeEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "base/processingmode/ProcessingMode.h"

#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/TickClock.h"

namespace {

using qc::effects::transitions::kKeepDefault;
using qc::effects::transitions::LegacyValue;

// The default is one cell over the whole frame: size type 2 with a divider of 1. The wipe has a
// gradient row but no overlap row, shows its levels in percent and takes lengths from older
// projects at 1/3.
constexpr qc::effects::transitions::TransitionTraits kTraits{
    "WipeSettings", "Wipe effect settings", 26860, 2, 8, 10000, 1, true, false, true, 1, 3};
// The base keeps references to the traits and to these rows, so both must outlive the effects, as
// constants at namespace scope do. With the gradient and without the overlap the block has 10
// rows: "CellSizeType" at place 3 and the six cell rows at 4 to 9.
constexpr auto kRows = qc::effects::transitions::DeclareTransitionRows(kTraits);

// {F7F6EF84-D768-493F-8202-A0185DF85B64}
const FMTID kLegacySection = {
    0xF7F6EF84, 0xD768, 0x493F, {0x82, 0x02, 0xA0, 0x18, 0x5D, 0xF8, 0x5B, 0x64}};

// A section without "WipeType" gives kind 0, and missing cell sizes give 16, not the 8 of a new
// effect. Missing mode names leave their parameters as they are. The base holds a span on this
// array and no copy.
constexpr std::array kLegacyValues{
    LegacyValue{"WipeType", "ModeType", 0},
    LegacyValue{"CellWidthDivider", "CellWidthDivider", 0},
    LegacyValue{"CellHeightDivider", "CellHeightDivider", 0},
    LegacyValue{"CellWidth", "CellWidth", 16},
    LegacyValue{"CellHeight", "CellHeight", 16},
    LegacyValue{"WipeTypeDoor", "ModeDoor", kKeepDefault},
    LegacyValue{"WipeTypeSide", "ModeSide", kKeepDefault},
    LegacyValue{"WipeTypeCenter", "ModeCenter", kKeepDefault},
    LegacyValue{"WipeTypeStrips", "ModeStrips", kKeepDefault},
    LegacyValue{"WipeTypeStripsRandom", "ModeStripsRandom", kKeepDefault},
    LegacyValue{"WipeTypeChecker", "ModeChecker", kKeepDefault},
    LegacyValue{"WipeTypeClock", "ModeClock", kKeepDefault},
};

// The soft-edge ramps of one axis: the low triple (A, A - e, length) and the high one
// (c - A, c - A + e, length).
struct Ramps {
    qc::effects::ShaderVector low, high;
};
Ramps AxisRamps(const char* lowName, const char* highName, std::int32_t c, double q, double g,
                double factor) {
    // The extra pixel carries the edge past the cell's end: at q = 1 and factor 1 a cell of 100
    // gives 101.
    const auto n = std::int32_t((c + 1) * q * factor);
    const auto e = std::int32_t(c * g * factor);
    // This is q * e, so the edge also travels the length of its soft part. At q = 0 the low ramp
    // ends at A = 0, and at q = 1 it begins at A - e = n, so neither end of the transition leaves
    // a partly faded strip.
    const auto k0 = std::int32_t((q - 0.5) * e + 0.5 * e);
    const std::int32_t a = k0 + n;
    // The floor keeps the length above 0 when there is no gradient or when e truncates to 0 in a
    // small cell.
    const float length = std::max(float(std::abs(e)), 0.000001f);
    return {{lowName, float(a), float(a - e), length},
            {highName, float(c - a), float(c - a + e), length}};
}

} // namespace

namespace {

using namespace qc::params;

// The values 0 to 6 are the kinds that DrawOnGpu compares with and that kWipeModeKinds pairs with
// the mode rows.
constexpr ParamChoice kWipeKinds[] = {ChoiceId(26862, 0), ChoiceId(26863, 1), ChoiceId(26864, 2),
                                      ChoiceId(26865, 3), ChoiceId(26866, 4), ChoiceId(26867, 5),
                                      ChoiceId(26868, 6)};
// DrawOnGpu tests these values by range: up to 1101 vertical, 1102 and 1103 horizontal, from 1104
// diagonal. A new value must fit that order.
constexpr ParamChoice kWipeModeDoor[] = {
    ChoiceText("Vertical in", 1100),   ChoiceText("Vertical out", 1101),
    ChoiceText("Horizontal in", 1102), ChoiceText("Horizontal out", 1103),
    ChoiceText("Diagonal", 1104),      ChoiceText("Diagonal rotated", 1105)};
// The ranges matter here too: up to 1201 the edge moves along x, up to 1203 along y, and above
// that from a corner.
constexpr ParamChoice kWipeModeSide[] = {ChoiceText("Right to left", 1200),
                                         ChoiceText("Left to right", 1201),
                                         ChoiceText("Bottom to top", 1202),
                                         ChoiceText("Top to bottom", 1203),
                                         ChoiceText("Right-bottom to left-top", 1204),
                                         ChoiceText("Right-top to left-bottom", 1205),
                                         ChoiceText("Left-top to right-bottom", 1206),
                                         ChoiceText("Left-bottom to right-top", 1207)};
constexpr ParamChoice kWipeModeCenter[] = {
    ChoiceText("Box in", 1300),      ChoiceText("Box out", 1301),   ChoiceText("Diamond in", 1302),
    ChoiceText("Diamond out", 1303), ChoiceText("Circle in", 1304), ChoiceText("Circle out", 1305),
    ChoiceText("Cross in", 1306),    ChoiceText("Cross out", 1307)};
constexpr ParamChoice kWipeModeStrips[] = {ChoiceText("Vertical", 1400),
                                           ChoiceText("Horizontal", 1401)};
constexpr ParamChoice kWipeModeStripsRandom[] = {ChoiceText("Vertical", 1),
                                                 ChoiceText("Horizontal", 2)};
// The items are not in order of value: "Bottom to top" is 4 and comes before "Top to bottom", 3.
// Drawing goes by the value, so the rows can be reordered but not renumbered.
constexpr ParamChoice kWipeModeChecker[] = {
    ChoiceText("Left to right", 1), ChoiceText("Right to left", 2), ChoiceText("Bottom to top", 4),
    ChoiceText("Top to bottom", 3)};
// The values are the keys of the kStarts table in DrawClockOnGpu, which has a row for each of 1 to
// 16; the order here is only that of the list.
constexpr ParamChoice kWipeModeClock[] = {ChoiceText("Bottom to top clockwise", 2),
                                          ChoiceText("Bottom to top counter clockwise", 1),
                                          ChoiceText("Bottom to top opposite", 6),
                                          ChoiceText("Top to bottom clockwise", 5),
                                          ChoiceText("Top to bottom counter clockwise", 4),
                                          ChoiceText("Top to bottom opposite", 3),
                                          ChoiceText("Left to right clockwise", 8),
                                          ChoiceText("Left to right counter clockwise", 7),
                                          ChoiceText("Left to right opposite", 12),
                                          ChoiceText("Right to left clockwise", 11),
                                          ChoiceText("Right to left counter clockwise", 10),
                                          ChoiceText("Right to left opposite", 9),
                                          ChoiceText("Two angle clockwise", 14),
                                          ChoiceText("Two angle counter clockwise", 13),
                                          ChoiceText("Three angle clockwise", 16),
                                          ChoiceText("Three angle counter clockwise", 15)};
// clang-format off
constexpr ParamDeclaration kWipeKind[] = {
    Choice("ModeType", 0).Texts(26861, "Type").Choices(kWipeKinds),
    Choice("ModeDoor", 1100).Texts(26869, "Mode").Choices(kWipeModeDoor),
    Choice("ModeSide", 1200).Texts(26869, "Mode").Choices(kWipeModeSide),
    Choice("ModeCenter", 1300).Texts(26869, "Mode").Choices(kWipeModeCenter),
    Choice("ModeStrips", 1400).Texts(26869, "Mode").Choices(kWipeModeStrips),
    Choice("ModeStripsRandom", 2).Texts(26869, "Mode").Choices(kWipeModeStripsRandom),
    Choice("ModeChecker", 1).Texts(26869, "Mode").Choices(kWipeModeChecker),
    Choice("ModeClock", 1).Texts(26869, "Mode").Choices(kWipeModeClock),
};
// clang-format on
constexpr std::int32_t kWipeModeKinds[] = {0, 1, 2, 3, 4, 5, 6};

} // namespace

const ObjectClass CWipeEffect::kClass{.id = 1501,
                                      .setFlags = kTransitionKinds,
                                      .name = "CWipeEffect",
                                      .kind = {.flags = 0x800A,
                                               .command = 35092,
                                               .nameString = 26919,
                                               .name = "Wipe",
                                               .icon = 5,
                                               .color1 = 0x9F9EF0,
                                               .order = 126}};

CWipeEffect::CWipeEffect() : CEffectMember(kClass, kTraits, kRows, kLegacySection, kLegacyValues) {
    // The kind and its modes must be declared before the shared block, which follows the member's
    // own rows. Place i of kWipeModeKinds belongs to the row i + 1 of kWipeKind, as "ModeType"
    // itself comes first: kind 2 shows "ModeCenter".
    DeclareKind(kWipeKind, kWipeModeKinds);
    AddTransitionBlock();
}

// Chooses the program for the kind and mode. A pair that no branch takes, such as kind 0 with mode
// 1200, answers false, and the CPU path draws the frame instead.
bool CWipeEffect::DrawOnGpu(CBufferedImage& source,
                            const qc::effects::transitions::TransitionFrame& f, std::int32_t kind,
                            std::int32_t mode) {
    const bool doors = kind == 0 && mode >= 1100 && mode <= 1105;
    const bool side = kind == 1 && mode >= 1200 && mode <= 1207;
    const bool center = kind == 2 && mode >= 1300 && mode <= 1307;
    if (center)
        return DrawCenterOnGpu(source, f, mode);
    // The clock takes any mode, also an unknown one, for which its method sends zero triples.
    if (kind == 6)
        return DrawClockOnGpu(source, f, mode);
    if ((kind == 3 && (mode == 1400 || mode == 1401)) || (kind == 4 && (mode == 1 || mode == 2)) ||
        (kind == 5 && mode >= 1 && mode <= 4))
        return DrawStripsOnGpu(source, f, kind, mode);
    if (!doors && !side)
        return false;
    // At least 2 pixels, so that the integer halves below are never 0.
    const std::int32_t cw = std::max(f.cellWidth, 2), ch = std::max(f.cellHeight, 2);
    // The ramps are measured by the share still hidden: a shown value of 0.3 gives q = 0.7.
    const double q = 1 - f.shown;
    const float hw = float(cw / 2), hh = float(ch / 2);
    float sz = 0, cx = hw, cy = hh, cz = 0, ox = 0, oy = 0;
    std::int32_t swap = 0, swap1 = 0;
    double factor = 0.5;
    if (doors) {
        // Straight doors have two edges that each cross half a cell; the diagonal ones run over
        // the full size.
        factor = mode >= 1104 ? 1 : 0.5;
        sz = mode <= 1101 ? 1.f : 0.f;
        cz = mode >= 1104 ? 1.f : 0.f;
        swap = mode == 1105 ? 1 : 0;
        // An "in" mode differs from its "out" partner only by this offset of half a cell: 1100
        // sets oy, 1102 sets ox, while 1101 and 1103 keep both at 0.
        if (mode == 1100)
            oy = hh;
        if (mode == 1102)
            ox = hw;
    } else {
        // A single edge crosses the whole cell. In modes 1200 to 1203 one center coordinate no
        // longer holds a half size but a 0 or 1 for the direction.
        factor = 1;
        sz = mode == 1202 || mode == 1203 ? 1.f : 0.f;
        if (mode <= 1201)
            cx = mode == 1201 ? 1.f : 0.f;
        else if (mode <= 1203)
            cy = mode == 1202 ? 1.f : 0.f;
        else
            cz = 1;
        // Corner modes: the ramps of x and y that meet at the corner.
        swap = mode == 1204 || mode == 1205 ? 1 : 0;
        // Together the two flags tell the four corners apart: 1204 gives (1, 0), 1205 (1, 1), 1206
        // (0, 1) and 1207 (0, 0).
        swap1 = mode == 1205 || mode == 1206 ? 1 : 0;
    }
    const Ramps x = AxisRamps("v3ABtmX", "v3ATopX", cw, q, f.gradient, factor);
    const Ramps y = AxisRamps("v3ABtmY", "v3ATopY", ch, q, f.gradient, factor);
    qc::effects::ShaderPass pass;
    pass.programId = doors ? 1088 : 1089;
    pass.resourceName =
        doors ? "GL_SHADER_TRANSITION_WIPE_DOORS" : "GL_SHADER_TRANSITION_WIPE_SIDE";
    // Each program caches its text in a member of its own, so switching between doors and sides
    // does not mix them up.
    pass.cachedText = doors ? &m_DoorsShader : &m_SideShader;
    pass.withAlpha = false;
    pass.ints = {{"iSwap", swap}};
    // Only the side program is given this second flag.
    if (side)
        pass.ints.push_back({"iSwap1", swap1});
    pass.vectors = {{"v3Size", float(cw), float(ch), sz},
                    {"v3Center", cx, cy, cz},
                    {"v3Offset", ox, oy, float(KernelContext().opacity)},
                    x.low,
                    x.high,
                    y.low,
                    y.high};
    // False here means that the device did not draw, and the shared draw path goes on to the CPU
    // callback.
    return DrawOnDevice(pass, source, f, "Wipe HW fail, result:%d");
}

// Serves three kinds with one program: plain strips (3), random strips (4) and the checker (5).
// They differ in the select vector, the offsets and the flags.
bool CWipeEffect::DrawStripsOnGpu(CBufferedImage& source,
                                  const qc::effects::transitions::TransitionFrame& f,
                                  std::int32_t kind, std::int32_t mode) {
    const std::int32_t cw = std::max(f.cellWidth, 2), ch = std::max(f.cellHeight, 2);
    const double q = 1 - f.shown;
    const bool random = kind == 4, checker = kind == 5;
    // Checker 3 and 4: bands over the frame's two halves.
    const bool halves = checker && mode >= 3;
    // Each kind has its own numbering: random strips are vertical in mode 1, the checker in modes
    // 3 and 4, plain strips in mode 1400.
    const bool vertical = random ? mode == 1 : checker ? halves : mode == 1400;
    float ox = vertical ? 2.f : 1.f, oy = vertical ? 1.f : 2.f;
    qc::effects::ShaderVector select{"v3Select", 0, 0, 0};
    // The checker shifts by half a cell, along y for modes 3 and 4 and along x for 1 and 2; the
    // last component is 1 for the checker alone.
    if (checker)
        select = halves ? qc::effects::ShaderVector{"v3Select", 0, float(ch / 2), 1}
                        : qc::effects::ShaderVector{"v3Select", float(cw / 2), 0, 1};
    const std::int32_t swap = !checker ? 1 : (mode == 1 || mode == 4) ? 1 : 0;
    if (random) {
        // A new pattern every frame, from the millisecond tick.
        const std::uint32_t u = qc::pixel::TickCountMs() * 389569705u + 1196435762u;
        // The unsigned products wrap, and the shift keeps the top 10 bits, 0 to 1023. So ox lies
        // in 0 to just under 1 and oy in 1 to just under 3: top bits of 512 give 0.5 and 2. Two
        // draws within one millisecond get the same pattern.
        ox = float(u >> 22) / 1024;
        oy = 1 + 2 * float((u * 1664525u + 1013904223u) >> 22) / 1024;
    }
    const Ramps x = AxisRamps("v3ABtmX", "v3ATopX", cw, q, f.gradient, 1);
    const Ramps y = AxisRamps("v3ABtmY", "v3ATopY", ch, q, f.gradient, 1);
    qc::effects::ShaderPass pass;
    pass.programId = 1091;
    pass.resourceName = "GL_SHADER_TRANSITION_WIPE_STRIPS";
    pass.cachedText = &m_StripsShader;
    pass.alpha = float(KernelContext().opacity);
    pass.ints = {{"iSwap", swap}};
    // The order inside each vector is part of the contract with the program. The center vector
    // carries the progress here, not a position, and its last component marks the random kind.
    pass.vectors = {
        {"v3Size", halves ? float(f.width) : float(cw), float(ch), vertical ? 1.f : 0.f},
        select,
        {"v3Center", float(f.shown), 0, random ? 1.f : 0.f},
        {"v3Offset", ox, oy, float(KernelContext().opacity)},
        x.low,
        x.high,
        y.low,
        y.high};
    return DrawOnDevice(pass, source, f, "Wipe HW fail, result:%d");
}

bool CWipeEffect::DrawClockOnGpu(CBufferedImage& source,
                                 const qc::effects::transitions::TransitionFrame& f,
                                 std::int32_t mode) {
    constexpr double pi = 3.14159265358979323846;
    const std::int32_t cw = std::max(f.cellWidth, 2), ch = std::max(f.cellHeight, 2);
    const double p = f.shown, g = f.gradient;
    // Takes the size of a length whatever its sign and keeps it above 0, which matters when the
    // gradient is 0.
    auto len = [](double x) { return float(std::max(std::abs(x), 0.000001)); };
    auto triple = [&](const char* name, double edge, double bound, double length) {
        return qc::effects::ShaderVector{name, float(edge), float(bound), len(length)};
    };
    struct Row {
        std::int32_t mode;
        double start, direction;
    };
    // Start angle in radians and turning direction for each mode. The one-hand counter clockwise
    // modes 1, 4, 7 and 10 have -1; mode 13 has +1 and differs from 14 by its triples instead.
    static constexpr Row kStarts[] = {
        {1, -pi / 2, -1}, {2, -pi / 2, 1},  {3, -pi / 2, 1},  {4, pi / 2, -1},
        {5, pi / 2, 1},   {6, pi / 2, 1},   {7, pi, -1},      {8, pi, 1},
        {9, pi, 1},       {10, 0, -1},      {11, 0, 1},       {12, pi, 1},
        {13, -pi / 2, 1}, {14, -pi / 2, 1}, {15, pi / 2, -1}, {16, pi / 2, 1}};
    double start = 0, direction = 1;
    for (const Row& r : kStarts)
        if (r.mode == mode) {
            start = r.start;
            direction = r.direction;
        }
    qc::effects::ShaderVector bx{"v3ABtmX", 0, 0, 0}, tx{"v3ATopX", 0, 0, 0},
        by{"v3ABtmY", 0, 0, 0}, coords{"v3Coords", 0, 0, 0}, select{"v3Select", 0, 0, 0};
    float cz = 0, sz = 0;
    const bool single = mode == 1 || mode == 2 || mode == 4 || mode == 5 || mode == 7 ||
                        mode == 8 || mode == 10 || mode == 11;
    if (single) {
        const double ga = g * 2 * pi;
        // One hand sweeps a full turn plus its soft part. With p = 0.5 and g = 0.25 the soft part
        // is 90 degrees, a is 225 and b is 135; at p = 1 b reaches 360, so the whole turn is
        // covered.
        const double a = (p - 0.5) * ga + 0.5 * ga + p * 2 * pi, b = a - ga;
        bx = triple("v3ABtmX", b, a, a - b);
        tx = triple("v3ATopX", b, a, a - b);
    } else if (mode == 15 || mode == 16) {
        cz = 1;
        const double third = 2 * pi / 3, gt = g * third;
        // Three hands, each sweeping a third of the turn. With p = 0.5 and g = 0.25 gt is 30
        // degrees and k3 is 75, so the soft parts run from 45 to 75, 165 to 195 and 285 to 315.
        const double k3 = (p - 0.5) * gt + 0.5 * gt + p * third;
        coords = {"v3Coords", float(third), float(2 * third), 1};
        bx = triple("v3ABtmX", k3 - gt, k3, gt);
        tx = triple("v3ATopX", k3 - gt + third, k3 + third, gt);
        by = triple("v3ABtmY", k3 - gt + 2 * third, k3 + 2 * third, gt);
    } else if (mode >= 1 && mode <= 16) {
        cz = 1;
        const double gh = g * pi, k1 = (p - 0.5) * gh + 0.5 * gh;
        // Two hands share the turn, each with half of it. t1 falls from 360 degrees while t2 rises
        // from 0, and t3 and t4 are t2 and t1 moved by half a turn. With p = 0.5 and g = 0.25 they
        // are 247.5, 112.5, 292.5 and 67.5.
        const double t1 = 2 * pi - p * pi - k1, t2 = k1 + p * pi, t3 = p * pi + pi + k1,
                     t4 = pi - p * pi - k1;
        sz = mode == 3 || mode == 9 || mode == 13 ? 1.f : 0.f;
        if (mode == 9 || mode == 12)
            select = {"v3Select", 1, 0, 0};
        if (mode == 13 || mode == 14)
            select = {"v3Select", 0, 1, 0};
        switch (mode) {
        case 3:
        case 9:
            bx = triple("v3ABtmX", t1 + gh, t1, gh);
            tx = triple("v3ATopX", t2 - gh, t2, gh);
            break;
        case 6:
            bx = triple("v3ABtmX", t2, t2 - gh, gh);
            tx = triple("v3ATopX", t1, t1 + gh, gh);
            break;
        case 12:
            bx = triple("v3ABtmX", t3, t3 - gh, gh);
            tx = triple("v3ATopX", t4, t4 + gh, gh);
            break;
        case 13:
            bx = triple("v3ABtmX", t1 + gh, t1, gh);
            tx = triple("v3ATopX", t1 - pi, t1 + gh - pi, gh);
            break;
        // Just mode 14 can arrive here, since the one-hand and three-hand modes were taken above.
        // Like 13 it sets its hands half a turn apart, but both rise with the progress.
        default: // 14
            bx = triple("v3ABtmX", t2 + pi, t2 - gh + pi, gh);
            tx = triple("v3ATopX", t2 - gh, t2, gh);
            break;
        }
    } else {
        direction = 1; // an unknown mode: every triple 0
    }
    qc::effects::ShaderPass pass;
    pass.programId = 1092;
    pass.resourceName = "GL_SHADER_TRANSITION_WIPE_CLOCK";
    pass.cachedText = &m_ClockShader;
    pass.withAlpha = false;
    pass.vectors = {{"v3Size", float(cw), float(ch), sz},
                    {"v3Center", float(cw / 2), float(ch / 2), cz},
                    {"v3Offset", float(start), float(direction), float(KernelContext().opacity)},
                    coords,
                    select,
                    bx,
                    tx,
                    by};
    return DrawOnDevice(pass, source, f, "Wipe HW fail, result:%d");
}

bool CWipeEffect::DrawCenterOnGpu(CBufferedImage& source,
                                  const qc::effects::transitions::TransitionFrame& f,
                                  std::int32_t mode) {
    const std::int32_t cw = std::max(f.cellWidth, 2), ch = std::max(f.cellHeight, 2);
    const double v = f.shown, q = 1 - v;
    const std::int32_t hw = cw / 2, hh = ch / 2;
    const bool atCentre = mode == 1301 || mode == 1302 || mode == 1307;
    const bool diamond = mode == 1302 || mode == 1303, circle = mode == 1304 || mode == 1305;
    const float ox = atCentre ? float(hw) : 0.f, oy = atCentre ? float(hh) : 0.f;
    // Picks the shape: (1, 0, 0) for box and cross, (1, 1, 0) for the diamond and (0, 0, 1) for
    // the circle.
    qc::effects::ShaderVector coords{"v3Coords", 1, 0, 0};
    if (diamond)
        coords = {"v3Coords", 1, 1, 0};
    if (circle)
        coords = {"v3Coords", 0, 0, 1};
    qc::effects::ShaderVector select{"v3Select", 1, 1, 0};
    if (mode == 1301)
        select = {"v3Select", 1, 0, 0};
    if (mode == 1305)
        select = {"v3Select", 1, 1, 1};
    if (mode == 1306)
        select = {"v3Select", 0, 0, 0};
    if (mode == 1307)
        select = {"v3Select", 0, 1, 0};
    // Used as they are for box and cross, whose edges cover half a cell on either side; diamond
    // and circle replace the x pair below.
    Ramps x = AxisRamps("v3ABtmX", "v3ATopX", cw, q, f.gradient, 0.5);
    const Ramps y = AxisRamps("v3ABtmY", "v3ATopY", ch, q, f.gradient, 0.5);
    if (diamond || circle) {
        // One triple for both x uniforms: the shape's edge and where its soft edge ends.
        const double p = mode == 1304 ? q : v;
        // "Circle in" follows the hidden share, so its radius shrinks as more is shown; the other
        // three shapes grow with the shown share.
        const auto a = std::int32_t(p * hw), b = std::int32_t(p * hh);
        float x1, x2;
        if (diamond) {
            // The diamond's edge is a sum of x and y distances. Half sizes 50 and 40 with p = 0.5
            // and a gradient of 0.25 give a + b = 45, ed = 20 and kd = 10, so the soft edge runs
            // from 35 to 55.
            const auto ed = std::int32_t(2 * std::min(hw, hh) * f.gradient);
            const auto kd = std::int32_t((p - 0.5) * ed + 0.5 * ed);
            x1 = float(kd - ed + a + b);
            x2 = float(kd + a + b);
        } else {
            const double radius = std::sqrt(double(hw) * hw + double(hh) * hh);
            const auto er = std::int32_t(radius * f.gradient);
            const auto kc = std::int32_t((p - 0.5) * er + 0.5 * er);
            const auto d = std::int32_t(std::sqrt(double(a) * a + double(b) * b));
            const float u1 = float(kc + d), u2 = float(kc - er + d);
            // Both radii are squared with their sign kept. Half sizes 40 and 30 with p = 0.5 and a
            // gradient of 0.5 give u1 = 37 and u2 = 12, hence 1369 and 144. At p = 0 u2 is -25 and
            // must become -625, not 625, to stay below the center.
            x1 = u1 * std::abs(u1);
            x2 = u2 * std::abs(u2);
        }
        // The absolute value is needed because the diamond puts its inner end in x1 and the circle
        // its outer end.
        const float length = std::max(std::abs(x2 - x1), 0.000001f);
        x.low = {"v3ABtmX", x1, x2, length};
        x.high = {"v3ATopX", x1, x2, length};
    }
    qc::effects::ShaderPass pass;
    pass.programId = 1090;
    pass.resourceName = "GL_SHADER_TRANSITION_WIPE_CENTER";
    pass.cachedText = &m_CenterShader;
    pass.withAlpha = false;
    pass.vectors = {{"v3Size", float(cw), float(ch), diamond || circle ? 1.f : 0.f},
                    {"v3Center", float(hw), float(hh), 1},
                    {"v3Offset", ox, oy, float(KernelContext().opacity)},
                    coords,
                    select,
                    x.low,
                    x.high,
                    y.low};
    return DrawOnDevice(pass, source, f, "Wipe HW fail, result:%d");
}

void CWipeEffect::DrawAdjustments(CBufferedImage& source) {
    // Evaluated once, before the path is chosen, so that the CPU callback after a failed device
    // pass works from the same values.
    const auto f = EvaluateFrame();
    const std::int32_t kind = Kind();
    DrawTransition(
        source, "CWipeEffect", [&] { return DrawOnGpu(source, f, kind, ModeOfKind(kind)); },
        [&] {
            // The CPU kernel takes the direction and the raw level apart, where the device path
            // uses the combined shown value: level 0.3 with "Directly" off is passed as 0 and 0.3
            // here, but is 0.7 shown there. A zero result tells the draw path that nothing was
            // drawn.
            return source.WipeTo(GetBufferedImage(), f.directly ? 1 : 0, f.level, f.cellWidth,
                                 f.cellHeight, kind, ModeOfKind(kind), f.gradient,
                                 KernelContext().opacity8) != 0;
        });
}
