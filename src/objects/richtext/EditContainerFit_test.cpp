// Fitting texts to their design box, the flow-setting commands, and the vertical alignment and
// scale commands, on texts in a 24-pixel monospaced font.

#include <gtest/gtest.h>

#include <cmath>

#include "base/fonts/FontFamilyDesc.h"
#include "objects/richtext/EditContainer.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "platform/text/GlyphEngine.h"

namespace richtext {
namespace {

using test::Mono40;
using test::SetUpText;

// The flow code packs two settings into one number: the hundreds carry the line mode and the rest
// the overflow mode. The default 2 is line mode 0 with overflow mode 2; 102 is the same overflow
// mode with line mode 1.
typeParagraph Para(int flowCode = 2) {
    typeParagraph p;
    p.flowCode = flowCode;
    return p;
}

TEST(RichTextFit, WidthStepsAThirdOfTheWayAndStops) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    SetUpText(engine, u"abcdefgh", Mono40(), Para(), 96, 400);
    engine.RecalcLayout(LayoutRequest{});
    // The halving has to come out even: with an odd extent the ratio is not exactly 0.5 and misses
    // the 1e-9 tolerance below.
    engine.m_designWidth = engine.m_textExtent.right / 2;
    engine.FitTextToWidth();
    ASSERT_FALSE(engine.m_fitSteps.empty());
    // The target ratio is 0.5 and a step covers a third of the gap between 1 and that ratio: 1 -
    // (1 - 0.5) / 3 = 0.8333.
    EXPECT_NEAR(engine.m_fitSteps[0], 1 - 0.5 / 3, 1e-9);
    EXPECT_LE(engine.m_fitSteps.size(), size_t(CEditContainer::kFitIterations));
    // Partial steps come near the target without landing on it, and their number is capped, so 5 %
    // above the design width is accepted.
    EXPECT_LE(engine.m_textExtent.right, engine.m_designWidth * 1.05);

    CEditContainer near;
    SetUpText(near, u"abcdefgh", Mono40(), Para(), 400, 400);
    near.RecalcLayout(LayoutRequest{});
    near.m_designWidth = int(near.m_textExtent.right * 0.995);
    near.FitTextToWidth();
    EXPECT_EQ(near.m_fitSteps.size(), 1u) << "within 1 %: one step";

    CEditContainer tiny;
    // A box of one unit drives the height towards zero. It must stop at 1 or more, because a
    // LOGFONT height of 0 asks for the default size.
    SetUpText(tiny, u"abc", Mono40(), Para(), 1, 1);
    tiny.RecalcLayout(LayoutRequest{});
    tiny.FitTextToHeight();
    EXPECT_LE(tiny.m_fitSteps.size(), size_t(CEditContainer::kFitIterations));
    EXPECT_GE(std::abs(tiny.GetFont(tiny.CharAt(0).baseFontKey).lfHeight), 1);
    // In a LOGFONT a negative height measures the character and a positive one the cell, so a
    // changed sign would change what the size means.
    EXPECT_LT(tiny.GetFont(tiny.CharAt(0).baseFontKey).lfHeight, 0) << "the sign stays";

    CEditContainer box;
    SetUpText(box, u"abc", Mono40(), Para(), 1, 1);
    box.RecalcLayout(LayoutRequest{});
    box.FitTextToBox();
    EXPECT_LE(box.m_fitSteps.size(), size_t(CEditContainer::kBoxFitIterations));
    EXPECT_EQ(box.m_verticalAlign, kVAlignCenter);

    CEditContainer empty;
    // Nothing was set up here, so there is no text to measure and no step may be recorded.
    empty.FitTextToBox();
    EXPECT_TRUE(empty.m_fitSteps.empty());
}

TEST(RichTextFlow, OverflowLineModeAndAll) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    SetUpText(engine, u"ab\rcd", Mono40(), Para(102), 400, 400);
    // The break is at index 2, so index 3 is the first character of the second paragraph.
    engine.MoveCaret(0, 3, false);
    engine.SetOverflowMode(3, -1, false);
    EXPECT_EQ(engine.ParagraphAt(0).flowCode, 102);
    EXPECT_EQ(engine.ParagraphAt(3).flowCode, 103) << "the paragraph after the break";
    // Only the hundreds are replaced: 102 becomes 2 and the overflow mode stays.
    engine.SetLineMode(0, 0, false);
    EXPECT_EQ(engine.ParagraphAt(0).flowCode, 2);

    CEditContainer two;
    SetUpText(two, u"a\rb", Mono40(), Para(2), 400, 400);
    typeParagraph other = Para(1);
    other.leftIndent = 7;
    // Character records refer to paragraphs by key, so giving "b" its own settings takes a new
    // table entry and its key in the record.
    two.CharAt(2).paragraphKey = two.AddParagraph(other);
    // With false the line mode is the part that is set. Each paragraph keeps its own overflow mode
    // and indent: 2 becomes 102, 1 becomes 101.
    two.SetFlowPartForAll(false, 1);
    EXPECT_EQ(two.ParagraphAt(0).flowCode, 102);
    EXPECT_EQ(two.ParagraphAt(2).flowCode, 101);
    EXPECT_EQ(two.ParagraphAt(2).leftIndent, 7);
}

TEST(RichTextCommands, AlignmentAndScaleWithoutEffect) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    SetUpText(engine, u"ab", Mono40(), Para(), 400, 400);
    const auto undo = engine.m_undo.size();
    const int pass = engine.m_layoutPass;
    // Setting the value already in force must cost neither an undo entry nor a layout pass.
    engine.SetVerticalAlignment(engine.m_verticalAlign, true);
    EXPECT_EQ(engine.m_undo.size(), undo);
    EXPECT_EQ(engine.m_layoutPass, pass);

    CEditContainer empty;
    SetUpText(empty, u"", Mono40(), Para(), 400, 400);
    const typeCharProperties before = empty.m_curStyle;
    const auto fontKey = empty.m_curFontKey;
    // With no characters to scale, the command must leave the style for the next typed text alone.
    empty.SetScale(2.0f, -1, true, true);
    EXPECT_EQ(empty.m_curStyle.heightScale, before.heightScale);
    EXPECT_EQ(empty.m_curFontKey, fontKey);

    // Unlike the scale, the script does reach the current font of an empty text: -40 is halved to
    // -20, and script 0 brings -40 back.
    empty.SetScript(1, -1, false);
    EXPECT_EQ(empty.GetFont(empty.m_curFontKey).lfHeight, -20);
    empty.SetScript(0, -1, false);
    EXPECT_EQ(empty.GetFont(empty.m_curFontKey).lfHeight, -40) << "the unscaled height";
    engine.CharAt(0).selected = 1;
    // Here -2 limits the command to selected records, so the unselected second character keeps
    // script 0.
    engine.SetScript(1, -2, false);
    EXPECT_EQ(engine.CharAt(0).script, 1);
    EXPECT_EQ(engine.CharAt(1).script, 0);
}

} // namespace
} // namespace richtext

namespace richtext {
namespace {

// Installed families, listed in this order.
class Families : public qc::fonts::IFontEnumerator {
public:
    std::vector<std::string> names{"Liberation Sans", "Lohit Devanagari"};
    void EnumFamilies(const qc::fonts::FontEnumCallback& callback) override {
        for (const auto& n : names)
            callback(Face(n));
    }
    // Any family name asked for gets one regular face, whether or not it is in the list above.
    void EnumFaces(const LOGFONTW& d, const qc::fonts::FontEnumCallback& callback) override {
        callback(Face(GetWideField(d.lfFaceName)));
    }
    static qc::fonts::FontEnumResult Face(const std::string& name) {
        qc::fonts::FontEnumResult r{};
        SetWideField(r.elf.elfLogFont.lfFaceName, name);
        SetWideField(r.elf.elfStyle, "Regular");
        r.elf.elfLogFont.lfWeight = 400;
        r.elf.elfLogFont.lfCharSet = 1;
        r.fontType = TRUETYPE_FONTTYPE;
        return r;
    }
};

TEST(RichTextCoverage, RunsAndFallbackFonts) {
    QC_REQUIRE_LIBERATION();
    text::GlyphEngine font;
    ASSERT_TRUE(font.CreateFont(test::TestFontOf(u"Liberation Sans", -30), text::kGlyphOutline));
    std::vector<TextRun> runs;
    // The return value tells only whether something is uncovered; covered text is listed as well,
    // here as 100, 100 and 50 characters.
    EXPECT_FALSE(FindUncoveredTextRuns(font, std::u16string(250, u'x'), &runs));
    ASSERT_EQ(runs.size(), 3u) << "one run per chunk of at most 100";
    EXPECT_EQ(runs[2].end - runs[2].start, 50u);

    runs.clear();
    EXPECT_TRUE(FindUncoveredTextRuns(font, u"\u0928\u092E\u0938\u094D\u0924\u0947", &runs));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].uncovered);

    qc::fonts::CFontFamilyDesc list;
    Families enumerator;
    list.EnumFontFamiliesW(enumerator);
    const RichTextServices saved = GetRichTextServices();
    RichTextServices services = saved;
    services.FontList = [&list] { return &list; };
    SetRichTextServices(services);
    CEditContainer engine;
    SetUpText(engine, u"ab", test::TestFontOf(u"Liberation Sans", -30), Para(), 400, 400);
    engine.RecalcLayout(LayoutRequest{});
    ASSERT_TRUE(engine.HasRenderContext());
    // The caret stands after "ab", so the six pasted code units take indexes 2 to 7 and the caret
    // ends at 8.
    engine.m_caretIndex = 2;
    engine.PastePlainText(u"\u0928\u092E\u0938\u094D\u0924\u0947");
    SetRichTextServices(saved);
    ASSERT_EQ(engine.GetLength(), 8);
    // Index 4 lies inside the pasted text, which needs the fallback family; index 0 must keep its
    // font.
    EXPECT_EQ(FaceNameOf(engine.GetFont(engine.CharAt(4).baseFontKey)), u"Lohit Devanagari");
    EXPECT_EQ(FaceNameOf(engine.GetFont(engine.CharAt(0).baseFontKey)), u"Liberation Sans");
    EXPECT_EQ(engine.m_caretIndex, 8);
}

} // namespace
} // namespace richtext
