/*
 * Checks the wipe dispatcher and the span builder by drawing small pictures and comparing the
 * memory that comes out. Apart from the span test and the zero-size views, drawing goes through
 * Pictures::Wipe, so a kernel is tested together with the clamping, clearing and opacity mix
 * around it. The golden table pins exact rows for chosen modes, while AllPairs feeds known and
 * unknown type and mode pairs to the tests of rules shared by them all. Tests that reach the
 * random strips hold the tick clock fixed, because those strips take their seed from it at every
 * call.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "pixel/kernels/TickClock.h"
#include "pixel/kernels/wipe/WipeKernels.h"
#include "pixel/kernels/wipe/WipeTestPictures.h"

namespace qc::pixel {
namespace {

using wipe_test::Pictures;

// Alpha is 255, so a number token in a row is the coverage times 255, truncated: 0.75 gives 191.
// The colour bytes are not zero, which keeps a pixel scaled to alpha 0 (token 0) apart from a
// cleared one (token .).
constexpr uint32_t kSource = 0xFF336699u;
using Rows = std::vector<std::string>;

TEST(CoverageSpans, RunsAreMaximalAndClassedByExactValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<CoverageSpan> spans;
    // Negative zero compares equal to 0 and joins the hidden run. NaN equals neither end and
    // 0.99999994 is the float just below 1, so both fall into the partial class with 0.5.
    BuildCoverageSpans({0.0f, -0.0f, 1.0f, 1.0f, 0.5f, nan, 0.99999994f, 1.0f, 0.0f}, spans);
    // Each entry is kind, first, end, with the end exclusive: {-1, 4, 7} is one partial span over
    // columns 4, 5 and 6, although their values differ.
    const std::vector<std::vector<int>> expected = {
        {0, 0, 2}, {1, 2, 4}, {-1, 4, 7}, {1, 7, 8}, {0, 8, 9}};
    // Must stop the test on a mismatch, since the loop below indexes the expected list by the
    // position in spans.
    ASSERT_EQ(spans.size(), expected.size());
    for (size_t i = 0; i < spans.size(); ++i)
        EXPECT_EQ((std::vector<int>{spans[i].kind, spans[i].first, spans[i].end}), expected[i]);
    // The builder appends to the list it is given, so the old spans have to go before the empty
    // profile is tried.
    spans.clear();
    BuildCoverageSpans({}, spans);
    EXPECT_TRUE(spans.empty());
}

// One picture per row of the table, drawn through the dispatcher at opacity 255 with the source
// pixel 0xFF336699; rows listed from the lowest address (a canvas image's bottom line).
struct Golden {
    const char* what;
    // Picture size in pixels, then the cell size as passed; the kernels lay out anything below 2
    // as 2 but take the edge width from the passed size.
    int type, mode, w, h, cw, ch;
    // The rows are drawn with the direction flag set, so p reaches the kernel unturned; d is the
    // soft edge as a share of the cell.
    double p, d;
    // The first entry by FullForward: cell 8, p 0.5, d 0.5 give an edge of 4 and a front at
    // trunc(9 * 0.5) + 2 = 6. Positions 0 to 2 are full, 3 to 5 get 0.75, 0.5 and 0.25 (alphas
    // 191, 127, 63), and 6 and 7 are hidden.
    Rows rows;
};

// clang-format off
const Golden kGolden[] = {
    // what; type, mode, width, height, cell width, cell height, p, d; rows
    {"side: soft edge, a full value of exactly 1 is shown",
     1, 1200, 8, 1, 8, 8, 0.5, 0.5, {"# # # 191 127 63 . ."}},
    {"side, second backward form: covers from the far end",
     1, 1201, 8, 1, 8, 8, 0.5, 0, {". . . . # # # #"}},
    {"side: a cell wider than the image gives one front",
     1, 1200, 10, 1, 1000, 8, 0.005, 0, {"# # # # # . . . . ."}},
    {"side: cell width 1 is laid out as 2 with an edge of 1",
     1, 1200, 6, 1, 1, 1, 0.5, 1, {"# . # . # ."}},
    {"side: cell width 2 has an edge of 2",
     1, 1200, 6, 1, 2, 2, 0.5, 1, {"# 127 # 127 # 127"}},
    {"side: cell width 0 has no edge",
     1, 1200, 6, 1, 0, 0, 0.5, 1, {"# . # . # ."}},
    {"side: bottom rows first",
     1, 1203, 1, 4, 4, 4, 0.5, 0, {"#", "#", ".", "."}},
    {"side: top-left corner",
     1, 1204, 4, 4, 4, 4, 0.5, 0, {". . . .", ". . . .", "# # . .", "# # . ."}},
    {"side: bottom-right corner",
     1, 1206, 4, 4, 4, 4, 0.5, 0, {". . # #", ". . # #", ". . . .", ". . . ."}},
    {"door: hard edges, a forward front hides its own position, a backward one shows it",
     0, 1102, 8, 1, 8, 8, 0.5, 0, {"# # . . . . # #"}},
    {"door: an odd cell's middle position belongs to the upper half",
     0, 1102, 5, 1, 5, 5, 0.7, 0.8, {"# # . 127 #"}},
    {"door: rows close from both ends of the cell",
     0, 1100, 1, 8, 8, 8, 0.5, 0, {"#", "#", ".", ".", ".", ".", "#", "#"}},
    {"door: two corner wipes",
     0, 1104, 4, 4, 4, 4, 0.5, 0, {"# # . .", "# # . .", ". . # #", ". . # #"}},
    {"centre: closing diamond at p = 0 shows the four corners of an odd cell",
     2, 1302, 5, 5, 5, 5, 0, 0,
     {"# . . . #", ". . . . .", ". . . . .", ". . . . .", "# . . . #"}},
    {"centre: opening diamond at p = 0 shows the centre, alpha 1 beside it on its row",
     2, 1303, 5, 5, 5, 5, 0, 0,
     {". . . . .", ". . . . .", "1 1 # 1 1", ". . . . .", ". . . . ."}},
    {"centre: closing disc at p = 0 with a soft edge, (32 - 25) / (49 - 25) in the corner",
     2, 1304, 8, 8, 8, 8, 0, 0.5,
     {"74 0 . . . . . 0", "0 . . . . . . .", ". . . . . . . .", ". . . . . . . .",
      ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", "0 . . . . . . ."}},
    {"centre: box in",
     2, 1300, 6, 6, 6, 6, 0.5, 0,
     {"# # # # # #", "# . . . . #", "# . . . . #", "# . . . . #", "# . . . . #", "# # # # # #"}},
    {"centre: cross",
     2, 1307, 6, 6, 6, 6, 0.2, 0,
     {". . # # . .", ". . # # . .", "# # # # # #", "# # # # # #", ". . # # . .", ". . # # . ."}},
    {"strips: the halves of every cell column in opposite directions",
     3, 1400, 4, 4, 4, 4, 0.25, 0, {"# # . .", ". . . .", ". . . .", ". . # #"}},
    {"strips: the halves of every cell row in opposite directions",
     3, 1401, 4, 4, 4, 4, 0.25, 0, {"# . . .", "# . . .", ". . . #", ". . . #"}},
    {"checker: the upper half of a cell's rows is shifted by half a cell",
     5, 1, 4, 4, 4, 4, 0.25, 0, {"# . . .", "# . . .", ". . # .", ". . # ."}},
    {"checker: one split at half an odd picture width, whatever the cell width",
     5, 4, 5, 4, 2, 4, 0.5, 0, {"# # . . .", "# # . . .", ". . # # #", ". . # # #"}},
};
// clang-format on

TEST(WipePatterns, GoldenRows) {
    for (const Golden& g : kGolden) {
        Pictures pic(g.w, g.h, kSource);
        pic.Wipe(g.type, g.mode, g.cw, g.ch, g.p, g.d);
        EXPECT_EQ(pic.Rows(), g.rows) << g.what;
    }
}

TEST(WipePatterns, FullEdgeJustBelowOneScalesAlpha) {
    // e = 41: the full edge gets 41 * (1/41) = 0.99999994 in single precision, so it is a partial
    // column and alpha 255 becomes 254 there.
    Pictures pic(82, 1, kSource);
    // The front stands at trunc(83 * 0.5) + trunc(20.5) = 61, so the ramp begins at column 61 - 41
    // = 20. Column 19 lies before it and gets exactly 1, while column 20 goes through the
    // multiplication by 1/41.
    pic.Wipe(1, 1200, 82, 82, 0.5, 0.5);
    const uint32_t* row = pic.target.data();
    EXPECT_EQ(row[19], kSource);
    EXPECT_EQ(row[20], (kSource & 0xFFFFFF) | 254u << 24);
}

TEST(WipePatterns, NothingShownAtTheStartOfEveryDoorAndSideMode) {
    for (int mode :
         {1100, 1101, 1102, 1103, 1104, 1105, 1200, 1201, 1202, 1203, 1204, 1205, 1206, 1207})
        for (double d : {0.0, 0.5, 1.0})
            for (int cell : {0, 3, 8}) {
                Pictures pic(11, 9, kSource);
                // The type follows from the mode: 1100 / 100 - 11 is 0 for doors, 1200 / 100 - 11
                // is 1 for sides. Cells of 3 and 8 do not divide 11 evenly, so cells cut off at
                // the picture's end are drawn too.
                pic.Wipe(mode / 100 - 11, mode, cell, cell, 0, d);
                // Zero is asked of all four bytes: a pixel merely scaled to alpha 0 would keep its
                // colour and fail here.
                for (uint32_t v : pic.target)
                    ASSERT_EQ(v, 0u) << mode << " d " << d << " cell " << cell;
            }
}

TEST(WipePatterns, CornerRowsFullyCoveredMatchTheSideWipe) {
    // A row whose row coverage is exactly 1 is written like mode 1200 writes it.
    Pictures side(13, 6, 0xC0123456u), corner = side;
    // For rows, FullForward gives an edge of trunc(6 * 0.6) = 3 and a front at 2 + 1 = 3, so row 0
    // gets 3 * (1/3), which rounds to exactly 1. Row 1 already gets 2/3, which is why only row 0
    // can be compared.
    side.Wipe(1, 1200, 5, 6, 0.4, 0.6);
    corner.Wipe(1, 1205, 5, 6, 0.4, 0.6);
    EXPECT_EQ(corner.Row(0), side.Row(0));
}

// Every (type, mode) pair, known or not, and the sizes and progress values that reach each way
// of writing a row.
std::vector<std::pair<int, int>> AllPairs() {
    std::vector<std::pair<int, int>> pairs;
    // Each range runs one mode past both ends of the known ones, so 1099 and 1106 take the path
    // without a kernel.
    for (int m = 1099; m <= 1106; ++m)
        pairs.push_back({0, m});
    for (int m = 1199; m <= 1208; ++m)
        pairs.push_back({1, m});
    for (int m = 1299; m <= 1308; ++m)
        pairs.push_back({2, m});
    for (int m : {1399, 1400, 1401, 1402})
        pairs.push_back({3, m});
    // Only modes 1 and 2 draw random strips; 0 and 3 are unknown and must end up cleared.
    for (int m = 0; m <= 3; ++m)
        pairs.push_back({4, m});
    for (int m = 0; m <= 5; ++m)
        pairs.push_back({5, m});
    for (int m = 0; m <= 17; ++m)
        pairs.push_back({6, m});
    // These modes are valid under other types, so a lookup that ignored the type would wrongly
    // find a kernel.
    pairs.push_back({7, 1});
    pairs.push_back({-1, 1100});
    return pairs;
}

TEST(WipeTransition, EveryTargetByteIsWritten) {
    // The target comes from the effect uncleared: a marker byte left anywhere would show old
    // memory. The source avoids the marker in its colours and keeps alpha below it.
    const uint8_t marker = 0xA5;
    const uint32_t source = 0x80122334u;
    const ScopedTickClock clock([] { return 12345u; });
    for (auto [type, mode] : AllPairs())
        for (double p : {0.0, 0.3, 0.77})
            for (double d : {0.0, 0.4})
                for (auto [cw, ch] :
                     {std::pair{0, 0}, {1, 3}, {5, 4}, {7, 9}, {40, 40}, {INT_MAX, INT_MAX}})
                    for (bool bottomUp : {false, true}) {
                        Pictures pic(13, 11, source, 0xA5A5A5A5u);
                        // Opacity 255 keeps the masked result as it is; a lower one would blend a
                        // leftover marker with the source into another value and hide it. The
                        // INT_MAX cells pass only because sizes are limited to 1 << 24 before
                        // positions are computed.
                        pic.Wipe(type, mode, cw, ch, p, d, 255, 1, bottomUp);
                        const auto* bytes = reinterpret_cast<const uint8_t*>(pic.target.data());
                        for (size_t i = 0; i < pic.target.size() * 4; ++i)
                            ASSERT_NE(bytes[i], marker)
                                << "type " << type << " mode " << mode << " p " << p << " d " << d
                                << " cell " << cw << "x" << ch << " byte " << i;
                    }
}

TEST(WipeTransition, KernelProgressOfOneCopiesTheSourceWhateverTheOpacity) {
    for (auto [type, mode] : AllPairs())
        for (auto [direct, progress] : {std::pair{1, 1.0}, {0, 0.0}})
            for (int opacity : {0, 100, 255}) {
                Pictures pic(7, 5, 0x40A0B0C0u);
                // Alpha 0 with colour left in it: the copy has to keep such a pixel byte for byte
                // instead of clearing it.
                pic.source[3] = 0x00010203u;
                // Progress 1 with the flag set and 0 with it clear both turn into 1, and the
                // dispatcher returns after the copy, before it looks up a kernel or mixes. That is
                // why unknown pairs and opacity 0 give the source as well.
                pic.Wipe(type, mode, 3, 3, progress, 0.5, opacity, direct);
                ASSERT_EQ(pic.target, pic.source) << type << " " << mode;
            }
}

TEST(WipeTransition, OpacityMixesTheSourceBackExceptForStrips) {
    const ScopedTickClock clock([] { return 777u; });
    for (auto [type, mode] : AllPairs()) {
        Pictures zero(9, 7, 0xC0407080u), partial = zero, full = zero;
        // The three draws must share one mask, which for random strips holds only under the fixed
        // clock; otherwise the comparison of partial with full below would mean nothing.
        zero.Wipe(type, mode, 4, 4, 0.4, 0.3, 0);
        partial.Wipe(type, mode, 4, 4, 0.4, 0.3, 100);
        full.Wipe(type, mode, 4, 4, 0.4, 0.3, 255);
        // Type 3 alone is not enough: its unknown modes 1399 and 1402 have no kernel, so they are
        // cleared and mixed like any other unknown pair.
        const bool strips = type == 3 && (mode == 1400 || mode == 1401);
        if (strips) {
            EXPECT_EQ(partial.target, full.target) << mode << ": no opacity step";
            continue;
        }
        EXPECT_EQ(zero.target, zero.source) << type << " " << mode;
        // Opacity 100: each byte between the masked result and the source.
        for (size_t i = 0; i < full.target.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8) {
                const int m = full.target[i] >> shift & 255, s = full.source[i] >> shift & 255;
                const int v = partial.target[i] >> shift & 255;
                // A hidden pixel's alpha, for example: s = 192 and m = 0 give 192 * 155 / 255 =
                // 116.7, so 117. Exact halves cannot occur because 255 is odd, so the rounding of
                // ties does not matter.
                ASSERT_EQ(v, int(std::nearbyint((s * 155 + m * 100) / 255.0)))
                    << type << " " << mode << " pixel " << i;
            }
    }
}

TEST(WipeTransition, UnknownPairsClearTheTargetBeforeTheMix) {
    // Type 7 or mode 1208 writes nothing itself: the result is that of a pattern that hides
    // everything (a door at p = 0), mixed the same way.
    for (auto [type, mode] : {std::pair{7, 1}, {1, 1208}, {6, 17}})
        for (int opacity : {255, 128}) {
            Pictures unknown(6, 4, 0xFF804020u), hidden = unknown;
            unknown.Wipe(type, mode, 4, 4, 0.6, 0.5, opacity);
            // At p = 0 this door writes zeros everywhere, the same state ClearRows leaves. Opacity
            // 128 then shows that the mix still runs for a pair without a kernel.
            hidden.Wipe(0, 1100, 4, 4, 0.0, 0.5, opacity);
            EXPECT_EQ(unknown.target, hidden.target) << type << " " << mode << " " << opacity;
        }
}

TEST(WipeTransition, RowsCountFromTheLowestAddress) {
    // Mode 1203 shows the cell's first rows: with a bottom-up target those are the last rows of
    // the view, the bottom of the picture.
    Pictures top(3, 8, kSource), bottom = top;
    // One cell covers the whole height, and its front stands at trunc(9 * 0.5) = 4, so memory rows
    // 0 to 3 are shown.
    top.Wipe(1, 1203, 8, 8, 0.5, 0);
    bottom.Wipe(1, 1203, 8, 8, 0.5, 0, 255, 1, true);
    EXPECT_EQ(top.Rows(),
              (Rows{"# # #", "# # #", "# # #", "# # #", ". . .", ". . .", ". . .", ". . ."}));
    // Rows() lists memory from the lowest address whatever the stride's sign, so equal lists mean
    // that the view's direction did not move the pattern.
    EXPECT_EQ(bottom.Rows(), top.Rows()) << "same memory rows";
}

TEST(WipeTransition, BadInputsAreLimited) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // Progress NaN counts as 0, values outside 0..1 as the nearer end.
    for (auto [progress, same] : {std::pair{nan, 0.0}, {-3.0, 0.0}, {inf, 1.0}, {2.0, 1.0}})
        for (int direct : {0, 1}) {
            Pictures bad(9, 5, kSource), good = bad;
            // Limiting has to come before the direction flag: NaN becomes 0 and, with the flag
            // clear, turns into 1, a full copy. Turned first, it would stay NaN and end as 0,
            // hiding the picture.
            bad.Wipe(1, 1200, 4, 4, progress, 0.5, 200, direct);
            good.Wipe(1, 1200, 4, 4, same, 0.5, 200, direct);
            EXPECT_EQ(bad.target, good.target) << progress << " " << direct;
        }
    // A NaN or out-of-range edge fraction likewise.
    for (auto [d, same] : {std::pair{nan, 0.0}, {-1.0, 0.0}, {inf, 1.0}}) {
        Pictures bad(9, 5, kSource), good = bad;
        // The closing disc has a soft edge, so a wrongly limited fraction would change its pixels.
        bad.Wipe(2, 1304, 6, 6, 0.3, d);
        good.Wipe(2, 1304, 6, 6, 0.3, same);
        EXPECT_EQ(bad.target, good.target) << d;
    }
    // Negative cell sizes count as 0.
    const ScopedTickClock clock([] { return 99u; });
    for (auto [type, mode] : AllPairs()) {
        Pictures negative(9, 5, kSource), zero = negative;
        // Both pictures are laid out with cells of 2. The fixed clock is needed for type 4, whose
        // two draws would otherwise use different seeds.
        negative.Wipe(type, mode, -7, -1, 0.3, 0.5);
        zero.Wipe(type, mode, 0, 0, 0.3, 0.5);
        EXPECT_EQ(negative.target, zero.target) << type << " " << mode;
    }
    // Zero sizes: nothing written.
    Pictures pic(3, 3, kSource);
    const ConstImageView source{pic.Source(), 3, 3, 12};
    // Opacity 0 would bring the source into the target if the mix ran, so an untouched target
    // shows that the call returned early.
    WipeTransitionKernel({pic.Target(), 0, 3, 12}, source, {true, 0.5, 2, 2, 1, 1200, 0, 0});
    WipeTransitionKernel({pic.Target(), 3, 0, 12}, source, {true, 0.5, 2, 2, 1, 1200, 0, 0});
    // The fill value Pictures gives a target by default, still in place.
    for (uint32_t v : pic.target)
        EXPECT_EQ(v, 0x5A5A5A5Au);
}

} // namespace
} // namespace qc::pixel
