// Overlay, hard light, soft light, difference, exclusion, divide, colour dodge and colour burn:
// the worked rows of each operator by pixel class, whole compositions through CompositeLayer, and
// the arithmetic flags the soft-light formulas depend on.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pixel/compositor/Compositor.h"
#include "pixel/compositor/LayerLayout.h"
#include "pixel/compositor/modes/ColorBurn.h"
#include "pixel/compositor/modes/ColorDodge.h"
#include "pixel/compositor/modes/Difference.h"
#include "pixel/compositor/modes/Divide.h"
#include "pixel/compositor/modes/Exclusion.h"
#include "pixel/compositor/modes/HardLight.h"
#include "pixel/compositor/modes/Overlay.h"
#include "pixel/compositor/modes/SoftLight.h"
#include "pixel/core/CpuFeatures.h"

namespace qc::pixel {
namespace {

using Px = std::array<uint8_t, 4>; // B, G, R, A
using Want = std::optional<Px>;    // nullopt: not checked
using namespace layer;

// One row case: a single source pixel repeated over a single target pixel, three weights, and the
// pixel expected for each position class. With n = 7 the classes are column 0 (first), columns 1
// to 4 (one block), column 5 (tail) and column 6 (last). Uniform pixels make any difference
// between the classes come from the operator's arithmetic or the weights and not from the data.
struct RowCase {
    const char* what;
    RowOp op;
    uint32_t n;
    Px src, dst;
    uint32_t wFirst, wLast, wInner;
    // An empty block expectation has two effects: the pixels between are not split into blocks,
    // and all of them are held to the tail expectation. Empty values in the other three fields
    // just leave that class unchecked.
    Want first, block, tail, last;
};

// Pixels are compared as decimal text, in stored B, G, R, A order, so a failed expectation prints
// all four channels as numbers. Two texts are equal exactly when the four bytes are.
std::string Show(const Px& p) {
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
           ", " + std::to_string(p[3]) + ")";
}

// Runs one operator on a row of n equal source pixels over n equal target pixels, with a guard
// pixel on either side, and checks every pixel against the expectation of its class.
void CheckRow(const RowCase& c) {
    // The target holds n pixels plus one guard on each side. The source gets 16 spare bytes after
    // its n pixels, which stay zero and so differ from most of the sources used here.
    std::vector<uint8_t> src(size_t(c.n) * 4 + 16), dst(size_t(c.n + 2) * 4);
    for (uint32_t i = 0; i < c.n; ++i)
        std::memcpy(&src[4 * i], c.src.data(), 4);
    for (uint32_t i = 0; i < c.n + 2; ++i)
        std::memcpy(&dst[4 * i], c.dst.data(), 4);
    // A view of a single row as wide as the target with its guards. The default row range of
    // TargetView includes row 0, so the row counts as one to write.
    const TargetView view{dst.data(), c.n + 2, 1, int32_t(dst.size())};
    // Composing starts at column 1, which leaves column 0 and column n + 1 as guards. The fourth
    // weight is the opacity; it repeats wInner, and only edge operators of the inverted mask read
    // it, which these tests do not call.
    c.op(view, 1, 0, c.n, src.data(), RowWeights{c.wFirst, c.wLast, c.wInner, c.wInner});
    // The tests below depend on their order, because target column i stands for source pixel i -
    // 1. The cases use n = 3 and n = 7; with n = 1 the first-pixel test would win over the
    // last-pixel test, although a row operator composes a lone pixel with the last-pixel weight.
    // For n = 7, (7 - 2) / 4 gives one block, so i = 2 to 5 are block pixels and i = 6 is the
    // tail.
    for (uint32_t i = 0; i < c.n + 2; ++i) {
        Px got;
        std::memcpy(got.data(), &dst[4 * i], 4);
        Want want;
        if (i == 0 || i == c.n + 1)
            want = c.dst; // guards never change
        else if (i == 1)
            want = c.first;
        else if (i == c.n)
            want = c.last;
        else if (c.block && i - 2 < 4 * ((c.n - 2) / 4))
            want = c.block;
        else
            want = c.tail;
        // The pixel number printed is the source column, so -1 names the left guard and n the
        // right one.
        if (want) {
            EXPECT_EQ(Show(got), Show(*want)) << c.what << ", pixel " << int(i) - 1;
        }
    }
}

// White and black are opaque, while clear is black with alpha 0. Black and clear differ only in
// alpha, so a case has to choose between covering the target and adding nothing.
constexpr Px kWhite{255, 255, 255, 255};
constexpr Px kBlack{0, 0, 0, 255};
constexpr Px kClear{0, 0, 0, 0};
constexpr Px Grey(uint8_t v, uint8_t a = 255) {
    return {v, v, v, a};
}

// Rows of seven pixels: first, one block of four, one tail pixel, last. Narrow operators (block
// expectation nullopt) take every pixel between one by one.
TEST(LightDodgeDifferenceRows, OverlayAndHardLight) {
    using overlay::kOps;
    // Both modes call their table kOps, so overlay's comes in by the using-declaration and hard
    // light's through this reference. The index is the LayerVariant number: kOps[4] is full
    // opacity with alpha on both sides, kOps[1] is reduced opacity over an opaque target.
    const auto& hl = hardlight::kOps;
    // Three different channel values make a swapped or shared channel visible, which a grey pixel
    // would hide.
    const Px bgr{200, 100, 50, 255};
    // clang-format off
    const RowCase cases[] = {
        {"overlay v4 white over white", kOps[4].main, 7, kWhite, kWhite, 0, 0, 0, kWhite, Grey(254), kWhite, kWhite},
        {"overlay v4 transparent", kOps[4].main, 7, kClear, bgr, 255, 255, 255, bgr, Px{199, 99, 49, 255}, bgr, bgr},
        {"hard light v4 transparent", hl[4].main, 7, kClear, bgr, 255, 255, 255, bgr, bgr, bgr, bgr},
        {"overlay v4 2d = da takes the second branch", kOps[4].main, 7, Grey(1), Grey(64, 128), 0, 0, 0, Grey(1),
         Grey(0), Grey(0), Grey(1)},
        {"hard light v4 branch by straight vs weighted source", hl[4].main, 7, Grey(127, 3), kBlack, 0, 0, 0, Grey(1),
         kBlack, Grey(1), Grey(1)},
        {"overlay v1 interior weight 0", kOps[1].main, 7, kWhite, bgr, 255, 255, 0, Px{255, 199, 99, 255},
         Px{199, 99, 49, 255}, bgr, Px{255, 199, 99, 255}},
        {"hard light v1 interior weight 0", hl[1].main, 7, kWhite, bgr, 255, 255, 0, kWhite, bgr, bgr, kWhite},
        {"hard light v0 interior weight 0", hl[0].main, 7, kWhite, Grey(1, 100), 255, 255, 0, kWhite, Grey(3, 100),
         Grey(2, 100), kWhite},
        {"overlay v0 interior weight 0", kOps[0].main, 7, kWhite, Grey(1, 100), 255, 255, 0, Grey(156), Grey(0, 100),
         Grey(2, 100), Grey(156)},
        {"overlay v4 alpha forms", kOps[4].main, 7, Grey(0, 1), Grey(0, 1), 0, 0, 0, Grey(0, 1), Grey(0, 2), Grey(0, 1),
         Grey(0, 1)},
        {"overlay v3", kOps[3].main, 7, Grey(100), Grey(50), 128, 255, 64, Grey(44), Grey(47), Grey(47), Grey(39)},
        {"hard light v3", hl[3].main, 7, Grey(100), Grey(50), 128, 255, 64, Grey(44), Grey(47), Grey(47), Grey(39)},
        {"hard light second 7", hl[7].full, 7, {60, 150, 220, 255}, {200, 100, 30, 255}, 0, 0, 0, Px{93, 127, 193, 255},
         Px{94, 127, 193, 255}, Px{93, 127, 193, 255}, Px{93, 127, 193, 255}},
        {"hard light v5/7 block", hl[7].main, 7, {60, 150, 220, 255}, {200, 100, 30, 255}, 0, 0, 0, std::nullopt,
         Px{94, 127, 193, 255}, std::nullopt, std::nullopt},
        {"hard light generic scalar n = 3", hl[0].narrow, 3, kWhite, Grey(1, 100), 255, 255, 0, kWhite, std::nullopt,
         Grey(2, 100), kWhite},
        // overlay's own second operator of variant 7: 2 m(s, d) against (d s) >> 7 below 128
        {"overlay second 7", kOps[7].full, 7, Grey(100), Grey(100), 0, 0, 0, Grey(78), Grey(80), Grey(78), Grey(78)},
        {"overlay second 7 above 128", kOps[7].full, 7, Grey(100), Grey(200), 0, 0, 0, Grey(188), Grey(187), Grey(188),
         Grey(188)},
    };
    // clang-format on
    for (const RowCase& c : cases)
        CheckRow(c);
}

// Expected bytes differ by class because the same value is brought to a byte in different ways.
// White over 10 works out to 35.54 with the cubic ((16d - 12)d + 4)d at d = 10/255: the pixels
// taken one by one expect 36, the blocks of variant 4 expect 35. Black over 20 is 20 * 20 / 255 =
// 1.57, expected as 2 and 1. White over 40 is 100.99 by square root and 100.45 by the cubic, hence
// 101 and 100.
TEST(LightDodgeDifferenceRows, SoftLight) {
    using softlight::kOps;
    const Px bgr{200, 100, 50, 255};
    // clang-format off
    const RowCase cases[] = {
        {"v4 white over white", kOps[4].main, 7, kWhite, kWhite, 255, 255, 255, kWhite, Grey(254), kWhite, kWhite},
        {"v4 white over 10", kOps[4].main, 7, kWhite, Grey(10), 255, 255, 255, Grey(36), Grey(35), Grey(36), Grey(36)},
        {"v4 black over 20", kOps[4].main, 7, kBlack, Grey(20), 255, 255, 255, Grey(2), Grey(1), Grey(2), Grey(2)},
        {"v4 transparent", kOps[4].main, 7, kClear, bgr, 255, 255, 255, bgr, bgr, bgr, bgr},
        // variants 4 and 6 weigh the result alpha only
        {"v4 first weight 0", kOps[4].main, 7, kWhite, Grey(100, 128), 0, 255, 255, Grey(240, 128), Grey(206),
         Grey(207), Grey(240)},
        {"v4 first weight 255", kOps[4].main, 7, kWhite, Grey(100, 128), 255, 255, 255, Grey(240), Grey(206), Grey(207),
         Grey(240)},
        {"v6 second, edge coverage 100", kOps[6].full, 7, kWhite, Grey(100, 128), 100, 255, 255, Grey(240, 178),
         Grey(206), Grey(207), Grey(240)},
        {"v0 first weight 0", kOps[0].main, 7, kWhite, Grey(100, 128), 0, 255, 255, Grey(100, 128), std::nullopt,
         std::nullopt, std::nullopt},
        {"v3", kOps[3].main, 7, Grey(100), Grey(50), 128, 255, 64, Grey(46), Grey(47), Grey(48), Grey(41)},
        {"v5/7", kOps[5].main, 7, {200, 60, 128, 255}, {30, 200, 90, 255}, 0, 0, 0, Px{61, 177, 90, 255},
         Px{60, 177, 90, 255}, Px{61, 177, 90, 255}, Px{61, 177, 90, 255}},
        {"v1 interior weight 0", kOps[1].main, 7, {200, 60, 128, 255}, {30, 200, 90, 255}, 255, 255, 0,
         Px{61, 177, 90, 255}, Px{30, 200, 90, 255}, Px{30, 200, 90, 255}, Px{61, 177, 90, 255}},
        {"generic scalar n = 3", kOps[0].narrow, 3, kClear, Grey(1, 100), 255, 255, 255, Grey(1, 100), std::nullopt,
         Grey(2, 100), Grey(1, 100)},
        // a target at 40/255, between 1/8 and 1/4: square root per pixel (8 dca > da), the
        // polynomial in blocks (4 d < Da)
        {"square root per pixel, polynomial in blocks", kOps[4].main, 7, kWhite, Grey(40), 0, 0, 0, Grey(101),
         Grey(100), Grey(101), Grey(101)},
        // second 7: blocks add the rounded single-precision delta to the stored target (36 where
        // the primary's q() gives 35), the tail takes the per-pixel formula
        {"second 7 white over 10", kOps[7].full, 7, kWhite, Grey(10), 0, 0, 0, Grey(36), Grey(36), Grey(36), Grey(36)},
        {"second 7 reads no source alpha between", kOps[7].full, 7, Grey(255, 0), Grey(10), 0, 0, 0, Grey(10), Grey(36),
         Grey(36), Grey(10)},
    };
    // clang-format on
    for (const RowCase& c : cases)
        CheckRow(c);
}

// The off-by-one values are part of the contract. Difference of 50 over 100 is 50 in the second
// operator, but 51 in the blocks of variant 5: 100 + ((255 * (50 - 100) + 255) >> 8) = 100 - 49.
// Exclusion of 128 over 128 is 127.5 exactly, expected as 128 in the blocks of the second operator
// and 127 elsewhere. The cases with source alpha 0 show that only the edge pixels of a second
// operator look at that alpha.
TEST(LightDodgeDifferenceRows, DifferenceAndExclusion) {
    const auto& df = difference::kOps;
    const auto& ex = exclusion::kOps;
    // clang-format off
    const RowCase cases[] = {
        {"difference v4 50 over 100", df[4].main, 7, Grey(50), Grey(100), 0, 0, 0, Grey(50), Grey(50), Grey(50),
         Grey(50)},
        {"difference v4 white over white", df[4].main, 7, kWhite, kWhite, 0, 0, 0, Grey(1), Grey(0), Grey(1), Grey(1)},
        {"difference v5 50 over 100", df[5].main, 7, Grey(50), Grey(100), 0, 0, 0, Grey(50), Grey(51), Grey(50),
         Grey(50)},
        {"difference second 7", df[7].full, 7, Grey(50), Grey(100), 0, 0, 0, Grey(50), Grey(50), Grey(50), Grey(50)},
        // edge sums above 255 (455) saturate
        {"difference generic scalar n = 3", df[0].narrow, 3, kWhite, Grey(200, 0), 255, 255, 255, kWhite, std::nullopt,
         kWhite, kWhite},
        {"difference v0 first weight 0", df[0].main, 7, kWhite, Grey(100, 7), 0, 255, 255, Grey(100, 7), Grey(252),
         Grey(252), kWhite},
        {"difference v4 transparent over alpha 0", df[4].main, 7, kClear, {200, 100, 50, 0}, 0, 0, 0,
         Px{200, 100, 50, 0}, kClear, kClear, Px{200, 100, 50, 0}},
        {"exclusion v4 transparent over alpha 128", ex[4].main, 7, kClear, {200, 100, 50, 128}, 0, 0, 0,
         Px{200, 100, 50, 128}, Px{199, 100, 50, 128}, Px{199, 99, 49, 128}, Px{200, 100, 50, 128}},
        {"difference alpha forms", df[4].main, 7, Grey(0, 1), Grey(0, 1), 0, 0, 0, Grey(0, 1), Grey(0, 2), Grey(0, 1),
         Grey(0, 1)},
        {"exclusion v5 transparent over alpha 77", ex[5].main, 7, kClear, Grey(100, 77), 0, 0, 0, Grey(100, 77),
         Grey(100), Grey(100, 77), Grey(100, 77)},
        {"difference second 7 reads no source alpha between", df[7].full, 7, {10, 200, 30, 0}, Grey(50, 50), 0, 0, 0,
         Grey(50, 50), Px{40, 150, 20, 255}, Px{40, 150, 20, 255}, Grey(50, 50)},
        {"exclusion v4 100 over black", ex[4].main, 7, Grey(100), kBlack, 0, 0, 0, Grey(100), Grey(99), Grey(100),
         Grey(100)},
        {"exclusion v5 100 over black", ex[5].main, 7, Grey(100), kBlack, 0, 0, 0, Grey(100), Grey(99), Grey(100),
         Grey(100)},
        {"exclusion second 7 100 over black", ex[7].full, 7, Grey(100), kBlack, 0, 0, 0, Grey(100), Grey(100),
         Grey(100), Grey(100)},
        {"exclusion second 7 128 over 128", ex[7].full, 7, Grey(128), Grey(128), 0, 0, 0, Grey(127), Grey(128),
         Grey(127), Grey(127)},
        {"exclusion v4 white over white", ex[4].main, 7, kWhite, kWhite, 0, 0, 0, kBlack, kBlack, kBlack, kBlack},
        {"exclusion v5 white over white", ex[5].main, 7, kWhite, kWhite, 0, 0, 0, kBlack, kBlack, kBlack, kBlack},
        {"exclusion second 7 white over white", ex[7].full, 7, kWhite, kWhite, 0, 0, 0, kBlack, kBlack, kBlack, kBlack},
    };
    // clang-format on
    for (const RowCase& c : cases)
        CheckRow(c);
}

// Divide is the mode here where a source of no coverage still changes the target: with weights 0,
// a target of (50, 60, 0) becomes (255, 255, 0), and only a channel that is already 0 stays. The
// opaque-target variant also writes alpha 255 over a stored 77, where variant 0 keeps its 100. For
// 60 over 50 the bytes are 209 and 210, not the 212.5 of 255 * 50 / 60, so do not replace the
// arithmetic by the plain quotient.
TEST(LightDodgeDifferenceRows, Divide) {
    using divide::kOps;
    // clang-format off
    const RowCase cases[] = {
        {"v4 transparent over opaque", kOps[4].main, 7, kClear, {200, 100, 50, 255}, 0, 0, 0, kWhite, kWhite, kWhite,
         kWhite},
        {"v4 transparent over a black channel", kOps[4].main, 7, kClear, {200, 0, 50, 255}, 0, 0, 0,
         Px{255, 0, 255, 255}, Px{255, 0, 255, 255}, Px{255, 0, 255, 255}, Px{255, 0, 255, 255}},
        {"v4 60 over 50", kOps[4].main, 7, Grey(60), Grey(50), 0, 0, 0, Grey(209), Grey(210), Grey(209), Grey(209)},
        {"v5 60 over 50", kOps[5].main, 7, Grey(60), Grey(50), 0, 0, 0, Grey(209), Grey(210), Grey(209), Grey(209)},
        {"v4 over alpha 0", kOps[4].main, 7, Grey(128, 128), Grey(100, 0), 0, 0, 0, Grey(255, 128), Grey(0, 128),
         Grey(0, 128), Grey(255, 128)},
        {"v4 over alpha 128", kOps[4].main, 7, Grey(128, 128), Grey(100, 128), 0, 0, 0, Grey(255, 192), Grey(255, 192),
         Grey(255, 192), Grey(255, 192)},
        {"v4 alpha forms", kOps[4].main, 7, Grey(0, 1), Grey(0, 1), 0, 0, 0, Grey(0, 2), Grey(0, 2), Grey(0, 2),
         Grey(0, 2)},
        {"v0 weights 0", kOps[0].main, 7, {1, 2, 3, 4}, {50, 60, 0, 100}, 0, 0, 0, Px{255, 255, 0, 100},
         Px{255, 255, 0, 100}, Px{255, 255, 0, 100}, Px{255, 255, 0, 100}},
        {"v1 weights 0", kOps[1].main, 7, {1, 2, 3, 4}, {50, 60, 0, 77}, 0, 0, 0, Px{255, 255, 0, 255},
         Px{255, 255, 0, 255}, Px{255, 255, 0, 255}, Px{255, 255, 0, 255}},
        {"v0 interior weight 128", kOps[0].main, 7, Grey(60), Grey(50), 255, 255, 128, Grey(209), kWhite, kWhite,
         Grey(209)},
        {"v5 transparent", kOps[5].main, 7, kClear, {50, 60, 0, 77}, 0, 0, 0, Px{255, 255, 0, 255},
         Px{255, 255, 0, 255}, Px{255, 255, 0, 255}, Px{255, 255, 0, 255}},
        {"second 7", kOps[7].full, 7, Grey(60, 0), Grey(50), 0, 0, 0, kWhite, Grey(210), Grey(209), kWhite},
    };
    // clang-format on
    for (const RowCase& c : cases)
        CheckRow(c);
}

// Worked values: dodging 100 by 100 is 100 * 255 / 155 = 164.5, expected as 164 from the pixels
// taken one by one and 165 from the blocks of the second operator. Burning 128 by 128 is 255 - 127
// * 255 / 128 = 1.99, expected as 2 and, in blocks, 1. Burning 100 by 100 falls below zero and
// ends at 0. The narrow burn operator runs on seven pixels with no block expectation, so all five
// pixels between are held to the tail value.
TEST(LightDodgeDifferenceRows, ColourDodgeAndBurn) {
    const auto& dg = colordodge::kOps;
    const auto& bn = colorburn::kOps;
    // Alpha 128 is used here, unlike the opaque colour of the other tests, so the
    // transparent-source cases show the loss of weighting by the target alpha and dividing back:
    // the blocks give 199 for 200, while the first and last pixels keep the stored bytes.
    const Px bgr{200, 100, 50, 128};
    // clang-format off
    const RowCase cases[] = {
        {"dodge v4 100 over 100", dg[4].main, 7, Grey(100), Grey(100), 0, 0, 0, Grey(164), Grey(164), Grey(164),
         Grey(164)},
        {"dodge v5 100 over 100", dg[5].main, 7, Grey(100), Grey(100), 0, 0, 0, Grey(164), Grey(164), Grey(164),
         Grey(164)},
        {"dodge second 7 100 over 100", dg[7].full, 7, Grey(100), Grey(100), 0, 0, 0, Grey(164), Grey(165), Grey(164),
         Grey(164)},
        {"dodge v4 source 255 at alpha 1", dg[4].main, 7, {255, 0, 0, 1}, kBlack, 0, 0, 0, Px{1, 0, 0, 255},
         Px{255, 0, 0, 255}, Px{1, 0, 0, 255}, Px{1, 0, 0, 255}},
        {"dodge v1 black over 100", dg[1].main, 7, kBlack, Grey(100), 255, 255, 255, Grey(100), Grey(99), Grey(100),
         Grey(100)},
        {"dodge v4 black over 100", dg[4].main, 7, kBlack, Grey(100), 0, 0, 0, Grey(100), Grey(99), Grey(100),
         Grey(100)},
        {"dodge v5 black over 100", dg[5].main, 7, kBlack, Grey(100), 0, 0, 0, Grey(100), Grey(99), Grey(100),
         Grey(100)},
        {"dodge second 7 black over 100", dg[7].full, 7, kBlack, Grey(100), 0, 0, 0, Grey(100), Grey(100), Grey(100),
         Grey(100)},
        {"dodge second 7 channel by channel", dg[7].full, 7, {255, 0, 0, 255}, {10, 20, 30, 255}, 0, 0, 0,
         Px{255, 20, 30, 255}, Px{255, 20, 30, 255}, Px{255, 20, 30, 255}, Px{255, 20, 30, 255}},
        {"dodge second 7 reads no source alpha between", dg[7].full, 7, Grey(100, 0), Grey(100, 77), 0, 0, 0,
         Grey(100, 77), Grey(165), Grey(164), Grey(100, 77)},
        {"dodge v0 interior weight 0", dg[0].main, 7, kWhite, kClear, 255, 255, 0, kWhite, kClear, kClear, kWhite},
        {"burn v1 128 over 128", bn[1].main, 7, Grey(128), Grey(128), 255, 255, 255, Grey(2), Grey(1), Grey(2), Grey(2)},
        {"burn v4 128 over 128", bn[4].main, 7, Grey(128), Grey(128), 0, 0, 0, Grey(2), Grey(1), Grey(2), Grey(2)},
        {"burn v5 128 over 128", bn[5].main, 7, Grey(128), Grey(128), 0, 0, 0, Grey(2), Grey(1), Grey(2), Grey(2)},
        {"burn scalar 5 128 over 128", bn[5].narrow, 7, Grey(128), Grey(128), 0, 0, 0, Grey(2), std::nullopt, Grey(2),
         Grey(2)},
        {"burn v4 over alpha 100", bn[4].main, 7, Grey(100), Grey(200, 100), 0, 0, 0, Grey(61), Grey(107), Grey(108),
         Grey(61)},
        {"burn generic scalar n = 3", bn[0].narrow, 3, Grey(1), Grey(200, 1), 255, 255, 255, Grey(1), std::nullopt,
         Grey(2), Grey(1)},
        {"burn v1 black over white", bn[1].main, 7, kBlack, kWhite, 255, 255, 255, kWhite, Grey(254), kWhite, kWhite},
        {"burn v4 black over white", bn[4].main, 7, kBlack, kWhite, 0, 0, 0, kWhite, Grey(254), kWhite, kWhite},
        {"burn v5 black over white", bn[5].main, 7, kBlack, kWhite, 0, 0, 0, kWhite, Grey(254), kWhite, kWhite},
        {"burn second 7 black over white", bn[7].full, 7, kBlack, kWhite, 0, 0, 0, kWhite, kWhite, kWhite, kWhite},
        {"burn second 7 keeps the tail's alpha", bn[7].full, 7, Grey(100, 0), Grey(100, 77), 0, 0, 0, Grey(100, 77),
         Grey(0), Grey(0, 77), Grey(100, 77)},
        {"burn second 7 100 over 100", bn[7].full, 7, Grey(100), Grey(100), 0, 0, 0, kBlack, kBlack, kBlack, kBlack},
        {"burn v3", bn[3].main, 7, Grey(100), Grey(200), 128, 255, 128, Grey(157), Grey(157), Grey(157), Grey(115)},
        {"burn v3 transparent source", bn[3].main, 7, Grey(100, 0), Grey(200), 128, 255, 128, Grey(100), Grey(157),
         Grey(100), Grey(200)},
        {"burn v4 transparent over alpha 128", bn[4].main, 7, Grey(100, 0), bgr, 0, 0, 0, bgr, Px{199, 100, 50, 128},
         Px{199, 99, 49, 128}, bgr},
        {"dodge v4 transparent over alpha 128", dg[4].main, 7, Grey(100, 0), bgr, 0, 0, 0, bgr, Px{199, 100, 50, 128},
         Px{199, 99, 49, 128}, bgr},
        {"burn v4 transparent over alpha 0", bn[4].main, 7, Grey(100, 0), {200, 100, 50, 0}, 0, 0, 0,
         Px{200, 100, 50, 0}, kClear, kClear, Px{200, 100, 50, 0}},
        {"dodge v5 transparent", dg[5].main, 7, Grey(100, 0), Grey(100, 77), 0, 0, 0, Grey(100, 77), Grey(100, 77),
         Grey(100, 77), Grey(100, 77)},
        {"burn v7 transparent", bn[7].main, 7, Grey(100, 0), Grey(100, 77), 0, 0, 0, Grey(100, 77), Grey(100, 77),
         Grey(100, 77), Grey(100, 77)},
        {"burn alpha forms", bn[4].main, 7, Grey(0, 1), Grey(0, 1), 0, 0, 0, Grey(0, 1), Grey(0, 2), Grey(0, 1),
         Grey(0, 1)},
        {"dodge alpha forms", dg[4].main, 7, Grey(0, 1), Grey(0, 1), 0, 0, 0, Grey(0, 1), Grey(0, 2), Grey(0, 1),
         Grey(0, 1)},
    };
    // clang-format on
    for (const RowCase& c : cases)
        CheckRow(c);
}

} // namespace
} // namespace qc::pixel

#include "pixel/compositor/FpContractProbe.h"

namespace qc::pixel {
namespace {

// The library must be built with -ffp-contract=off: a contracted a * b + c keeps the low bits of
// the product that the plain formula rounds away, and the soft-light bytes would change.
TEST(LightDodgeDifferenceBuild, NoFloatingPointContraction) {
    // Fusing needs a processor with the instruction, so elsewhere the test is reported as skipped
    // and not as passed.
    if (!__builtin_cpu_supports("fma"))
        GTEST_SKIP() << "processor without FMA";
    // The exact product is 1 - 2^-54, halfway between 1 - 2^-53 and 1, and rounds to the even
    // neighbour 1. A separate multiply and add with -1 therefore gives exactly 0, while a fused
    // one keeps the low bits and gives -2^-54.
    const double a = 1.0 + 0x1p-27, b = 1.0 - 0x1p-27;
    EXPECT_EQ(layer::ContractionProbe(a, b, -1.0), 0.0) << "a * b + c was fused";
    int differing = 0;
    // Source alpha starts at 1 and source colour stops at the alpha, the range a premultiplied
    // colour can have. Target colour runs over its whole range whatever the target alpha. The
    // uneven steps keep the number of combinations small while still spreading them.
    for (uint32_t sa = 1; sa < 256; sa += 7)
        for (uint32_t pc = 0; pc <= sa; pc += 5)
            for (uint32_t d = 0; d < 256; d += 3)
                for (uint32_t da : {1u, 37u, 128u, 200u, 255u}) {
                    const double sA = sa / 255.0, sC = pc / 255.0, dC = d / 255.0, dA = da / 255.0;
                    // The comparison is exact on purpose: a change in the last bit of a double can
                    // move a value across a rounding boundary and so change a byte.
                    differing += layer::SoftLightProbe(sA, sC, dC, dA) !=
                                 layer::softlight::Soft(sA, sC, dC, dA);
                }
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace qc::pixel

#include <random>

namespace qc::pixel {
namespace {

// Mode codes as CompositeLayer takes them: 16 is overlay, 19 colour dodge, 21 hard light, 22 soft
// light, 23 difference and 24 exclusion; 20 and 32 are colour burn and divide.
constexpr int32_t kLightDodgeDifference[] = {16, 19, 20, 21, 22, 23, 24, 32};

// Checks the wiring and not the arithmetic: which operator set the dispatch returns for a slot and
// code, which variants share an operator, and which operators may be null. A wrong table entry can
// still draw a plausible picture, so it is caught here by comparing pointers.
TEST(LightDodgeDifferenceDispatch, EachCodeReachesItsOwnOperatorsAndSecondOperators) {
    for (int32_t code : kLightDodgeDifference) {
        const LayerOps* ops = kModeLayout[size_t(code)].variants;
        for (int32_t slot = 0; slot < 32; ++slot) {
            const LayerMember& m = SimdMember(slot, code);
            // Addresses are compared, so a member must point into this mode's own table and at the
            // entry of its own variant; an equal copy elsewhere would fail.
            EXPECT_EQ(m.ops, &ops[m.variant]) << code << " slot " << slot;
            // Code 3 serves as a mode outside this group. Sharing its main operator in the same
            // slot would mean the code had fallen through to another mode.
            EXPECT_NE(m.ops->main, SimdMember(slot, 3).ops->main) << code << " slot " << slot;
        }
        // The path without SSE2 has one operator set per mode, and its main operator is the narrow
        // one of variant 0. The row cases run on ops[0].narrow therefore cover that path too.
        EXPECT_EQ(ScalarLayerMember(code).ops, kModeLayout[size_t(code)].scalar) << code;
        EXPECT_EQ(kModeLayout[size_t(code)].scalar->main, ops[0].narrow) << code;
        // Variants 0 and 2, 4 and 6, 5 and 7 share their vector operators.
        EXPECT_EQ(ops[0].main, ops[2].main) << code;
        EXPECT_EQ(ops[4].main, ops[6].main) << code;
        EXPECT_EQ(ops[5].main, ops[7].main) << code;
        // These are the variants with the source-opaque bit clear. Their rows between the first
        // and the last go to the narrow operator when they are under four pixels wide, and a null
        // there would make the loop write transparent black.
        for (int v : {0, 1, 4, 5})
            EXPECT_NE(ops[v].narrow, nullptr) << code << " v" << v;
        // Variant 7 sends the rows after the first to this operator, and a null would blank them
        // to transparent black.
        EXPECT_NE(ops[7].full, nullptr) << code;
        // Colour burn and divide have no second operator of variant 6.
        EXPECT_EQ(ops[6].full == nullptr, code == 20 || code == 32) << code;
    }
}

// A tightly packed picture of random bytes, its rows w * 4 bytes apart. The same generator is
// passed on from picture to picture, so adding or resizing one changes the bytes of those made
// after it.
struct Picture {
    int32_t w, h;
    std::vector<uint8_t> px;
    Picture(int32_t w_, int32_t h_, std::mt19937& rng, bool opaque)
        : w(w_), h(h_), px(size_t(w_) * h_ * 4) {
        // With opaque set, every fourth byte is 255 and draws no random number. The flags handed
        // to CompositeLayer promise such alphas, so the pictures have to be built to match them.
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = (opaque && i % 4 == 3) ? 255 : uint8_t(rng());
    }
    // No bounds check: x and y must lie inside the picture. The pointer stays good only as long as
    // the pixel vector is neither resized nor destroyed.
    const uint8_t* At(int32_t x, int32_t y) const { return &px[(size_t(y) * w + x) * 4]; }
};

// Pixels the layer does not cover never change, whatever the mode, variant, position and path.
TEST(LightDodgeDifferenceCompose, PixelsOutsideTheLayerNeverChange) {
    std::mt19937 rng(5);
    // On the 20 x 12 target and with a 9 x 5 layer these are a whole position, a fraction in x
    // alone, in y alone and in both, a layer cut off at the left and top, and one that runs past
    // the right side (14.5 + 9 = 23.5) and ends exactly at the bottom (7 + 5 = 12).
    const struct {
        double x, y;
    } places[] = {{3, 2}, {3.25, 2}, {3, 2.5}, {2.75, 1.5}, {-2.5, -1.25}, {14.5, 7}};
    // Feature sets that choose the loop: none for the path without SSE2, then SSE2 row building,
    // then SSSE3 row building.
    const uint32_t paths[] = {0, CPU_SSE2, CPU_SSE2 | CPU_SSSE3};
    for (int32_t code : kLightDodgeDifference)
        for (int v = 0; v < 8; ++v)
            for (const auto& p : places)
                for (uint32_t features : paths) {
                    // The index is split into its three flags, which then decide the alphas of
                    // both pictures, the two flags of the call and the opacity. For example, 5
                    // means opacity 255, a source with alpha and an opaque target.
                    const LayerVariant lv = LayerVariant::FromIndex(v);
                    Picture target(20, 12, rng, lv.TargetOpaque());
                    const Picture layer(9, 5, rng, lv.SourceOpaque());
                    const Picture before = target;
                    CompositeLayer({target.px.data(), target.w, target.h, target.w * 4},
                                   {layer.px.data(), layer.w, layer.h, layer.w * 4},
                                   {p.x, p.y, lv.TargetOpaque(), lv.SourceOpaque(), code, 0, false,
                                    false, lv.FullOpacity() ? 255 : 170, features});
                    // The box of pixels the layer may touch: the start rounds down and the end
                    // rounds up. A width of 9 at x = 3.25 ends at 12.25, which gives columns 3 to
                    // 12, ten of them. Truncating would be wrong for negative positions: -2.5 has
                    // to become -3.
                    const int32_t x0 = int32_t(std::floor(p.x)), y0 = int32_t(std::floor(p.y));
                    const int32_t x1 = int32_t(std::ceil(p.x + layer.w)),
                                  y1 = int32_t(std::ceil(p.y + layer.h));
                    for (int32_t y = 0; y < target.h; ++y)
                        for (int32_t x = 0; x < target.w; ++x) {
                            if (x >= x0 && x < x1 && y >= y0 && y < y1)
                                continue;
                            // All four bytes are compared, so a stray write to the alpha alone is
                            // caught as well.
                            ASSERT_EQ(std::memcmp(target.At(x, y), before.At(x, y), 4), 0)
                                << "code " << code << " v" << v << " at (" << p.x << ", " << p.y
                                << ") features " << features << " pixel (" << x << ", " << y << ")";
                        }
                }
}

// Difference, opaque over opaque at full opacity and a whole position: the rows after the first
// go to the second operator, whose pixels between the first and the last are |d - s|; the first
// row's pixels between take the opaque block and tail formulas.
TEST(LightDodgeDifferenceCompose, OpaqueOverOpaqueInteriorRows) {
    // The layer is ten pixels wide so that the eight pixels between the first and the last make
    // two whole blocks. No tail pixel is left, and one formula holds for columns 1 to 8 of the
    // first row.
    std::mt19937 rng(9);
    const Picture layer(10, 4, rng, true);
    for (uint32_t features : {uint32_t(CPU_SSE2), uint32_t(CPU_SSE2 | CPU_SSSE3)}) {
        Picture target(14, 7, rng, true);
        const Picture before = target;
        CompositeLayer({target.px.data(), target.w, target.h, target.w * 4},
                       {layer.px.data(), layer.w, layer.h, layer.w * 4},
                       {2, 1, true, true, 23, 0, false, false, 255, features});
        // Row 0 and the two edge columns are left out because they do not go through the interior
        // of the second operator. Layer pixel (c, r) lies at target pixel (2 + c, 1 + r).
        for (int32_t r = 1; r < layer.h; ++r)
            for (int32_t c = 1; c + 1 < layer.w; ++c)
                for (int i = 0; i < 3; ++i) {
                    const int d = before.At(2 + c, 1 + r)[i], s = layer.At(c, r)[i];
                    ASSERT_EQ(target.At(2 + c, 1 + r)[i], std::abs(d - s)) << c << ", " << r;
                }
        // The first row's blocks weigh by the source alpha: the block formula, not |d - s|.
        for (int32_t c = 1; c < 9; ++c)
            for (int i = 0; i < 3; ++i) {
                const int d = before.At(2 + c, 1)[i], s = layer.At(c, 0)[i];
                // Worked through: s = 50 over d = 100 gives 255 * (50 - 100) + 255 = -12495,
                // shifted down to -49, so 51 where |d - s| is 50. The shift has to round a
                // negative value towards minus infinity; a division by 256 would give -48. Where s
                // is at least twice d, or d at most half of s, the added term is not negative.
                ASSERT_EQ(target.At(2 + c, 1)[i], d + ((255 * (s - 2 * std::min(s, d)) + 255) >> 8))
                    << c;
            }
    }
}

// Without SSE2 every variant takes the variant-0 scalar operator: over an opaque target at full
// opacity with an opaque source it composes like the vector operator's edge class, pixel by
// pixel (soft light: white over 10 gives 36 where the blocks give 35).
TEST(LightDodgeDifferenceCompose, PathWithoutSse2UsesTheGenericScalarOperator) {
    // Opaque white over an opaque grey of 10, with a layer six pixels wide: the four pixels
    // between the first and the last fill exactly one block.
    std::vector<uint8_t> target(8 * 3 * 4, 10), source(6 * 1 * 4, 255);
    for (size_t i = 3; i < target.size(); i += 4)
        target[i] = 255;
    // The copy has to be taken before the first draw, so that both paths start from the same
    // target.
    auto simd = target;
    CompositeLayer({target.data(), 8, 3, 32}, {source.data(), 6, 1, 24},
                   {1, 1, true, true, 22, 0, false, false, 255, 0});
    CompositeLayer({simd.data(), 8, 3, 32}, {source.data(), 6, 1, 24},
                   {1, 1, true, true, 22, 0, false, false, 255, CPU_SSE2});
    // The layer's only row lands on target row 1, eight pixels in, so (8 + x) * 4 is the blue byte
    // of column x. Columns 1 and 6 are the layer's edge pixels and columns 2 to 5 its block, which
    // is the only place where the two paths differ.
    for (int x = 1; x <= 6; ++x) {
        EXPECT_EQ(target[(8 + x) * 4], 36) << x;
        EXPECT_EQ(simd[(8 + x) * 4], x >= 2 && x <= 5 ? 35 : 36) << x;
    }
}

} // namespace
} // namespace qc::pixel

namespace qc::pixel {
namespace {

// Whole layers drawn at whole positions: the first row through the vector operator, the rows
// after it through the second operator (full opacity) or the vector operator again.
struct Canvas {
    // Filled with one pixel value and read by copy, unlike the random Picture, so that whole
    // pixels can be compared and printed.
    int32_t w, h;
    std::vector<uint8_t> px;
    Canvas(int32_t w_, int32_t h_, Px fill) : w(w_), h(h_), px(size_t(w_) * h_ * 4) {
        for (int32_t i = 0; i < w * h; ++i)
            std::memcpy(&px[size_t(i) * 4], fill.data(), 4);
    }
    Px At(int32_t x, int32_t y) const {
        Px p;
        std::memcpy(p.data(), &px[(size_t(y) * w + x) * 4], 4);
        return p;
    }
    // Writes all four bytes, alpha included. Coordinates must lie inside the canvas; nothing
    // checks them.
    void Set(int32_t x, int32_t y, Px p) { std::memcpy(&px[(size_t(y) * w + x) * 4], p.data(), 4); }
};

// Draws `layer` at (1, 1) of a target one pixel larger on every side and returns the target.
Canvas DrawAtOne(const Canvas& layer, bool sourceOpaque, Px targetFill, bool targetOpaque,
                 int32_t code, int32_t opacity, uint32_t features) {
    // The extra pixel on each side forms a border the layer does not reach, which lets a caller
    // check for writes outside the layer along with the result.
    Canvas t(layer.w + 2, layer.h + 2, targetFill);
    CompositeLayer({t.px.data(), t.w, t.h, t.w * 4},
                   {layer.px.data(), layer.w, layer.h, layer.w * 4},
                   {1, 1, targetOpaque, sourceOpaque, code, 0, false, false, opacity, features});
    return t;
}

// Follows a layer through the loop and not through a single operator, so it also fixes which row
// goes to which operator. White exclusion over black shows the hand-over: the first row has 254 in
// its block, and the rows after it are 255 throughout.
TEST(LightDodgeDifferenceCompose, WholeLayersRowByRow) {
    struct Case {
        const char* what;
        int32_t code, w, h;
        Px source;
        bool sourceOpaque;
        Px target;
        bool targetOpaque;
        int32_t opacity;
        // Both lists need one entry per layer column, since they are indexed by x - 1. Rows after
        // the first are all held to the same list.
        std::vector<Px> firstRow, laterRows; // by layer column
    };
    // Exclusion of (10, 20, 30) over (100, 150, 200), from s + d - 2sd/255: 102.16, 146.47 and
    // 182.94. The pixels taken one by one give 183 in the last channel (e1) and the blocks 182
    // (e2). In a row of nine, e2 stands at columns 1 to 4 and e1 at the first pixel, the three
    // tail pixels and the last.
    const Px w255 = kWhite, w254 = Grey(254);
    const Px e1{102, 146, 183, 255}, e2{102, 146, 182, 255};
    // clang-format off
    const Case cases[] = {
        {"exclusion v7 white over black", 24, 9, 3, kWhite, true, kBlack, true, 255,
         {w255, w254, w254, w254, w254, w255, w255, w255, w255}, std::vector<Px>(9, w255)},
        {"exclusion v7", 24, 9, 3, {10, 20, 30, 255}, true, {100, 150, 200, 255}, true, 255,
         {e1, e2, e2, e2, e2, e1, e1, e1, e1}, {e1, e2, e2, e2, e2, e1, e1, e1, e1}},
        {"hard light v7 white", 21, 7, 3, kWhite, true, {10, 100, 240, 255}, true, 255,
         {w255, w254, w254, w254, w254, w255, w255}, std::vector<Px>(7, w255)},
        // The first and the last pixel compose on the stored target and are not divided back:
        // 128 where the one-by-one pixels give 255.
        {"hard light v2 at 128 over transparent", 21, 7, 2, kWhite, true, kClear, false, 128,
         {Grey(128, 128), Grey(253, 128), Grey(253, 128), Grey(253, 128), Grey(253, 128), Grey(255, 128), Grey(128, 128)},
         {Grey(128, 128), Grey(253, 128), Grey(253, 128), Grey(253, 128), Grey(253, 128), Grey(255, 128), Grey(128, 128)}},
    };
    // clang-format on
    for (const Case& c : cases)
        for (uint32_t features : {uint32_t(CPU_SSE2), uint32_t(CPU_SSE2 | CPU_SSSE3)}) {
            Canvas layer(c.w, c.h, c.source);
            const Canvas t = DrawAtOne(layer, c.sourceOpaque, c.target, c.targetOpaque, c.code,
                                       c.opacity, features);
            for (int32_t y = 0; y < t.h; ++y)
                for (int32_t x = 0; x < t.w; ++x) {
                    // Outside the layer the wanted pixel stays the target's fill, so the one-pixel
                    // border is checked in the same loop.
                    Px want = c.target;
                    if (y >= 1 && y <= c.h && x >= 1 && x <= c.w)
                        want = (y == 1 ? c.firstRow : c.laterRows)[size_t(x - 1)];
                    ASSERT_EQ(Show(t.At(x, y)), Show(want))
                        << c.what << " at (" << x << ", " << y << ")";
                }
        }
}

// Hard light, opaque grey columns over a transparent target at full opacity: every row alike,
// the blocks one below the per-pixel classes (0, 1, 100, 127, 128, 200, 255 give 0, 0, 99, 126,
// 127, 200, 255).
TEST(LightDodgeDifferenceCompose, HardLightGreyColumnsOverATransparentTarget) {
    const uint8_t greys[] = {0, 1, 100, 127, 128, 200, 255};
    // Position decides the byte as much as the grey does. Columns 1 to 4 form the block, so 1,
    // 100, 127 and 128 each lose one; 0 is the first pixel, 200 the tail and 255 the last, and
    // these keep their value. Reordering the greys would change this list.
    const uint8_t want[] = {0, 0, 99, 126, 127, 200, 255};
    Canvas layer(7, 3, kBlack);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 7; ++x)
            layer.Set(x, y, Grey(greys[x]));
    // An opaque source at opacity 255 over a target with alpha is variant 6. Hard light has a
    // second operator there, and the three equal rows show that it agrees with the first-row
    // operator.
    const Canvas t = DrawAtOne(layer, true, kClear, false, 21, 255, CPU_SSE2);
    for (int32_t y = 1; y <= 3; ++y)
        for (int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(Show(t.At(x + 1, y)), Show(Grey(want[x]))) << x << ", " << y;
}

} // namespace
} // namespace qc::pixel

#include <algorithm>

namespace qc::pixel {
namespace {

// Packed 16-bit block forms of opaque targets against the 32-bit block forms they replace, over
// every source channel, block source alpha and target channel (alpha bytes of 255). Each packed
// form takes the channels of two pixels; the byte each lane gives is compared.
template <class K, class Packed> int MismatchesOverEveryInput(Packed packed) {
    using namespace layer::cls::lanes;
    // Counts differing channels over all 2^24 triples of source channel, block alpha and target
    // channel: the target values go eight at a time, so steps of 8 from 0 reach each of the 256
    // once.
    int bad = 0;
    for (int a = 0; a < 256; ++a)
        for (int sc = 0; sc < 256; ++sc)
            for (int d0 = 0; d0 < 256; d0 += 8) {
                alignas(16) int16_t dv[8], got[8];
                for (int i = 0; i < 8; ++i)
                    dv[i] = int16_t(d0 + i);
                const __m128i dc = _mm_load_si128(reinterpret_cast<const __m128i*>(dv));
                // The pack saturates to 0..255, so a packed form may leave its range and still be
                // right, provided the clamped 32-bit form gives the same byte. Unpacking against
                // zero then widens the bytes again for the comparison.
                const __m128i p = _mm_packus_epi16(
                    packed(_mm_set1_epi16(int16_t(sc)), _mm_set1_epi16(int16_t(a)), dc),
                    _mm_setzero_si128());
                _mm_store_si128(reinterpret_cast<__m128i*>(got),
                                _mm_unpacklo_epi8(p, _mm_setzero_si128()));
                // A 32-bit form holds four lanes, so one packed vector of eight is checked in two
                // halves.
                for (int h = 0; h < 2; ++h) {
                    alignas(16) int32_t want[4];
                    // _mm_set_epi32 takes the highest lane first, hence the falling indices; in
                    // rising order each result would be compared with the wrong target value.
                    const __m128i D =
                        _mm_set_epi32(dv[4 * h + 3], dv[4 * h + 2], dv[4 * h + 1], dv[4 * h]);
                    _mm_store_si128(
                        reinterpret_cast<__m128i*>(want),
                        Clamp8(K::template BlockLanes<true>(Set(sc), Set(a), D, Set(255))));
                    for (int i = 0; i < 4; ++i)
                        bad += got[4 * h + i] != want[i];
                }
            }
    return bad;
}

// The packed forms of targets with alpha against BlockLanes<false>, for every source channel,
// block source alpha and D = m(d, da) up to da, at the target alphas given; the values are
// compared as the divide back reads them (capped at 255; none may lie below 0).
template <class K> int AlphaMismatches(const std::vector<int>& targetAlphas) {
    using namespace layer::cls::lanes;
    // Works like the opaque check, with a target alpha as a further input and with D already
    // weighted by it.
    int bad = 0;
    for (int da : targetAlphas)
        for (int a = 0; a < 256; ++a)
            for (int sc = 0; sc < 256; ++sc)
                for (int d0 = 0; d0 <= da; d0 += 8) {
                    alignas(16) int16_t dv[8], got[8];
                    // D cannot exceed the target alpha, so the last group repeats da in its spare
                    // lanes and does not run past it. With da = 100 the group starting at 96 holds
                    // 96 to 100 and then 100 three more times.
                    for (int i = 0; i < 8; ++i)
                        dv[i] = int16_t(std::min(d0 + i, da));
                    const __m128i v =
                        K::AlphaPacked16(_mm_set1_epi16(int16_t(sc)), _mm_set1_epi16(int16_t(a)),
                                         _mm_load_si128(reinterpret_cast<const __m128i*>(dv)),
                                         _mm_set1_epi16(int16_t(da)));
                    // Only the upper end is capped here. A negative lane stays negative, cannot
                    // equal the clamped value it is compared with, and so counts as a mismatch.
                    const __m128i c = _mm_min_epi16(v, _mm_set1_epi16(255));
                    _mm_store_si128(reinterpret_cast<__m128i*>(got), c);
                    for (int h = 0; h < 2; ++h) {
                        alignas(16) int32_t want[4];
                        const __m128i D =
                            _mm_set_epi32(dv[4 * h + 3], dv[4 * h + 2], dv[4 * h + 1], dv[4 * h]);
                        // Rules whose packed form keeps D where a is 0 (hard light's blocks).
                        const bool keeps = layer::cls::AlphaPackedKeeps<K> && a == 0;
                        // The wanted value is chosen per block alpha, which is the same in all
                        // lanes here: D itself for a keeping rule at a = 0, and the clamped lane
                        // form otherwise.
                        _mm_store_si128(reinterpret_cast<__m128i*>(want),
                                        keeps ? D
                                              : Clamp8(K::template BlockLanes<false>(
                                                    Set(sc), Set(a), D, Set(da))));
                        for (int i = 0; i < 4; ++i)
                            bad += got[4 * h + i] != want[i];
                    }
                }
    return bad;
}

TEST(LightDodgeDifferenceBlocks, PackedAlphaTargetFormsMatchTheLaneForms) {
    // Every target alpha was checked once (all 2^16 (sc, a) pairs, D up to da); the test keeps
    // the ends, the middle and a spread.
    const std::vector<int> alphas = {0, 1, 2, 3, 64, 100, 127, 128, 129, 191, 200, 253, 254, 255};
    // Overlay is checked through Rule16 and the other three modes through Rule. Each count must be
    // 0, and a failure prints how many lanes differ.
    EXPECT_EQ(AlphaMismatches<layer::overlay::Rule16>(alphas), 0) << "overlay";
    EXPECT_EQ(AlphaMismatches<layer::hardlight::Rule>(alphas), 0) << "hard light";
    EXPECT_EQ(AlphaMismatches<layer::difference::Rule>(alphas), 0) << "difference";
    EXPECT_EQ(AlphaMismatches<layer::exclusion::Rule>(alphas), 0) << "exclusion";
}

// A whole-block form of opaque targets against the 32-bit lane form, for blocks of four pixels
// whose source alphas are sa[0..3] (source channel sc in every colour byte), whose target
// colour bytes run through first, first + 1, ... (up to 255) and whose target alphas are 255
// but for the first pixel's, da0.
template <class K, layer::cls::BlockAlpha R>
int BlockMismatches(const int (&sa)[4], int sc, int first, uint32_t w, int da0 = 255) {
    using namespace layer::cls::lanes;
    // Returns 1 if any of the block's 16 bytes differs and 0 if none does, so the sums of the
    // callers count blocks and not channels.
    alignas(16) uint8_t s[16], d[16], got[16], want[16];
    for (int p = 0; p < 4; ++p) {
        for (int c = 0; c < 3; ++c) {
            s[4 * p + c] = uint8_t(sc);
            // The twelve colour bytes take consecutive values, so callers stepping first by 12
            // reach all 256 target values: 0 to 11, 12 to 23, and finally 252 to 255 with the rest
            // held at 255.
            d[4 * p + c] = uint8_t(std::min(first + 3 * p + c, 255));
        }
        s[4 * p + 3] = uint8_t(sa[p]);
        d[4 * p + 3] = uint8_t(p == 0 ? da0 : 255);
    }
    const __m128i S = Load(s), D = Load(d);
    // The output starts as a copy of the target, so pixels a form leaves unwritten count as kept
    // and are compared as such.
    std::memcpy(got, d, 16);
    K::template FullAlphaBlock<R>(s, got, S, D, w);
    const __m128i sa32 = _mm_srli_epi32(S, 24);
    // The block alpha by mode: the source alpha times the weight, the source alpha alone, or the
    // weight alone. In the last mode the source alphas must have no influence, and in the plain
    // mode the weight must have none.
    const __m128i a = R == layer::cls::BlockAlpha::Weighted ? M8(sa32, Set(int32_t(w)))
                      : R == layer::cls::BlockAlpha::Plain  ? sa32
                                                            : Set(int32_t(w));
    // The result starts with alpha 255 in each pixel, and the loop then ORs in the three clamped
    // colour channels, each shifted back to its byte. The lane form gets the stored target alpha,
    // which matters when da0 is below 255.
    __m128i out = Set(int32_t(0xFF000000u));
    for (int c = 0; c < 3; ++c)
        out = _mm_or_si128(out, _mm_slli_epi32(Clamp8(K::template BlockLanes<true>(
                                                   Channel(S, 8 * c), a, Channel(D, 8 * c),
                                                   _mm_srli_epi32(D, 24))),
                                               8 * c));
    // Rules that keep the target where the block alpha is 0 take the whole stored pixel there, its
    // alpha included. With da0 = 128 such a first pixel keeps 128 and does not become 255.
    if constexpr (K::kBlockKeeps)
        out = Select(Eq(a, 0), D, out);
    Store(want, out);
    return std::memcmp(got, want, 16) != 0;
}

template <class R> void CheckWholeOpaqueBlocks() {
    using layer::cls::BlockAlpha;
    // One counter for each source of the block alpha, so a failure names the form that is wrong:
    // the source alpha alike in the block, the source alpha with a 255 among others, the weight
    // alone, or the weighted source alpha.
    int plain = 0, mixed = 0, weight = 0, weighted = 0;
    for (int sc = 0; sc < 256; ++sc)
        for (int first = 0; first < 256; first += 12) {
            // Every (sa, sc, d): blocks of one source alpha, and blocks whose last pixel has
            // alpha 255 (the form for blocks where a may be 255, at every a).
            for (int sa = 0; sa < 256; ++sa) {
                plain += BlockMismatches<R, BlockAlpha::Plain>({sa, sa, sa, sa}, sc, first, 255);
                // The 255 is tried in the last and in the first pixel, so a form that chooses its
                // path for the whole block is tested with the deciding pixel at either end.
                mixed += BlockMismatches<R, BlockAlpha::Plain>({sa, sa, sa, 255}, sc, first, 255) +
                         BlockMismatches<R, BlockAlpha::Plain>({255, sa, sa, sa}, sc, first, 255);
            }
            // Every (w, sc, d) as the block alpha.
            for (uint32_t w = 0; w < 256; ++w)
                weight += BlockMismatches<R, BlockAlpha::Weight>({0, 77, 255, 128}, sc, first, w);
        }
    // Blocks with a target alpha below 255 take the lane form with the stored alphas.
    int stored = 0;
    // Only the first pixel gets the lower alpha, so these blocks mix it with three opaque target
    // pixels. A form that assumes 255 for the whole block, or that looks at one of the other
    // pixels only, shows up here.
    for (int da0 : {0, 1, 128, 254})
        for (int sc : {0, 100, 255})
            for (int sa = 0; sa < 256; sa += 5)
                for (int first = 0; first < 256; first += 12)
                    stored += BlockMismatches<R, BlockAlpha::Plain>({sa, sa, 255, 0}, sc, first,
                                                                    255, da0) +
                              BlockMismatches<R, BlockAlpha::Weighted>({sa, sa, 255, 0}, sc, first,
                                                                       200, da0) +
                              BlockMismatches<R, BlockAlpha::Weight>({sa, sa, 255, 0}, sc, first,
                                                                     uint32_t(sa), da0);
    EXPECT_EQ(stored, 0);
    // Every weighted alpha m(sa, w), at a few source channels.
    for (int sc : {0, 1, 127, 128, 254, 255})
        for (uint32_t w = 0; w < 256; ++w)
            for (int sa = 0; sa < 256; sa += 2)
                for (int first = 0; first < 256; first += 12)
                    weighted += BlockMismatches<R, BlockAlpha::Weighted>(
                        {sa, sa + 1, 255, 255 - sa}, sc, first, w);
    // The counters are checked after the loops, so one run reports all the forms that fail and not
    // just the first.
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(weight, 0);
    EXPECT_EQ(weighted, 0);
}

TEST(LightDodgeDifferenceBlocks, WholeOpaqueBlocksMatchTheLaneFormOverEveryInput) {
    // Only overlay and hard light are run through the whole-block check; exclusion's opaque form
    // is compared lane by lane in the next test.
    CheckWholeOpaqueBlocks<layer::overlay::Rule16>();
    CheckWholeOpaqueBlocks<layer::hardlight::Rule>();
}

TEST(LightDodgeDifferenceBlocks, PackedOpaqueFormsMatchTheLaneFormsOverEveryInput) {
    // The lambdas give both modes one call shape, because the packed forms have different names:
    // FullAlphaPacked16 for hard light and OpaquePacked16 for exclusion.
    EXPECT_EQ(MismatchesOverEveryInput<layer::hardlight::Rule>([](__m128i s, __m128i a, __m128i d) {
                  return layer::hardlight::Rule::FullAlphaPacked16(s, a, d);
              }),
              0)
        << "hard light";
    EXPECT_EQ(MismatchesOverEveryInput<layer::exclusion::Rule>([](__m128i s, __m128i a, __m128i d) {
                  return layer::exclusion::Rule::OpaquePacked16(s, a, d);
              }),
              0)
        << "exclusion";
}

} // namespace
} // namespace qc::pixel
