// Glyph-cache resets and the conversion guard, the decoration vertex list, the first contour's
// length and the snapping of decoration bars.

#include <gtest/gtest.h>

#include <agg_path_storage.h>

#include "objects/richtext/GlyphPathUtils.h"
#include "platform/text/TextTestFonts.h"

namespace richtext {
namespace {

// Each row gives the inputs, then the expected x, top, width and height. For "offset and origin",
// y is 20.5 after the offset, so f is 0.5; less 0.125, the origin's 6 and half the height, the top
// is 13.875. A zero width skips the upward shift and the extra pixel.
TEST(GlyphPathUtils, SnapDecorationBar) {
    struct Case {
        const char* name;
        double x, y;
        bool withOrigin;
        double offsetX, offsetY, width, height;
        double x2, top, width2, height2;
    };
    // clang-format off
    const Case cases[] = {
        {"half-pixel y",          10, 20.5,  false, 0,    0,   30, 2,   10,    19.375, 31, 2},
        {"zero width",            10, 20.5,  false, 0,    0,    0, 2,   10,    19.5,    0, 2},
        {"offset and origin",     10, 20,    true,  0.25, 0.5, 30, 1,    6.25, 13.875, 31, 1},
        {"fractional y",           0,  7.3,  false, 0,    0,   10, 1,    0,     6.675, 11, 1.1},
        {"negative y",             1, -2.25, false, 0,    0,    5, 2,    1,    -3.375,  6, 2.125},
        {"whole y",                3,  4,    false, 0,    0,    8, 1,    3,     3.375,  9, 1.25},
    };
    // clang-format on
    const agg::point_d origin(4, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The function changes its arguments through references, so each row is copied first. The
        // top must come back both as the result and in y.
        double x = c.x, y = c.y, width = c.width, height = c.height;
        const double top = SnapDecorationBar(x, y, c.withOrigin ? &origin : nullptr, c.offsetX,
                                             c.offsetY, width, height);
        EXPECT_NEAR(top, c.top, 1e-12);
        EXPECT_NEAR(y, c.top, 1e-12);
        EXPECT_NEAR(x, c.x2, 1e-12);
        EXPECT_NEAR(width, c.width2, 1e-12);
        EXPECT_NEAR(height, c.height2, 1e-12);
    }
}

TEST(GlyphPathUtils, FirstContourLengthAndVertexList) {
    agg::path_storage triangle;
    triangle.move_to(0, 0);
    triangle.line_to(3, 0);
    triangle.line_to(3, 4);
    triangle.line_to(0, 0);
    triangle.close_polygon();
    triangle.move_to(100, 100); // a second contour does not count
    triangle.line_to(200, 100);
    // The sides add up to 3 + 4 + 5 = 12. The end-of-polygon vertex is not a line-to, so it stops
    // the sum before the second contour.
    EXPECT_DOUBLE_EQ(FirstContourLength(triangle), 12);

    agg::path_storage curve;
    curve.move_to(0, 0);
    curve.curve3(5, 5, 10, 0);
    curve.line_to(20, 0);
    // The vertex after the move-to is a curve command, which ends the count at once; the later
    // straight segment is not reached.
    EXPECT_EQ(FirstContourLength(curve), 0);
    agg::path_storage empty;
    EXPECT_EQ(FirstContourLength(empty), 0);

    TextVertexList list;
    AddVertex(list, 1.5, 2.5, agg::path_cmd_move_to);
    AddVertex(list, 3, 4, 0x100 | agg::path_cmd_end_poly | agg::path_flags_close);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].command, agg::path_cmd_move_to);
    // Only the low byte is stored: 0x100 is cut off, and 0x0F with the close flag 0x40 gives 79.
    EXPECT_EQ(list[1].command, 79);
    EXPECT_EQ(list[1].x, 3);
}

TEST(GlyphPathUtils, CacheResetsAndTheConversionGuard) {
    if (text::test::TestFont("LiberationSans-Regular.ttf").empty())
        GTEST_SKIP() << "test font not installed";
    text::GlyphEngine engine;
    LOGFONTW lf{};
    lf.lfWeight = FW_NORMAL;
    SetWideField(lf.lfFaceName, "Liberation Sans");
    text::GlyphCache cache(engine);
    // Two fonts in the pool, each with a glyph.
    lf.lfHeight = -20;
    ASSERT_TRUE(engine.CreateFont(lf, text::kGlyphOutline));
    // The signature is kept now because later calls select another font, and HasFont needs it to
    // ask about this one.
    const std::string small = engine.FontSignature();
    ASSERT_TRUE(cache.Glyph(u'a'));
    auto selectLarge = [&] {
        lf.lfHeight = -40;
        // A failed assertion inside the lambda leaves only the lambda, not the test.
        ASSERT_TRUE(engine.CreateFont(lf, text::kGlyphOutline));
        ASSERT_TRUE(cache.Glyph(u'a'));
    };
    selectLarge();
    ASSERT_EQ(cache.FontCount(), 2u);

    ResetCurrentFontCache(cache);
    EXPECT_EQ(cache.FontCount(), 2u);
    EXPECT_TRUE(cache.HasFont(small));
    // The glyph count covers the current font only, so it drops to 0 while both fonts remain in
    // the pool.
    EXPECT_EQ(cache.GlyphCount(), 0u);
    EXPECT_EQ(cache.LastGlyph(), nullptr);

    // The current font gets a glyph again, so the full reset has something to remove there as
    // well.
    ASSERT_TRUE(cache.Glyph(u'a'));
    ResetAllFontCaches(cache);
    EXPECT_FALSE(cache.HasFont(small));
    EXPECT_EQ(cache.GlyphCount(), 0u);
    EXPECT_LE(cache.FontCount(), 1u);

    // The guard empties the pool only for a conversion run that converts outlines.
    for (auto [forConversion, convertsOutlines] :
         {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        // Each round puts the small font back and then selects the large one. The small font is
        // thus in the pool but not current, so its absence afterwards can only come from a full
        // reset.
        lf.lfHeight = -20;
        ASSERT_TRUE(engine.CreateFont(lf, text::kGlyphOutline));
        ASSERT_TRUE(cache.Glyph(u'a'));
        selectLarge();
        { ConversionCacheGuard guard(cache, forConversion, convertsOutlines); }
        EXPECT_EQ(cache.HasFont(small), !(forConversion && convertsOutlines))
            << forConversion << convertsOutlines;
    }
}

} // namespace
} // namespace richtext
