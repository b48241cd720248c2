#include "formats/svg/SvgRasterizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "formats/svg/SvgLimits.h"
#include "formats/svg/SvgTestSupport.h"

namespace {

using namespace qc::svg;
using qc::svg::test::Pixels;
using qc::svg::test::Render;

std::string Svg(const std::string& body, int w, int h) {
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
           "width='" +
           std::to_string(w) + "' height='" + std::to_string(h) + "'>" + body + "</svg>";
}

std::string AlphaRow(const Pixels& p, int y) {
    std::string s;
    for (int x = 0; x < p.width; ++x)
        s += p.Alpha(x, y) == 255 ? '#' : p.Alpha(x, y) == 0 ? '.' : '+';
    return s;
}

// The coverage rule to the unit: five sub-scanlines of weight 51 in 10-bit fixed point.
TEST(SvgRasterizer, CoverageAndPainting) {
    Pixels half = Render(Svg("<rect width='0.5' height='2'/>", 4, 2));
    ASSERT_EQ(half.result, kSvgDrawDone);
    EXPECT_EQ(half.Alpha(0, 0), 125);
    EXPECT_EQ(half.Alpha(1, 0), 0);

    Pixels full = Render(Svg("<rect x='1' width='2' height='2' fill='#336699'/>", 4, 2));
    EXPECT_EQ(full.Bgra(1, 1), 0xFF336699u);
    // Straight alpha after the final step: a half-opaque colour keeps its colour bytes.
    Pixels faded =
        Render(Svg("<rect width='4' height='2' fill='#ff0000' fill-opacity='0.5'/>", 4, 2));
    EXPECT_EQ(faded.Bgra(0, 0), 0x7FFF0000u);
    Pixels group = Render(Svg("<rect width='4' height='2' fill='#ff0000' opacity='0.5'/>", 4, 2));
    EXPECT_EQ(group.Alpha(0, 0), 127); // 255 × ⌊0.5 × 256⌋ >> 8

    // A transparent pixel between red and blue takes their mean colour, alpha 0.
    Pixels bleed =
        Render(Svg("<rect width='1' height='1' fill='red'/><rect x='2' width='1' height='1' "
                   "fill='blue'/>",
                   3, 1));
    EXPECT_EQ(bleed.Bgra(1, 0), 0x007F007Fu);
    // 1 × 1: no neighbours, the transparent pixel keeps its colour.
    Pixels one = Render(Svg("", 1, 1));
    ASSERT_EQ(one.result, kSvgDrawDone);
    EXPECT_EQ(one.Bgra(0, 0), 0u);
    Pixels dot = Render(Svg("<rect width='1' height='1' fill='lime'/>", 1, 1));
    EXPECT_EQ(dot.Bgra(0, 0), 0xFF00FF00u);

    // Both fill rules on two squares wound the same way.
    const std::string squares = "<path d='M0 0 H8 V8 H0 Z M2 2 H6 V6 H2 Z' fill-rule='";
    EXPECT_EQ(AlphaRow(Render(Svg(squares + "nonzero'/>", 8, 8)), 4), "########");
    EXPECT_EQ(AlphaRow(Render(Svg(squares + "evenodd'/>", 8, 8)), 4), "##....##");

    // A buffer whose rows run upwards in memory holds the same picture.
    const std::string shape = Svg("<path d='M0 0 L8 2 L3 8 Z' fill='teal'/>", 8, 8);
    EXPECT_EQ(Render(shape).bgra, Render(shape, -1, -1, true).bgra);
}

TEST(SvgRasterizer, Strokes) {
    auto line = [](const char* width, const char* y) {
        return Render(Svg(std::string("<line x1='0' y1='") + y + "' x2='10' y2='" + y +
                              "' stroke='black' stroke-width='" + width + "'/>",
                          10, 10));
    };
    EXPECT_EQ(AlphaRow(line("0.01", "5.1"), 5), "..........");
    EXPECT_EQ(line("0.02", "5.1").Alpha(4, 5), 51);

    // Dashes 5, 5: offset 12 starts with 3 drawn units then a gap of 5; offset 7 with a gap of 3.
    auto dashed = [](const char* offset) {
        return AlphaRow(Render(Svg(std::string("<line x1='0' y1='5' x2='20' y2='5' stroke='red' "
                                               "stroke-width='2' stroke-dasharray='5,5' "
                                               "stroke-dashoffset='") +
                                       offset + "'/>",
                                   20, 10)),
                        4);
    };
    EXPECT_EQ(dashed("12"), "###.....#####.....##");
    EXPECT_EQ(dashed("7"), "...#####.....#####..");
    EXPECT_EQ(dashed("-3"), "...#####.....#####..");

    // Caps: butt ends at the end point, square and round go half the width beyond it.
    auto capped = [](const char* cap) {
        return AlphaRow(Render(Svg(std::string("<line x1='4' y1='5' x2='8' y2='5' stroke='red' "
                                               "stroke-width='4' stroke-linecap='") +
                                       cap + "'/>",
                                   12, 10)),
                        5);
    };
    EXPECT_EQ(capped("butt"), "....####....");
    EXPECT_EQ(capped("square"), "..########..");
    EXPECT_EQ(capped("round"), "..+######+..");

    // A closed rectangle outline: the inside stays empty.
    Pixels frame = Render(Svg("<rect x='2' y='2' width='6' height='6' fill='none' stroke='blue' "
                              "stroke-width='2' stroke-linejoin='bevel'/>",
                              10, 10));
    EXPECT_EQ(AlphaRow(frame, 5), ".##....##.");
}

TEST(SvgRasterizer, GradientsAndClipPaths) {
    Pixels one = Render(Svg("<defs><linearGradient id='g'><stop offset='0.5' "
                            "stop-color='#00ff00'/></linearGradient></defs>"
                            "<rect width='8' height='2' fill='url(#g)'/>",
                            8, 2));
    EXPECT_EQ(one.Bgra(0, 0), 0xFF00FF00u);
    EXPECT_EQ(one.Bgra(7, 1), 0xFF00FF00u);
    Pixels none = Render(Svg("<defs><linearGradient id='g'/></defs>"
                             "<rect width='8' height='2' fill='url(#g)'/>",
                             8, 2));
    EXPECT_EQ(AlphaRow(none, 0), "........");

    // Black to white over 0..100: the table entry of x / 100 × 255 (pixel corners).
    Pixels ramp = Render(Svg("<defs><linearGradient id='g'><stop offset='0' stop-color='black'/>"
                             "<stop offset='1' stop-color='white'/></linearGradient></defs>"
                             "<rect width='100' height='2' fill='url(#g)'/>",
                             100, 2));
    for (int x : {0, 25, 50, 99})
        EXPECT_NEAR(ramp.At(x, 0)[1], x * 255 / 100, 1) << x;
    // Spread methods are read but painting pads.
    Pixels pad = Render(Svg("<defs><linearGradient id='g' x2='50%' spreadMethod='repeat'>"
                            "<stop offset='0' stop-color='black'/><stop offset='1' "
                            "stop-color='white'/></linearGradient></defs>"
                            "<rect width='100' height='2' fill='url(#g)'/>",
                            100, 2));
    EXPECT_EQ(pad.At(75, 0)[0], 255);

    Pixels clipped = Render(Svg("<defs><clipPath id='c'><rect width='5' height='10'/></clipPath>"
                                "</defs><rect width='10' height='10' clip-path='url(#c)'/>",
                                10, 10));
    EXPECT_EQ(AlphaRow(clipped, 3), "#####.....");
    // A clip path with its own clip path: the intersection.
    Pixels nested =
        Render(Svg("<defs><clipPath id='a'><rect x='2' width='10' height='10'/></clipPath>"
                   "<clipPath id='b' clip-path='url(#a)'><rect width='5' height='10'/></clipPath>"
                   "</defs><rect width='10' height='10' clip-path='url(#b)'/>",
                   10, 10));
    EXPECT_EQ(AlphaRow(nested, 3), "..###.....");
}

TEST(SvgRasterizer, Limits) {
    auto draw = [](const std::string& text, int w, int h, SvgRasterizer::Counters* counters) {
        SvgDocument doc;
        if (qc::svg::test::ParseText(text, doc) != kSvgParseDone)
            return -1;
        doc.width = w;
        doc.height = h;
        doc.stride = w * 4;
        std::vector<std::uint8_t> bits(std::max<std::size_t>(1, std::size_t(w) * h * 4));
        const int result = RasterizeSvgDocument(bits.data(), doc);
        if (counters)
            *counters = doc.rasterizer->counters;
        return result;
    };
    const std::string empty = Svg("", 1, 1);
    EXPECT_EQ(draw(empty, int(kMaxSvgRasterSide), 1, nullptr), kSvgDrawDone);
    EXPECT_EQ(draw(empty, int(kMaxSvgRasterSide) + 1, 1, nullptr), kSvgDrawBadSize);
    EXPECT_EQ(draw(empty, 0, 1, nullptr), kSvgDrawBadSize);
    EXPECT_TRUE(SvgRasterSizeAllowed(kMaxSvgRasterSide, kMaxSvgRasterPixels / kMaxSvgRasterSide));
    EXPECT_FALSE(SvgRasterSizeAllowed(kMaxSvgRasterSide, kMaxSvgRasterSide + 1));

    SvgRasterizer::Counters c;
    // A tiny dash on a long line is cut into at most the limit of pieces.
    ASSERT_EQ(
        draw(Svg("<line x2='900000' stroke='red' stroke-dasharray='1'/>", 16, 16), 16, 16, &c),
        kSvgDrawDone);
    EXPECT_EQ(c.dashPieces, 899999u); // the last dash ends on the end point
    ASSERT_EQ(
        draw(Svg("<line x2='900000' stroke='red' stroke-dasharray='0.25'/>", 16, 16), 16, 16, &c),
        kSvgDrawDone);
    EXPECT_EQ(c.dashPieces, kMaxSvgDashPieces);

    // A drawing at the side limit in both directions took 34 s and 2.1 GB: refused before a pixel
    // is allocated.
    SvgPixels huge;
    const std::string rect = Svg("<rect width='1' height='1'/>", 1, 1);
    EXPECT_EQ(RenderSvgPixels(reinterpret_cast<const std::uint8_t*>(rect.data()), rect.size(),
                              int(kMaxSvgRasterSide), int(kMaxSvgRasterSide), huge),
              kSvgDrawBadSize);
    EXPECT_TRUE(huge.bgra.empty());

    // Shapes past the work budget are not drawn and the drawing is refused. Clearing and the last
    // pass take 3 x 256 operations; each clipped rectangle its mask (256) and two fills of 16 rows
    // (2 edges and 16 pixels a row): a budget for exactly two of them.
    const std::string clipped =
        Svg("<defs><clipPath id='c'><rect width='16' height='16'/></clipPath></defs>"
            "<rect width='16' height='16' fill='red' clip-path='url(#c)'/>"
            "<rect width='16' height='16' fill='lime' clip-path='url(#c)'/>"
            "<rect width='16' height='16' fill='blue' clip-path='url(#c)'/>"
            "<rect width='16' height='16' fill='white' clip-path='url(#c)'/>",
            16, 16);
    for (const auto& [budget, result, colour] :
         {std::tuple{std::uint64_t(1) << 20, kSvgDrawDone, 0xFFFFFFFFu},
          {3 * 256 + 2 * (256 + 2 * 16 * 18), kSvgDrawOverBudget, 0xFF00FF00u}}) {
        SvgDocument doc;
        ASSERT_EQ(qc::svg::test::ParseText(clipped, doc), kSvgParseDone);
        doc.width = doc.height = 16;
        doc.stride = 64;
        doc.rasterizer->workBudget = budget;
        std::vector<std::uint8_t> bits(16 * 64);
        EXPECT_EQ(RasterizeSvgDocument(bits.data(), doc), result) << budget;
        std::uint32_t pixel;
        std::memcpy(&pixel, bits.data() + 8 * 64 + 8 * 4, 4);
        EXPECT_EQ(pixel, colour) << budget << ": the last shape drawn";
    }

    // Round joins of a huge stroke stop at the division limit.
    const std::string join = "<path d='M2 2 L8 2 L8 8' stroke='red' stroke-linejoin='round' "
                             "fill='none' stroke-width='";
    ASSERT_EQ(draw(Svg(join + "100000'/>", 16, 16), 16, 16, &c), kSvgDrawDone);
    EXPECT_GT(c.roundDivisions, 400);
    EXPECT_LT(c.roundDivisions, kMaxSvgRoundDivisions);
    ASSERT_EQ(draw(Svg(join + "1e12'/>", 16, 16), 16, 16, &c), kSvgDrawDone);
    EXPECT_EQ(c.roundDivisions, kMaxSvgRoundDivisions);
}

} // namespace
