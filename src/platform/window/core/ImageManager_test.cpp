/*
 * Tests how the image manager cuts strips, accepts or refuses SVG text, and reads the size an SVG
 * document gives itself. The cases use small pictures and short texts built in place, and no
 * rasteriser is installed, so nothing is drawn from SVG here.
 */
#include "platform/window/core/ImageManager.h"

#include <gtest/gtest.h>

namespace wk {
namespace {

constexpr const char* kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16"/></svg>)";

TEST(ImageManager, StripIsCutIntoSquaresFromTheLeft) {
    gfx::Image strip(5 * 4, 4); // five pictures, three ids
    // The first pixel of each square carries its number counted from 1, so a picture can be traced
    // to its place in the strip.
    for (int i = 0; i < 5; ++i)
        strip.SetPixel(i * 4, 0, 0xFF000000u | std::uint32_t(i + 1));
    ImageManager m;
    // The 0 skips the second square and the sixth id has no square left.
    const UINT ids[] = {10, 0, 12, 13, 14, 15};
    ASSERT_TRUE(m.SetIcons(strip, ids, 6, ImageHot));
    EXPECT_EQ(m.GetImage(11, 4), nullptr);
    ASSERT_NE(m.GetImage(12, 4), nullptr);
    // Id 12 stands third, so its picture must hold 3: the skipped square still counted.
    EXPECT_EQ(m.GetImage(12, 4)->Get(ImageHot)->raster.GetPixel(0, 0), 0xFF000003u);
    // Only the hot state was filled; a lookup does not fall back to another state.
    EXPECT_EQ(m.GetImage(12, 4)->Get(ImageNormal), nullptr);
    EXPECT_NE(m.GetImage(14, 4), nullptr);
    EXPECT_EQ(m.GetImage(15, 4), nullptr); // beyond the strip
    // Ids 10, 12, 13 and 14 make four icons.
    EXPECT_EQ(m.GetCount(), 4u);
}

TEST(ImageManager, VectorPicturesOnlyFromSvgDocuments) {
    ImageManager m;
    EXPECT_TRUE(m.SetVectorIcon(kSvg, 5, 32));
    EXPECT_TRUE(m.GetImage(5, 32)->IsVectorIcon());
    // Empty text, an unclosed tag, a wrong root element, plain text and binary bytes must all be
    // refused.
    const char* bad[] = {"", "<svg", "<html/>", "not xml at all", "\x89PNG\r\n"};
    for (const char* text : bad) {
        EXPECT_FALSE(m.SetVectorIcon(text, 6, 32)) << text;
        EXPECT_FALSE(IsSvgDocument(text)) << text;
    }
    // The refused calls must not leave an empty icon behind for id 6.
    EXPECT_EQ(m.GetImage(6, 32), nullptr);
    EXPECT_TRUE(
        IsSvgDocument(R"(<?xml version="1.0"?><s:svg xmlns:s="http://www.w3.org/2000/svg"/>)"));
    // A raster picture of the same slot is replaced.
    gfx::Image one(32, 32);
    const UINT id = 5;
    // A strip as wide as it is high yields one picture of width 32, which lands in the slot that
    // held the SVG.
    m.SetIcons(one, &id, 1);
    EXPECT_FALSE(m.GetImage(5, 32)->IsVectorIcon());
    m.RemoveIcon(5, 32);
    // Width 32 was the command's only one, so removing it must remove the command as well.
    EXPECT_TRUE(m.IsEmpty());
}

} // namespace
} // namespace wk

namespace wk {
namespace {

TEST(ImageManager, SvgDocumentsGiveTheirOwnSize) {
    // Each case pairs a document with the size expected from it, and (0,0) stands for no usable
    // size.
    struct Case {
        const char* svg;
        LONG cx, cy;
    };
    // clang-format off
    const Case cases[] = {
        {R"(<svg width="24" height="16"/>)",                      24, 16},
        {R"(<svg width="24px" height="10.6px"/>)",                24, 11},
        {R"(<svg viewBox="0 0 48 32"/>)",                         48, 32},
        {R"(<svg viewBox="0,0,20,10" width="50%" height="1em"/>)", 20, 10}, // units: the view box
        {R"(<svg width="0" height="0"/>)",                         0,  0},
        {R"(<svg viewBox="0 0 -4 4"/>)",                           0,  0},
        {R"(<svg/>)",                                              0,  0},
        {R"(<html width="24" height="24"/>)",                      0,  0}, // not an SVG document
        {"",                                                       0,  0},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The cases cover rounding (10.6 gives 11), the fall back to the view box for "50%" and
        // "1em", and zero or negative sizes, which count as none.
        const SIZE s = GetSvgSize(c.svg);
        EXPECT_EQ(s.cx, c.cx) << c.svg;
        EXPECT_EQ(s.cy, c.cy) << c.svg;
    }
}

} // namespace
} // namespace wk
