// The engine's model: new characters from the current style, derived render fonts, case and
// script flags, paragraph keys and alignment, break characters, the per-index accessors with their
// fall-backs, and the small text helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/fonts/FontFamilyDesc.h"
#include "objects/richtext/EditContainer.h"

namespace richtext {
namespace {

// Feeds the text one UTF-16 unit at a time, so a surrogate pair would arrive as two separate
// inserts. The tests pass only single-unit characters here.
void Type(CEditContainer& engine, std::u16string_view text) {
    for (char16_t c : text)
        engine.InsertCharWithCurrentStyle(c, -1, -1, false);
}

std::u16string Face(const LOGFONTW& font) {
    return FaceNameOf(font);
}

TEST(EditContainerModel, NewEngineAndTypedCharacter) {
    CEditContainer engine;
    EXPECT_EQ(engine.GetType(), "ZarnikEditContainer");
    EXPECT_EQ(engine.GetKindFlags() & kEditContainerKindFlags, kEditContainerKindFlags);
    EXPECT_EQ(engine.GetLength(), 0);
    EXPECT_EQ(engine.m_caretIndex, 0);
    EXPECT_EQ(engine.m_caretX, 0);
    EXPECT_EQ(engine.m_caretY, 0);
    EXPECT_EQ(engine.m_verticalAlign, kVAlignTop);
    EXPECT_EQ(engine.m_glyphRendering, 2);

    Type(engine, u"a");
    const typeCharProperties& r = engine.CharAt(0);
    EXPECT_EQ(r.textColor.Word(), 0xFFFFFFFFu);
    EXPECT_EQ(r.backColor.a, 0);
    EXPECT_EQ(r.outlineWidth, 1);
    EXPECT_EQ(r.outlineColor.Word(), 0u);
    EXPECT_EQ(r.heightScale, 1.0f);
    EXPECT_EQ(r.widthScale, 1.0f);
    const LOGFONTW render = engine.GetFont(r.fontKey);
    EXPECT_EQ(Face(render), u"Arial");
    EXPECT_EQ(render.lfHeight, 48);
    EXPECT_EQ(engine.GetParagraph(r.paragraphKey), typeParagraph{});
    // The string joins nine fields with slashes. A default paragraph is zero except for the sixth
    // field, 2, and the eighth, 1, so a changed default shows up here.
    EXPECT_EQ(ParagraphString(engine.GetParagraph(r.paragraphKey)), u"0/0/0/0/0/2/0/1/0");
}

// One installed family, which stands in for every missing face.
class OneFamily : public qc::fonts::IFontEnumerator {
public:
    void EnumFamilies(const qc::fonts::FontEnumCallback& callback) override { callback(Face()); }
    void EnumFaces(const LOGFONTW&, const qc::fonts::FontEnumCallback& callback) override {
        callback(Face());
    }
    // The result is zeroed first, so fields not set below read as 0. Both enumerations hand out
    // this same face, whatever font is asked about.
    static qc::fonts::FontEnumResult Face() {
        qc::fonts::FontEnumResult r{};
        SetWideField(r.elf.elfLogFont.lfFaceName, "Liberation Sans");
        SetWideField(r.elf.elfStyle, "Regular");
        r.elf.elfLogFont.lfWeight = 400;
        r.fontType = TRUETYPE_FONTTYPE;
        return r;
    }
};

// The default face is Arial when no services are set; here the substitution callback answers every
// request with Liberation Sans, and the engine has to take that name over. The height of 48 must
// survive the substitution.
TEST(EditContainerModel, DefaultFontResolvedAgainstInstalledFonts) {
    qc::fonts::CFontFamilyDesc list;
    list.m_Substitution = [](const LOGFONTW&) {
        return qc::fonts::FontSubstitute{"Liberation Sans", true};
    };
    OneFamily enumerator;
    list.EnumFontFamiliesW(enumerator);
    // The first callback captures the local font list by reference, so these services may not
    // outlive this test's scope.
    SetRichTextServices(
        {[&list] { return &list; }, [] { return 49321u; }, nullptr, nullptr, nullptr});
    CEditContainer engine;
    engine.RegisterTextClipboardFormat();
    // Clearing the services before the checks drops the reference to the local list. It also shows
    // that the resolved face and the clipboard id are kept by the engine and not asked for again.
    SetRichTextServices({});
    EXPECT_EQ(Face(engine.GetFont(engine.m_curBaseFontKey)), u"Liberation Sans");
    EXPECT_EQ(engine.m_curFont.lfHeight, 48);
    EXPECT_EQ(engine.GetClipboardFormat(), 49321u);
}

TEST(EditContainerModel, StartIndentOfEmptyText) {
    CEditContainer engine;
    typeParagraph p;
    p.leftIndent = 7;
    p.rightIndent = 11;
    p.spaceBefore = 5;
    p.rightToLeft = 1;
    // Index -1 addresses the current style instead of a character. With no text, that is the
    // paragraph ResetText places the caret by: right to left takes the right indent, 11, as the
    // start, and the space before gives y = 5.
    engine.SetParagraphAt(-1, p);
    engine.ResetText();
    EXPECT_EQ(engine.m_caretX, 11);
    EXPECT_EQ(engine.m_caretY, 5);
}

TEST(EditContainerModel, CaseFlagsChangeOnlyWhatIsShown) {
    CEditContainer engine;
    Type(engine, u"abc");
    for (int i = 0; i < 3; ++i) {
        engine.SetLowerCaseAt(i, true);
        engine.SetUpperCaseAt(i, true);
        // The two case flags exclude each other: setting upper case has to clear the lower-case
        // flag set one line earlier. The end of the test checks the opposite direction.
        EXPECT_EQ(engine.CharAt(i).lowerCase, 0);
    }
    std::u16string shown;
    for (int i = 0; i < 3; ++i)
        shown += engine.DisplayCharAt(i);
    EXPECT_EQ(shown, u"ABC");
    // Case is applied only when a character is shown, so the stored text stays as typed and
    // clearing the flag can bring it back.
    EXPECT_EQ(engine.GetSourceText(), u"abc");
    engine.SetLowerCaseAt(0, true);
    EXPECT_EQ(engine.CharAt(0).upperCase, 0);
}

TEST(EditContainerModel, RenderFontFollowsStyleFields) {
    CEditContainer engine;
    Type(engine, u"x");
    engine.SetScriptAt(0, 1);
    // A raised or lowered script halves the render font: 48 becomes 24. The base font keeps its
    // 48.
    EXPECT_EQ(engine.GetFont(engine.CharAt(0).fontKey).lfHeight, 24);
    // Script goes back to normal first, so the later heights scale from 48: a factor of 1.5 gives
    // 72, and the upper limit gives 4800, which is a factor of 100.
    engine.SetScriptAt(0, 0);
    engine.SetBoldAt(0, true);
    engine.SetItalicAt(0, true);
    LOGFONTW f = engine.GetFont(engine.CharAt(0).fontKey);
    EXPECT_EQ(f.lfWeight, 800);
    EXPECT_EQ(f.lfItalic, 1);
    engine.SetScaleAt(0, true, 1.5f);
    EXPECT_EQ(engine.GetFont(engine.CharAt(0).fontKey).lfHeight, 72);
    // Sizes stay defined whatever scale is asked for.
    engine.SetScaleAt(0, true, 1e30f);
    EXPECT_EQ(engine.CharAt(0).heightScale, kMaxScale);
    EXPECT_EQ(engine.GetFont(engine.CharAt(0).fontKey).lfHeight, 4800);
    engine.SetScaleAt(0, true, -1.0f);
    EXPECT_EQ(engine.CharAt(0).heightScale, kMinScale);
    typeCharProperties nan = engine.CharAt(0);
    // The value is written straight into a copy of the record, past the clamping in SetScaleAt.
    // RenderFontOf must therefore cope with NaN by itself, and yields the unscaled 48.
    nan.heightScale = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(engine.RenderFontOf(nan).lfHeight, 48);
    // The current style keeps its render font too.
    engine.SetScriptAt(-1, -1);
    EXPECT_EQ(engine.m_curFont.lfHeight, 24);
    EXPECT_EQ(engine.FontHeightAt(-1), 48); // the base font of a sub- or superscript
}

// Only stored values 1 and 2 trade places in a right-to-left paragraph; 0, 3 and 4 mean the same
// in both directions. Without the flag the stored value comes back unchanged.
TEST(EditContainerModel, RightToLeftSwapsLeftAndRight) {
    struct Case {
        std::uint8_t stored;
        int effective;
    } cases[] = {{1, 2}, {2, 1}, {3, 3}, {4, 4}, {0, 0}};
    for (const Case& c : cases) {
        typeParagraph p;
        p.alignment = c.stored;
        p.rightToLeft = 1;
        // The cast makes a failure print a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(EffectiveAlignment(p), c.effective) << int(c.stored);
        p.rightToLeft = 0;
        EXPECT_EQ(EffectiveAlignment(p), c.stored);
    }
}

TEST(EditContainerModel, SpreadParagraphKeyAfterJoin) {
    CEditContainer engine;
    Type(engine, u"ab\rcd\ref");
    typeParagraph second;
    second.alignment = 3;
    // Index 3 lies in the middle paragraph, "cd" with its break at 5. The whole paragraph takes
    // the new key, its break included, while "ef" from index 6 keeps the first one.
    engine.SetParagraphAt(3, second);
    const std::uint32_t firstKey = engine.CharAt(0).paragraphKey;
    const std::uint32_t secondKey = engine.CharAt(3).paragraphKey;
    ASSERT_NE(firstKey, secondKey);
    EXPECT_EQ(engine.CharAt(5).paragraphKey, secondKey);
    EXPECT_EQ(engine.CharAt(6).paragraphKey, firstKey);
    // Deleting the break joins "ab" and "cd", which still carry different keys. Spreading from
    // index 2 copies the key of the character before it up to and including the next break, now at
    // index 4.
    engine.DeleteCharAt(2); // "abcd\ref"
    engine.SpreadParagraphKey(2);
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(engine.CharAt(i).paragraphKey, firstKey) << i;
    // Nothing happens at a paragraph start or outside the text.
    engine.SetParagraphAt(5, second);
    engine.SpreadParagraphKey(5);
    engine.SpreadParagraphKey(0);
    engine.SpreadParagraphKey(99);
    EXPECT_EQ(engine.CharAt(5).paragraphKey, secondKey);
}

TEST(EditContainerModel, BreakAndBlankCharacters) {
    CEditContainer engine;
    std::u16string all;
    // Codes 2 to 8 are swapped for a plain letter, since the engine does not store separators as
    // typed. One unit per code keeps the text the same length as the loop's range, 1 to 127.
    for (char16_t c = 1; c < 0x80; ++c)
        all += (c >= 2 && c <= 8) ? u'x' : c;
    Type(engine, all);
    for (int i = 0; i < engine.GetLength(); ++i) {
        const char16_t c = engine.GetSourceText()[size_t(i)];
        // Line feed and carriage return break words but are not blanks; only tab and space are
        // both.
        EXPECT_EQ(engine.IsWordBreakAt(i), c == 9 || c == 10 || c == 13 || c == 32) << int(c);
        EXPECT_EQ(engine.IsBlankAt(i), c == 9 || c == 32) << int(c);
    }
    EXPECT_FALSE(engine.IsWordBreakAt(-1));
    EXPECT_FALSE(engine.IsBlankAt(engine.GetLength()));
}

TEST(EditContainerModel, SeparatorsAndLoneSurrogatesNeverEnter) {
    CEditContainer engine;
    // Each separator becomes one U+FFFD instead of being dropped, so indices stay in step with the
    // input. The hex escape ends at the z, which is not a hex digit.
    Type(engine, u"a\x0002\x0008z");
    EXPECT_EQ(engine.GetSourceText(), u"a\xFFFD\xFFFDz");
    // A complete surrogate pair passes unchanged, while either half alone is replaced. The bars
    // keep the halves from pairing up with each other.
    EXPECT_EQ(SanitizeText(u"\xD83D\xDE00|\xD83D|\xDE00|\x0005"),
              u"\xD83D\xDE00|\xFFFD|\xFFFD|\xFFFD");
}

TEST(EditContainerModel, ClampCaretAndUnusedStyles) {
    CEditContainer engine;
    Type(engine, u"abc");
    // The caret index is a plain field that can be set out of range; ClampCaret brings it into 0
    // to the text length. The length itself, 3, is valid: it is the position after the last
    // character.
    engine.m_caretIndex = 999999;
    engine.ClampCaret();
    EXPECT_EQ(engine.m_caretIndex, 3);
    engine.m_caretIndex = -4;
    engine.ClampCaret();
    EXPECT_EQ(engine.m_caretIndex, 0);
    engine.SetScriptAt(1, 1);
    const std::uint32_t small = engine.CharAt(1).fontKey;
    engine.SetScriptAt(1, 0);
    // Changing a character's style leaves its former render font in the table. RemoveUnusedStyles
    // drops fonts that nothing refers to, but the current style's base font must stay even though
    // no character names it directly.
    EXPECT_TRUE(engine.Fonts().count(small));
    engine.RemoveUnusedStyles();
    EXPECT_FALSE(engine.Fonts().count(small));
    EXPECT_TRUE(engine.Fonts().count(engine.m_curBaseFontKey));
}

TEST(EditContainerModel, BrokenInvariantThrows) {
    CEditContainer engine;
    Type(engine, u"ab");
    // The engine needs one record in m_chars for each character of the text. Removing one leaves
    // index 1 inside the text without a record, which must raise an exception and not read past
    // the end.
    engine.m_chars.pop_back();
    EXPECT_THROW(engine.TextColorAt(1), std::invalid_argument);
}

// --- accessors ---

TEST(EditContainerAccessors, FallBacksOutsideTheText) {
    CEditContainer engine;
    Type(engine, u"a\tc");
    // The current style is changed after typing, so the characters keep their old values while
    // index -1 reads the new ones. That tells the two sources apart below.
    engine.SetScaleAt(-1, false, 2.5f);
    engine.SetTextColor(0x80112233);
    engine.CurrentStyle().letterSpacing = 9;
    engine.CurrentStyle().baselineShift = 4;
    const int n = engine.GetLength();
    EXPECT_EQ(engine.ScaleAt(5, true), 1.0f);
    EXPECT_EQ(engine.ScaleAt(-1, false), 2.5f);
    EXPECT_EQ(engine.ScaleAt(0, false), 1.0f);
    // Past the end, the text colour falls back to the current style, whereas letter spacing and
    // baseline shift fall back to 0 there although the current style holds 9 and 4.
    EXPECT_EQ(engine.TextColorAt(n), 0x80112233u);
    EXPECT_EQ(engine.TextColorAt(0), 0xFFFFFFFFu);
    EXPECT_EQ(engine.LetterSpacingAt(n), 0);
    EXPECT_EQ(engine.LetterSpacingAt(-1), 9);
    EXPECT_EQ(engine.GetBaselineShiftAt(n), 0);
    EXPECT_EQ(engine.GetBaselineShiftAt(-1), 4);
    EXPECT_EQ(engine.GetBackColorAt(n), 0x00FFFFFFu);
    // A tab is shown as a space, the same character that an index past the end yields.
    EXPECT_EQ(engine.DisplayCharAt(1), u' ');
    EXPECT_EQ(engine.DisplayCharAt(n), u' ');
    EXPECT_EQ(engine.DisplayCharAt(0), u'a');
    EXPECT_EQ(engine.ParagraphAt(n), typeParagraph{});
    EXPECT_EQ(engine.OverflowModeAt(n, false), 2);
    EXPECT_EQ(engine.LineModeAt(n), 0);
}

TEST(EditContainerAccessors, ScriptRaiseAndFonts) {
    CEditContainer engine;
    Type(engine, u"ab");
    engine.SetScriptAt(0, 1);
    engine.SetScriptAt(1, -1);
    // A distinctive ascent shows where the subscript's raise comes from: the character's own
    // record, 17, and not the second argument. The superscript's -24 has the size of the halved
    // font.
    engine.m_chars[1].ascent = 17;
    EXPECT_EQ(engine.ScriptRaiseAt(0, 99), -24);
    EXPECT_EQ(engine.ScriptRaiseAt(1, 99), 17);
    engine.SetScriptAt(-1, -1);
    // With index -1 there is no character record to take an ascent from, so the subscript answers
    // with the argument, 99.
    EXPECT_EQ(engine.ScriptRaiseAt(-1, 99), 99);
    EXPECT_EQ(engine.FontHeightAt(0), 48);
    // The shown font of a superscript has the base font's height.
    EXPECT_EQ(engine.DisplayFontAt(0).lfHeight, 48);
    bool valid = false;
    EXPECT_EQ(Face(engine.BaseFontAt(0, &valid)), u"Arial");
    EXPECT_TRUE(valid);
    typeCharProperties shifted;
    shifted.raise = -3;
    shifted.baselineShift = 5;
    // The offset is the sum of both fields: -3 + 5 = 2.
    EXPECT_EQ(CEditContainer::VerticalOffsetOf(shifted), 2);
}

TEST(EditContainerAccessors, ParagraphValuesAndFirstLineIndent) {
    CEditContainer engine;
    Type(engine, u"ab\rc");
    typeParagraph p;
    p.leftIndent = 10;
    p.rightIndent = 20;
    p.firstLineIndent = 5;
    p.spaceBefore = 3;
    p.spaceAfter = 4;
    p.lineGap = 6;
    p.flowCode = PackFlowCode(1, 3);
    engine.SetParagraphAt(0, p);
    // The first-line indent counts only at the paragraph's first character: 10 + 5 = 15 at index
    // 0, but 10 at index 1.
    EXPECT_EQ(engine.ParagraphValueAt(kParaStartIndent, 0), 15);
    EXPECT_EQ(engine.ParagraphValueAt(kParaStartIndent, 1), 10);
    EXPECT_EQ(engine.ParagraphValueAt(kParaEndIndent, 1), 20);
    // Space before and after are added: 3 + 4 = 7. An unknown kind, such as 8 below, reads as 0.
    EXPECT_EQ(engine.ParagraphValueAt(kParaSpaceAround, 1), 7);
    EXPECT_EQ(engine.ParagraphValueAt(kParaLineGap, 1), 6);
    EXPECT_EQ(engine.ParagraphValueAt(8, 1), 0);
    EXPECT_EQ(engine.ParagraphValueAt(kParaStartIndent, 3), 0); // the default paragraph
    EXPECT_EQ(engine.LineModeAt(0), 1);
    EXPECT_EQ(engine.OverflowModeAt(0, false), 3);
    // Active effects force the overflow mode to 0, unless the second argument asks for the stored
    // value, 3.
    engine.m_effectsActive = 1;
    EXPECT_EQ(engine.OverflowModeAt(0, false), 0);
    EXPECT_EQ(engine.OverflowModeAt(0, true), 3);
    engine.m_effectsActive = 0;
    // The caret's paragraph: the character before it, or the one at it after a break.
    engine.m_caretIndex = 3;
    // At caret 3 the character before is the break, so the default paragraph of "c" answers with
    // 0; at caret 2 it is "b", whose paragraph has line mode 1.
    EXPECT_EQ(engine.LineModeAt(-1), 0);
    engine.m_caretIndex = 2;
    EXPECT_EQ(engine.LineModeAt(-1), 1);
    // A missing key reads as zero for every kind.
    EXPECT_EQ(engine.GetParagraphValue(12345, kParaSpaceAround), 0);
    p.rightToLeft = 1;
    // In a right-to-left paragraph the start indent is the right indent, 20. Called without an
    // index, the helper adds no first-line indent.
    EXPECT_EQ(ParagraphValue(p, kParaStartIndent), 20);
}

TEST(EditContainerAccessors, EmptyExtentIsOneCaretLine) {
    CEditContainer engine;
    const RECT r = engine.GetTextExtent(false);
    EXPECT_EQ(r.right, 2);
    EXPECT_EQ(r.bottom, 48);
}

TEST(RichTextHelpers, Strings) {
    LOGFONTW font;
    // The face field holds 32 units, so a name of 40 is cut to 31 to leave room for the
    // terminator.
    CopyFaceName(std::u16string(40, u'q'), font);
    EXPECT_EQ(FaceNameOf(font), std::u16string(31, u'q'));
    EXPECT_EQ(font.lfFaceName[31], 0);
    CopyFaceName(u"Sans", font);
    EXPECT_EQ(font.lfFaceName[4], 0);
    // This unit held a q from the longer name, so the copy has to clear the rest of the field and
    // not just end the string.
    EXPECT_EQ(font.lfFaceName[30], 0);

    std::u16string text = u"a/b/";
    EXPECT_EQ(PopToken(text, u'/'), u"a");
    EXPECT_EQ(PopToken(text, u'/'), u"b");
    // The separator after b is consumed with its token, which leaves nothing behind. Text without
    // a separator is returned whole and emptied.
    EXPECT_EQ(text, u"");
    text = u"rest";
    EXPECT_EQ(PopToken(text, u'/'), u"rest");
    EXPECT_TRUE(text.empty());

    // Starting at 5381 and taking h * 33 + c for each unit gives 177670, 5863208 and then
    // 193485963.
    EXPECT_EQ(HashString(u"abc"), 193485963u);
    EXPECT_EQ(HashString(static_cast<const char16_t*>(nullptr)), 0u);
    EXPECT_EQ(FormatC("%f|%.2f", 1.5, 2.0), "1.500000|2.00");

    ColorBytes c;
    StoreColorBytes(0xAABBCCDD, c);
    // Red sits in the lowest byte of the word and alpha in the highest.
    EXPECT_EQ(c.r, 0xDD);
    EXPECT_EQ(c.a, 0xAA);

    struct Number {
        std::u16string_view text;
        std::int64_t value;
    } numbers[] = {
        {u"12abc", 12}, {u"", 0}, {u"x1", 0}, {u"-7", -7}, {u"99999999999999999999999", 0}};
    // Parsing stops at the first character that does not fit and keeps the digits before it. No
    // digits gives 0, and so does a number too large for 64 bits, which is not cut to the limit.
    for (const Number& n : numbers)
        EXPECT_EQ(ParseInt64(n.text), n.value);
    EXPECT_EQ(FormatFixed6(1.0), u"1.000000");
    EXPECT_EQ(ParseDouble(u"2.5x"), 2.5);
    // The word nan is accepted as a number, so callers can receive NaN from text.
    EXPECT_TRUE(std::isnan(ParseDouble(u"nan")));
}

} // namespace
} // namespace richtext
