/*
 * Holds the editable text as a string plus one style record per character, both addressed by the
 * same index, so an edit has to change the two together. Records do not hold fonts or paragraph
 * formats but keys, hashes of their string form, into two tables shared by the whole text. Setters
 * change the record at an index inside the text or else the current style, which new characters
 * take, and then derive the render font again from the base font. Queries resolve the keys through
 * the tables, while the lines, positions and extents they use are those the last layout stored.
 */
#include "objects/richtext/EditContainer.h"
#include "objects/richtext/EditContainerRaster.h"
#include "platform/text/GlyphCache.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/appparams/AppParameters.h"
#include "base/fonts/FontFamilyDesc.h"
#include "platform/win/Text.h"

namespace richtext {

namespace {

// A local static is built on first use, so it is there even for code that runs during the start-up
// of other static objects.
RichTextServices& Services() {
    static RichTextServices services;
    return services;
}

// A scale as the font derivation uses it (NaN counts as 1).
double UsableScale(float scale) {
    return std::isnan(scale) ? 1.0 : double(ClampScale(scale));
}

// The clamp comes before the cast because converting a double outside the range of int32 is
// undefined. A NaN would pass through std::clamp, which is why the factors go through UsableScale
// first. The cast drops the fraction.
std::int32_t ClampHeight(double value) {
    value = std::clamp(value, double(-kMaxFontHeight), double(kMaxFontHeight));
    return std::int32_t(value);
}

} // namespace

// Replaces the whole set for every container at once. Single services may be left empty; the
// callers below test one before they use it.
void SetRichTextServices(RichTextServices services) {
    Services() = std::move(services);
}
const RichTextServices& GetRichTextServices() {
    return Services();
}

// The scales are set first because SetDefaultFont multiplies the base font by them. ResetText
// prunes the style tables, so SetDefaultFont and ResetParagraph run after it and file the entries
// that the current keys refer to.
CEditContainer::CEditContainer(void* ownerWnd) {
    m_curStyle = typeCharProperties{};
    m_curStyle.heightScale = 1.0f;
    m_curStyle.widthScale = 1.0f;
    m_curStyle.outlineWidth = 1;
    m_curStyle.textColor = ColorBytes::FromWord(0xFF000000);
    m_scrollBehindCursor = qc::base::GetAppParameterInt("ScrollTextBehindCursor", 1);
    m_pOwnerWnd = ownerWnd;
    ResetText();
    ClearDefaultBackColor();
    SetGlyphRendering(false);
    SetCurrentFontHeight(48);
    m_editing = 0;
    SetType(kEditContainerType);
    SetDefaultFont();
    ResetParagraph();
    SetTextColor(0xFFFFFFFF);
    m_overwrite = 0;
    m_undo.clear();
    m_undoPos = 0;
    InitEditSurface();
    AddKindFlags(kEditContainerKindFlags);
}

// Allocates the copy with new and keeps no pointer to it, so it belongs to the caller. It shares
// the owner window of this container.
CEditContainer* CEditContainer::Clone(int flags) {
    auto* clone = new CEditContainer(m_pOwnerWnd);
    clone->Copy(this, flags);
    return clone;
}

void CEditContainer::CopyFrom(const CEditContainer& s) {
    m_rcEdit = s.m_rcEdit;
    m_curStyle = s.m_curStyle;
    m_curFont = s.m_curFont;
    m_curFontKey = s.m_curFontKey;
    m_curBaseFontKey = s.m_curBaseFontKey;
    m_offsetX = s.m_offsetX;
    m_offsetY = s.m_offsetY;
    m_kerning = s.m_kerning;
    m_defaultRightToLeft = s.m_defaultRightToLeft;
    m_autoSize = s.m_autoSize;
    m_glyphRendering = s.m_glyphRendering;
    m_selectionColor = s.m_selectionColor;
    m_verticalAlign = s.m_verticalAlign;
    m_curParagraph = s.m_curParagraph;
    m_curParagraphKey = s.m_curParagraphKey;
    m_overwrite = s.m_overwrite;
    m_savedPixels = s.m_savedPixels;
    m_savedWidth = s.m_savedWidth;
    m_savedHeight = s.m_savedHeight;
    m_pathMode = s.m_pathMode;
    m_contourWidth = s.m_contourWidth;
    m_designWidth = s.m_designWidth;
    m_designHeight = s.m_designHeight;
    m_text = s.m_text;
    // The device context stays with the source; the copy starts without one instead of sharing the
    // handle.
    m_text.dc = nullptr;
    m_chars = s.m_chars;
    m_fonts = s.m_fonts;
    m_paragraphs = s.m_paragraphs;
    m_caretIndex = s.m_caretIndex;
    m_caretX = s.m_caretX;
    m_caretY = s.m_caretY;
    m_caretAtLineEnd = s.m_caretAtLineEnd;
    m_pasteAnchor = s.m_pasteAnchor;
    m_selAnchor = s.m_selAnchor;
    m_undoPos = s.m_undoPos;
    m_undo.clear();
    for (const auto& entry : s.m_undo)
        m_undo.push_back(entry);
    for (int i = 0; i < 4; ++i)
        m_sharedRefs[i] = s.m_sharedRefs[i];
    m_lastState = s.m_lastState;
    // Comes after the text is copied, since the caret is limited by the length of the new text.
    ClampCaret();
}

void CEditContainer::RegisterTextClipboardFormat() {
    const auto& services = GetRichTextServices();
    m_clipboardFormat = services.ClipboardFormat ? services.ClipboardFormat() : 0;
}

// Checks against the number of records, not the length of the text, so if the two ever got out of
// step an access would throw instead of reading past the vector.
const typeCharProperties& CEditContainer::Record(int index) const {
    if (index < 0 || size_t(index) >= m_chars.size())
        throw std::invalid_argument("character record index outside the records");
    return m_chars[size_t(index)];
}

const typeCharProperties& CEditContainer::CharAt(int index) const {
    return Record(index);
}
typeCharProperties& CEditContainer::CharAt(int index) {
    // Dropping const is allowed here because this overload runs on a container that is not const
    // itself.
    return const_cast<typeCharProperties&>(Record(index));
}

// --- the model ---

void CEditContainer::InsertCharRecord(char16_t c, const typeCharProperties& record, int index,
                                      bool defer) {
    // An index outside 0..length, such as -1, appends; the length itself goes through the insert
    // branch and ends up in the same place. Either way the character and its record take the same
    // index.
    if (index < 0 || index > GetLength()) {
        m_text.AppendChar(c, defer);
        m_chars.push_back(record);
    } else {
        m_text.InsertChar(size_t(index), c, defer);
        m_chars.insert(m_chars.begin() + index, record);
    }
}

void CEditContainer::InsertCharWithCurrentStyle(char16_t c, int index, std::int32_t letterSpacing,
                                                bool defer) {
    // Separators of the stored form never enter the text (whole strings are checked for lone
    // surrogates by SanitizeText before they arrive here).
    InsertCharRecord(IsFormSeparator(c) ? kReplacementChar : c, CurrentStyleRecord(letterSpacing),
                     index, defer);
}

// Starts from the current style and clears what a layout fills in, since the new character has no
// place yet. The keys come from the m_cur...Key members and not from m_curStyle, because
// UpdateCurrentStyleFromCaret refreshes just those.
typeCharProperties CEditContainer::CurrentStyleRecord(std::int32_t letterSpacing) const {
    typeCharProperties record = m_curStyle;
    record.x = record.y = record.ascent = record.lineAscent = record.raise = 0;
    record.advance = record.cellHeight = record.selected = 0;
    record.line = 0;
    record.wrapState = 0;
    record.effectBits = 0;
    record.baseFontKey = m_curBaseFontKey;
    record.fontKey = m_curFontKey;
    record.paragraphKey = m_curParagraphKey;
    // The value -1 stands for the spacing of the current style, so it cannot be requested as a
    // spacing of its own.
    if (letterSpacing != -1)
        record.letterSpacing = letterSpacing;
    return record;
}

// Removes the character from the source, the display text and the records before the rebuild,
// which must see the shortened text. The caret and the selection anchor are not moved here.
void CEditContainer::DeleteCharAt(int index) {
    if (!InText(index))
        return;
    m_text.sourceText.erase(size_t(index), 1);
    if (size_t(index) < m_text.displayText.size())
        m_text.displayText.erase(size_t(index), 1);
    m_chars.erase(m_chars.begin() + index);
    m_text.Rebuild();
}

// Gives the rest of a paragraph, from the index on, the format of the character before it, as is
// needed once two paragraphs have been joined. In "abcd" with index 2, c and d take the key of b.
// After a 13 a new paragraph starts, so nothing is changed.
void CEditContainer::SpreadParagraphKey(int index) {
    if (index <= 0 || index >= GetLength())
        return;
    const std::u16string& text = m_text.sourceText;
    if (text[size_t(index) - 1] == 13)
        return;
    // Looking the paragraph up and adding it again also files the fallback format when the old key
    // had no entry, instead of spreading a key that leads nowhere.
    const std::uint32_t key = AddParagraph(GetParagraph(Record(index - 1).paragraphKey));
    for (int i = index; i < GetLength() && text[size_t(i)] != 13; ++i)
        m_chars[size_t(i)].paragraphKey = key;
    // The paragraph's own 13 carries the key too.
    const size_t end = text.find(char16_t(13), size_t(index));
    if (end != std::u16string::npos)
        m_chars[end].paragraphKey = key;
}

void CEditContainer::ResetText() {
    m_text.Clear();
    m_chars.clear();
    // Runs after the records are gone, so that just the entries behind the current keys survive in
    // the tables.
    RemoveUnusedStyles();
    MoveCaret(0, false);
    ResetScroll();
    // With no text there is no layout to place the caret, so it goes to the margin of the current
    // paragraph, on the side where its reading direction starts.
    m_caretX = m_curParagraph.rightToLeft ? m_curParagraph.rightIndent : m_curParagraph.leftIndent;
    m_caretY = m_curParagraph.spaceBefore;
    m_lineCount = 0;
}

void CEditContainer::ClearLayoutMarks() {
    for (auto& record : m_chars)
        record.wrapState = 0;
}

void CEditContainer::ClampCaret(int length) {
    if (length == -1)
        length = GetLength();
    m_caretIndex = std::max(0, std::min(m_caretIndex, length));
}

bool CEditContainer::IsBlankAt(int index) const {
    // The character is read before the index is tested, which relies on SafeCharAt accepting an
    // index outside the text; a negative one arrives there as a huge size_t.
    const char16_t c = m_text.SafeCharAt(size_t(index));
    return InText(index) && (c == 32 || c == 9);
}

bool CEditContainer::IsWordBreakAt(int index) const {
    if (!InText(index))
        return false;
    const char16_t c = m_text.sourceText[size_t(index)];
    return c == 9 || c == 10 || c == 13 || c == 32;
}

bool CEditContainer::IsSoftLineStart(int index) const {
    if (index < 2 || !InText(index))
        return false;
    const int before = Record(index - 1).line + (m_text.sourceText[size_t(index) - 1] == 13);
    return Record(index).line > before && m_caretAtLineEnd == 0;
}

bool CEditContainer::IsSoftLineEnd(int index) const {
    if (index <= 0 || !InText(index) || m_text.sourceText[size_t(index) - 1] == 13)
        return false;
    return m_text.sourceText[size_t(index)] != 13 && Record(index).line > Record(index - 1).line &&
           m_caretAtLineEnd == 0;
}

// Line -1 means the line of the caret, taken from the character before it and one further when
// that character is a 13. A line without characters gives 0. The method is not const because it
// may change how the caret is shown.
int CEditContainer::LineStartIndex(int line) {
    if (line == -1) {
        if (m_caretIndex <= 0 || m_caretIndex > GetLength())
            line = 0;
        else
            line =
                Record(m_caretIndex - 1).line + (m_text.sourceText[size_t(m_caretIndex) - 1] == 13);
    }
    if (line == 0 || m_chars.empty())
        return 0;
    for (int i = 0; i < GetLength(); ++i) {
        if (m_chars[size_t(i)].line == line) {
            // The line starts inside a paragraph, so this index is also the end of the line above;
            // the mark records which of the two places is meant. IsSoftLineStart and IsSoftLineEnd
            // answer false while it is set.
            if (i > 0 && m_text.sourceText[size_t(i) - 1] != 13 && LineModeAt(i) == 1)
                m_caretAtLineEnd = 2;
            return i;
        }
    }
    return 0;
}

// An index outside the text reads the current style here, whereas GetBaselineShiftAt does so for
// -1 alone and otherwise gives 0.
std::uint32_t CEditContainer::GetBackColorAt(int index) const {
    return InText(index) ? Record(index).backColor.Word() : m_curStyle.backColor.Word();
}

std::int32_t CEditContainer::GetBaselineShiftAt(int index) const {
    if (InText(index))
        return Record(index).baselineShift;
    return index == -1 ? m_curStyle.baselineShift : 0;
}

void CEditContainer::RemoveUnusedStyles() {
    // The current keys count as used even when no character has them, since the next typed
    // character will. Records name two fonts, the render font and the base font it is derived
    // from, and both must stay.
    std::vector<std::uint32_t> fonts{m_curFontKey, m_curBaseFontKey};
    std::vector<std::uint32_t> paragraphs{m_curParagraphKey};
    for (const auto& record : m_chars) {
        fonts.push_back(record.fontKey);
        fonts.push_back(record.baseFontKey);
        paragraphs.push_back(record.paragraphKey);
    }
    std::erase_if(m_fonts, [&](const auto& entry) {
        return std::find(fonts.begin(), fonts.end(), entry.first) == fonts.end();
    });
    std::erase_if(m_paragraphs, [&](const auto& entry) {
        return std::find(paragraphs.begin(), paragraphs.end(), entry.first) == paragraphs.end();
    });
}

// With extend the anchor is left as it is and none is created, so a new selection needs its anchor
// set beforehand. Without it, -1 ends the selection.
void CEditContainer::MoveCaret(int index, bool extend) {
    if (!extend)
        m_selAnchor = -1;
    m_caretIndex = index;
    ClampCaret();
}

void CEditContainer::ResetScroll() {
    m_scrollX = m_scrollY = 0;
    m_rememberedScrollValid = false;
}

void CEditContainer::UpdateCurrentStyleFromCaret() {
    if (GetLength() > 0) {
        // Typing continues the style of the character before the caret, while overwriting takes
        // that of the character about to be replaced. With the caret at 3 these are records 2 and
        // 3; at 0 both modes read record 0.
        int index = m_overwrite ? m_caretIndex : m_caretIndex - 1;
        index = std::max(0, std::min(index, GetLength() - 1));
        const typeCharProperties& r = Record(index);
        typeCharProperties& s = m_curStyle;
        m_curBaseFontKey = r.baseFontKey;
        m_curFont = GetFont(r.fontKey);
        m_curParagraph = GetParagraph(r.paragraphKey);
        s.bold = r.bold;
        s.italic = r.italic;
        s.skew = r.skew;
        s.thicken = r.thicken;
        s.upperCase = r.upperCase;
        s.lowerCase = r.lowerCase;
        s.letterSpacing = r.letterSpacing;
        s.baselineShift = r.baselineShift;
        s.script = r.script;
        s.outlineWidth = r.outlineWidth;
        s.outlineStyle = r.outlineStyle;
        s.outlineColor = r.outlineColor;
        s.heightScale = r.heightScale;
        s.widthScale = r.widthScale;
        s.textColor = r.textColor;
        s.backColor = r.backColor;
        // The keys are hashed from the values just read, so key and value agree even when a lookup
        // fell back to a default.
        m_curFontKey = HashString(FontString(m_curFont));
        m_curParagraphKey = HashString(ParagraphString(m_curParagraph));
        return;
    }
    // Without characters the style comes from what the tables still hold. The last entry is the
    // one with the highest hash, not the one added last. A font of height 0 counts as unusable and
    // is replaced by the default.
    if (m_fonts.empty()) {
        SetDefaultFont();
    } else {
        m_curFontKey = m_curBaseFontKey = m_fonts.rbegin()->first;
        m_curFont = m_fonts.rbegin()->second;
        if (m_curFont.lfHeight == 0)
            SetDefaultFont();
    }
    if (m_paragraphs.empty()) {
        ResetParagraph();
    } else {
        m_curParagraphKey = m_paragraphs.rbegin()->first;
        m_curParagraph = m_paragraphs.rbegin()->second;
    }
}

// --- current style ---

LOGFONTW CEditContainer::DefaultFont(std::int32_t height) const {
    LOGFONTW font;
    font.lfHeight = height;
    font.lfWeight = 400;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = 4;
    CopyFaceName(u"Arial", font);
    // An installed face found for it gives its whole description, at the same height.
    const auto& services = GetRichTextServices();
    const qc::fonts::CFontFamilyDesc* list = services.FontList ? services.FontList() : nullptr;
    qc::fonts::CFontFamily* family = list ? list->ResolveFontFamily(font) : nullptr;
    qc::fonts::CFontStyle* style =
        family ? qc::fonts::CFontFamilyDesc::FindStyleForFont(family, font, false) : nullptr;
    // The family exists but has no style that fits the request, so its first style is better than
    // falling back to the bare description.
    if (family && !style && !family->m_Styles.empty())
        style = family->m_Styles.front().get();
    if (const qc::fonts::CFontFace* face =
            style ? qc::fonts::CFontFamilyDesc::PickFaceForCharset(style, font) : nullptr) {
        font = face->LogFont();
        // The description of the face brings its own size, which must give way to the requested
        // height. Width 0 leaves the proportions to the system; a face with a ratio needs an
        // explicit width, at least 1 because 0 would lose it. Height 48 with ratio 0.5 gives 24.
        font.lfHeight = height;
        font.lfWidth = 0;
        if (face->m_HasRatio)
            font.lfWidth =
                std::max<std::int32_t>(1, std::int32_t(std::lround(height * face->m_WidthRatio)));
    }
    return font;
}

// The base font is filed first because UpdateFontKey derives the render font from it. Bold, script
// and scales of the current style stay in force and are applied to the new base.
void CEditContainer::SetDefaultFont() {
    m_curBaseFontKey = AddFont(DefaultFont(48));
    m_curStyle.baseFontKey = m_curBaseFontKey;
    UpdateFontKey(m_curStyle);
    m_curFontKey = m_curStyle.fontKey;
    m_curFont = GetFont(m_curFontKey);
}

void CEditContainer::ResetParagraph() {
    m_curParagraph = typeParagraph{};
    m_curParagraph.rightToLeft = m_defaultRightToLeft;
    m_curParagraphKey = AddParagraph(m_curParagraph);
}

// Changes m_curFont alone, neither its key nor the table, so the height lasts until the font is
// next read back from the table.
void CEditContainer::SetCurrentFontHeight(std::int32_t height) {
    m_curFont.lfHeight = std::clamp(height, -kMaxFontHeight, kMaxFontHeight);
}

void CEditContainer::SetTextColor(std::uint32_t color) {
    StoreColorBytes(color, m_curStyle.textColor);
}

void CEditContainer::ClearDefaultBackColor() {
    StoreColorBytes(0x00FFFFFF, m_curStyle.backColor);
}

// Derives the font to draw with from the base font, which stays unchanged so that repeated changes
// do not add up. Bold adds 400 to the weight, and an italic base stays italic whatever the flag. A
// base height of 48 with scale 1.5 and a script gives 48 * 1.5 * 0.5 = 36.
LOGFONTW CEditContainer::RenderFontOf(const typeCharProperties& r) const {
    LOGFONTW font = GetFont(r.baseFontKey);
    if (r.bold)
        font.lfWeight += 400;
    font.lfItalic |= BYTE(r.italic ? 1 : 0);
    const double half = r.script ? 0.5 : 1.0;
    font.lfHeight = ClampHeight(double(font.lfHeight) * UsableScale(r.heightScale) * half);
    // Width 0 means natural proportions and must stay 0. For the same reason a real width that
    // shrinks to 0 becomes 1.
    if (font.lfWidth != 0) {
        const std::int32_t width =
            ClampHeight(double(font.lfWidth) * UsableScale(r.widthScale) * half);
        font.lfWidth = width == 0 ? 1 : width;
    }
    return font;
}

// The font used before stays in the table, as other records may refer to it; RemoveUnusedStyles
// clears it out later.
void CEditContainer::UpdateFontKey(typeCharProperties& record) {
    record.fontKey = AddFont(RenderFontOf(record));
}

template <typename F> void CEditContainer::Apply(int index, F f) {
    if (InText(index)) {
        f(m_chars[size_t(index)]);
        UpdateFontKey(m_chars[size_t(index)]);
    } else {
        // The base key inside m_curStyle can be out of date after UpdateCurrentStyleFromCaret,
        // which sets m_curBaseFontKey alone. Without this line the render font would be derived
        // from an older base.
        m_curStyle.baseFontKey = m_curBaseFontKey;
        f(m_curStyle);
        AfterCurrentStyleChange();
    }
}

void CEditContainer::AfterCurrentStyleChange() {
    UpdateFontKey(m_curStyle);
    m_curFontKey = m_curStyle.fontKey;
    m_curFont = GetFont(m_curFontKey);
}

// Upper and lower case exclude each other: switching one on clears the other, while switching it
// off leaves the other as it was.
void CEditContainer::SetUpperCaseAt(int index, bool on) {
    Apply(index, [on](typeCharProperties& r) {
        r.upperCase = on;
        if (on)
            r.lowerCase = 0;
    });
}

void CEditContainer::SetLowerCaseAt(int index, bool on) {
    Apply(index, [on](typeCharProperties& r) {
        r.lowerCase = on;
        if (on)
            r.upperCase = 0;
    });
}

void CEditContainer::SetScriptAt(int index, std::int32_t script) {
    Apply(index, [script](typeCharProperties& r) { r.script = script; });
}

void CEditContainer::SetScaleAt(int index, bool height, float scale) {
    const float clamped = std::isnan(scale) ? 1.0f : ClampScale(scale);
    Apply(index, [height, clamped](typeCharProperties& r) {
        (height ? r.heightScale : r.widthScale) = clamped;
    });
}

void CEditContainer::SetBoldAt(int index, bool on) {
    Apply(index, [on](typeCharProperties& r) { r.bold = on; });
}

void CEditContainer::SetItalicAt(int index, bool on) {
    Apply(index, [on](typeCharProperties& r) { r.italic = on; });
}

void CEditContainer::SetParagraphAt(int index, const typeParagraph& paragraph) {
    const std::uint32_t key = AddParagraph(paragraph);
    if (!InText(index)) {
        m_curParagraph = paragraph;
        m_curParagraphKey = key;
        return;
    }
    // The whole paragraph that holds the index.
    const std::u16string& text = m_text.sourceText;
    // A format belongs to a whole paragraph, so the walk goes back to just after the previous 13
    // and then forward through the next one. In "ab", 13, "cd", 13 an index of 4 changes the
    // records 3 to 5.
    int start = index;
    while (start > 0 && text[size_t(start) - 1] != 13)
        --start;
    for (int i = start; i < GetLength(); ++i) {
        m_chars[size_t(i)].paragraphKey = key;
        if (text[size_t(i)] == 13)
            break;
    }
}

// --- maps ---

std::uint32_t CEditContainer::AddFont(const LOGFONTW& given) {
    // A separator of the stored form in a face name would split the form when it is written.
    LOGFONTW font = given;
    for (WCHAR& c : font.lfFaceName)
        if (IsFormSeparator(c))
            c = kReplacementChar;
    // Equal fonts have equal strings and so share one entry. A hash of 0 is not filed; looking up
    // a key without an entry gives a blank font, whose zero height tells callers that there is
    // none.
    const std::uint32_t key = HashString(FontString(font));
    if (key != 0)
        m_fonts[key] = font;
    return key;
}

std::uint32_t CEditContainer::AddParagraph(const typeParagraph& paragraph) {
    const std::uint32_t key = HashString(ParagraphString(paragraph));
    if (key != 0)
        m_paragraphs[key] = paragraph;
    return key;
}

LOGFONTW CEditContainer::GetFont(std::uint32_t key) const {
    const auto it = m_fonts.find(key);
    return it == m_fonts.end() ? LOGFONTW{} : it->second;
}

std::int32_t CEditContainer::GetFontHeight(std::uint32_t key) const {
    return GetFont(key).lfHeight;
}

typeParagraph CEditContainer::GetParagraph(std::uint32_t key) const {
    const auto it = m_paragraphs.find(key);
    if (it != m_paragraphs.end())
        return it->second;
    typeParagraph missing;
    missing.alignment = 0;
    return missing;
}

std::int32_t CEditContainer::GetParagraphValue(std::uint32_t key, int kind) const {
    return ParagraphValue(GetParagraph(key), kind);
}

// --- accessors ---

std::int32_t CEditContainer::LetterSpacingAt(int index) const {
    if (InText(index))
        return Record(index).letterSpacing;
    return index == -1 ? m_curStyle.letterSpacing : 0;
}

std::int32_t CEditContainer::ScriptAt(int index) const {
    if (InText(index))
        return Record(index).script;
    return index == -1 ? m_curStyle.script : 0;
}

std::uint32_t CEditContainer::TextColorAt(int index) const {
    return InText(index) ? Record(index).textColor.Word() : m_curStyle.textColor.Word();
}

float CEditContainer::ScaleAt(int index, bool height) const {
    if (InText(index))
        return height ? Record(index).heightScale : Record(index).widthScale;
    if (index == -1)
        return height ? m_curStyle.heightScale : m_curStyle.widthScale;
    return 1.0f;
}

// The render font of a script character is halved, so the height of its base font is reported
// instead: a base of 48 is drawn at 24 but still shows as 48.
std::int32_t CEditContainer::FontHeightAt(int index) const {
    if (InText(index)) {
        const typeCharProperties& r = Record(index);
        return GetFontHeight(r.script ? r.baseFontKey : r.fontKey);
    }
    return m_curStyle.script ? GetFontHeight(m_curBaseFontKey) : m_curFont.lfHeight;
}

LOGFONTW CEditContainer::BaseFontAt(int index, bool* valid) const {
    const LOGFONTW font = GetFont(InText(index) ? Record(index).baseFontKey : m_curBaseFontKey);
    if (valid)
        *valid = font.lfHeight != 0;
    return font;
}

// Undoes what RenderFontOf added, for showing the font to the user: weight and slant are those of
// the base, so a bold character of weight 400 reports 400 and not 800. Size and width go back to
// the base just for scripts.
LOGFONTW CEditContainer::GetCurrentDisplayFont() const {
    LOGFONTW font = m_curFont;
    const LOGFONTW base = GetFont(m_curBaseFontKey);
    if (base.lfHeight != 0) {
        font.lfWeight = base.lfWeight;
        font.lfItalic = base.lfItalic;
        if (m_curStyle.script) {
            font.lfHeight = base.lfHeight;
            font.lfWidth = base.lfWidth;
        }
    }
    return font;
}

LOGFONTW CEditContainer::DisplayFontAt(int index) const {
    if (!InText(index))
        return GetCurrentDisplayFont();
    const typeCharProperties& r = Record(index);
    const LOGFONTW base = GetFont(r.baseFontKey);
    if (base.lfHeight == 0)
        return GetCurrentDisplayFont();
    LOGFONTW font = GetFont(r.fontKey);
    font.lfWeight = base.lfWeight;
    font.lfItalic = base.lfItalic;
    if (r.script) {
        font.lfHeight = base.lfHeight;
        font.lfWidth = base.lfWidth;
    }
    return font;
}

typeParagraph CEditContainer::ParagraphAt(int index) const {
    if (InText(index))
        return GetParagraph(Record(index).paragraphKey);
    return index == -1 ? m_curParagraph : typeParagraph{};
}

std::int32_t CEditContainer::ParagraphValueAt(int kind, int index) const {
    if (!InText(index))
        return GetParagraphValue(m_curParagraphKey, kind);
    const std::uint32_t key = Record(index).paragraphKey;
    std::int32_t value = GetParagraphValue(key, kind);
    if (kind == kParaStartIndent && (index == 0 || Record(index - 1).paragraphKey != key))
        value += GetParagraphValue(key, kParaFirstLineIndent);
    return value;
}

// Needs at least one character; both callers test for that first. The character before the caret
// decides, unless it is a 13, as the caret then stands in the next paragraph. At the very end of
// the text there is no next character, so the 13 itself is used.
int CEditContainer::CaretParagraphIndex() const {
    int index = m_caretIndex > 0 ? m_caretIndex - 1 : 0;
    index = std::min(index, GetLength() - 1);
    if (m_text.sourceText[size_t(index)] == 13 && m_caretIndex < GetLength())
        index = m_caretIndex;
    return index;
}

int CEditContainer::OverflowModeAt(int index, bool force) const {
    // Effects, and editing with the text scrolling behind the cursor, override the paragraph's own
    // mode with 0. Callers that need the stored mode pass force.
    if (!force && (m_effectsActive || (m_editing && m_scrollBehindCursor)))
        return 0;
    if (InText(index))
        return GetParagraph(Record(index).paragraphKey).OverflowMode();
    if (index != -1)
        return 2;
    if (m_chars.empty())
        return m_curParagraph.OverflowMode();
    return GetParagraph(Record(CaretParagraphIndex()).paragraphKey).OverflowMode();
}

int CEditContainer::LineModeAt(int index) const {
    if (InText(index))
        return GetParagraph(Record(index).paragraphKey).LineMode();
    if (index != -1)
        return 0;
    if (m_chars.empty())
        return m_curParagraph.LineMode();
    return GetParagraph(Record(CaretParagraphIndex()).paragraphKey).LineMode();
}

char16_t CEditContainer::DisplayCharAt(int index) const {
    if (!InText(index))
        return u' ';
    const typeCharProperties& r = Record(index);
    char16_t c = size_t(index) < m_text.displayText.size() ? m_text.displayText[size_t(index)]
                                                           : m_text.sourceText[size_t(index)];
    if (c == 9)
        return u' ';
    // Case mapping works on whole characters, so half of a pair must not reach it. The result is
    // one unit for one unit, which keeps the index of a character equal to that of its record.
    if (c >= 0xD800 && c <= 0xDFFF)
        return c; // one half of a pair maps to itself
    if (r.upperCase)
        c = char16_t(qc::text::ToUpper(char32_t(c)));
    else if (r.lowerCase)
        c = char16_t(qc::text::ToLower(char32_t(c)));
    return c;
}

std::int32_t CEditContainer::ScriptRaiseAt(int index, std::int32_t fallback) const {
    const bool inText = InText(index);
    const std::int32_t script = inText ? Record(index).script : m_curStyle.script;
    if (script == 0)
        return 0;
    if (script < 0)
        return inText ? Record(index).ascent : fallback;
    const std::int32_t h =
        std::abs(GetFontHeight(inText ? Record(index).baseFontKey : m_curBaseFontKey));
    // The result is minus half the base height, rounded away from zero: 48 gives 24 - 48 = -24 and
    // 25 gives 12 - 25 = -13.
    return h * 50 / 100 - h;
}

// Scripts count with their base height, so a line of scripts alone is not measured at half size. A
// line without characters falls back to the current font, whose height keeps its sign.
std::int32_t CEditContainer::LineFontHeight(int line) const {
    std::int32_t largest = 0;
    for (const auto& r : m_chars)
        if (r.line == line)
            largest =
                std::max(largest, std::abs(GetFontHeight(r.script ? r.baseFontKey : r.fontKey)));
    return largest ? largest : m_curFont.lfHeight;
}

// The line number matters just as a test for 0; further down the line is that of the index. The
// advance is the distance to the nearest earlier record on another line: y 100 after y 60 gives
// 40.
std::int32_t CEditContainer::LineAdvance(int line, int index) const {
    if (m_chars.empty())
        return std::abs(FontHeightAt(-1));
    if (line == 0)
        return Record(0).y - GetParagraphValue(Record(0).paragraphKey, kParaSpaceBefore);
    if (!InText(index))
        return 0;
    for (int i = index - 1; i >= 0; --i)
        if (m_chars[size_t(i)].line != Record(index).line)
            return Record(index).y - m_chars[size_t(i)].y;
    return Record(index).y;
}

// Without relayout the box is that of the last layout, so a caller that has changed the text must
// ask for a new one. For an empty text with a font height of 48 and no space around, the box is 2
// wide and 48 high.
RECT CEditContainer::GetTextExtent(bool relayout) {
    if (relayout) {
        LayoutRequest request;
        request.singlePass = 1;
        RecalcLayout(request);
    }
    // An empty text measures as an empty line with a caret, whatever the layout left.
    if (GetLength() == 0 || m_textExtent.right <= m_textExtent.left ||
        m_textExtent.bottom <= m_textExtent.top)
        return RECT{0, 0, 2,
                    std::abs(FontHeightAt(-1)) +
                        GetParagraphValue(m_curParagraphKey, kParaSpaceAround)};
    return m_textExtent;
}

} // namespace richtext
