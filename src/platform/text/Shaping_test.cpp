// Cluster shaping and script coverage: visual order, the twelve-glyph buffer, lone surrogates,
// script runs, and covered and uncovered runs per font.

#include <gtest/gtest.h>

#include "platform/text/GlyphEngine.h"
#include "platform/text/Shaping.h"
#include "platform/text/TextTestFonts.h"

namespace text {
namespace {

// The negative lfHeight asks for an em of 48 pixels, not a cell height (GDI's rule). Comparing the
// matched family turns a substituted font into a failure, because the glyph counts and coverage
// expected below hold for the named face.
bool Select(GlyphEngine& engine, const char* face) {
    LOGFONTW lf{};
    lf.lfHeight = -48;
    lf.lfWeight = FW_NORMAL;
    SetWideField(lf.lfFaceName, face);
    return engine.CreateFont(lf, kGlyphOutline) && engine.CurrentFont()->match.family == face;
}

TEST(Shaping, ClusterGlyphsInVisualOrderAtMostTwelve) {
    QC_REQUIRE_FONT(lohit, "Lohit-Devanagari.ttf");
    GlyphEngine engine;
    ASSERT_TRUE(Select(engine, "Lohit Devanagari"));
    // KA VIRAMA SSA I: the conjunct KSSA and the vowel sign I, which is drawn before it.
    auto glyphs = ShapeCluster(engine, u"\u0915\u094D\u0937\u093F");
    ASSERT_TRUE(glyphs);
    // Four characters give two glyphs: the first three merge into one conjunct, and the vowel sign
    // keeps its own.
    ASSERT_EQ(glyphs->count, 2u);
    // KA I: the vowel sign stands left of the consonant it follows in the text.
    auto ki = ShapeCluster(engine, u"\u0915\u093F");
    auto ka = ShapeCluster(engine, u"\u0915");
    ASSERT_TRUE(ki && ka);
    ASSERT_EQ(ki->count, 2u);
    // In text order the consonant would be at index 0; finding it at 1 shows that the glyphs come
    // in visual order.
    EXPECT_EQ(ki->indices[1], ka->indices[0]);

    // Fifteen consonants that do not join would need fifteen glyphs; shaping still succeeds and
    // stops at the limit.
    auto many = ShapeCluster(engine, u"\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915"
                                     u"\u0915\u0915\u0915\u0915\u0915\u0915");
    ASSERT_TRUE(many);
    EXPECT_EQ(many->count, kMaxClusterGlyphs);

    EXPECT_FALSE(ShapeCluster(engine, u""));
    GlyphEngine none;
    EXPECT_FALSE(ShapeCluster(none, u"\u0915"));
}

TEST(Shaping, LoneSurrogatesShapeAsTheReplacementCharacter) {
    QC_REQUIRE_FONT(dejavu, "DejaVuSans.ttf");
    GlyphEngine engine;
    ASSERT_TRUE(Select(engine, "DejaVu Sans"));
    auto replacement = ShapeCluster(engine, u"a\uFFFDb");
    ASSERT_TRUE(replacement && replacement->count == 3);
    // The literals are split after the surrogate because a hex escape takes every hex digit that
    // follows, so "b" would become part of the number.
    for (std::u16string text : {std::u16string(u"a\xD800"
                                               u"b"),
                                std::u16string(u"a\xDC00"
                                               u"b")}) {
        auto lone = ShapeCluster(engine, text);
        ASSERT_TRUE(lone);
        // Three glyphs mean that the surrogate was replaced alone and did not swallow the "b"
        // after it.
        ASSERT_EQ(lone->count, 3u);
        EXPECT_EQ(lone->indices[1], replacement->indices[1]);
    }
}

TEST(Shaping, ScriptRunsTakeNeutralCharactersIntoTheirRun) {
    // Ranges are half-open and count UTF-16 units, so the emoji takes two. runs and rtl run in
    // parallel, one entry per expected run.
    struct Case {
        std::u16string text;
        std::vector<std::pair<size_t, size_t>> runs;
        std::vector<bool> rtl;
    };
    // clang-format off
    const Case cases[] = {
        {u"abc", {{0, 3}}, {false}},
        {u"", {}, {}},
        {u"12 ", {{0, 3}}, {false}},
        {u" abc \u05D0\u05D1 x", {{0, 5}, {5, 8}, {8, 9}}, {false, true, false}},
        {u"\u0915\u094D\u0937", {{0, 3}}, {false}},
        {u"a\U0001F600b", {{0, 4}}, {false}},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto runs = ItemizeScripts(c.text);
        // Has to stop the test on a mismatch, since the loop indexes the expected vectors by the
        // actual count.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].start, c.runs[i].first);
            EXPECT_EQ(runs[i].end, c.runs[i].second);
            EXPECT_EQ(runs[i].rightToLeft, c.rtl[i]);
        }
    }
}

TEST(Shaping, UncoveredRunsPerFont) {
    QC_REQUIRE_FONT(liberation, "LiberationSans-Regular.ttf");
    QC_REQUIRE_FONT(lohit, "Lohit-Devanagari.ttf");
    GlyphEngine latin, deva;
    ASSERT_TRUE(Select(latin, "Liberation Sans"));
    ASSERT_TRUE(Select(deva, "Lohit Devanagari"));
    EXPECT_TRUE(FindUncoveredRuns(latin, u"abc").empty());
    auto runs = FindUncoveredRuns(latin, u"\u0905");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].start, 0u);
    EXPECT_EQ(runs[0].end, 1u);
    EXPECT_TRUE(FindUncoveredRuns(deva, u"\u0905").empty());
    // The space at 5 joins the uncovered run before it, while the one at 2 stays with the covered
    // text, hence 3 to 6.
    runs = FindUncoveredRuns(latin, u"ab \u0905\u0906 cd");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].start, 3u);
    EXPECT_EQ(runs[0].end, 6u);
    GlyphEngine none;
    EXPECT_EQ(FindUncoveredRuns(none, u"abc").size(), 1u) << "without a font nothing is covered";
}

} // namespace
} // namespace text
