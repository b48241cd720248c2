// The stored form of the engine's content: one UTF-16 string with a header ("F", "S" or "A", the
// version as two digits, U+0004), the font table (entries ended by U+0005), the paragraph table
// (entries ended by U+0007), the character records (fields ended by U+0006; U+0002 starts a record
// that repeats the previous one) and the trailer (U+0008 caret, U+0008 vertical alignment). A
// combined form is a full form whose letter is "A", then U+0003 and a settings form.
#include <algorithm>
#include <unordered_map>

#include "objects/richtext/EditContainer.h"

namespace richtext {

namespace {

// These control characters frame the form, and loading relies on where they stand. LoadFromString
// cuts the string from the outside in: first the settings part, then the header and the trailer,
// then the font table, the paragraph table and finally the character records. Each cut narrows a
// view, so the later readers see only their own part. Saving writes the same parts in the same
// order, which means that a change to a writer here needs the matching change in its reader, and a
// new version number if older forms must stay readable.
constexpr char16_t kRepeat = 0x0002;
constexpr char16_t kSettingsPart = 0x0003;
constexpr char16_t kHeaderEnd = 0x0004;
constexpr char16_t kFontEnd = 0x0005;
constexpr char16_t kFieldEnd = 0x0006;
constexpr char16_t kParagraphEnd = 0x0007;
constexpr char16_t kTrailer = 0x0008;

// The key is written for the reader's eye only as far as this table goes: ReadFontTable drops it.
// Records keep the written keys, though, so they find their font only if AddFont derives the same
// key from the parsed font.
void AppendFontEntry(std::u16string& out, std::uint32_t key, const LOGFONTW& font) {
    out += FormatUnsigned(key);
    out += u'/';
    out += FontString(font);
    out += kFontEnd;
}

void Field(std::u16string& out, const std::u16string& value) {
    out += value;
    out += kFieldEnd;
}

// Parsing in 64 bits and then narrowing wraps modulo 2^32, so both "4294967295" and "-1" give
// 0xFFFFFFFF.
std::uint32_t ReadU32(std::u16string_view text) {
    return std::uint32_t(ParseInt64(text));
}
// Going through the unsigned value lets signed fields be stored in either notation. A skew of -3
// is written as 4294967293 and comes back as -3.
std::int32_t ReadI32(std::u16string_view text) {
    return std::int32_t(ReadU32(text));
}
// Any non-zero number becomes 1, so records hold no other flag values after a load.
std::int32_t ReadFlag(std::u16string_view text) {
    return ParseInt64(text) != 0 ? 1 : 0;
}
// Clamping at the point of reading keeps an out-of-range scale in a form from reaching a record or
// the current style.
float ReadScale(std::u16string_view text) {
    return ClampScale(float(ParseDouble(text)));
}

// The stored fields of a full record, in the order of the form; the version says which are there.
enum RecordField {
    kBaseFont,
    kBold,
    kItalic,
    kUpper,
    kLower,
    kFont,
    kParagraph,
    kTextColor,
    kBackColor,
    kLetterSpacing,
    kBaselineShift,
    kScript,
    kHeightScale,
    kWidthScale,
    kOutlineWidth,
    kOutlineStyle,
    kOutlineColor,
    kThicken,
    kSkew
};

// The lists, not the enumerator values, decide the order in which fields are read. Version 1 has
// 12 fields, versions 2 and 3 have 14, version 4 has 18 and version 5 onwards has 19. The last
// list must match the order in which SaveToString writes a full record; one field too many or too
// few shifts every record after it.
const std::vector<RecordField>& FieldsOfVersion(int version) {
    static const std::vector<RecordField> v1{kBaseFont,  kBold,          kItalic,      kUpper,
                                             kLower,     kFont,          kParagraph,   kTextColor,
                                             kBackColor, kLetterSpacing, kHeightScale, kWidthScale};
    static const std::vector<RecordField> v2{
        kBaseFont,  kBold,      kItalic,        kUpper,         kLower,  kFont,        kParagraph,
        kTextColor, kBackColor, kLetterSpacing, kBaselineShift, kScript, kHeightScale, kWidthScale};
    static const std::vector<RecordField> v4 = [] {
        auto fields = v2;
        fields.insert(fields.end(), {kOutlineWidth, kOutlineColor, kThicken, kSkew});
        return fields;
    }();
    static const std::vector<RecordField> v5 = [] {
        auto fields = v2;
        fields.insert(fields.end(), {kOutlineWidth, kOutlineStyle, kOutlineColor, kThicken, kSkew});
        return fields;
    }();
    if (version == 1)
        return v1;
    if (version <= 3)
        return v2;
    if (version == 4)
        return v4;
    return v5;
}

// Sets just the one member that belongs to the field. Members whose field a version lacks are
// never passed here and keep what the caller put into the record, which is the current style.
void ReadRecordField(typeCharProperties& r, RecordField field, std::u16string_view text) {
    switch (field) {
    case kBaseFont:
        r.baseFontKey = ReadU32(text);
        break;
    case kBold:
        r.bold = ReadFlag(text);
        break;
    case kItalic:
        r.italic = ReadFlag(text);
        break;
    case kUpper:
        r.upperCase = ReadFlag(text);
        break;
    case kLower:
        r.lowerCase = ReadFlag(text);
        break;
    case kFont:
        r.fontKey = ReadU32(text);
        break;
    case kParagraph:
        r.paragraphKey = ReadU32(text);
        break;
    case kTextColor:
        r.textColor = ColorBytes::FromWord(ReadU32(text));
        break;
    case kBackColor:
        r.backColor = ColorBytes::FromWord(ReadU32(text));
        break;
    case kLetterSpacing:
        r.letterSpacing = ReadI32(text);
        break;
    case kBaselineShift:
        r.baselineShift = ReadI32(text);
        break;
    case kScript:
        r.script = ReadI32(text);
        break;
    case kHeightScale:
        r.heightScale = ReadScale(text);
        break;
    case kWidthScale:
        r.widthScale = ReadScale(text);
        break;
    case kOutlineWidth:
        r.outlineWidth = ReadI32(text);
        break;
    case kOutlineStyle:
        r.outlineStyle = ReadU32(text);
        break;
    case kOutlineColor:
        r.outlineColor = ColorBytes::FromWord(ReadU32(text));
        break;
    case kThicken:
        r.thicken = ReadI32(text);
        break;
    case kSkew:
        r.skew = ReadI32(text);
        break;
    }
}

// The style fields of a record with zeros for the layout fields.
typeCharProperties StyleOnly(const typeCharProperties& style) {
    // Members not copied below, such as the selection mark, keep their initial values. A new style
    // member has to be added here too, or records from forms that lack its field lose the current
    // setting.
    typeCharProperties r;
    r.baseFontKey = style.baseFontKey;
    r.bold = style.bold;
    r.italic = style.italic;
    r.upperCase = style.upperCase;
    r.lowerCase = style.lowerCase;
    r.fontKey = style.fontKey;
    r.paragraphKey = style.paragraphKey;
    r.textColor = style.textColor;
    r.backColor = style.backColor;
    r.letterSpacing = style.letterSpacing;
    r.baselineShift = style.baselineShift;
    r.script = style.script;
    r.heightScale = style.heightScale;
    r.widthScale = style.widthScale;
    r.outlineWidth = style.outlineWidth;
    r.outlineColor = style.outlineColor;
    r.outlineStyle = style.outlineStyle;
    r.skew = style.skew;
    r.thicken = style.thicken;
    return r;
}

// Reads the comma-separated pieces by position: 13 numbers in the order of the LOGFONT members,
// then the face name. The loop ends early when the string runs out.
LOGFONTW ParseFontString(const std::u16string& text) {
    LOGFONTW font;
    std::u16string rest = text;
    for (int piece = 0; piece < 14 && !rest.empty(); ++piece) {
        const std::u16string value = PopToken(rest, u',');
        // The last piece is the face name and is not parsed as a number.
        const std::int64_t number = piece < 13 ? ParseInt64(value) : 0;
        switch (piece) {
        case 0:
            font.lfHeight = std::int32_t(number);
            break;
        case 1:
            font.lfWidth = std::int32_t(number);
            break;
        case 2:
            font.lfEscapement = std::int32_t(number);
            break;
        case 3:
            font.lfOrientation = std::int32_t(number);
            break;
        case 4:
            font.lfWeight = std::int32_t(number);
            break;
        case 5:
            font.lfItalic = BYTE(number);
            break;
        case 6:
            font.lfUnderline = BYTE(number);
            break;
        case 7:
            font.lfStrikeOut = BYTE(number);
            break;
        case 8:
            font.lfCharSet = BYTE(number);
            break;
        case 9:
            font.lfOutPrecision = BYTE(number);
            break;
        case 10:
            font.lfClipPrecision = BYTE(number);
            break;
        case 11:
            font.lfQuality = BYTE(number);
            break;
        case 12:
            font.lfPitchAndFamily = BYTE(number);
            break;
        case 13:
            CopyFaceName(value, font);
            break;
        }
    }
    return font;
}

// Fields of a form, read front to back without copying.
struct FieldReader {
    // The unread rest, a view into the caller's string, which must therefore outlive the reader
    // and the fields taken from it.
    std::u16string_view text;
    // A separator at the very end leaves no empty last field: "a;b;" split at ";" gives "a" and
    // "b", then the reader is done. Further calls of Next return empty fields, so a cut-off record
    // still gets a value for each field and the reading loops come to an end.
    bool Done() const { return text.empty(); }
    char16_t Peek() const { return text.empty() ? 0 : text[0]; }
    // The text up to the separator (all that is left without one); the separator is consumed.
    std::u16string_view Next(char16_t separator) {
        const size_t at = text.find(separator);
        std::u16string_view field = text.substr(0, at);
        text = at == text.npos ? std::u16string_view() : text.substr(at + 1);
        return field;
    }
};

} // namespace

// Writes either the current style alone, for which first and count are ignored, or the characters
// from first on. A count of 0 or less means up to the end of the text.
std::u16string CEditContainer::SaveToString(int first, int count, bool settingsOnly) const {
    std::u16string out;
    if (settingsOnly) {
        out = u"S06";
        out += kHeaderEnd;
        // The fonts come first because LoadFromString reads the settings fields only when it has
        // found a font entry before them.
        for (std::uint32_t key : {m_curFontKey, m_curBaseFontKey})
            if (const auto it = m_fonts.find(key); it != m_fonts.end())
                AppendFontEntry(out, key, it->second);
        const typeCharProperties& s = m_curStyle;
        // The order of these twelve fields differs from that of a character record and has to
        // match ReadSettingsFields.
        Field(out, FormatUnsigned(std::uint32_t(s.upperCase)));
        Field(out, FormatUnsigned(std::uint32_t(s.lowerCase)));
        Field(out, FormatUnsigned(std::uint32_t(s.italic)));
        Field(out, FormatUnsigned(std::uint32_t(s.bold)));
        Field(out, FormatFixed6(s.heightScale));
        Field(out, FormatFixed6(s.widthScale));
        Field(out, FormatSigned(s.letterSpacing));
        Field(out, FormatSigned(s.script));
        Field(out, FormatUnsigned(m_curFontKey));
        Field(out, FormatUnsigned(m_curBaseFontKey));
        Field(out, FormatUnsigned(s.textColor.Word()));
        Field(out, FormatUnsigned(s.backColor.Word()));
        return out;
    }
    out = u"F06";
    out += kHeaderEnd;
    // Both tables are written whole even for a part of the text, so every key a record uses can be
    // resolved from the form itself if the engine's tables hold it.
    for (const auto& [key, font] : m_fonts)
        AppendFontEntry(out, key, font);
    for (const auto& [key, paragraph] : m_paragraphs) {
        out += FormatUnsigned(key);
        out += u'/';
        out += ParagraphString(paragraph);
        out += kParagraphEnd;
    }
    const int length = GetLength();
    first = std::clamp(first, 0, length);
    // The sum is made in 64 bits because first + count may exceed an int: with length 8, first 3
    // and count 2147483647 the end is 8.
    const int end =
        count <= 0 ? length : int(std::min<std::int64_t>(std::int64_t(first) + count, length));
    for (int i = first; i < end; ++i) {
        const typeCharProperties& r = Record(i);
        char16_t c = m_text.sourceText[size_t(i)];
        // A separator inside the text would end its field early and shift all that follows. It is
        // replaced one for one, so the number of characters stays the same.
        if (IsFormSeparator(c))
            c = kReplacementChar;
        // The first record of the range is written in full, because the reader of a part cannot
        // see the character before it. SameStoredStyle has to tell apart every field written
        // below; a difference it missed would be lost in the repeat.
        if (i > first && SameStoredStyle(r, Record(i - 1))) {
            out += kRepeat;
            out += c;
            out += kFieldEnd;
            continue;
        }
        // Nineteen fields in the order of the version 5 list, then the character as the twentieth.
        Field(out, FormatUnsigned(r.baseFontKey));
        Field(out, FormatUnsigned(std::uint32_t(r.bold)));
        Field(out, FormatUnsigned(std::uint32_t(r.italic)));
        Field(out, FormatUnsigned(std::uint32_t(r.upperCase)));
        Field(out, FormatUnsigned(std::uint32_t(r.lowerCase)));
        Field(out, FormatUnsigned(r.fontKey));
        Field(out, FormatUnsigned(r.paragraphKey));
        Field(out, FormatUnsigned(r.textColor.Word()));
        Field(out, FormatUnsigned(r.backColor.Word()));
        Field(out, FormatSigned(r.letterSpacing));
        Field(out, FormatSigned(r.baselineShift));
        Field(out, FormatSigned(r.script));
        Field(out, FormatFixed6(r.heightScale));
        Field(out, FormatFixed6(r.widthScale));
        Field(out, FormatUnsigned(std::uint32_t(r.outlineWidth)));
        Field(out, FormatUnsigned(r.outlineStyle));
        Field(out, FormatUnsigned(r.outlineColor.Word()));
        Field(out, FormatUnsigned(std::uint32_t(r.thicken)));
        Field(out, FormatUnsigned(std::uint32_t(r.skew)));
        out += c;
        out += kFieldEnd;
    }
    // The caret is an index into the whole text, also when only a range is written. Loading
    // without a reset ignores it.
    out += kTrailer;
    out += FormatSigned(m_caretIndex);
    out += kTrailer;
    out += FormatSigned(m_verticalAlign);
    return out;
}

std::u16string CEditContainer::SaveToStringWithStyle() const {
    std::u16string out = SaveToString(0, 0, false);
    // The header makes sure there is a first letter to replace. Only "A" makes LoadFromString look
    // for the settings part.
    out[0] = u'A';
    out += kSettingsPart;
    out += SaveToString(0, 0, true);
    return out;
}

// Takes the first selected index and the number of selected records, which describes the selection
// only if it is one unbroken run: indexes 2, 3 and 4 give first 2 and count 3.
std::u16string CEditContainer::SaveSelectionToString() const {
    int first = -1, count = 0;
    for (int i = 0; i < GetLength(); ++i) {
        if (Record(i).selected) {
            if (first < 0)
                first = i;
            ++count;
        }
    }
    // The early return is needed because a count of 0 would make SaveToString write the text to
    // its end.
    return first < 0 ? std::u16string() : SaveToString(first, count, false);
}

// Without a reset the fonts are added to those the engine already has, so the records already in
// the text keep theirs. Entries without a slash are skipped.
void CEditContainer::ReadFontTable(std::u16string_view table, bool reset) {
    if (reset)
        m_fonts.clear();
    FieldReader entries{table};
    while (!entries.Done()) {
        FieldReader entry{entries.Next(kFontEnd)};
        if (entry.text.find(u'/') == std::u16string_view::npos)
            continue;
        entry.Next(u'/'); // the written key: recomputed below
        AddFont(ParseFontString(std::u16string(entry.Next(u'/'))));
    }
}

// Changes the current style in place. Each call of next consumes one field, so the order of the
// statements is the order of the form.
void CEditContainer::ReadSettingsFields(std::u16string_view text, int version) {
    typeCharProperties& s = m_curStyle;
    FieldReader fields{text};
    auto next = [&fields] { return fields.Next(kFieldEnd); };
    s.upperCase = ReadFlag(next());
    s.lowerCase = ReadFlag(next());
    s.italic = ReadFlag(next());
    s.bold = ReadFlag(next());
    s.heightScale = ReadScale(next());
    s.widthScale = ReadScale(next());
    s.letterSpacing = ReadI32(next());
    // Version 1 has no script field. Reading one would take the font key for it and shift the
    // rest.
    if (version != 1)
        s.script = ReadI32(next());
    m_curFontKey = ReadU32(next());
    m_curBaseFontKey = ReadU32(next());
    s.textColor = ColorBytes::FromWord(ReadU32(next()));
    s.backColor = ColorBytes::FromWord(ReadU32(next()));
    // The two case flags exclude each other; when a form sets both, upper case wins.
    if (s.upperCase && s.lowerCase)
        s.lowerCase = 0;
    // The keys live both in the engine and in the current style, and the font itself is held as
    // well, so all are brought into line here. GetFont needs the font table to have been read
    // before.
    s.fontKey = m_curFontKey;
    s.baseFontKey = m_curBaseFontKey;
    m_curFont = GetFont(m_curFontKey);
}

// Fills the paragraph table and returns the key translation, which stays empty from version 3 on.
// Those versions' records keep the written keys, so AddParagraph must arrive at the same key for
// the same values.
std::unordered_map<std::uint32_t, std::uint32_t>
CEditContainer::ReadParagraphTable(std::u16string_view table, int version, bool reset) {
    // Versions 1 and 2 keyed paragraphs by their eight-value string: old key -> new key.
    std::unordered_map<std::uint32_t, std::uint32_t> oldKeys;
    if (reset)
        m_paragraphs.clear();
    FieldReader entries{table};
    while (!entries.Done()) {
        FieldReader entry{entries.Next(kParagraphEnd)};
        if (entry.text.find(u'/') == std::u16string_view::npos)
            continue;
        entry.Next(u'/');
        typeParagraph p;
        std::int32_t* fields[] = {&p.leftIndent, &p.spaceBefore, &p.rightIndent,    &p.spaceAfter,
                                  &p.lineGap,    &p.flowCode,    &p.firstLineIndent};
        // The first seven numbers go through pointers in stored order; reordering the array
        // changes which member gets which number.
        for (std::int32_t* f : fields)
            *f = ReadI32(entry.Next(u'/'));
        p.alignment = std::uint8_t(ParseInt64(entry.Next(u'/')));
        // Versions 1 and 2 store no direction, so their paragraphs are read as left to right.
        p.rightToLeft = version <= 2 ? 0 : ReadI32(entry.Next(u'/'));
        const std::uint32_t key = AddParagraph(p);
        // The old key is computed from the values just read, not taken from the entry, whose
        // written key was skipped above.
        if (version <= 2)
            oldKeys[HashString(ParagraphString(p, false))] = key;
    }
    return oldKeys;
}

// Collects all characters and their records first, then inserts both at one position, so that
// character i and record i belong together. The font and paragraph tables must be read before
// this, as the records only carry keys.
void CEditContainer::ReadCharacterRecords(
    std::u16string_view text, int version, bool reset,
    const std::unordered_map<std::uint32_t, std::uint32_t>& oldKeys) {
    const auto& fields = FieldsOfVersion(version);
    typeCharProperties current = StyleOnly(m_curStyle);
    // The engine's own keys take precedence over the copies inside the current style.
    current.baseFontKey = m_curBaseFontKey;
    current.fontKey = m_curFontKey;
    current.paragraphKey = m_curParagraphKey;
    std::u16string chars;
    std::vector<typeCharProperties> records;
    typeCharProperties previous = current; // a first repeat record takes the current style
    FieldReader reader{text};
    while (!reader.Done()) {
        // Repeat records exist from version 5 on; in older forms the mark has no special meaning
        // and a full record is read.
        if (reader.Peek() == kRepeat && version >= 5) {
            const std::u16string_view field = reader.Next(kFieldEnd);
            // The mark is at index 0 and the character at index 1. A record cut off after the mark
            // yields a space, so that characters and records stay equal in number.
            chars += field.size() < 2 ? u' ' : field[1];
            records.push_back(previous);
            continue;
        }
        // Starting from the current style gives fields that the version does not store a value: a
        // version 1 record takes its script and outline from there.
        typeCharProperties r = current;
        for (RecordField f : fields)
            ReadRecordField(r, f, reader.Next(kFieldEnd));
        // A key with no translation is left as it was read.
        if (version <= 2)
            if (const auto it = oldKeys.find(r.paragraphKey); it != oldKeys.end())
                r.paragraphKey = it->second;
        if (r.upperCase && r.lowerCase)
            r.lowerCase = 0;
        const std::u16string_view field = reader.Next(kFieldEnd);
        chars += field.empty() ? u' ' : field[0];
        records.push_back(r);
        previous = r;
    }
    // The result has to be as long as the input, since each character is paired with a record by
    // position.
    chars = SanitizeText(chars);
    // The caret serves as the insertion index below and so must lie inside the text.
    ClampCaret();
    // After a reset the content goes to the end, otherwise it goes in at the caret.
    const size_t at = reset ? m_chars.size() : size_t(m_caretIndex);
    m_text.sourceText.insert(at, chars);
    m_chars.insert(m_chars.begin() + std::ptrdiff_t(at), records.begin(), records.end());
    for (char16_t c : chars)
        m_text.AddScriptOf(c);
    m_text.Rebuild();
    // An insertion leaves the caret behind the new text. After a reset the caret is set from the
    // trailer instead.
    if (!reset)
        m_caretIndex += int(chars.size());
}

// With reset the form replaces the content, without it the characters are inserted at the caret.
// An empty form with reset just clears the text.
void CEditContainer::LoadFromString(const std::u16string& form, bool relayout, bool reset) {
    if (reset)
        ResetText();
    std::u16string_view text = form;
    std::u16string_view settingsPart;
    bool haveSettingsPart = false;
    if (!text.empty()) {
        // Combined form: the settings part is read last.
        if (text[0] == u'A') {
            if (const size_t at = text.find(kSettingsPart, 1); at != text.npos) {
                settingsPart = text.substr(at + 1);
                haveSettingsPart = true;
                text = text.substr(0, at);
            }
        }
        // A form without a header counts as version 1 and as a full form.
        int version = 1;
        bool settingsForm = false;
        const size_t headerEnd = text.find(kHeaderEnd);
        if (headerEnd != text.npos && headerEnd > 0) {
            // The version is the two digits before the header end: in "F06" the end is at index 3,
            // so the digits at 1 and 2 give 6. A shorter header stays at version 1.
            if (headerEnd >= 3)
                version = int(ParseInt64(text.substr(headerEnd - 2, 2)));
            settingsForm = text[0] == u'S';
            text.remove_prefix(headerEnd + 1);
        }
        std::u16string_view caretToken;
        // The trailer has to be cut off before the records are read, or it would be taken for one
        // more record.
        if (const size_t at = text.find(kTrailer, 1); at != text.npos) {
            FieldReader trailer{text.substr(at + 1)};
            text = text.substr(0, at);
            caretToken = trailer.Next(kTrailer);
            const std::u16string_view alignToken = trailer.Next(kTrailer);
            // Inserted content must not move the caret to a position stored for another text; the
            // vertical alignment is taken over in either case.
            if (!reset)
                caretToken = {};
            if (!alignToken.empty())
                m_verticalAlign = ReadI32(alignToken);
        }
        // The last font end marks the border between the font table and what follows, whatever the
        // number of entries.
        const size_t lastFont = text.rfind(kFontEnd);
        if (lastFont != text.npos) {
            ReadFontTable(text.substr(0, lastFont + 1), reset);
            // A table without a usable entry leaves the current style on the default font, so
            // that what is read can be written again (a form without fonts reads no characters).
            if (m_fonts.empty())
                SetDefaultFont();
            text.remove_prefix(lastFont + 1);
            if (settingsForm) {
                // For a version outside 1 to 6 the layout of the fields is unknown, so they are
                // left unread although the fonts have been added.
                if (version >= 1 && version <= 6)
                    ReadSettingsFields(text, version);
            } else {
                const size_t lastParagraph = text.rfind(kParagraphEnd);
                std::u16string_view table;
                if (lastParagraph != text.npos) {
                    table = text.substr(0, lastParagraph + 1);
                    text.remove_prefix(lastParagraph + 1);
                }
                // This also runs with an empty table, so that a reset clears the old paragraphs.
                const auto oldKeys = ReadParagraphTable(table, version, reset);
                if (version >= 1 && version <= 6) {
                    ReadCharacterRecords(text, version, reset, oldKeys);
                    if (!caretToken.empty()) {
                        m_caretAtLineEnd = 0;
                        MoveCaret(ReadI32(caretToken), false);
                        // The current style follows the character at the new caret position, so
                        // this comes after the move.
                        UpdateCurrentStyleFromCaret();
                    }
                }
            }
        }
    }
    // Read last, so that the stored current style overrides the one just taken from the caret.
    // Without reset the text stays, and the layout is left to the outer call, which runs it once.
    if (haveSettingsPart)
        LoadFromString(std::u16string(settingsPart), false, false);
    if (relayout) {
        LayoutRequest request;
        request.updateCaret = 1;
        RecalcLayout(request);
    }
}

} // namespace richtext
