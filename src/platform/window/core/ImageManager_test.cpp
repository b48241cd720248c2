#include "platform/window/core/ImageManager.h"

#include <gtest/gtest.h>

namespace wk {
namespace {

constexpr const char* kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16"/></svg>)";

TEST(ImageManager, StripIsCutIntoSquaresFromTheLeft) {
    gfx::Image strip(5 * 4, 4); // five pictures, three ids
    for (int i = 0; i < 5; ++i)
        strip.SetPixel(i * 4, 0, 0xFF000000u | std::uint32_t(i + 1));
    ImageManager m;
    const UINT ids[] = {10, 0, 12, 13, 14, 15};
    ASSERT_TRUE(m.SetIcons(strip, ids, 6, ImageHot));
    EXPECT_EQ(m.GetImage(11, 4), nullptr);
    ASSERT_NE(m.GetImage(12, 4), nullptr);
    EXPECT_EQ(m.GetImage(12, 4)->Get(ImageHot)->raster.GetPixel(0, 0), 0xFF000003u);
    EXPECT_EQ(m.GetImage(12, 4)->Get(ImageNormal), nullptr);
    EXPECT_NE(m.GetImage(14, 4), nullptr);
    EXPECT_EQ(m.GetImage(15, 4), nullptr); // beyond the strip
    EXPECT_EQ(m.GetCount(), 4u);
}

TEST(ImageManager, VectorPicturesOnlyFromSvgDocuments) {
    ImageManager m;
    EXPECT_TRUE(m.SetVectorIcon(kSvg, 5, 32));
    EXPECT_TRUE(m.GetImage(5, 32)->IsVectorIcon());
    const char* bad[] = {"", "<svg", "<html/>", "not xml at all", "\x89PNG\r\n"};
    for (const char* text : bad) {
        EXPECT_FALSE(m.SetVectorIcon(text, 6, 32)) << text;
        EXPECT_FALSE(IsSvgDocument(text)) << text;
    }
    EXPECT_EQ(m.GetImage(6, 32), nullptr);
    EXPECT_TRUE(
        IsSvgDocument(R"(<?xml version="1.0"?><s:svg xmlns:s="http://www.w3.org/2000/svg"/>)"));
    // A raster picture of the same slot is replaced.
    gfx::Image one(32, 32);
    const UINT id = 5;
    m.SetIcons(one, &id, 1);
    EXPECT_FALSE(m.GetImage(5, 32)->IsVectorIcon());
    m.RemoveIcon(5, 32);
    EXPECT_TRUE(m.IsEmpty());
}

} // namespace
} // namespace wk
