// Glyph runs: plain characters, composites of a cluster's glyphs with their placement classes,
// re-shaping of shaped clusters before loading, parts that draw nothing, and where each part is
// placed.

#include <gtest/gtest.h>

#include <thread>

#include "objects/richtext/GlyphRun.h"
#include "platform/text/TextTestFonts.h"

namespace richtext {
namespace {

class GlyphRunTest : public ::testing::Test {
protected:
    void Use(const char* file, const char* face) {
        if (text::test::TestFont(file).empty())
            GTEST_SKIP() << "test font not installed: " << file;
        LOGFONTW lf{};
        lf.lfHeight = -48;
        lf.lfWeight = FW_NORMAL;
        SetWideField(lf.lfFaceName, face);
        m_engine.SetFlipY(true);
        ASSERT_TRUE(m_engine.CreateFont(lf, text::kGlyphOutline));
        ASSERT_EQ(m_engine.CurrentFont()->match.family, face);
    }
    // The first vertex of what the cache's path adaptor replays.
    std::pair<double, double> FirstVertex() {
        double x = 0, y = 0;
        m_cache.PathAdaptor().rewind(0);
        m_cache.PathAdaptor().vertex(&x, &y);
        return {x, y};
    }
    text::GlyphEngine m_engine;
    text::GlyphCache m_cache{m_engine};
};

TEST_F(GlyphRunTest, PlainCharactersAndPrivateUseCharactersWithoutACluster) {
    Use("LiberationSans-Regular.ttf", "Liberation Sans");
    CShapedText text(u"g\uE123");
    GlyphRun run;
    run.container = &text;
    for (auto [code, index] : {std::pair<std::uint32_t, size_t>{u'g', 0}, {0xE123, 1}}) {
        LoadGlyphRun(run, m_cache, code, index);
        EXPECT_TRUE(run.parts.empty());
        EXPECT_EQ(run.mainGlyph, m_cache.Glyph(code));
        EXPECT_EQ(run.Width(), run.advanceX);
        EXPECT_EQ(run.Height(), run.advanceY);
    }
    LoadGlyphRun(run, m_cache, u'g', 0);
    ASSERT_TRUE(run.mainGlyph);
    EXPECT_GT(run.advanceX, 0);
    RECT bounds{};
    run.Bounds(bounds);
    EXPECT_EQ(bounds.left, run.mainGlyph->bounds.x1);
    EXPECT_EQ(bounds.bottom, run.mainGlyph->bounds.y2);

    // A character code and the glyph index with the same low bits are different glyphs.
    GlyphRun byIndex;
    byIndex.Reset(m_cache, kGlyphCodeBase + 0x41);
    run.Reset(m_cache, 0x41);
    ASSERT_TRUE(run.mainGlyph && byIndex.mainGlyph);
    EXPECT_NE(run.mainGlyph, byIndex.mainGlyph);
    EXPECT_EQ(byIndex.mainGlyph->glyph_index, 0x41u);

    // Placing a plain run draws its glyph where asked.
    LoadGlyphRun(run, m_cache, u'g', 0);
    EXPECT_EQ(PlaceGlyphRunPart(run, m_cache, 0, 0, 0), 0);
    const auto at0 = FirstVertex();
    PlaceGlyphRunPart(run, m_cache, 30, 40, 0);
    const auto at = FirstVertex();
    EXPECT_DOUBLE_EQ(at.first - at0.first, 30);
    EXPECT_DOUBLE_EQ(at.second - at0.second, 40);
}

TEST_F(GlyphRunTest, PartsThatDrawNothingStayAndAddNoAdvance) {
    Use("LiberationSans-Regular.ttf", "Liberation Sans");
    GlyphRun run;
    run.Reset(m_cache, u'A');
    const double width = run.Width();
    run.AddPart(m_cache, {kEmptyGlyph, kPlaceAdvance, 1});
    run.AddPart(m_cache, {0x0915, kPlaceAdvance, 2}); // not in the font
    ASSERT_EQ(run.parts.size(), 2u);
    for (size_t k = 1; k <= 2; ++k) {
        EXPECT_EQ(run.parts[k - 1].glyph, nullptr);
        EXPECT_EQ(run.parts[k - 1].type, 0);
        EXPECT_EQ(PlaceGlyphRunPart(run, m_cache, 0, 0, k), 0);
    }
    EXPECT_EQ(PlaceGlyphRunPart(run, m_cache, 0, 0, 9), 0);
    EXPECT_EQ(run.Width(), width);

    // A code the font lacks gives a run without glyph, advance or size.
    run.Reset(m_cache, 0x0915);
    EXPECT_EQ(run.mainGlyph, nullptr);
    EXPECT_EQ(run.Width(), 0);
    EXPECT_EQ(PlaceGlyphRunPart(run, m_cache, 5, 5, 0), 0);
}

TEST(GlyphRunPlacement, PartXByPlacementClass) {
    struct Case {
        PlacementClass type;
        double xValue;
        double expected;
    };
    // A run of advance 20 with a left extent of -4, drawn at base x 100.
    // clang-format off
    const Case cases[] = {
        {kPlaceAdvance,     0,  120},
        {kPlaceLeft,       -8,  100},
        {kPlaceRight,       8,  124},
        {kPlaceBase,        6,  124},
        {kPlaceAbove,       6,  120},
        {kPlaceBelow,       6,  120},
        {kPlaceCentred,     6,  107},
        {kPlaceCentredLow,  6,  107},
        {kPlaceTrailing,    6,  114},
        {kPlaceLeading,     6,  106},
        {kPlaceAbsolute,    6,    6},
        {0xE009,            6,    0},
        {0xE011,            6,    0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(GlyphRunPartX(c.type, 100, 20, -4, c.xValue), c.expected) << std::hex << c.type;
}

TEST_F(GlyphRunTest, AttachedMarksPlaceAroundTheirBase) {
    Use("Lohit-Devanagari.ttf", "Lohit Devanagari");
    // KA with the vowel sign I (drawn one width to the left) and the anusvara (over the base).
    CShapedText text(u"\u0915\u093F\u0902");
    ASSERT_NE(text.FindCluster(0), nullptr);
    GlyphRun run;
    run.container = &text;
    LoadGlyphRun(run, m_cache, kClusterStart, 0);
    const text::GlyphRecord* ka = m_cache.Glyph(0x0915);
    const text::GlyphRecord* i = m_cache.Glyph(0x093F);
    const text::GlyphRecord* anusvara = m_cache.Glyph(0x0902);
    ASSERT_TRUE(ka && i && anusvara);
    EXPECT_EQ(run.mainGlyph, ka);
    ASSERT_EQ(run.parts.size(), 3u);
    EXPECT_EQ(run.parts[0].x, ka->bounds.x2 - ka->bounds.x1);
    EXPECT_EQ(run.parts[1].x, -i->advance_x);
    EXPECT_EQ(run.parts[2].y, anusvara->advance_y);
    EXPECT_EQ(run.left, -i->advance_x);
    EXPECT_EQ(run.right, ka->bounds.x2 - ka->bounds.x1);
    EXPECT_EQ(run.leftRounded, int(std::lround(run.left)));
    EXPECT_DOUBLE_EQ(run.Width(), run.right - run.left + ka->advance_x);
    RECT bounds{};
    run.Bounds(bounds);
    EXPECT_EQ(bounds.left, ka->bounds.x1 + run.leftRounded);
    EXPECT_EQ(bounds.right, ka->bounds.x2 + run.rightRounded);

    // The base is drawn moved by the left extent; the anusvara over the base's advance, at y 0.
    m_cache.InitEmbeddedAdaptors(ka, 0, 0);
    const auto base0 = FirstVertex();
    PlaceGlyphRunPart(run, m_cache, 50, 10, 0);
    const auto base = FirstVertex();
    EXPECT_DOUBLE_EQ(base.first - base0.first, 50 - run.left);
    EXPECT_DOUBLE_EQ(base.second - base0.second, 10);
    m_cache.InitEmbeddedAdaptors(anusvara, 0, 0);
    const auto mark0 = FirstVertex();
    EXPECT_EQ(PlaceGlyphRunPart(run, m_cache, 50, 10, 3), 0);
    const auto mark = FirstVertex();
    EXPECT_DOUBLE_EQ(mark.first - mark0.first, 50 + run.advanceX);
    EXPECT_DOUBLE_EQ(mark.second - mark0.second, 0);
}

// A shaped cluster follows the font selected now: loading it shapes its characters again.
TEST_F(GlyphRunTest, ShapedClustersAreShapedAgainBeforeLoading) {
    Use("Lohit-Devanagari.ttf", "Lohit Devanagari");
    CShapedText text;
    text.dc = &m_engine;
    text.sourceText = u"\u0915\u094D\u0937";
    text.scriptFlags = kScriptDevanagari;
    ASSERT_TRUE(text.Rebuild());
    const std::vector<ClusterGlyph> shaped = text.FindCluster(0)->glyphs;
    // Stale glyph indices, as after a font change.
    for (auto& g : text.clusters[0].glyphs)
        if (g.code != kEmptyGlyph)
            g.code = kGlyphCodeBase + 3;
    GlyphRun run;
    run.container = &text;
    LoadGlyphRun(run, m_cache, kClusterStart, 0);
    EXPECT_EQ(text.FindCluster(0)->glyphs[0].code, shaped[0].code);
    ASSERT_TRUE(run.mainGlyph);
    EXPECT_EQ(run.mainGlyph->glyph_index, shaped[0].code - kGlyphCodeBase);
    ASSERT_EQ(run.parts.size(), shaped.size());
    // Each shaped glyph advances the pen by its own advance.
    double advance = 0;
    for (size_t k = 1; k <= run.parts.size(); ++k)
        advance += PlaceGlyphRunPart(run, m_cache, 0, 0, k);
    double expected = 0;
    for (const auto& part : run.parts)
        if (part.glyph)
            expected += part.glyph->advance_x;
    EXPECT_EQ(advance, expected);
    EXPECT_GT(advance, 0);
}

// Text objects render on several preparing threads, each with its own engine: eight threads
// shaping and loading the same text at once get the bytes that one thread gets.
TEST(GlyphRunThreads, EightThreadsLoadTheSingleThreadGlyphBytes) {
    if (text::test::TestFont("Lohit-Devanagari.ttf").empty())
        GTEST_SKIP() << "test font not installed";
    const std::u16string source = u"\u0905\u0915\u094D\u0937\u093F \u0930\u094D\u0915 abc";
    auto load = [&] {
        text::GlyphEngine engine;
        LOGFONTW lf{};
        lf.lfHeight = -40;
        lf.lfWeight = FW_NORMAL;
        SetWideField(lf.lfFaceName, "Lohit Devanagari");
        std::string bytes;
        if (!engine.CreateFont(lf, text::kGlyphAggGray8))
            return bytes;
        text::GlyphCache cache(engine);
        CShapedText shaped;
        shaped.dc = &engine;
        for (char16_t c : source)
            shaped.AppendChar(c, true);
        shaped.Rebuild();
        GlyphRun run;
        run.container = &shaped;
        for (size_t i = 0; i < shaped.GetLength(); ++i) {
            LoadGlyphRun(run, cache, shaped.SafeCharAt(i), i);
            if (run.mainGlyph)
                bytes.append(reinterpret_cast<const char*>(run.mainGlyph->data),
                             run.mainGlyph->data_size);
            for (const GlyphRunPart& part : run.parts)
                if (part.glyph)
                    bytes.append(reinterpret_cast<const char*>(part.glyph->data),
                                 part.glyph->data_size);
        }
        return bytes;
    };
    const std::string reference = load();
    ASSERT_FALSE(reference.empty());
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = load(); });
    for (auto& t : threads)
        t.join();
    for (const auto& result : results)
        EXPECT_EQ(result, reference);
}

} // namespace
} // namespace richtext
