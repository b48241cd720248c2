// Style toggles on the selection, the word around the caret or the current style; paragraph
// settings spread over the paragraph at the caret and the paragraphs a selection joins to it;
// and the vertical caret move.

#include <algorithm>
#include <mutex>

#include "objects/richtext/EditContainer.h"
#include "objects/richtext/TextConversionJob.h"

namespace richtext {
namespace {

constexpr char16_t kParagraphBreak = 13;
// Marks a paragraph argument whose current value is to be kept.
constexpr int kUnchanged = 0xFFFF;

} // namespace

// --- toggles ---

bool CEditContainer::ToggleFlagOf(ToggleField field, int index) const {
    const typeCharProperties& r = m_chars[size_t(index)];
    switch (field) {
    case ToggleField::Bold:
        return r.bold != 0;
    case ToggleField::Italic:
        return r.italic != 0;
    case ToggleField::Underline:
        // Underline and strike-out are kept in the font that the key refers to, while the other
        // toggles are fields of the record.
        return GetFont(r.fontKey).lfUnderline != 0;
    case ToggleField::StrikeOut:
        return GetFont(r.fontKey).lfStrikeOut != 0;
    case ToggleField::UpperCase:
        return r.upperCase != 0;
    case ToggleField::LowerCase:
        return r.lowerCase != 0;
    }
    return false;
}

void CEditContainer::SetToggleAt(ToggleField field, int index, bool on) {
    if (field == ToggleField::Bold) {
        SetBoldAt(index, on);
    } else if (field == ToggleField::Italic) {
        SetItalicAt(index, on);
    } else if (field == ToggleField::UpperCase) {
        SetUpperCaseAt(index, on);
    } else if (field == ToggleField::LowerCase) {
        SetLowerCaseAt(index, on);
    } else {
        typeCharProperties& r = m_chars[size_t(index)];
        // Works on a copy, because other characters may use the same font entry, and registers the
        // changed font under a key of its own. UpdateFontKey has to follow, since ToggleFlagOf
        // reads fontKey and not baseFontKey.
        LOGFONTW base = GetFont(r.baseFontKey);
        (field == ToggleField::Underline ? base.lfUnderline : base.lfStrikeOut) = on ? 1 : 0;
        r.baseFontKey = AddFont(base);
        UpdateFontKey(r);
    }
}

// Changes the style kept for the caret and no character. A value of -1 flips the flag, 0 clears it
// and another value sets it.
void CEditContainer::ToggleCurrentStyle(ToggleField field, int value) {
    const LOGFONTW base = GetFont(m_curBaseFontKey);
    if (field == ToggleField::Bold) {
        const bool on = value == -1 ? !m_curStyle.bold : value != 0;
        m_curStyle.bold = on;
        // Counted from the base font, so repeated switching does not pile up: a base weight of 400
        // becomes 800 and returns to 400.
        m_curFont.lfWeight = base.lfWeight + (on ? 400 : 0);
    } else if (field == ToggleField::Italic) {
        const bool on = value == -1 ? !m_curStyle.italic : value != 0;
        m_curStyle.italic = on;
        // A base font that is itself italic stays italic even when the flag is off.
        m_curFont.lfItalic = std::uint8_t((on ? 1 : 0) | base.lfItalic);
    } else if (field == ToggleField::UpperCase || field == ToggleField::LowerCase) {
        const bool upper = field == ToggleField::UpperCase;
        std::int32_t& flag = upper ? m_curStyle.upperCase : m_curStyle.lowerCase;
        flag = value == -1 ? !flag : value != 0;
        // Upper and lower case exclude each other, so setting one clears the other. Neither
        // touches the font, hence the return before the font key is renewed.
        if (flag)
            (upper ? m_curStyle.lowerCase : m_curStyle.upperCase) = 0;
        return;
    } else {
        BYTE& flag =
            field == ToggleField::Underline ? m_curFont.lfUnderline : m_curFont.lfStrikeOut;
        flag = value == -1 ? !flag : value != 0;
    }
    m_curFontKey = AddFont(m_curFont);
    m_curStyle.fontKey = m_curFontKey;
}

// A target inside the text changes that character alone, and -2 means the selection, else the word
// at the caret, else the current style. Another value outside the text changes the current style
// only.
void CEditContainer::ApplyToggle(ToggleField field, int target, int value, bool layout) {
    std::lock_guard lock(GetObjectLock());
    const int length = GetLength();
    if (m_chars.size() != size_t(length))
        return;
    // The first character decides for the whole range, so a mixed range becomes uniform: if the
    // first is bold and the second is not, both end up plain. The list must not be empty, and the
    // undo state has to be saved before the first change.
    auto setRange = [&](auto indices, int explicitValue) {
        SaveUndoState();
        const bool on = explicitValue != -1 ? explicitValue != 0 : !ToggleFlagOf(field, indices[0]);
        for (int i : indices)
            SetToggleAt(field, i, on);
    };
    if (InText(target)) {
        SetToggleAt(field, target, value == -1 ? !ToggleFlagOf(field, target) : value != 0);
    } else if (target != -2) {
        ToggleCurrentStyle(field, value);
    } else if (HasSelection()) {
        std::vector<int> selected;
        for (int i = 0; i < length; ++i)
            if (m_chars[size_t(i)].selected)
                selected.push_back(i);
        // An explicit value counts only for bold here; the other toggles flip the selection
        // according to its first character.
        setRange(selected, field == ToggleField::Bold ? value : -1);
    } else if (field == ToggleField::UpperCase || field == ToggleField::LowerCase) {
        // Case flags change only selected characters.
    } else if (field == ToggleField::StrikeOut) {
        ToggleCurrentStyle(field, value);
    } else if (m_caretIndex <= 0 || length == 0) {
        ToggleCurrentStyle(field, -1);
    } else {
        // Looks up the word through the character before the caret, which exists because a caret
        // at 0 was handled above.
        const int e = std::min(m_caretIndex, length) - 1;
        int s = FindWordStart(e);
        int t = FindWordEnd(e);
        // -1 means that no word limit was found on that side, so the word runs to the end of the
        // text there.
        s = s == -1 ? 0 : s;
        t = t == -1 ? length : t;
        // At the end of a word the toggle applies to the current style, and the finished word
        // keeps its look.
        if (m_caretIndex == t || s == t) {
            ToggleCurrentStyle(field, -1);
        } else {
            SaveUndoState();
            if (m_editing) {
                std::vector<int> word;
                for (int i = s; i < t; ++i)
                    word.push_back(i);
                setRange(word, -1);
            }
        }
    }
    RemoveUnusedStyles();
    if (layout)
        RecalcLayout(LayoutRequest{1, 0, 0, 0, 0, 0, nullptr, nullptr});
}

void CEditContainer::SetBold(int target, int value, bool layout) {
    ApplyToggle(ToggleField::Bold, target, value, layout);
}
void CEditContainer::SetItalic(int target, int value, bool layout) {
    ApplyToggle(ToggleField::Italic, target, value, layout);
}
void CEditContainer::SetUnderline(int target, int value, bool layout) {
    ApplyToggle(ToggleField::Underline, target, value, layout);
}
void CEditContainer::SetStrikeOut(int target, int value, bool layout) {
    ApplyToggle(ToggleField::StrikeOut, target, value, layout);
}
void CEditContainer::SetUpperCase(int target, int value, bool layout) {
    ApplyToggle(ToggleField::UpperCase, target, value, layout);
}
void CEditContainer::SetLowerCase(int target, int value, bool layout) {
    ApplyToggle(ToggleField::LowerCase, target, value, layout);
}

// --- paragraphs ---

bool CEditContainer::SpreadParagraph(int position, std::uint32_t key, bool acrossSelection) {
    // Gives the key to the whole paragraph around position, including its closing break. In "ab",
    // a break and "cd", position 1 covers 0 to 2 and position 3 covers 3 and 4. Returns whether a
    // key really changed, from which SpreadCurrentParagraph decides about a new layout.
    const int length = GetLength();
    if (position < 0 || position >= length)
        return false;
    const std::u16string& s = m_text.sourceText;
    bool changed = false;
    auto give = [&](int i) {
        changed |= m_chars[size_t(i)].paragraphKey != key;
        m_chars[size_t(i)].paragraphKey = key;
    };
    // With acrossSelection a selected break does not end the walk, which is how several selected
    // paragraphs are changed together.
    auto passes = [&](int i) { return acrossSelection && m_chars[size_t(i)].selected != 0; };
    // Backwards from the position: a break stops the walk unless selected.
    for (int i = position; i >= 0; --i) {
        // A break at position itself closes the paragraph being changed, so only breaks further
        // back mark the end of an earlier one.
        if (s[size_t(i)] == kParagraphBreak && i != position) {
            if (!passes(i))
                break;
        }
        give(i);
    }
    // An unselected break at position ends its paragraph, and going on would change the next one.
    if (s[size_t(position)] == kParagraphBreak && !passes(position))
        return changed;
    for (int i = position + 1; i < length; ++i) {
        // The key is given before the test so that the closing break takes the setting as well.
        give(i);
        if (s[size_t(i)] == kParagraphBreak && !passes(i))
            break;
    }
    return changed;
}

// Index -1 changes the paragraph at the caret and also makes the setting the current one. Unlike
// SetParagraphProperties this does not lay out the text, so the caller has to see to that.
std::uint32_t CEditContainer::SetParagraph(const typeParagraph& paragraph, int index,
                                           bool acrossSelection, bool onlyThisChar) {
    std::lock_guard lock(GetObjectLock());
    const std::uint32_t key = AddParagraph(paragraph);
    int position = index;
    if (index == -1) {
        m_curParagraph = paragraph;
        m_curParagraphKey = key;
        position = m_caretIndex - 1;
    }
    const int length = GetLength();
    if (length > 0 && m_chars.size() == size_t(length)) {
        SaveUndoState();
        // Changes a single record and leaves the rest of its paragraph with the old key.
        if (onlyThisChar) {
            if (InText(position))
                m_chars[size_t(position)].paragraphKey = key;
        } else {
            // A caret at 0 gives position -1, which is raised to the first character.
            position = std::max(0, position);
            // A break in front of the caret means that the caret starts the next paragraph. With
            // "ab", a break and "cd", caret 3 gives position 2, which moves on to 3. A break that
            // ends the text has nothing after it and is kept.
            if (position < length - 1 && m_text.sourceText[size_t(position)] == kParagraphBreak)
                ++position;
            SpreadParagraph(std::min(position, length - 1), key, acrossSelection);
        }
    }
    RemoveUnusedStyles();
    return key;
}

void CEditContainer::SetParagraphProperties(int alignment, int leftIndent, int spaceBefore,
                                            int rightIndent, int spaceAfter, int lineGap,
                                            int lineMode, int overflowMode, int firstLineIndent,
                                            bool& changed, bool recordUndo) {
    (void)recordUndo;
    std::lock_guard lock(GetObjectLock());
    // The arguments are merged into the current paragraph, and the whole of it is then spread.
    // Fields passed as kUnchanged therefore take the current paragraph's values in the text too,
    // not those each paragraph had before.
    typeParagraph& p = m_curParagraph;
    if (alignment != kUnchanged)
        p.alignment = std::uint8_t(alignment);
    if (leftIndent != kUnchanged)
        p.leftIndent = leftIndent;
    if (spaceBefore != kUnchanged)
        p.spaceBefore = spaceBefore;
    if (rightIndent != kUnchanged)
        p.rightIndent = rightIndent;
    if (spaceAfter != kUnchanged)
        p.spaceAfter = spaceAfter;
    if (lineGap != kUnchanged)
        p.lineGap = lineGap;
    // A part given as unchanged keeps its value (writing it would corrupt the flow code).
    if (lineMode != kUnchanged || overflowMode != kUnchanged) {
        const int line = lineMode != kUnchanged ? lineMode : p.LineMode();
        const int overflow = overflowMode != kUnchanged ? overflowMode : p.OverflowMode();
        // Packs both modes into one number: line mode 1 with a kept overflow mode 2 gives 102. The
        // missing half is read from the old code before it is replaced.
        p.flowCode = line * 100 + overflow;
    }
    if (firstLineIndent != kUnchanged)
        p.firstLineIndent = firstLineIndent;
    SpreadCurrentParagraph(changed, true);
}

void CEditContainer::SpreadCurrentParagraph(bool& changed, bool recordUndo) {
    // Registers the edited current paragraph first, because the records store only its key.
    m_curParagraphKey = AddParagraph(m_curParagraph);
    const int length = GetLength();
    if (length > 0 && m_chars.size() == size_t(length)) {
        if (recordUndo)
            SaveUndoState();
        const int position = std::max(0, std::min(m_caretIndex - 1, length - 1));
        // changed is only ever raised here, so callers must set it to false first if they want to
        // know about this call alone.
        changed |= SpreadParagraph(position, m_curParagraphKey, true);
    }
    RemoveUnusedStyles();
    // While editing, the layout runs even if no key changed; otherwise only when changed is set,
    // which may also come from the caller.
    if (m_editing || changed)
        RecalcLayout(LayoutRequest{1, 0, 0, 0, 0, 0, nullptr, nullptr});
}

void CEditContainer::SetParagraphDirection(int rightToLeft, bool& changed, bool recordUndo) {
    std::lock_guard lock(GetObjectLock());
    m_curParagraph.rightToLeft = rightToLeft;
    SpreadCurrentParagraph(changed, recordUndo);
}

// --- vertical moves ---

int CEditContainer::MoveCaretVertically(int index, int step) {
    // Keeps the caret's horizontal position by hit testing its x on the neighbouring line.
    // CharIndexAtPoint takes the object lock again while it is held here, so the lock has to be
    // recursive.
    std::lock_guard lock(GetObjectLock());
    const int length = GetLength();
    if (length == 0 || m_chars.size() != size_t(length))
        return index;
    int b = index;
    // At a soft line end the caret shows on the upper line, while the character at its index
    // already belongs to the lower one, so the move starts from the character before.
    if (LineModeAt(std::min(index, length - 1)) == 1 && IsSoftLineEnd(index))
        b = index - 1;
    std::int32_t extra = 0;
    // There is no record at the text end. After a closing break the caret is on the empty last
    // line: down stays at the end, up goes to the start of the last line with records. Otherwise
    // the last character's right edge serves as the position.
    if (b >= length) {
        if (BreakLeavesLine(b, step, 1))
            return step > 0 ? length : LineStartIndex(m_chars[size_t(length) - 1].line);
        b = length - 1;
        extra = m_chars[size_t(b)].advance;
    }
    b = std::max(0, b);
    if (m_caretAtLineEnd == 2 && b - 1 >= 0 &&
        m_chars[size_t(b) - 1].line == m_chars[size_t(b)].line &&
        (b - 1 == 0 || m_chars[size_t(b) - 2].line != m_chars[size_t(b)].line)) {
        m_caretAtLineEnd = 0;
        b -= 1;
    }
    const typeCharProperties& r = m_chars[size_t(b)];
    const int x = MirrorX(GetParagraph(r.paragraphKey), r.x) + extra;
    const int line = int(r.line) + step;
    // There is no line to go to, so the caret keeps its index.
    if (line < 0 || line > m_lineCount)
        return index;
    // Going down this stops at the first character of the new line, going up at its last.
    int i = b;
    while (i >= 0 && i < length && m_chars[size_t(i)].line != line)
        i += step;
    // An empty line consists of its break alone, so the index of the break is the answer and no
    // hit test is needed.
    if (i < 1 || i >= length || BreakLeavesLine(i, step, 1))
        return std::max(0, std::min(i, length));
    // The baseline of the line found serves as y, and bias -1 picks the nearer side of the
    // character there.
    return CharIndexAtPoint(x, m_chars[size_t(i)].y - m_scrollY, -1, false);
}

} // namespace richtext

namespace richtext {

// --- conversion pieces ---

void CEditContainer::AddToPieceBounds(TextConversionJob& job, const RECT& rect) {
    // The first rectangle is copied as it is; a union with an unset one could stretch the bounds
    // to positions no character has.
    if (!job.hasUnitRect) {
        job.unitRect = rect;
        job.hasUnitRect = 1;
        return;
    }
    job.unitRect.left = std::min(job.unitRect.left, rect.left);
    job.unitRect.top = std::min(job.unitRect.top, rect.top);
    job.unitRect.right = std::max(job.unitRect.right, rect.right);
    job.unitRect.bottom = std::max(job.unitRect.bottom, rect.bottom);
}

// Sizes and places the target object over the characters it takes from this one: a single cell
// when not grouped, the collected bounds when there are some, and otherwise the source rectangle
// from this character's top down. A target that is no CEditContainer, or is this object, is left
// untouched.
void CEditContainer::PlaceConversionPiece(int index, bool grouped, TextConversionJob& job,
                                          bool addLast) {
    auto* target = dynamic_cast<CEditContainer*>(job.target);
    if (!target || target == this || !InText(index) || m_chars.size() != size_t(GetLength()))
        return;
    const double l = GetLeft(), t = GetTop();
    if (!grouped) {
        RECT cell = GetCharCellRect(index);
        const typeCharProperties& r = m_chars[size_t(index)];
        // The cell is widened to hold the advance and positive letter spacing: left 10, spacing 3
        // and advance 24 reach to 37. Negative spacing counts as 0 and does not narrow it.
        const LONG reach =
            cell.left + std::max(0, r.letterSpacing < 1 ? 0 : r.letterSpacing) + r.advance;
        cell.right = std::max(cell.right, reach);
        // Cell rectangles are relative to this object, so its own position is added.
        target->SetRect(l + cell.left, t + cell.top, l + cell.right, t + cell.bottom);
        target->SetOverflowMode(0, 0, false);
        return;
    }
    if (job.hasUnitRect) {
        // The closing character has to join the bounds before the indent and the rectangle are
        // computed from them.
        if (addLast)
            AddToPieceBounds(job, GetCharCellRect(index));
        int indent = 0;
        // The first character may start further right than later lines do. With its cell at 40 and
        // the bounds at 10, an indent of 30 puts it back in place.
        if (job.Granularity() != 3 && InText(job.unitFirstChar))
            indent = std::max<int>(0, GetCharCellRect(job.unitFirstChar).left - job.unitRect.left);
        target->SetRect(l + job.unitRect.left, t + job.unitRect.top, l + job.unitRect.right + 1,
                        t + job.unitRect.bottom);
        // With everything selected, breaks do not stop SpreadParagraph, so the indent below
        // reaches all paragraphs of the target.
        target->SelectAll();
        target->m_verticalAlign = kVAlignTop;
        bool changed = false;
        target->SetParagraphProperties(kUnchanged, kUnchanged, kUnchanged, kUnchanged, kUnchanged,
                                       kUnchanged, kUnchanged, kUnchanged, indent, changed);
        return;
    }
    const CRectD source = GetRectF();
    const typeParagraph paragraph = ParagraphAt(0);
    // Index 0 gives the source's first paragraph setting to the target's characters there. The
    // later call with -1 also makes it the target's current paragraph.
    target->SetParagraph(paragraph, 0, false, false);
    target->SetRect(source.left, source.top + GetCharCellRect(index).top, source.right,
                    source.bottom);
    target->SetParagraph(paragraph, -1, false, false);
}

} // namespace richtext
