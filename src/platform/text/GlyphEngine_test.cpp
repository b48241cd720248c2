// The font engine: codes as characters or glyph indices, outline and grey data, flipped y,
// whole-pixel advances, horizontal scale and rotation, 'kern'-table kerning, signatures and
// stamps, refused sizes, and eight engines on eight threads giving the same bytes.

#include <gtest/gtest.h>

#include <thread>

#include "platform/text/GlyphCache.h"
#include "platform/text/GlyphEngine.h"
#include "platform/text/TextTestFonts.h"

namespace text {
namespace {

LOGFONTW Description(LONG height, LONG width = 0, LONG escapement = 0) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfWeight = FW_NORMAL;
    return lf;
}

std::string GlyphBytes(GlyphEngine& engine, unsigned code) {
    if (!engine.PrepareGlyph(code))
        return {};
    std::string bytes(engine.DataSize(), '\0');
    engine.WriteGlyphTo(reinterpret_cast<agg::int8u*>(bytes.data()));
    return bytes;
}

TEST(GlyphEngine, CodesFromTheGlyphIndexBaseAreGlyphIndices) {
    QC_REQUIRE_FONT(path, "LiberationSans-Regular.ttf");
    GlyphEngine engine;
    engine.SetFlipY(true);
    ASSERT_TRUE(engine.LoadFontFile(path, 0, Description(-48), kGlyphOutline));
    const unsigned a = engine.CharGlyphIndex(U'A');
    ASSERT_NE(a, 0u);
    const std::string byChar = GlyphBytes(engine, 'A');
    ASSERT_FALSE(byChar.empty());
    EXPECT_EQ(engine.GlyphIndex(), a);
    EXPECT_EQ(GlyphBytes(engine, kGlyphIndexCodeBase + a), byChar);
    EXPECT_EQ(engine.GlyphIndex(), a);
    // 0x20041 is glyph 0x41, not the letter A.
    ASSERT_TRUE(engine.PrepareGlyph(kGlyphIndexCodeBase + 'A'));
    EXPECT_EQ(engine.GlyphIndex(), 0x41u);
    EXPECT_NE(a, 0x41u);
    // Characters the font lacks and indices past its glyphs have no glyph.
    EXPECT_FALSE(engine.PrepareGlyph(0x0915)); // DEVANAGARI KA
    EXPECT_FALSE(engine.PrepareGlyph(kGlyphIndexCodeBase + 0xFFFF));
    EXPECT_FALSE(engine.PrepareGlyph(0xFFFFFFFFu));
    // Glyph 0 (.notdef) itself can be asked for by index.
    EXPECT_TRUE(engine.PrepareGlyph(kGlyphIndexCodeBase));
}

TEST(GlyphEngine, OutlineAndGreyGlyphsWithFlippedYAndWholePixelAdvances) {
    QC_REQUIRE_FONT(path, "LiberationSans-Regular.ttf");
    for (GlyphRendering r : {kGlyphOutline, kGlyphAggGray8, kGlyphAggMono}) {
        GlyphEngine engine;
        engine.SetFlipY(true);
        ASSERT_TRUE(engine.LoadFontFile(path, 0, Description(-48), r));
        ASSERT_TRUE(engine.PrepareGlyph('H'));
        const GlyphDataType expected = r == kGlyphOutline   ? GlyphDataType::Outline
                                       : r == kGlyphAggMono ? GlyphDataType::Mono
                                                            : GlyphDataType::Gray8;
        EXPECT_EQ(engine.DataType(), expected);
        EXPECT_GT(engine.DataSize(), 0u);
        // 'H' stands on the baseline and rises cap height (1409 of 2048 units) above it: y < 0.
        EXPECT_NEAR(engine.Bounds().y1, -1409 * 48 / 2048.0, 1.5) << r;
        EXPECT_NEAR(engine.Bounds().y2, 0, 1.0) << r;
        // Advance 1479 units = 34.66 pixels, whole as GDI gives it.
        EXPECT_EQ(engine.AdvanceX(), 35) << r;
        EXPECT_EQ(engine.AdvanceY(), 0) << r;
        // A space has an advance and no ink.
        ASSERT_TRUE(engine.PrepareGlyph(' '));
        EXPECT_EQ(engine.AdvanceX(), 13) << r; // 569 units
    }
    GlyphEngine up;
    ASSERT_TRUE(up.LoadFontFile(path, 0, Description(-48), kGlyphOutline));
    ASSERT_TRUE(up.PrepareGlyph('H'));
    EXPECT_NEAR(up.Bounds().y2, 1409 * 48 / 2048.0, 1.5) << "without the flip y grows upwards";
}

TEST(GlyphEngine, WidthScalesAndEscapementRotatesGlyphsAndAdvances) {
    QC_REQUIRE_FONT(path, "LiberationSans-Regular.ttf");
    GlyphEngine engine;
    engine.SetFlipY(true);
    ASSERT_TRUE(engine.LoadFontFile(path, 0, Description(-48), kGlyphOutline));
    ASSERT_TRUE(engine.PrepareGlyph('H'));
    const double plain = engine.AdvanceX();
    const int plainWidth = engine.Bounds().x2 - engine.Bounds().x1;
    // About twice the natural average width (xAvgCharWidth 1187 units: 27.82 px at this em).
    ASSERT_TRUE(engine.LoadFontFile(path, 0, Description(-48, 56), kGlyphOutline));
    const double scale = 56 / (1187 * 48 / 2048.0);
    EXPECT_NEAR(engine.CurrentFont()->scaleX, scale, 1e-9);
    ASSERT_TRUE(engine.PrepareGlyph('H'));
    EXPECT_NEAR(engine.AdvanceX(), 1479 * 48 / 2048.0 * scale, 0.5);
    EXPECT_NEAR(engine.Bounds().x2 - engine.Bounds().x1, scale * plainWidth, 2);
    // A quarter turn counter-clockwise: the pen moves up the picture (negative y when flipped).
    ASSERT_TRUE(engine.LoadFontFile(path, 0, Description(-48, 0, 900), kGlyphOutline));
    ASSERT_TRUE(engine.PrepareGlyph('H'));
    EXPECT_EQ(engine.AdvanceX(), 0);
    EXPECT_EQ(std::fabs(engine.AdvanceY()), plain);
    EXPECT_LE(engine.Bounds().x2, 1) << "the glyph now lies left of its origin";
}

TEST(GlyphEngine, KerningComesFromTheKernTableOnly) {
    QC_REQUIRE_FONT(sans, "DejaVuSans.ttf");
    QC_REQUIRE_FONT(mono, "DejaVuSansMono.ttf");
    QC_REQUIRE_FONT(lohit, "Lohit-Devanagari.ttf");
    GlyphEngine engine;
    ASSERT_TRUE(engine.LoadFontFile(sans, 0, Description(-48), kGlyphOutline));
    const unsigned A = engine.CharGlyphIndex(U'A'), V = engine.CharGlyphIndex(U'V');
    double x = 0, y = 0;
    ASSERT_TRUE(engine.AddKerning(A, V, &x, &y));
    EXPECT_LT(x, 0) << "A V close up";
    EXPECT_EQ(y, 0);
    // DejaVu Sans Mono kerns only through GPOS: no pair is kerned.
    ASSERT_TRUE(engine.LoadFontFile(mono, 0, Description(-48), kGlyphOutline));
    x = y = 0;
    EXPECT_FALSE(
        engine.AddKerning(engine.CharGlyphIndex(U'A'), engine.CharGlyphIndex(U'V'), &x, &y));
    EXPECT_EQ(x, 0);
}

TEST(GlyphEngine, SignatureAndChangeStampFollowTheFont) {
    QC_REQUIRE_FONT(path, "LiberationSans-Regular.ttf");
    GlyphEngine engine;
    ASSERT_TRUE(engine.LoadFontFile(path, 0, Description(-48), kGlyphOutline));
    const std::string s48 = engine.FontSignature();
    const int stamp = engine.ChangeStamp();
    ASSERT_TRUE(engine.SetHeight(-24));
    EXPECT_NE(engine.FontSignature(), s48);
    EXPECT_GT(engine.ChangeStamp(), stamp);
    ASSERT_TRUE(engine.SetHeight(-48));
    EXPECT_EQ(engine.FontSignature(), s48);
    engine.SetFlipY(true);
    EXPECT_NE(engine.FontSignature(), s48);
    ASSERT_TRUE(engine.LoadFontFile(path, 0, Description(-48), kGlyphAggGray8));
    EXPECT_NE(engine.FontSignature(), s48) << "the rendering kind is part of it";
}

TEST(GlyphEngine, RefusedHeightsKeepThePreviousFont) {
    QC_REQUIRE_FONT(path, "LiberationSans-Regular.ttf");
    GlyphEngine engine;
    LOGFONTW lf = Description(-48);
    SetWideField(lf.lfFaceName, "Liberation Sans");
    ASSERT_TRUE(engine.CreateFont(lf, kGlyphAggGray8));
    const std::string signature = engine.FontSignature();
    for (LONG h : {100000, -100000, 15001}) {
        lf.lfHeight = h;
        EXPECT_FALSE(engine.CreateFont(lf, kGlyphAggGray8)) << h;
        EXPECT_EQ(engine.FontSignature(), signature) << h;
    }
    EXPECT_FALSE(engine.SetHeight(-1e9));
    EXPECT_FALSE(engine.SetWidth(1e9));
    EXPECT_EQ(engine.FontSignature(), signature);
    // lfHeight 0: the default cell height.
    lf.lfHeight = 0;
    ASSERT_TRUE(engine.CreateFont(lf, kGlyphAggGray8));
    EXPECT_DOUBLE_EQ(engine.CurrentFont()->cellPixels, kDefaultCellHeight);
}

// A face with bitmaps only has no outline metrics (the callers then derive the decoration lines
// from the cell) and makes no glyphs: the engine draws outlines only.
TEST(GlyphEngine, BitmapOnlyFacesHaveNoOutlineMetricsAndNoGlyphs) {
    const auto file = qc::test::TestRoot() / "bitmap-only.bdf";
    qc::test::WriteFileBytes(file, "STARTFONT 2.1\n"
                                   "FONT -qc-bitmap-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
                                   "SIZE 8 75 75\n"
                                   "FONTBOUNDINGBOX 8 8 0 -1\n"
                                   "STARTPROPERTIES 2\n"
                                   "FONT_ASCENT 7\n"
                                   "FONT_DESCENT 1\n"
                                   "ENDPROPERTIES\n"
                                   "CHARS 1\n"
                                   "STARTCHAR A\n"
                                   "ENCODING 65\n"
                                   "SWIDTH 1000 0\n"
                                   "DWIDTH 8 0\n"
                                   "BBX 8 8 0 -1\n"
                                   "BITMAP\n"
                                   "18\n24\n42\n42\n7E\n42\n42\n00\n"
                                   "ENDCHAR\n"
                                   "ENDFONT\n");
    GlyphEngine engine;
    std::string error;
    ASSERT_TRUE(engine.LoadFontFile(file.string(), 0, Description(-8), kGlyphAggGray8, &error))
        << error;
    EXPECT_FALSE(engine.GetOutlineMetrics());
    EXPECT_NE(engine.CharGlyphIndex(U'A'), 0u);
    EXPECT_FALSE(engine.PrepareGlyph(U'A'));
    GlyphCache cache(engine);
    EXPECT_EQ(cache.Glyph(U'A'), nullptr);
}

// Every engine owns its FreeType objects: eight threads at once give the bytes one thread gives.
TEST(GlyphEngine, EightThreadsGiveTheSingleThreadGlyphBytes) {
    QC_REQUIRE_FONT(path, "DejaVuSans.ttf");
    const std::u16string text = u"The quick brown fox jumps over the lazy dog 0123456789";
    auto load = [&](GlyphRendering r) {
        GlyphEngine engine;
        engine.SetFlipY(true);
        LOGFONTW lf = Description(-40);
        SetWideField(lf.lfFaceName, "DejaVu Sans");
        std::string all;
        if (!engine.CreateFont(lf, r))
            return all;
        GlyphCache cache(engine);
        for (char16_t c : text)
            if (const GlyphRecord* g = cache.Glyph(c))
                all.append(reinterpret_cast<const char*>(g->data), g->data_size);
        return all;
    };
    for (GlyphRendering r : {kGlyphOutline, kGlyphAggGray8}) {
        const std::string reference = load(r);
        ASSERT_FALSE(reference.empty());
        std::vector<std::string> results(8);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < results.size(); ++i)
            threads.emplace_back([&, i] { results[i] = load(r); });
        for (auto& t : threads)
            t.join();
        for (const auto& result : results)
            EXPECT_EQ(result, reference) << r;
    }
}

} // namespace
} // namespace text
