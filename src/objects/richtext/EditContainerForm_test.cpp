// The stored text form: keys, the full, settings and combined forms as written, round trips of
// random styled texts, the older versions, pasting, and inputs that must read without harm.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "objects/richtext/EditContainer.h"

namespace richtext {
namespace {

// Checks the text form in which the rich-text engine stores its contents: one engine writes it,
// another reads it, and the test compares text, styles and the form written again. A form is a
// version header, a font table, a paragraph table, character records and a trailer with caret and
// vertical alignment, divided by the control characters defined here. The helpers type text, cut
// the records out of a form or build records by hand, so a test can alter one part and keep the
// rest. Engines are local to their tests, which share just these constants and helpers.
const std::u16string kHdr(1, u'\x0004');
const std::u16string kFont(1, u'\x0005');
const std::u16string kFld(1, u'\x0006');
const std::u16string kPara(1, u'\x0007');
const std::u16string kTrl(1, u'\x0008');
const std::u16string kRep(1, u'\x0002');

// Widens byte by byte without decoding, so it suits ASCII input such as digits and version
// numbers.
std::u16string U(std::string_view s) {
    return {s.begin(), s.end()};
}
// Takes 64 bits so that an unsigned 32-bit key is written as a positive decimal number, as the
// forms hold it.
std::u16string N(std::uint64_t v) {
    return U(std::to_string(v));
}

// Inserts one UTF-16 unit per call, so a surrogate pair reaches the engine as two insertions. The
// text takes whatever the current style is at that moment.
void Type(CEditContainer& engine, std::u16string_view text) {
    for (char16_t c : text)
        engine.InsertCharWithCurrentStyle(c, -1, -1, false);
}

// Returns size_t so the result compares with container sizes and unsigned literals without a sign
// mismatch.
size_t Count(const std::u16string& s, char16_t c) {
    return size_t(std::count(s.begin(), s.end(), c));
}

// A form's records: the part after the last paragraph entry, before the trailer.
std::u16string RecordsOf(const std::u16string& form) {
    // With no paragraph separator rfind gives npos, and adding 1 wraps to 0, so the whole front of
    // the form is returned. With no trailer the count becomes huge and substr stops at the end of
    // the form.
    const size_t start = form.rfind(u'\x0007') + 1;
    return form.substr(start, form.find(u'\x0008') - start);
}

// Keys are written into stored forms, so these numbers must stay fixed: another hash or another
// field order in the strings would give different keys for the same styles.
TEST(StoredFormKeys, KnownValues) {
    // The value agrees with h = h * 33 + c started at 5381: 177670 after a, 5863208 after b,
    // 193485963 after c.
    EXPECT_EQ(HashString(u"abc"), 193485963u);
    EXPECT_EQ(HashString(ParagraphString(typeParagraph{})), 189151376u);
    // Passing false leaves out the last value, the writing direction, and gives the eight-value
    // string that version 2 records were keyed by.
    EXPECT_EQ(ParagraphString(typeParagraph{}, false), u"0/0/0/0/0/2/0/1");
    EXPECT_EQ(HashString(u"0/0/0/0/0/2/0/1"), 3435358737u);
    LOGFONTW font;
    font.lfHeight = -48;
    font.lfWeight = 400;
    font.lfCharSet = 1;
    CopyFaceName(u"Arial", font);
    // Height comes first, weight fifth, character set ninth and the face name last, after thirteen
    // numbers.
    EXPECT_EQ(FontString(font), u"-48,0,0,0,400,0,0,0,1,0,0,0,0,Arial");
    EXPECT_EQ(HashString(FontString(font)), 987179240u);
    CEditContainer engine;
    // The key AddFont returns is the hash of the font string, so equal fonts share one key.
    EXPECT_EQ(engine.AddFont(font), 987179240u);
    EXPECT_EQ(engine.m_curParagraphKey, 189151376u);
    // Key 1 is in neither table: the lookups answer with a font of height 0 and a paragraph of
    // alignment 0 instead of failing.
    EXPECT_EQ(engine.GetFont(1).lfHeight, 0);
    EXPECT_EQ(engine.GetParagraph(1).alignment, 0);
}

TEST(StoredFormWriter, FullFormRecordsAndRepeats) {
    CEditContainer engine;
    Type(engine, u"aab");
    // Makes the third record differ from the second, so that the one repeat left is the second a.
    engine.SetBoldAt(2, true);
    engine.m_caretIndex = 2;
    engine.m_verticalAlign = kVAlignCenter;
    const std::u16string form = engine.SaveToString(0, 0, false);
    EXPECT_EQ(form.substr(0, 4), u"F06" + kHdr);
    // Each table entry ends with its own separator, so counting separators counts entries.
    EXPECT_EQ(Count(form, u'\x0005'), engine.Fonts().size());
    EXPECT_EQ(Count(form, u'\x0007'), engine.Paragraphs().size());
    const std::u16string records = RecordsOf(form);
    EXPECT_EQ(Count(records, u'\x0002'), 1u);
    // A full record is nineteen fields and the character, each followed by a separator, which
    // makes 20. The repeat has just its character and one separator.
    EXPECT_EQ(Count(records, u'\x0006'), 20u + 1u + 20u);
    const typeCharProperties& r = engine.CharAt(0);
    const std::u16string first =
        N(r.baseFontKey) + kFld + u"0" + kFld + u"0" + kFld + u"0" + kFld + u"0" + kFld +
        N(r.fontKey) + kFld + N(r.paragraphKey) + kFld + u"4294967295" + kFld + u"16777215" + kFld +
        u"0" + kFld + u"0" + kFld + u"0" + kFld + u"1.000000" + kFld + u"1.000000" + kFld + u"1" +
        kFld + u"0" + kFld + u"0" + kFld + u"0" + kFld + u"0" + kFld + u"a" + kFld;
    EXPECT_EQ(records.substr(0, first.size()), first);
    // A repeat is the marker, the new character and a field separator; the style is that of the
    // record before it.
    EXPECT_EQ(records.substr(first.size(), 3), kRep + u"a" + kFld);
    // The trailer holds the caret index 2 and then the vertical alignment, which is written as 22
    // for centred text.
    EXPECT_EQ(form.substr(form.find(u'\x0008')), kTrl + u"2" + kTrl + u"22");
}

TEST(StoredFormWriter, NaNScaleNeverRepeats) {
    CEditContainer engine;
    Type(engine, u"xx");
    // Both records get the same NaN. Were just one of them set, the two would differ anyway and
    // the test would prove nothing. NaN compares unequal to itself, so the second record has to be
    // written in full.
    engine.m_chars[0].heightScale = engine.m_chars[1].heightScale =
        std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Count(RecordsOf(engine.SaveToString(0, 0, false)), u'\x0002'), 0u);
}

TEST(StoredFormWriter, RangeWritesAllTables) {
    CEditContainer engine;
    Type(engine, u"0123456789abc");
    // Styles a character outside the range 5 to 9 saved below, so a table cut down to the fonts in
    // use there could be noticed.
    engine.SetScriptAt(0, 1);
    typeParagraph p;
    p.alignment = 3;
    // Index -1 addresses the current style, so no character typed so far uses this paragraph. It
    // must still be written, which gives the count of 2 together with the default one.
    engine.SetParagraphAt(-1, p);
    const std::u16string whole = engine.SaveToString(0, 0, false);
    // The arguments are the first character and the number of characters: 5 and 5 take the digits
    // 5 to 9.
    const std::u16string part = engine.SaveToString(5, 5, false);
    EXPECT_EQ(Count(part, u'\x0005'), Count(whole, u'\x0005'));
    EXPECT_EQ(Count(part, u'\x0007'), 2u);
    CEditContainer copy;
    copy.LoadFromString(part, false, true);
    EXPECT_EQ(copy.GetSourceText(), u"56789");
    // Ranges past the end are cut to the text.
    copy.LoadFromString(engine.SaveToString(10, 100, false), false, true);
    // Of the 100 characters asked for from index 10, just the three up to the end exist.
    EXPECT_EQ(copy.GetSourceText(), u"abc");
}

TEST(StoredFormWriter, SelectionForm) {
    CEditContainer engine;
    Type(engine, u"abcdef");
    // Without a selection the result is an empty string, not a form with a header and empty
    // tables.
    EXPECT_EQ(engine.SaveSelectionToString(), u"");
    // The flags are set directly on the records, which is where the writer looks for the
    // selection.
    engine.m_chars[2].selected = engine.m_chars[3].selected = 1;
    CEditContainer pasted;
    pasted.LoadFromString(engine.SaveSelectionToString(), false, true);
    EXPECT_EQ(pasted.GetSourceText(), u"cd");
}

TEST(StoredFormReader, CurrentStyleOfAnEmptyTextFromTheMaps) {
    CEditContainer source;
    LOGFONTW big;
    big.lfHeight = 70;
    CopyFaceName(u"Big", big);
    const std::uint32_t bigKey = source.AddFont(big);
    // The expectations below hold only if the new font has the highest key, so the test stops here
    // if a change of the hash breaks that.
    ASSERT_GT(bigKey, source.m_curBaseFontKey); // the last key of the map
    CEditContainer engine;
    engine.LoadFromString(source.SaveToString(0, 0, false), false, true);
    EXPECT_EQ(engine.m_curFontKey, bigKey);
    EXPECT_EQ(engine.m_curBaseFontKey, bigKey);
    // The paragraph follows the same rule as the font: with no characters to take a style from,
    // the last map entry becomes current.
    EXPECT_EQ(engine.m_curParagraphKey, engine.Paragraphs().rbegin()->first);
    // A last font of height 0 gives way to the default font.
    engine.LoadFromString(u"F06" + kHdr + u"1/0,0,0,0,0,0,0,0,0,0,0,0,0,Flat" + kFont + kTrl +
                              u"0" + kTrl + u"20",
                          false, true);
    EXPECT_EQ(FaceNameOf(engine.m_curFont), u"Arial");
    EXPECT_EQ(engine.m_curFont.lfHeight, 48);
    EXPECT_EQ(engine.Paragraphs().size(), 1u); // the reset paragraph
}

TEST(StoredFormWriter, EmptyTextRoundTrip) {
    CEditContainer engine;
    engine.m_verticalAlign = kVAlignBottom;
    const std::u16string form = engine.SaveToString(0, 0, false);
    EXPECT_EQ(RecordsOf(form), u"");
    // The trailer is written for an empty text too: caret 0 and 21 for bottom alignment.
    EXPECT_EQ(form.substr(form.find(u'\x0008')), kTrl + u"0" + kTrl + u"21");
    CEditContainer back;
    // Gives the engine text of its own, so the length of 0 below shows that reading an empty form
    // clears what was there.
    Type(back, u"old");
    back.LoadFromString(form, true, true);
    EXPECT_EQ(back.GetLength(), 0);
    EXPECT_EQ(back.m_caretIndex, 0);
    EXPECT_EQ(back.m_verticalAlign, kVAlignBottom);
    EXPECT_EQ(back.SaveToString(0, 0, false), form);
}

// Random styled texts: every field, repeats and several fonts and paragraphs.
void Randomize(CEditContainer& engine, std::mt19937& rng) {
    // Values run from 0 to 3, so the test for 0 further down starts a new style for about one
    // character in four.
    std::uniform_int_distribution<int> small(0, 3);
    std::uniform_int_distribution<std::uint32_t> any;
    // The last two units are one surrogate pair; the others stand for plain, blank, break,
    // accented and right-to-left characters.
    const std::u16string alphabet = u"ab \t\r\x00E9\x05D0\x0645\xD83D\xDE00";
    const int length = std::uniform_int_distribution<int>(0, 40)(rng);
    for (int i = 0; i < length; ++i) {
        if (small(rng) == 0) { // a new style
            LOGFONTW font;
            // The range covers negative, zero and positive heights, which all have to survive as
            // written.
            font.lfHeight = std::uniform_int_distribution<int>(-200, 200)(rng);
            font.lfWeight = small(rng) * 300;
            font.lfCharSet = BYTE(any(rng));
            CopyFaceName(small(rng) ? u"Sans" : u"Serif Display", font);
            // The base font is set directly; the setters that follow are called with index -1 and
            // so change the current style, not a typed character.
            engine.m_curBaseFontKey = engine.AddFont(font);
            engine.SetBoldAt(-1, small(rng) == 1);
            engine.SetScaleAt(-1, true, float(small(rng) + 1) / 2);
            // Gives 0.3, 0.6, 0.9 or 1.2, values with no exact binary form, whereas the other axis
            // gets halves that are exact.
            engine.SetScaleAt(-1, false, float(small(rng) + 1) * 0.3f);
            engine.SetScriptAt(-1, small(rng) - 1);
            typeCharProperties& s = engine.CurrentStyle();
            s.textColor = ColorBytes::FromWord(any(rng));
            s.backColor = ColorBytes::FromWord(any(rng));
            s.outlineColor = ColorBytes::FromWord(any(rng));
            // Starts at -1, because a negative width has a meaning of its own: the character is
            // drawn with its outline and no fill.
            s.outlineWidth = small(rng) - 1;
            s.outlineStyle = any(rng);
            s.letterSpacing = small(rng) - 2;
            s.skew = small(rng) * -7;
            s.thicken = small(rng);
            s.baselineShift = small(rng) - 1;
            typeParagraph p;
            p.alignment = std::uint8_t(small(rng) + 1);
            p.rightToLeft = small(rng) == 0;
            p.leftIndent = small(rng) * 5;
            p.flowCode = PackFlowCode(small(rng) % 2, small(rng));
            engine.SetParagraphAt(-1, p);
        }
        // The upper bound leaves out the last unit, so the low surrogate is not picked alone. With
        // ten units k runs from 0 to 8, and 8 takes the pair together.
        const size_t k = std::uniform_int_distribution<size_t>(0, alphabet.size() - 2)(rng);
        if (alphabet[k] == 0xD83D)
            Type(engine, alphabet.substr(k, 2));
        else
            Type(engine, alphabet.substr(k, 1));
    }
    // The caret may stand after the last character, so the length itself is a valid value.
    engine.m_caretIndex = std::uniform_int_distribution<int>(0, engine.GetLength())(rng);
    engine.m_verticalAlign = 20 + small(rng) % 3;
}

TEST(StoredFormReader, RandomRoundTrips) {
    // The fixed seed repeats the same texts on each run, so the round number in a failure message
    // leads back to its text.
    std::mt19937 rng(1234);
    for (int round = 0; round < 60; ++round) {
        CEditContainer engine;
        Randomize(engine, rng);
        const std::u16string form = engine.SaveToString(0, 0, false);
        CEditContainer back;
        back.LoadFromString(form, true, true);
        // Comparing written forms checks the tables, the repeats and the trailer at once: a field
        // lost in reading shows up as different text.
        EXPECT_EQ(back.SaveToString(0, 0, false), form) << round;
        EXPECT_EQ(back.GetSourceText(), engine.GetSourceText());
        const std::u16string combined = engine.SaveToStringWithStyle();
        // The same engine is used again, so this also checks that replacing leaves nothing of the
        // first form behind.
        back.LoadFromString(combined, false, true);
        EXPECT_EQ(back.SaveToStringWithStyle(), combined) << round;
    }
}

// A hand-made record of the given fields before the character.
std::u16string Record(std::initializer_list<std::u16string> fields, char16_t c) {
    std::u16string out;
    for (const auto& f : fields)
        out += f + kFld;
    // The character ends with a separator like the other fields. An empty string in the list
    // leaves just its separator, which is how an empty field is written.
    return out + c + kFld;
}

TEST(StoredFormReader, OlderVersions) {
    // The table files this font under 1, while the records below name it by the hash of its font
    // string. Finding it therefore needs the key worked out anew from the string.
    const std::u16string font = N(1) + u"/" + u"-30,0,0,0,700,1,0,0,1,0,0,0,0,Old Face" + kFont;
    LOGFONTW oldFont;
    oldFont.lfHeight = -30;
    oldFont.lfWeight = 700;
    oldFont.lfItalic = 1;
    oldFont.lfCharSet = 1;
    CopyFaceName(u"Old Face", oldFont);
    const std::u16string fontKey = N(HashString(FontString(oldFont)));

    { // Version 2: eight paragraph values, and records keyed by the eight-value string.
        // The header says version 2, and the record has fourteen fields where the present form has
        // nineteen.
        const std::u16string form = u"F02" + kHdr + font + u"9/0/0/0/0/0/2/0/1" + kPara +
                                    Record({fontKey, u"0", u"0", u"0", u"0", fontKey, u"3435358737",
                                            u"255", u"0", u"0", u"0", u"0", u"1.0", u"1.0"},
                                           u'q') +
                                    kTrl + u"0" + kTrl + u"20";
        CEditContainer engine;
        engine.LoadFromString(form, false, true);
        ASSERT_EQ(engine.GetLength(), 1);
        // 3435358737 is the hash of the eight-value string. Reading adds the missing direction,
        // and the record must then carry the key of the nine-value string.
        EXPECT_EQ(engine.CharAt(0).paragraphKey, 189151376u);
        EXPECT_EQ(engine.GetParagraph(189151376u).rightToLeft, 0);
        EXPECT_EQ(engine.CharAt(0).textColor.Word(), 255u);
        // Only the key field is rewritten: a colour with the same digits stays.
        const std::u16string colour =
            u"F02" + kHdr + font + u"9/0/0/0/0/0/2/0/1" + kPara +
            Record({fontKey, u"0", u"0", u"0", u"0", fontKey, u"3435358737", u"3435358737", u"0",
                    u"0", u"0", u"0", u"1.0", u"1.0"},
                   u'q');
        engine.LoadFromString(colour, false, true);
        EXPECT_EQ(engine.CharAt(0).textColor.Word(), 3435358737u);
    }
    { // Version 1 settings form: eleven fields, no script.
        CEditContainer engine;
        // Set beforehand to 1: a settings form without a script field must leave this value alone,
        // as checked below.
        engine.SetScriptAt(-1, 1);
        const std::u16string form = u"S01" + kHdr + font + u"1" + kFld + u"1" + kFld + u"0" + kFld +
                                    u"1" + kFld + u"2.000000" + kFld + u"0.500000" + kFld + u"3" +
                                    kFld + fontKey + kFld + fontKey + kFld + u"255" + kFld + u"0" +
                                    kFld;
        engine.LoadFromString(form, false, false);
        const typeCharProperties& s = engine.CurrentStyle();
        EXPECT_EQ(s.upperCase, 1);
        EXPECT_EQ(s.lowerCase, 0);
        EXPECT_EQ(s.bold, 1);
        EXPECT_EQ(s.heightScale, 2.0f);
        EXPECT_EQ(s.widthScale, 0.5f);
        EXPECT_EQ(s.letterSpacing, 3);
        EXPECT_EQ(s.script, 1);
        EXPECT_EQ(engine.m_curFontKey, HashString(FontString(oldFont)));
        EXPECT_EQ(FaceNameOf(engine.m_curFont), u"Old Face");
        EXPECT_EQ(s.textColor.Word(), 255u);
    }
    { // Version 4: the outline style comes from the current style.
        CEditContainer engine;
        // Given a value that the form does not contain, so finding it in the record shows where
        // the missing nineteenth field was taken from.
        engine.CurrentStyle().outlineStyle = 0x20301;
        const std::u16string form =
            u"F04" + kHdr + font + u"1/0/0/0/0/0/2/0/1/0" + kPara +
            Record({fontKey, u"1", u"0", u"0", u"0", fontKey, u"189151376", u"7", u"8", u"-2", u"3",
                    u"-1", u"1.500000", u"1.000000", u"4294967294", u"99", u"5", u"6"},
                   u'z');
        engine.LoadFromString(form, false, true);
        ASSERT_EQ(engine.GetLength(), 1);
        const typeCharProperties& r = engine.CharAt(0);
        EXPECT_EQ(r.outlineStyle, 0x20301u);
        // The form holds 4294967294, which is 2 to the power 32 minus 2; read as a signed 32-bit
        // number it is -2.
        EXPECT_EQ(r.outlineWidth, -2);
        EXPECT_EQ(r.outlineColor.Word(), 99u);
        EXPECT_EQ(r.thicken, 5);
        EXPECT_EQ(r.skew, 6);
        EXPECT_EQ(r.letterSpacing, -2);
        EXPECT_EQ(r.script, -1);
        EXPECT_EQ(r.heightScale, 1.5f);
    }
    // Versions outside 1 to 6 keep their font and paragraph tables but give no characters, since
    // the layout of their records is not known.
    for (const char* version : {"00", "07", "99"}) {
        CEditContainer source;
        Type(source, u"text");
        std::u16string form = source.SaveToString(0, 0, false);
        // Replaces the two digits after the F and leaves the rest of a valid form as it was.
        form.replace(1, 2, U(version));
        CEditContainer engine;
        engine.LoadFromString(form + u"", false, true);
        EXPECT_EQ(engine.GetLength(), 0) << version;
        EXPECT_EQ(engine.Fonts().size(), source.Fonts().size());
        EXPECT_EQ(engine.Fonts().begin()->first, source.Fonts().begin()->first);
        EXPECT_EQ(engine.Paragraphs().size(), source.Paragraphs().size());
    }
}

TEST(StoredFormReader, CombinedFormAndPaste) {
    CEditContainer source;
    Type(source, u"xy");
    // Comes after the typing, so the current style is bold while x and y are not. That difference
    // lets the test tell the settings part from the style at the caret.
    source.SetBoldAt(-1, true);
    source.SetTextColor(0xFF0000FF);
    source.m_verticalAlign = kVAlignCenter;
    source.m_caretIndex = 1;

    CEditContainer engine;
    engine.LoadFromString(source.SaveToStringWithStyle(), false, true);
    EXPECT_EQ(engine.GetSourceText(), u"xy");
    // The caret's style is taken first, then the settings part sets the current style.
    EXPECT_EQ(engine.CurrentStyle().bold, 1);
    EXPECT_EQ(engine.TextColorAt(-1), 0xFF0000FFu);
    EXPECT_EQ(engine.m_caretIndex, 1);

    CEditContainer target;
    LOGFONTW own;
    own.lfHeight = 20;
    CopyFaceName(u"Own", own);
    const std::uint32_t ownKey = target.AddFont(own);
    Type(target, u"abcd");
    target.m_caretIndex = 2;
    source.SetScriptAt(0, 1);
    // With false as the last argument the text goes in at the caret instead of replacing what is
    // there.
    target.LoadFromString(source.SaveToString(0, 0, false), false, false);
    EXPECT_EQ(target.GetSourceText(), u"abxycd");
    // The caret ends behind the pasted text: 2 plus the two characters inserted.
    EXPECT_EQ(target.m_caretIndex, 4);
    EXPECT_EQ(target.m_verticalAlign, kVAlignCenter);
    // The tables are merged: the font of the target stays beside those that came with the pasted
    // text.
    EXPECT_TRUE(target.Fonts().count(ownKey));
    EXPECT_TRUE(target.Fonts().count(source.CharAt(0).fontKey));
    EXPECT_EQ(target.CharAt(2).script, 1);
}

TEST(StoredFormReader, BadInputsReadWithoutHarm) {
    CEditContainer good;
    Type(good, u"hello");
    const std::u16string form = good.SaveToString(0, 0, false);
    const std::u16string records = RecordsOf(form);
    // Takes away the trailer, whose length is the size minus its position, and the records. Header
    // and both tables remain, ready for records made by hand.
    const std::u16string head =
        form.substr(0, form.size() - records.size() - (form.size() - form.find(u'\x0008')));
    // The length is the number of characters expected; -1 means that the case checks just the
    // invariants in the loop.
    struct Case {
        const char* name;
        std::u16string form;
        int length;
    } cases[] = {
        {"empty", u"", 0},
        {"header only", u"F06" + kHdr, 0},
        {"trailer only", kTrl + u"5" + kTrl + u"21", 0},
        {"no header (read as version 1)", form.substr(4), -1},
        {"repeat first", head + kRep + u"r" + kFld + kRep + kFld, 2},
        {"missing fields", head + u"1" + kFld + u"x" + kFld, 1},
        {"unparsable numbers",
         head + Record({u"zz", u"-", u"1e99", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"1e30",
                        u"-1", u"nan", u"", u"", u"", u""},
                       u'k'),
         1},
        {"colour words all set",
         head +
             Record({u"0", u"0", u"0", u"0", u"0", u"0", u"0", u"4294967295", u"4294967295", u"0",
                     u"0", u"0", u"1", u"1", u"0", u"4294967295", u"4294967295", u"0", u"0"},
                    u'c'),
         1},
        {"huge caret", head + records + kTrl + u"999999" + kTrl + u"20", 5},
        {"unpaired separators", u"F06" + kHdr + u"\x0003" + kTrl + kTrl + kFont + kFont, 0},
        {"face names with separators",
         u"F06" + kHdr + u"1/-9,0,0,0,0,0,0,0,0,0,0,0,0,A/B" + kFont +
             u"2/-9,0,0,0,0,0,0,0,0,0,0,0,0,C,D" + kFont,
         0},
    };
    for (const Case& c : cases) {
        CEditContainer engine;
        engine.LoadFromString(c.form, true, true);
        if (c.length >= 0) {
            EXPECT_EQ(engine.GetLength(), c.length) << c.name;
        }
        EXPECT_LE(engine.m_caretIndex, engine.GetLength()) << c.name;
        // Text and records are indexed together, and the layout throws when their sizes differ, so
        // even a damaged form must leave them equal.
        EXPECT_EQ(engine.m_text.sourceText.size(), engine.m_chars.size()) << c.name;
    }
    CEditContainer engine;
    // Cases are picked by position here and below: 6 is the one with unparsable numbers, 8 the
    // huge caret, 10 the face names. A case inserted earlier moves these indexes.
    engine.LoadFromString(cases[6].form, false, true);
    const typeCharProperties& r = engine.CharAt(0);
    // The scale fields 1e30 and -1 are brought back to the ends of the allowed range.
    EXPECT_EQ(r.heightScale, kMaxScale);
    EXPECT_EQ(r.widthScale, kMinScale);
    EXPECT_EQ(r.italic, 1);
    EXPECT_EQ(engine.RenderFontOf(r).lfHeight, 0); // the unknown base font has height 0
    engine.LoadFromString(cases[8].form, false, true);
    // The stored caret 999999 is cut to the length of the text.
    EXPECT_EQ(engine.m_caretIndex, 5);
    engine.LoadFromString(cases[10].form, false, true);
    std::vector<std::u16string> faces;
    for (const auto& [key, font] : engine.Fonts())
        faces.push_back(FaceNameOf(font));
    // The name ends at the first separator of the table syntax: A/B is read as A, and C,D as C.
    EXPECT_NE(std::find(faces.begin(), faces.end(), u"A"), faces.end());
    EXPECT_NE(std::find(faces.begin(), faces.end(), u"C"), faces.end());
    // A separator in a face name would split the form when written again: it becomes U+FFFD.
    engine.LoadFromString(u"F06" + kHdr + u"1/-9,0,0,0,0,0,0,0,0,0,0,0,0,A" +
                              u"\x0003"
                              u"B" +
                              kFont,
                          false, true);
    // The literal is split because B is a hexadecimal digit and would otherwise be taken into the
    // escape before it.
    EXPECT_EQ(FaceNameOf(engine.Fonts().begin()->second), u"A\xFFFD"
                                                          u"B");
    // The separators in characters of a form become U+FFFD, so the text survives a round trip.
    const std::u16string lone = head +
                                Record({u"0", u"0", u"0", u"0", u"0", u"0", u"0", u"0", u"0", u"0",
                                        u"0", u"0", u"1", u"1", u"0", u"0", u"0", u"0", u"0"},
                                       u'\xD800') +
                                kRep + u"a" + kFld;
    // The first record holds half a surrogate pair, which becomes U+FFFD as well; the repeat after
    // it must still find a record to copy.
    engine.LoadFromString(lone, false, true);
    EXPECT_EQ(engine.GetSourceText(), u"\xFFFD"
                                      u"a");
}

TEST(StoredFormReader, SeveralMebibytes) {
    CEditContainer source;
    Type(source, std::u16string(2000, u'w'));
    source.SetBoldAt(1000, true);
    const std::u16string form = source.SaveToString(0, 0, false);
    // The trailer is cut off so that more records can follow; reading then has to manage without
    // one.
    std::u16string big = form.substr(0, form.find(u'\x0008'));
    const std::u16string records = RecordsOf(form);
    size_t copies = 1;
    // Starts at one copy, because the form already holds one, and adds whole sets until 3 * 1024 *
    // 1024 units are reached. A set begins with a full record, so it does not depend on the set
    // before it.
    for (; big.size() < 3u * 1024 * 1024; ++copies)
        big += records;
    CEditContainer engine;
    engine.LoadFromString(big, false, true);
    EXPECT_EQ(size_t(engine.GetLength()), 2000u * copies);
}

} // namespace
} // namespace richtext
