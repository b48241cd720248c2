// The text toolbar's operations: queries read a value over the characters in scope (every one
// outside editing, the selected ones while editing) and say whether they differ; apply operations
// give a value to those characters and to the current style.

#include <mutex>

#include "base/fonts/FontFamilyDesc.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/TextObjectCommon.h"

using richtext::typeCharProperties;
using richtext::typeParagraph;

namespace {

// Returns the common value of the characters in scope. If none is in scope it returns current with
// mixed false; if they differ it returns current with mixed true. Sizes 12, 12 and 14 therefore
// give the current style's size and mixed. T needs a default constructor and an equality operator.
template <class T, class Read>
T QueryValue(const CAdvTextObject& o, Read read, T current, bool& mixed,
             const std::function<bool(int)>& inScope) {
    mixed = false;
    bool found = false, differs = false;
    T first{};
    for (int i = 0; i < o.GetLength(); ++i) {
        if (!inScope(i))
            continue;
        const T v = read(o.CharAt(i));
        if (!found) {
            first = v;
            found = true;
        } else if (!(v == first)) {
            differs = true;
        }
    }
    if (!found)
        return current;
    if (differs) {
        mixed = true;
        return current;
    }
    return first;
}

} // namespace

// While editing, the index must lie inside m_chars, which is why the loops in this file first
// check that m_chars has one record per character.
bool CAdvTextObject::InScope(int index) const {
    return !m_editing || m_chars[size_t(index)].selected != 0;
}

// Closes each toolbar change. The scroll is only marked as pending, while the fit is done at once;
// the cache is dropped last, after the rectangle has its new size.
void CAdvTextObject::EndToolbarChange(bool scroll, bool fit) {
    if (scroll)
        m_scrollPending = 1;
    if (fit)
        FitRectToText();
    InvalidateCache();
}

// Forms the whole tail of a query: it takes the lock and returns, using the method's own mixed
// parameter. The current argument is written out twice in the expansion but evaluated once per
// call, as the two uses lie on different paths.
#define QC_QUERY(T, read, current)                                                                 \
    std::lock_guard lock(GetObjectLock());                                                         \
    if (m_chars.size() != size_t(GetLength()))                                                     \
        return T(current);                                                                         \
    return QueryValue<T>(*this, read, T(current), mixed, [this](int i) { return InScope(i); })

// Has its own loop instead of QC_QUERY because characters whose base font is not in m_fonts must
// be passed over rather than counted as a size of their own.
std::int32_t CAdvTextObject::GetSelectionFontSize(bool& mixed) {
    std::lock_guard lock(GetObjectLock());
    const bool known = m_fonts.count(m_curBaseFontKey) != 0;
    const std::int32_t current = known ? GetFont(m_curBaseFontKey).lfHeight : m_curFont.lfHeight;
    mixed = false;
    bool found = false, differs = false;
    std::int32_t first = 0;
    for (int i = 0; i < GetLength() && m_chars.size() == size_t(GetLength()); ++i) {
        if (!InScope(i) || !m_fonts.count(m_chars[size_t(i)].baseFontKey))
            continue;
        const std::int32_t v = GetFont(m_chars[size_t(i)].baseFontKey).lfHeight;
        if (!found) {
            first = v;
            found = true;
        } else if (v != first) {
            differs = true;
        }
    }
    // If the current style's own font is unknown, the answer is mixed even when all the characters
    // agree.
    if (!known) {
        mixed = true;
        return current;
    }
    if (!found)
        return current;
    mixed = differs;
    return differs ? current : first;
}

// An index outside the text, such as -1, reads the current style's font instead of a character's.
int CAdvTextObject::GetCharUnderline(int index) const {
    return index >= 0 && index < GetLength() ? GetFont(m_chars[size_t(index)].fontKey).lfUnderline
                                             : m_curFont.lfUnderline;
}
int CAdvTextObject::GetCharStrikeOut(int index) const {
    return index >= 0 && index < GetLength() ? GetFont(m_chars[size_t(index)].fontKey).lfStrikeOut
                                             : m_curFont.lfStrikeOut;
}

// The type numbers are those of SetSelectionFlag: 0 bold, 1 italic, 2 underline, 3 strike-out, 4
// upper case, and any other value lower case. Underline and strike-out are read from the font
// behind fontKey; the others are fields of the character record.
int CAdvTextObject::GetSelectionFlag(int type, bool& mixed) {
    auto read = [this, type](const typeCharProperties& r) -> int {
        switch (type) {
        case 0:
            return r.bold != 0;
        case 1:
            return r.italic != 0;
        case 2:
            return GetFont(r.fontKey).lfUnderline != 0;
        case 3:
            return GetFont(r.fontKey).lfStrikeOut != 0;
        case 4:
            return r.upperCase != 0;
        default:
            return r.lowerCase != 0;
        }
    };
    int current = 0;
    switch (type) {
    case 2:
        current = m_curFont.lfUnderline != 0;
        break;
    case 3:
        current = m_curFont.lfStrikeOut != 0;
        break;
    default: {
        // The lambda expects a character record, so the current style is copied and given the
        // current font key before it is read in the same way.
        typeCharProperties style = m_curStyle;
        style.fontKey = m_curFontKey;
        current = read(style);
    }
    }
    QC_QUERY(int, read, current);
}

// Only the field chosen by kind is compared, but a whole paragraph is returned. With kind 1, two
// paragraphs with equal left indents and different alignments are not mixed, and the result has
// the first one's alignment; so the caller may rely on the requested field alone.
typeParagraph CAdvTextObject::GetSelectionParagraph(int kind, bool& mixed) {
    std::lock_guard lock(GetObjectLock());
    auto field = [kind](const typeParagraph& p) -> std::int32_t {
        switch (kind) {
        case 0:
            return p.alignment;
        case 1:
            return p.leftIndent;
        case 2:
            return p.rightIndent;
        case 3:
            return p.spaceBefore;
        case 4:
            return p.spaceAfter;
        case 5:
            return p.lineGap;
        case 6:
            return p.firstLineIndent;
        case 7:
            return p.flowCode;
        default:
            return p.rightToLeft != 0;
        }
    };
    mixed = false;
    bool found = false;
    typeParagraph first;
    for (int i = 0; i < GetLength() && m_chars.size() == size_t(GetLength()); ++i) {
        if (!InScope(i))
            continue;
        const typeParagraph p = GetParagraph(m_chars[size_t(i)].paragraphKey);
        if (!found) {
            first = p;
            found = true;
        } else if (field(p) != field(first)) {
            mixed = true;
        }
    }
    // With nothing in scope or with differing values, the current paragraph stands in.
    return !found || mixed ? m_curParagraph : first;
}

// Alpha is forced to opaque before comparing, so characters that differ only in transparency still
// share one colour. GetSelectionTextAlpha reports the transparency.
std::uint32_t CAdvTextObject::GetSelectionTextColor(bool& mixed) {
    auto read = [](const typeCharProperties& r) { return r.textColor.Word() | 0xFF000000u; };
    QC_QUERY(std::uint32_t, read, m_curStyle.textColor.Word() | 0xFF000000u);
}
// Unlike the text and outline colours, this one keeps its alpha, so two equal backgrounds with
// different transparency count as mixed.
std::uint32_t CAdvTextObject::GetSelectionBackColor(bool& mixed) {
    auto read = [](const typeCharProperties& r) { return r.backColor.Word(); };
    QC_QUERY(std::uint32_t, read, m_curStyle.backColor.Word());
}
std::uint32_t CAdvTextObject::GetSelectionOutlineColor(bool& mixed) {
    auto read = [](const typeCharProperties& r) { return r.outlineColor.Word() | 0xFF000000u; };
    QC_QUERY(std::uint32_t, read, m_curStyle.outlineColor.Word() | 0xFF000000u);
}
int CAdvTextObject::GetSelectionTextAlpha(bool& mixed) {
    auto read = [](const typeCharProperties& r) { return int(r.textColor.a); };
    QC_QUERY(int, read, m_curStyle.textColor.a);
}
int CAdvTextObject::GetSelectionBackAlpha(bool& mixed) {
    auto read = [](const typeCharProperties& r) { return int(r.backColor.a); };
    QC_QUERY(int, read, m_curStyle.backColor.a);
}
int CAdvTextObject::GetSelectionOutlineAlpha(bool& mixed) {
    auto read = [](const typeCharProperties& r) { return int(r.outlineColor.a); };
    QC_QUERY(int, read, m_curStyle.outlineColor.a);
}
std::int32_t CAdvTextObject::GetSelectionOutlineWidth(bool& mixed) {
    auto read = [](const typeCharProperties& r) { return r.outlineWidth; };
    QC_QUERY(std::int32_t, read, m_curStyle.outlineWidth);
}
// outlineStyle holds two values: the dash style from bit 16 up and the cap in bits 8 to 15. A word
// of 0x00020100 reads as dash style 2 and, in GetSelectionDashCap, as cap 1.
std::uint32_t CAdvTextObject::GetSelectionDashStyle(bool& mixed) {
    auto read = [](const typeCharProperties& r) { return r.outlineStyle >> 16; };
    QC_QUERY(std::uint32_t, read, m_curStyle.outlineStyle >> 16);
}
std::uint32_t CAdvTextObject::GetSelectionDashCap(bool& mixed) {
    auto read = [](const typeCharProperties& r) { return (r.outlineStyle >> 8) & 0xFF; };
    QC_QUERY(std::uint32_t, read, (m_curStyle.outlineStyle >> 8) & 0xFF);
}
std::int32_t CAdvTextObject::GetSelectionThicken(bool& mixed) {
    auto read = [](const typeCharProperties& r) { return r.thicken; };
    QC_QUERY(std::int32_t, read, m_curStyle.thicken);
}
std::int32_t CAdvTextObject::GetSelectionSkew(bool& mixed) {
    auto read = [](const typeCharProperties& r) { return r.skew; };
    QC_QUERY(std::int32_t, read, m_curStyle.skew);
}
// Scales are stored as factors and shown as whole percentages, so 1.256 reads as 126. Characters
// whose scales round to the same percentage are not mixed.
std::int32_t CAdvTextObject::GetSelectionScalePercent(bool vertical, bool& mixed) {
    auto read = [vertical](const typeCharProperties& r) {
        return std::int32_t(lroundf((vertical ? r.heightScale : r.widthScale) * 100));
    };
    QC_QUERY(std::int32_t, read, read(m_curStyle));
}
// One signed field serves both directions, and each query sees its own side with the other as 0: a
// character with script -2 gives 0 for superscript and -2 for the other query.
std::int32_t CAdvTextObject::GetSelectionScript(bool superscript, bool& mixed) {
    auto read = [superscript](const typeCharProperties& r) {
        return superscript ? std::max(r.script, 0) : (r.script <= 0 ? r.script : 0);
    };
    QC_QUERY(std::int32_t, read, m_curStyle.script);
}
std::int32_t CAdvTextObject::GetSelectionLetterSpacing(bool& mixed) {
    auto read = [](const typeCharProperties& r) { return r.letterSpacing; };
    QC_QUERY(std::int32_t, read, m_curStyle.letterSpacing);
}
// The toolbar's sign is the opposite of the stored one: a stored -3 reads as 3.
// SetSelectionBaselineShift turns the sign back, so the two must change together.
std::int32_t CAdvTextObject::GetSelectionBaselineShift(bool& mixed) {
    auto read = [](const typeCharProperties& r) { return -r.baselineShift; };
    QC_QUERY(std::int32_t, read, -m_curStyle.baselineShift);
}
// The current value comes from the character before the caret, with the index held at 0 when the
// caret is at the start.
std::int32_t CAdvTextObject::GetSelectionOverflowMode(bool& mixed) {
    auto read = [this](const typeCharProperties& r) {
        return GetParagraph(r.paragraphKey).OverflowMode();
    };
    QC_QUERY(std::int32_t, read, OverflowModeAt(std::max(0, m_caretIndex - 1), false));
}
bool CAdvTextObject::GetSelectionLineMode(bool& mixed) {
    auto read = [this](const typeCharProperties& r) {
        return GetParagraph(r.paragraphKey).LineMode() == 1;
    };
    QC_QUERY(bool, read, m_curParagraph.LineMode() == 1);
}

#undef QC_QUERY

// --- apply ---

#define QC_APPLY(call, scroll, fit)                                                                \
    {                                                                                              \
        std::lock_guard lock(GetObjectLock());                                                     \
        OperationScope scope(*this);                                                               \
        SaveUndoState();                                                                           \
        for (int i = 0; i < GetLength() && m_chars.size() == size_t(GetLength()); ++i)             \
            if (InScope(i)) {                                                                      \
                const int target = i;                                                              \
                call;                                                                              \
            }                                                                                      \
        {                                                                                          \
            const int target = -1;                                                                 \
            call;                                                                                  \
        }                                                                                          \
        RemoveUnusedStyles();                                                                      \
        EndToolbarChange(scroll, fit);                                                             \
    }

// QC_APPLY saves one undo state, then runs the call for each character in scope with target as its
// index, and once more with target -1 for the current style. If the character records do not match
// the text length, just the current style changes. Unused styles are removed after both steps,
// when the new keys are in place. The last two arguments go to EndToolbarChange.
void CAdvTextObject::SetSelectionTextColor(std::uint32_t color) {
    QC_APPLY(CEditContainer::SetTextColor(color, target, false), false, false);
}
void CAdvTextObject::SetSelectionBackColor(std::uint32_t color) {
    QC_APPLY(SetBackColor(color, target, false), false, false);
}
void CAdvTextObject::SetSelectionOutlineColor(std::uint32_t color) {
    QC_APPLY(SetOutlineColor(color, target, false), false, false);
}
// The block is a macro argument, and braces do not protect commas there: a comma outside
// parentheses would split it. Alpha is cut to one byte, so values should stay within 0 to 255. The
// colour itself is left as it is.
void CAdvTextObject::SetSelectionTextAlpha(int alpha) {
    QC_APPLY(
        {
            auto& c = target >= 0 ? m_chars[size_t(target)].textColor : m_curStyle.textColor;
            c.a = std::uint8_t(alpha);
        },
        false, false);
}
void CAdvTextObject::SetSelectionBackAlpha(int alpha) {
    QC_APPLY(
        {
            auto& c = target >= 0 ? m_chars[size_t(target)].backColor : m_curStyle.backColor;
            c.a = std::uint8_t(alpha);
        },
        false, false);
}
void CAdvTextObject::SetSelectionOutlineAlpha(int alpha) {
    QC_APPLY(
        {
            auto& c = target >= 0 ? m_chars[size_t(target)].outlineColor : m_curStyle.outlineColor;
            c.a = std::uint8_t(alpha);
        },
        false, false);
}
// The outline settings ask for a fit, unlike the colours above, which leave the size of the text
// alone.
void CAdvTextObject::SetSelectionOutlineWidth(std::int32_t width) {
    QC_APPLY(SetOutlineWidth(target, width, false), false, true);
}
void CAdvTextObject::SetSelectionOutlineDashed(bool on) {
    QC_APPLY(SetOutlineDashed(target, on ? 1 : 0, false), false, true);
}
void CAdvTextObject::SetSelectionDashStyle(std::uint32_t style) {
    QC_APPLY(SetOutlineDashPattern(target, style, false), false, true);
}
void CAdvTextObject::SetSelectionDashCap(std::uint32_t cap) {
    QC_APPLY(SetOutlineCap(target, cap, false), false, true);
}
void CAdvTextObject::SetSelectionThicken(std::int32_t value) {
    QC_APPLY(SetThicken(target, value, false), true, true);
}
void CAdvTextObject::SetSelectionSkew(std::int32_t value) {
    QC_APPLY(SetSkew(target, value, false), false, true);
}
// Turns the percentage back into the stored factor, so 150 becomes 1.5, for the height or the
// width.
void CAdvTextObject::SetSelectionScalePercent(bool vertical, std::int32_t percent) {
    QC_APPLY(SetScaleAt(target, vertical, float(percent) / 100.0f), true, true);
}
void CAdvTextObject::SetSelectionScript(std::int32_t value) {
    QC_APPLY(SetScriptAt(target, value), true, true);
}
void CAdvTextObject::SetSelectionLetterSpacing(std::int32_t value) {
    QC_APPLY(SetLetterSpacing(value, target, false), true, true);
}
// Negates the value on its way in, mirroring GetSelectionBaselineShift.
void CAdvTextObject::SetSelectionBaselineShift(std::int32_t value) {
    QC_APPLY(SetBaselineShift(-value, target, false), true, true);
}
// Uses the same type numbers as GetSelectionFlag, and the cases of both must be kept in step. Each
// setter has to accept a target of -1, because the macro runs the block for the current style too.
void CAdvTextObject::SetSelectionFlag(int type, bool on) {
    QC_APPLY(
        {
            switch (type) {
            case 0:
                SetBoldAt(target, on);
                break;
            case 1:
                SetItalicAt(target, on);
                break;
            case 2:
                SetUnderline(target, on ? 1 : 0, false);
                break;
            case 3:
                SetStrikeOut(target, on ? 1 : 0, false);
                break;
            case 4:
                SetUpperCaseAt(target, on);
                break;
            default:
                SetLowerCaseAt(target, on);
            }
        },
        true, true);
}

// --- fonts ---

namespace {

// The face of a style for a character's font: its description for the character's set with the
// character's height, the width from the face's ratio and the character's underline and
// strike-out.
bool FontFromStyle(const qc::fonts::CFontStyle* style, const LOGFONTW& own, BYTE charSet,
                   LOGFONTW& out) {
    // A false result leaves out unset, and ApplyFontChange then keeps the font it had.
    if (!style)
        return false;
    LOGFONTW request = own;
    // Only the character set is changed for choosing the face. The description then comes from
    // that face, so the size, underline and strike-out of the old font must be copied over it, and
    // the width computed anew for this face.
    request.lfCharSet = charSet;
    const qc::fonts::CFontFace* face =
        qc::fonts::CFontFamilyDesc::PickFaceForCharset(style, request);
    if (!face)
        return false;
    out = face->LogFont();
    out.lfHeight = own.lfHeight;
    out.lfWidth = textobj::WidthForHeight(*face, own.lfHeight);
    out.lfUnderline = own.lfUnderline;
    out.lfStrikeOut = own.lfStrikeOut;
    return true;
}

qc::fonts::CFontStyle* StyleOf(qc::fonts::CFontFamily* family, const LOGFONTW& font) {
    return qc::fonts::CFontFamilyDesc::FindStyleForFont(family, font, true);
}

} // namespace

// Shared frame of the font changes. make receives the present font and either fills in a new one
// and returns true, or returns false to leave that font alone. It runs for each character in scope
// and then for the current style, so one call may change some fonts and skip others.
void CAdvTextObject::ApplyFontChange(const std::function<bool(const LOGFONTW&, LOGFONTW&)>& make) {
    std::lock_guard lock(GetObjectLock());
    OperationScope scope(*this);
    SaveUndoState();
    if (m_chars.size() == size_t(GetLength()))
        for (int i = 0; i < GetLength(); ++i) {
            if (!InScope(i))
                continue;
            // UpdateFontKey has to follow each change of baseFontKey, since fontKey is a second
            // key that underline and strike-out are read from.
            typeCharProperties& r = m_chars[size_t(i)];
            LOGFONTW font;
            if (make(GetFont(r.baseFontKey), font)) {
                r.baseFontKey = AddFont(font);
                UpdateFontKey(r);
            }
        }
    LOGFONTW font;
    if (make(GetFont(m_curBaseFontKey), font)) {
        m_curBaseFontKey = AddFont(font);
        // The current style has its render font outside the character records, so it is rebuilt
        // here instead of by UpdateFontKey.
        RecomputeCurrentRenderFont();
    }
    RemoveUnusedStyles();
    EndToolbarChange(true, true);
}

void CAdvTextObject::SetSelectionFontFamily(const qc::fonts::CFontFamily* family) {
    if (!family)
        return;
    // The style search takes a family that is not const, hence the cast.
    auto* target = const_cast<qc::fonts::CFontFamily*>(family);
    ApplyFontChange([target](const LOGFONTW& own, LOGFONTW& out) {
        qc::fonts::CFontStyle* style = StyleOf(target, own);
        // A family without a matching style gives its first one. A family with no styles leaves
        // style null, and FontFromStyle then declines the change.
        if (!style && !target->m_Styles.empty())
            style = target->m_Styles.front().get();
        return FontFromStyle(style, own, own.lfCharSet, out);
    });
}

// Takes only weight and italic from the chosen face and looks for them in each character's own
// family. Choosing a bold face over text in two families therefore gives each part the bold of its
// own family; the chosen face's style is used where no match is found.
void CAdvTextObject::SetSelectionFontFace(const qc::fonts::CFontFace* face) {
    if (!face)
        return;
    const qc::fonts::CFontFamilyDesc* list = textobj::InstalledFonts();
    const LOGFONTW wanted = face->LogFont();
    ApplyFontChange([list, face, wanted](const LOGFONTW& own, LOGFONTW& out) {
        LOGFONTW request = own;
        request.lfWeight = wanted.lfWeight;
        request.lfItalic = wanted.lfItalic;
        qc::fonts::CFontFamily* family = list ? list->ResolveFontFamily(own) : nullptr;
        qc::fonts::CFontStyle* style = StyleOf(family, request);
        if (!style)
            style = face->m_Style;
        // own is passed here, not request: the chosen weight and italic already act through the
        // style, and own supplies the height, underline and strike-out to keep.
        return FontFromStyle(style, own, own.lfCharSet, out);
    });
}

// Family and style are found from each character's own font, so the character set is the one thing
// asked to change.
void CAdvTextObject::SetSelectionCharset(BYTE charSet) {
    const qc::fonts::CFontFamilyDesc* list = textobj::InstalledFonts();
    ApplyFontChange([list, charSet](const LOGFONTW& own, LOGFONTW& out) {
        qc::fonts::CFontFamily* family = list ? list->ResolveFontFamily(own) : nullptr;
        return FontFromStyle(StyleOf(family, own), own, charSet, out);
    });
}

// Does not go through ApplyFontChange because the current style must take the new size even if its
// face is not installed, while a character without an installed face keeps its font.
void CAdvTextObject::SetSelectionFontSize(std::int32_t size) {
    const qc::fonts::CFontFamilyDesc* list = textobj::InstalledFonts();
    std::lock_guard lock(GetObjectLock());
    OperationScope scope(*this);
    SaveUndoState();
    if (m_chars.size() == size_t(GetLength()))
        for (int i = 0; i < GetLength(); ++i) {
            if (!InScope(i))
                continue;
            typeCharProperties& r = m_chars[size_t(i)];
            LOGFONTW font = GetFont(r.baseFontKey);
            const qc::fonts::CFontFace* face = textobj::FindInstalledFace(list, font);
            if (!face)
                continue;
            font.lfHeight = size;
            // The width depends on the face and the height, so it must be worked out again with
            // each new size.
            font.lfWidth = textobj::WidthForHeight(*face, size);
            r.baseFontKey = AddFont(font);
            UpdateFontKey(r);
        }
    const LOGFONTW base = GetFont(m_curBaseFontKey);
    LOGFONTW font = base;
    if (const qc::fonts::CFontFace* face = textobj::FindInstalledFace(list, base)) {
        font = textobj::FaceFontFor(*face, base.lfCharSet);
        font.lfWidth = textobj::WidthForHeight(*face, size);
        font.lfUnderline = base.lfUnderline;
        font.lfStrikeOut = base.lfStrikeOut;
    }
    // Set after the branch so that it applies both to the installed face's description and to the
    // unchanged copy of the base font.
    font.lfHeight = size;
    m_curBaseFontKey = AddFont(font);
    RecomputeCurrentRenderFont();
    RemoveUnusedStyles();
    EndToolbarChange(true, true);
}

// Characters are compared by face name. The resulting name is written into a copy of the current
// font, and that copy is resolved to a family; when the names differ, this is the current style's
// family.
const qc::fonts::CFontFamily* CAdvTextObject::GetSelectionFontFamily(bool& mixed) {
    std::lock_guard lock(GetObjectLock());
    const qc::fonts::CFontFamilyDesc* list = textobj::InstalledFonts();
    auto read = [this](const typeCharProperties& r) {
        return richtext::FaceNameOf(GetFont(r.baseFontKey));
    };
    LOGFONTW font = GetFont(m_curBaseFontKey);
    const std::u16string name =
        m_chars.size() == size_t(GetLength())
            ? QueryValue<std::u16string>(*this, read, richtext::FaceNameOf(font), mixed,
                                         [this](int i) { return InScope(i); })
            : richtext::FaceNameOf(font);
    richtext::CopyFaceName(name, font);
    return list ? list->ResolveFontFamily(font) : nullptr;
}

// Weight and italic are compared as a pair, so a difference in either makes the result mixed and
// both then come from the current style. Returns null if the family has no such style.
const qc::fonts::CFontFace*
CAdvTextObject::GetSelectionFontFace(const qc::fonts::CFontFamily* family, bool& mixed) {
    std::lock_guard lock(GetObjectLock());
    auto read = [this](const typeCharProperties& r) {
        const LOGFONTW f = GetFont(r.baseFontKey);
        return std::pair<LONG, BYTE>{f.lfWeight, f.lfItalic};
    };
    LOGFONTW font = GetFont(m_curBaseFontKey);
    const auto [weight, italic] =
        m_chars.size() == size_t(GetLength())
            ? QueryValue<std::pair<LONG, BYTE>>(*this, read, {font.lfWeight, font.lfItalic}, mixed,
                                                [this](int i) { return InScope(i); })
            : std::pair<LONG, BYTE>{font.lfWeight, font.lfItalic};
    font.lfWeight = weight;
    font.lfItalic = italic;
    qc::fonts::CFontStyle* style = qc::fonts::CFontFamilyDesc::FindStyleForFont(
        const_cast<qc::fonts::CFontFamily*>(family), font, false);
    return style ? qc::fonts::CFontFamilyDesc::PickFaceForCharset(style, font) : nullptr;
}

// The query runs before the test for a null face, so mixed is set even when an empty description
// is returned.
LOGFONTW CAdvTextObject::GetSelectionCharset(const qc::fonts::CFontFace* face, bool& mixed) {
    std::lock_guard lock(GetObjectLock());
    auto read = [this](const typeCharProperties& r) { return GetFont(r.baseFontKey).lfCharSet; };
    const BYTE current = GetFont(m_curBaseFontKey).lfCharSet;
    const BYTE set =
        m_chars.size() == size_t(GetLength())
            ? QueryValue<BYTE>(*this, read, current, mixed, [this](int i) { return InScope(i); })
            : current;
    if (!face)
        return LOGFONTW{};
    return textobj::FaceFontFor(*face, set);
}

// --- paragraphs ---

void CAdvTextObject::SetSelectionParagraphValue(int kind, std::int32_t value) {
    std::lock_guard lock(GetObjectLock());
    OperationScope scope(*this);
    // The kind numbers match GetSelectionParagraph, and any other value sets the direction.
    auto set = [kind, value](typeParagraph& p) {
        switch (kind) {
        case 0:
            p.alignment = std::uint8_t(value);
            break;
        case 1:
            p.leftIndent = value;
            break;
        case 2:
            p.rightIndent = value;
            break;
        case 3:
            p.spaceBefore = value;
            break;
        case 4:
            p.spaceAfter = value;
            break;
        case 5:
            p.lineGap = value;
            break;
        case 6:
            p.firstLineIndent = value;
            break;
        case 7:
            // Replaces the whole code, so both the line mode in the hundreds and the overflow mode
            // in the last two digits are overwritten.
            p.flowCode = value;
            break;
        default:
            p.rightToLeft = value != 0;
        }
    };
    if (m_chars.size() == size_t(GetLength()))
        for (int i = 0; i < GetLength(); ++i) {
            if (!InScope(i))
                continue;
            // Works on a copy of the character's own paragraph, so that the fields not chosen by
            // kind stay different where they were different.
            typeParagraph p = GetParagraph(m_chars[size_t(i)].paragraphKey);
            set(p);
            SetParagraph(p, i, false, true);
        }
    set(m_curParagraph);
    // The key must be renewed whenever m_curParagraph changes, or it would still stand for the old
    // values.
    m_curParagraphKey = AddParagraph(m_curParagraph);
    RemoveUnusedStyles();
    EndToolbarChange(true, true);
}

void CAdvTextObject::SetSelectionOverflowMode(int mode) {
    std::lock_guard lock(GetObjectLock());
    OperationScope scope(*this);
    SaveUndoState();
    // The undo state is saved before this flag goes up. The flag stays up while the characters are
    // changed one by one and is lowered again afterwards.
    m_suppressUndo = 1;
    // Outside editing the whole text is changed in one call, where true selects the overflow part
    // of the flow code and false, in SetSelectionLineMode, the line mode.
    if (!m_editing) {
        SetFlowPartForAll(true, mode);
    } else {
        for (int i = 0; i < GetLength() && m_chars.size() == size_t(GetLength()); ++i)
            if (m_chars[size_t(i)].selected)
                SetOverflowMode(mode, i, false);
    }
    // Keeps the hundreds, which hold the line mode, and replaces the rest: a code of 103 with mode
    // 2 becomes 102. A mode of 100 or more would spill into the line mode.
    m_curParagraph.flowCode = (m_curParagraph.flowCode / 100) * 100 + mode;
    m_curParagraphKey = AddParagraph(m_curParagraph);
    m_suppressUndo = 0;
    RemoveUnusedStyles();
    EndToolbarChange(true, true);
}

void CAdvTextObject::SetSelectionLineMode(bool on) {
    std::lock_guard lock(GetObjectLock());
    OperationScope scope(*this);
    SaveUndoState();
    m_suppressUndo = 1;
    const int mode = on ? 1 : 0;
    if (!m_editing) {
        SetFlowPartForAll(false, mode);
    } else {
        for (int i = 0; i < GetLength() && m_chars.size() == size_t(GetLength()); ++i)
            if (m_chars[size_t(i)].selected)
                SetLineMode(mode, i, false);
    }
    // The counterpart of the overflow change: the last two digits stay and the hundreds are
    // replaced, so 3 becomes 103 when switched on and 103 becomes 3 when switched off.
    m_curParagraph.flowCode = mode * 100 + m_curParagraph.flowCode % 100;
    m_curParagraphKey = AddParagraph(m_curParagraph);
    m_suppressUndo = 0;
    RemoveUnusedStyles();
    EndToolbarChange(true, true);
}
