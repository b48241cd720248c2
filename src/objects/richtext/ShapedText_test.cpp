// Shaped text: Arabic contextual forms and lam-alef, the Devanagari, Tamil and Hebrew cluster
// passes with their marks, deletion of clusters, script detection, and cluster shaping with the
// selected font.

#include <gtest/gtest.h>

#include "objects/richtext/ArabicForms.h"
#include "objects/richtext/ShapedText.h"
#include "platform/text/GlyphEngine.h"
#include "platform/text/Shaping.h"
#include "platform/text/TextTestFonts.h"

namespace richtext {
namespace {

bool Select(text::GlyphEngine& engine, const char* face) {
    LOGFONTW lf{};
    lf.lfHeight = -48;
    lf.lfWeight = FW_NORMAL;
    SetWideField(lf.lfFaceName, face);
    return engine.CreateFont(lf, text::kGlyphOutline) && engine.CurrentFont()->match.family == face;
}

std::string Hex(const std::u16string& s) {
    std::string out;
    char buf[8];
    for (char16_t c : s) {
        snprintf(buf, sizeof buf, "%04X ", unsigned(c));
        out += buf;
    }
    return out;
}

// A text built from `source`, then `appended` characters added one by one (each adding its
// script), with no font selected.
CShapedText Make(const std::u16string& source, const std::u16string& appended = {}) {
    CShapedText t(source);
    for (char16_t c : appended)
        t.AppendChar(c, false);
    return t;
}

TEST(ShapedText, DisplayTextOfTheTextsWithoutAFont) {
    struct Case {
        const char* name;
        std::u16string source;
        std::u16string appended;
        std::u16string display;
        bool clustered;
    };
    // clang-format off
    const Case cases[] = {
        {"latin only",              u"abc",                          u"", u"abc",                          false},
        {"lam alef",                u"\u0644\u0627",                 u"", u"\uFEFB\uFFFD",                 false},
        {"beh lam alef",            u"\u0628\u0644\u0627",           u"", u"\uFE91\uFEFC\uFFFD",           false},
        {"lam hamza-alef alone",    u"\u0644\u0623 ",                u"", u"\uFEF7\uFFFD ",                false},
        {"joins across marks",      u"\u0628\u064E\u0628\u064E\u0628", u"", u"\uFE91\u064E\uFE92\u064E\uFE90", false},
        {"alef does not join on",   u"\u0627\u0628",                 u"", u"\uFE8D\uFE8F",                 false},
        {"tatweel pulls a final",   u"\u0628\u0640",                 u"", u"\uFE91\u0640",                 false},
        {"arabic and hebrew",       u"\u0628\u0628",                 u"\u05E9", u"\u0628\u0628\u05E9",     false},
        {"deva mark first",         u"\u093F\u0915",                 u"", u"\u093F\u0915",                 false},
        {"deva mark after space",   u"\u0915 \u093F",                u"", u"\u0915 \u093F",                false},
        {"deva mark on a base",     u"\u0915\u093F",                 u"", u"\uF8FF\uFFFD",                 true},
        {"two marks on one base",   u"\u0915\u0947\u0902",           u"", u"\uF8FF\uFFFD\uFFFD",           true},
        {"hebrew resh and sheva",   u"\u05E8\u05B0",                 u"", u"\uF8FF\uFFFD",                 true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CShapedText t = Make(c.source, c.appended);
        EXPECT_EQ(Hex(t.displayText), Hex(c.display));
        EXPECT_EQ(t.displayText.size(), t.sourceText.size());
        EXPECT_EQ(!t.clusters.empty(), c.clustered);
        EXPECT_EQ(t.Rebuild(), c.clustered);
    }
}

TEST(ShapedText, AttachedMarksCarryTheirClassesAndHebrewTrailingMarks) {
    CShapedText deva(u"\u0915\u0947\u0902");
    ASSERT_EQ(deva.clusters.size(), 1u);
    const ShapedCluster* c = deva.FindCluster(0);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->count, 3u);
    ASSERT_EQ(c->glyphs.size(), 3u);
    EXPECT_EQ(c->glyphs[0].code, 0x0915u);
    EXPECT_EQ(c->glyphs[0].placement, kPlaceBase);
    EXPECT_EQ(c->glyphs[1].placement, 0xE002);
    EXPECT_EQ(c->glyphs[2].sourceIndex, 2u);
    EXPECT_EQ(deva.ClusterGlyphCount(0), 3u);
    EXPECT_EQ(deva.ClusterGlyphCount(1), 1u);

    // After resh or dalet the second entry is placed at the trailing edge.
    for (char16_t base : {u'\u05E8', u'\u05D3', u'\u05D1'}) {
        CShapedText hebrew(std::u16string{base, u'\u05B0'});
        const ShapedCluster* h = hebrew.FindCluster(0);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->glyphs[1].placement, base == u'\u05D1' ? 0xE005 : 0xE006);
    }
}

TEST(ShapedText, ScriptFlagsAddOnInsertionAndKeepTheFirstAfterDeletion) {
    CShapedText t(u"x");
    EXPECT_EQ(t.scriptFlags, 0u);
    EXPECT_FALSE(t.AddScriptOf(u'y'));
    t.AppendChar(u'\u0628', false);
    t.InsertChar(0, u'\u05E9', false);
    EXPECT_EQ(t.scriptFlags, kScriptArabic | kScriptHebrew);
    EXPECT_EQ(t.sourceText, u"\u05E9x\u0628");
    // Without clusters a deletion detects the scripts anew: only the first one counts.
    t.DeleteChar(1, false);
    EXPECT_EQ(t.scriptFlags, kScriptHebrew);
    EXPECT_EQ(t.sourceText, u"\u05E9\u0628");

    // A deferred insertion shows the source as it stands; a deferred append leaves the display.
    CShapedText d(u"\u0644");
    d.InsertChar(1, u'\u0627', true);
    EXPECT_EQ(d.displayText, u"\u0644\u0627");
    d.AppendChar(u'\u0628', true);
    EXPECT_EQ(d.displayText, u"\u0644\u0627");
    d.Rebuild();
    EXPECT_EQ(Hex(d.displayText), Hex(u"\uFEFB\uFFFD\uFE8F"));

    d.Clear();
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(d.GetLength(), 0u);
    EXPECT_EQ(d.scriptFlags, 0u);
    EXPECT_EQ(d.SafeCharAt(0), 0);
    EXPECT_EQ(d.SourceCharAt(5), 0);
}

class ShapedTextFont : public ::testing::Test {
protected:
    void Use(const char* file, const char* face) {
        if (text::test::TestFont(file).empty())
            GTEST_SKIP() << "test font not installed: " << file;
        ASSERT_TRUE(Select(m_engine, face));
    }
    CShapedText Shaped(const std::u16string& source) {
        CShapedText t;
        t.dc = &m_engine;
        for (char16_t c : source)
            t.AppendChar(c, true);
        t.Rebuild();
        return t;
    }
    std::vector<std::uint32_t> Codes(const ShapedCluster& c) {
        std::vector<std::uint32_t> codes;
        for (const auto& g : c.glyphs)
            codes.push_back(g.code);
        return codes;
    }
    std::vector<std::uint32_t> Expected(std::u16string_view span, size_t entries) {
        auto glyphs = text::ShapeCluster(m_engine, span);
        std::vector<std::uint32_t> codes;
        for (size_t i = 0; glyphs && i < glyphs->count; ++i)
            codes.push_back(kGlyphCodeBase + glyphs->indices[i]);
        while (codes.size() < entries)
            codes.push_back(kEmptyGlyph);
        return codes;
    }
    text::GlyphEngine m_engine;
};

TEST_F(ShapedTextFont, DevanagariConjunctIsOneClusterAndDeletesWhole) {
    Use("Lohit-Devanagari.ttf", "Lohit Devanagari");
    // A, then KA VIRAMA SSA I: the virama joins KA and SSA, the vowel sign I extends the cluster.
    const std::u16string source = u"\u0905\u0915\u094D\u0937\u093F";
    CShapedText t = Shaped(source);
    ASSERT_EQ(t.clusters.size(), 1u);
    const ShapedCluster* c = t.FindCluster(1);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->count, 4u);
    EXPECT_EQ(Codes(*c), Expected(std::u16string_view(source).substr(1), 4));
    for (const auto& g : c->glyphs)
        EXPECT_EQ(g.placement, kPlaceAdvance);
    EXPECT_EQ(Hex(t.displayText), Hex(u"\u0905\uF8FF\uFFFD\uFFFD\uFFFD"));
    // The layout steps over all of the cluster's glyphs, or one when the second is empty.
    EXPECT_EQ(t.ClusterGlyphCount(1), c->glyphs[1].code == kEmptyGlyph ? 1u : c->glyphs.size());
    EXPECT_EQ(t.ClusterGlyphCount(0), 1u);

    // Deleting where the cluster starts removes all of it.
    CShapedText whole = t;
    EXPECT_FALSE(whole.DeleteChar(1, false));
    EXPECT_EQ(whole.sourceText, u"\u0905");
    EXPECT_TRUE(whole.clusters.empty());
    // With the last-only flag only the character of the last entry goes.
    CShapedText last = t;
    EXPECT_TRUE(last.DeleteChar(1, true));
    EXPECT_EQ(last.sourceText, u"\u0905\u0915\u094D\u0937");
}

TEST_F(ShapedTextFont, DevanagariClusterRules) {
    Use("Lohit-Devanagari.ttf", "Lohit Devanagari");
    struct Case {
        const char* name;
        std::u16string source;
        size_t start;
        size_t count;
    };
    // clang-format off
    const Case cases[] = {
        {"ra virama ka",        u"\u0930\u094D\u0915",       0, 3},
        {"ra virama at end",    u"\u0930\u094D",             0, 2},
        {"ka virama ra",        u"\u0915\u094D\u0930",       0, 3},
        {"conjunct ra u",       u"\u0930\u0941",             0, 2},
        {"conjunct sha virama ra", u"\u0936\u094D\u0930",    0, 3},
        {"conjunct ha i anusvara", u"\u0939\u093F\u0902",    0, 3},
        {"virama after a latin", u"a\u094D\u0915",           1, 2},
        {"marks extend a cluster", u"\u0915\u094D\u0937\u093F\u0902", 0, 5},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CShapedText t = Shaped(c.source);
        const ShapedCluster* cluster = t.FindCluster(c.start);
        ASSERT_TRUE(cluster) << Hex(t.displayText);
        EXPECT_EQ(cluster->count, c.count);
        EXPECT_EQ(t.displayText.size(), t.sourceText.size());
        EXPECT_EQ(t.displayText[c.start], kClusterStart);
    }
    // A virama with nothing after it is shaped with no cluster: it is attached as a mark.
    CShapedText virama = Shaped(u"\u0915\u094D");
    ASSERT_TRUE(virama.FindCluster(0));
    EXPECT_EQ(virama.FindCluster(0)->glyphs[0].placement, kPlaceBase);
    EXPECT_EQ(virama.FindCluster(0)->glyphs[1].placement, 0xE003);
}

TEST_F(ShapedTextFont, TamilVowelSignCluster) {
    Use("Lohit-Tamil.ttf", "Lohit Tamil");
    // KA with the two-part vowel sign O, then NA.
    const std::u16string source = u"\u0B95\u0BCA\u0BA9";
    CShapedText t = Shaped(source);
    const ShapedCluster* c = t.FindCluster(0);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->count, 2u);
    EXPECT_EQ(Codes(*c), Expected(std::u16string_view(source).substr(0, 2), 2));
    EXPECT_GE(c->glyphs.size(), 2u);
    EXPECT_EQ(t.displayText.substr(0, 2), u"\uF8FF\uFFFD");
    EXPECT_EQ(t.displayText[2], u'\u0BA9');
    // A vowel sign that follows no Tamil character starts no cluster.
    EXPECT_EQ(Shaped(u"a\u0BCA").FindCluster(0), nullptr);
}

// The precomposed vav with holam is the font's own glyph of U+FB4B, looked up through the cmap
// (a glyph index of 0xFB4B would be some other glyph, or none).
TEST_F(ShapedTextFont, VavWithHolamIsTheFontsPrecomposedGlyph) {
    Use("DejaVuSans.ttf", "DejaVu Sans");
    CShapedText t = Shaped(u"\u05D5\u05B9");
    const ShapedCluster* c = t.FindCluster(0);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->glyphs.size(), 2u);
    const unsigned glyph = m_engine.CharGlyphIndex(0xFB4B);
    ASSERT_NE(glyph, 0u);
    EXPECT_EQ(c->glyphs[0].code, kGlyphCodeBase + glyph);
    EXPECT_EQ(c->glyphs[1].code, kEmptyGlyph);
    EXPECT_EQ(t.ClusterGlyphCount(0), 1u);
    // Without a font the holam is attached to the vav as a mark.
    CShapedText plain(u"\u05D5\u05B9");
    const ShapedCluster* p = plain.FindCluster(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->glyphs[0].code, 0x05D5u);
    EXPECT_EQ(p->glyphs[1].placement, 0xE007);
}

TEST_F(ShapedTextFont, ShapeClusterKeepsTwelveGlyphsAndRefreshesInPlace) {
    Use("Lohit-Devanagari.ttf", "Lohit Devanagari");
    CShapedText t;
    t.dc = &m_engine;
    t.sourceText = std::u16string(15, u'\u0915');
    t.ShapeCluster(0, 14, false);
    const ShapedCluster* c = t.FindCluster(0);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->count, 15u);
    ASSERT_EQ(c->glyphs.size(), 15u);
    EXPECT_EQ(c->glyphs[11].code, kGlyphCodeBase + m_engine.CharGlyphIndex(0x0915));
    EXPECT_EQ(c->glyphs[12].code, kEmptyGlyph);
    EXPECT_EQ(c->glyphs[14].sourceIndex, 14u);

    // A refresh rewrites the entries that exist and adds none.
    t.sourceText.replace(0, 1, u"\u0916");
    t.ShapeCluster(0, 14, true);
    EXPECT_EQ(t.FindCluster(0)->glyphs.size(), 15u);
    EXPECT_EQ(t.FindCluster(0)->glyphs[0].code, kGlyphCodeBase + m_engine.CharGlyphIndex(0x0916));

    // Without a font nothing changes; a lone surrogate shapes as the replacement character.
    CShapedText none(u"\u0915");
    none.sourceText = u"\u0915\u094D";
    none.ShapeCluster(0, 1, false);
    EXPECT_TRUE(none.clusters.empty());
    CShapedText lone;
    lone.dc = &m_engine;
    lone.sourceText = std::u16string(1, char16_t(0xD800));
    lone.ShapeCluster(0, 0, false);
    ASSERT_TRUE(lone.FindCluster(0));
    const unsigned replacement = m_engine.CharGlyphIndex(0xFFFD);
    EXPECT_EQ(lone.FindCluster(0)->glyphs[0].code,
              replacement >= 32 ? kGlyphCodeBase + replacement : 32u);
}

} // namespace
} // namespace richtext
