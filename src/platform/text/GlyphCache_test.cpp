// The glyph cache: full 32-bit codes as keys, glyph records that stay put, the last and previous
// glyph, the pool of 32 fonts, and the two resets.

#include <gtest/gtest.h>

#include <agg_conv_curve.h>

#include "platform/text/GlyphCache.h"
#include "platform/text/TextTestFonts.h"

namespace text {
namespace {

// A negative height asks for the em size in GDI's convention, a positive one for the cell height;
// -48 is an em of 48 pixels.
LOGFONTW Description(LONG height) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    SetWideField(lf.lfFaceName, "Liberation Sans");
    return lf;
}

class GlyphCacheTest : public ::testing::Test {
protected:
    // Every test starts with Liberation Sans at 48 pixels, as outlines with y pointing down.
    // Without the font file the test is skipped, not failed.
    void SetUp() override {
        if (test::TestFont("LiberationSans-Regular.ttf").empty())
            GTEST_SKIP() << "test font not installed";
        m_engine.SetFlipY(true);
        ASSERT_TRUE(m_engine.CreateFont(Description(-48), kGlyphOutline));
    }
    GlyphEngine m_engine;
};

// AGG's own cache indexes its first level by the code's second byte: 0x41 and 0x20041 would meet.
TEST_F(GlyphCacheTest, CharacterAndGlyphIndexCodesAreDifferentEntries) {
    // 0x41 lies below the glyph-index base and goes through the font's character map, while
    // 0x20041 - 0x20000 names glyph 0x41 directly. Asking for the letter again has to return the
    // same record and leave the count at 2.
    GlyphCache cache(m_engine);
    const GlyphRecord* letter = cache.Glyph(0x41);
    const GlyphRecord* index = cache.Glyph(0x20041);
    ASSERT_TRUE(letter && index);
    EXPECT_NE(letter, index);
    EXPECT_EQ(letter->glyph_index, m_engine.CharGlyphIndex(U'A'));
    EXPECT_EQ(index->glyph_index, 0x41u);
    EXPECT_EQ(cache.Glyph(0x41), letter);
    EXPECT_EQ(cache.GlyphCount(), 2u);
    // Missing glyphs are not cached and give none.
    EXPECT_EQ(cache.Glyph(0x0915), nullptr);
    EXPECT_EQ(cache.GlyphCount(), 2u);
}

TEST_F(GlyphCacheTest, RecordsStayPutAndAdaptorsReplayTheOutline) {
    GlyphCache cache(m_engine);
    const GlyphRecord* first = cache.Glyph('O');
    ASSERT_TRUE(first);
    // The copy and the bytes are taken before the cache grows. The two Precache calls ask for 95
    // characters and 601 glyph indexes, enough to make the map rehash and to open further blocks,
    // after which the address, the data pointer and the content must all be unchanged.
    const GlyphRecord copy = *first;
    std::vector<agg::int8u> bytes(first->data, first->data + first->data_size);
    cache.Precache(0x20, 0x7E);
    cache.Precache(kGlyphIndexCodeBase, kGlyphIndexCodeBase + 600);
    EXPECT_EQ(cache.Glyph('O'), first);
    EXPECT_EQ(first->data, copy.data);
    EXPECT_EQ(std::vector<agg::int8u>(first->data, first->data + first->data_size), bytes);

    // The replayed outline must land at the record's bounds moved by (100, 200). Bounds are
    // rounded outward to whole pixels, so the flattened curve may lie up to a pixel inside them.
    cache.InitEmbeddedAdaptors(first, 100, 200);
    agg::conv_curve<GlyphPathAdaptor> curves(cache.PathAdaptor());
    curves.rewind(0);
    double x, y, minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    unsigned cmd;
    int vertices = 0;
    while (!agg::is_stop(cmd = curves.vertex(&x, &y)))
        if (agg::is_vertex(cmd)) {
            ++vertices;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    EXPECT_GT(vertices, 8);
    EXPECT_NEAR(minX, 100 + first->bounds.x1, 1.0);
    EXPECT_NEAR(maxX, 100 + first->bounds.x2, 1.0);
    EXPECT_NEAR(minY, 200 + first->bounds.y1, 1.0);
    EXPECT_NEAR(maxY, 200 + first->bounds.y2, 1.0);
}

TEST_F(GlyphCacheTest, LastAndPreviousGlyphGiveThePairKerning) {
    QC_REQUIRE_FONT(dejavu, "DejaVuSans.ttf");
    LOGFONTW lf = Description(-48);
    SetWideField(lf.lfFaceName, "DejaVu Sans");
    ASSERT_TRUE(m_engine.CreateFont(lf, kGlyphOutline));
    GlyphCache cache(m_engine);
    double x = 0, y = 0;
    // No glyph has been asked for yet, so there is no pair and x and y stay 0.
    EXPECT_FALSE(cache.AddKerning(&x, &y));
    const GlyphRecord* a = cache.Glyph('A');
    const GlyphRecord* v = cache.Glyph('V');
    EXPECT_EQ(cache.PrevGlyph(), a);
    EXPECT_EQ(cache.LastGlyph(), v);
    // x started at 0 and AddKerning adds to it, so it must equal what the engine gives for the
    // same two indexes. A and V are drawn together, hence a negative value.
    ASSERT_TRUE(cache.AddKerning(&x, &y));
    double expected = 0, unused = 0;
    m_engine.AddKerning(a->glyph_index, v->glyph_index, &expected, &unused);
    EXPECT_EQ(x, expected);
    EXPECT_LT(x, 0);
    cache.ResetLastGlyph();
    EXPECT_EQ(cache.LastGlyph(), nullptr);
    EXPECT_EQ(cache.PrevGlyph(), nullptr);
}

TEST_F(GlyphCacheTest, PoolKeepsThirtyTwoFontsDroppingTheFirstCached) {
    GlyphCache cache(m_engine);
    std::vector<std::string> signatures;
    // Heights 10 to 42 make 33 signatures, one more than the pool holds, so caching the last one
    // pushes out height 10. The fixture's 48 pixel font takes no place because no glyph was asked
    // for at that size.
    for (LONG h = 10; h < 10 + 33; ++h) {
        ASSERT_TRUE(m_engine.SetHeight(-h));
        ASSERT_TRUE(cache.Glyph('A'));
        signatures.push_back(m_engine.FontSignature());
    }
    EXPECT_EQ(cache.FontCount(), kMaxCachedFonts);
    EXPECT_FALSE(cache.HasFont(signatures.front()));
    EXPECT_TRUE(cache.HasFont(signatures[1]));
    EXPECT_TRUE(cache.HasFont(signatures.back()));
}

TEST_F(GlyphCacheTest, ResetCurrentFontKeepsTheOthersResetAllEmptiesThePool) {
    GlyphCache cache(m_engine);
    ASSERT_TRUE(cache.Glyph('A') && cache.Glyph('B'));
    const std::string at48 = m_engine.FontSignature();
    ASSERT_TRUE(m_engine.SetHeight(-20));
    ASSERT_TRUE(cache.Glyph('A'));
    const std::string at20 = m_engine.FontSignature();
    ASSERT_EQ(cache.FontCount(), 2u);

    // The 20 pixel font is current and loses its one glyph but keeps its place in the pool. Back
    // at 48 pixels, C joins the A and B cached earlier, which makes 3.
    cache.ResetCurrentFont();
    EXPECT_EQ(cache.GlyphCount(), 0u);
    EXPECT_EQ(cache.LastGlyph(), nullptr);
    EXPECT_TRUE(cache.HasFont(at48));
    EXPECT_TRUE(cache.HasFont(at20));
    ASSERT_TRUE(m_engine.SetHeight(-48));
    cache.Glyph('C');
    EXPECT_EQ(cache.GlyphCount(), 3u) << "the other font kept its glyphs";

    // The engine stands at 48 pixels now, so that signature is the one put back and the 20 pixel
    // font is gone.
    cache.ResetAllFonts();
    EXPECT_EQ(cache.FontCount(), 1u) << "only the current font, empty";
    EXPECT_EQ(cache.GlyphCount(), 0u);
    EXPECT_FALSE(cache.HasFont(at20));
    EXPECT_EQ(cache.LastGlyph(), nullptr);
    EXPECT_TRUE(cache.Glyph('A'));
}

} // namespace
} // namespace text
