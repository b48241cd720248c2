// Editing geometry: the character boundary under a point, caret moves by characters, words and
// line ends with the soft-wrap affinity, and the overflow bars of a text object. A surrogate
// pair counts as one character: the caret and the selection ends never stand between its units.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "objects/richtext/EditContainer.h"
#include "objects/richtext/KeyboardLayout.h"

namespace richtext {
namespace {

constexpr char16_t kParagraphBreak = 13;

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

bool CEditContainer::KeyHeld(unsigned virtualKey) const {
    IKeyboardLayout* keyboard =
        GetRichTextServices().Keyboard ? GetRichTextServices().Keyboard() : nullptr;
    if (!keyboard)
        return false;
    // The high bit of a key state means the key is down; the low bit is the toggle state and is
    // ignored. Without a keyboard service no key counts as held.
    std::uint8_t states[256]{};
    keyboard->GetKeyboardState(states);
    return (states[virtualKey & 0xFF] & 0x80) != 0;
}

// index names a boundary between two units. The boundaries 0 and the text length have a unit on
// one side only and so cannot split a pair.
bool CEditContainer::SplitsPair(int index) const {
    const std::u16string& s = m_text.sourceText;
    return index > 0 && index < GetLength() && IsHigh(s[size_t(index) - 1]) &&
           IsLow(s[size_t(index)]);
}

// For "a", a surrogate pair and "b", boundary 2 becomes 3 with a positive direction and 1
// otherwise. One step is enough, since a pair has two units.
int CEditContainer::AvoidPairSplit(int index, int direction) const {
    if (!SplitsPair(index))
        return index;
    return direction > 0 ? index + 1 : index - 1;
}

// --- hit testing ---

int CEditContainer::CharIndexAtPoint(int px, int py, int bias, bool view) {
    std::lock_guard lock(GetObjectLock());
    const int length = GetLength();
    // Between a text change and the next layout the records may not match the text, and indexing
    // them would run out of bounds. The affinity is left as it was in that case.
    if (m_chars.size() != size_t(length))
        return 0;
    // Cleared on each hit test and set to 2 further down only when the point is near the start of
    // a line. Affinity 2 places the caret at the start of the lower line, 0 at the end of the
    // upper one, where both share one index.
    m_caretAtLineEnd = 0;
    // MoveCaretVertically passes view as false and subtracts the scroll offset beforehand, so that
    // this addition cancels it.
    py = view ? py - m_scrollY : py + m_scrollY;
    const std::u16string& s = m_text.sourceText;
    auto rtl = [&](int i) {
        return GetParagraph(m_chars[size_t(i)].paragraphKey).rightToLeft != 0;
    };
    auto xAt = [&](int i) { return double(m_chars[size_t(i)].x); };
    auto rightOf = [&](int i) { return xAt(i) + m_chars[size_t(i)].advance; };

    // Finds the first character whose baseline is not above the point, which relies on y growing
    // from line to line. With baselines 40 and 80 a point at y 60 lands on the second line.
    int h = 0;
    while (h < length && m_chars[size_t(h)].y < py)
        ++h;
    if (h == length && length == 0)
        return 0;
    double X = 0, dl = 0, dr = 0;
    std::int32_t Y = 0;
    bool past = false;
    // Below the last line. Y takes the first line's baseline, which lies above the point, so the
    // test after the scan returns the text end.
    if (h == length) {
        X = MirrorX(GetParagraph(m_chars[size_t(length) - 1].paragraphKey), px) + m_scrollX;
        Y = m_chars[0].y;
        past = true;
    } else {
        X = MirrorX(GetParagraph(m_chars[size_t(h)].paragraphKey), px) + m_scrollX;
        Y = m_chars[size_t(h)].y;
        // Walks along the line until a character starts at or beyond X or the line ends.
        // Afterwards the point lies between h - 1 and h, and the branches below choose one of
        // these two boundaries.
        int i = h + 1;
        for (; i < length; ++i) {
            if (xAt(i) >= X)
                break;
            // Right of a line that ends in a break the caret goes before the break, because the
            // boundary after it belongs to the next line.
            if (m_chars[size_t(i)].y != Y) {
                if (s[size_t(i) - 1] == kParagraphBreak)
                    return i - 1;
                break;
            }
        }
        h = i;
        past = h == length;
    }
    if (past) {
        if (Y < py)
            return AvoidPairSplit(length, -1);
        const int last = length - 1;
        if (s[size_t(last)] == kParagraphBreak)
            return last;
        dl = std::abs(X - xAt(last));
        dr = std::abs(rightOf(last) - X);
        if (rtl(last) && bias == 0 && dl < dr)
            bias = -1;
    } else if (h >= 2) {
        // dl and dr are the distances to the boundaries before and after character h - 1. With
        // cells 24 wide and x 30, h is 2, dl is 6 and dr is 18, so bias -1 gives boundary 1; at x
        // 44 they are 20 and 4 and the result is 2.
        const auto line = [&](int i) { return m_chars[size_t(i)].line; };
        if (line(h - 2) == line(h - 1) && line(h - 1) == line(h)) {
            dl = std::abs(xAt(h - 1) - X);
            dr = std::abs(xAt(h) - X);
            // With bias 0, left-to-right text inside a line always gets the boundary after the
            // character, while right-to-left text still gets the nearer one.
            if (rtl(h) && bias == 0 && dl < dr)
                bias = -1;
        } else if (line(h - 2) == line(h - 1)) {
            // Character h starts the next line, so its x says nothing about this one; the right
            // edge of h - 1 is measured instead.
            dl = std::abs(xAt(h - 1) - X);
            dr = std::abs(rightOf(h - 1) - X);
        } else {
            // Character h - 1 is the first of its line. Nearer to the left edge the caret goes in
            // front of it with affinity 2, otherwise it would show at the end of the line above.
            // The bias is cleared because h has already been lowered.
            dr = std::abs(xAt(h) - X);
            dl = X;
            if (X < dr) {
                m_caretAtLineEnd = 2;
                h -= 1;
                bias = 0;
            }
        }
    } else if (length == 1) {
        if (!rtl(0)) {
            dl = std::abs(X - xAt(0));
            dr = std::abs(rightOf(0) - X);
        } else {
            dl = std::abs(X);
            dr = std::abs(rightOf(0) - X);
            if (dl < dr)
                return 0;
        }
    } else if (rtl(0)) {
        // The first character of a right-to-left text is split at its middle. The distances 0 and
        // 1 are only markers that steer the final comparison.
        if (X < xAt(0) + m_chars[0].advance / 2) {
            dl = 0;
            dr = 1;
        } else {
            dl = 1;
            dr = 0;
        }
        if (bias == 0)
            bias = -1;
    } else {
        dl = std::abs(xAt(0) - X);
        if (X < xAt(1)) {
            dr = xAt(1) - X;
            if (bias == 0)
                bias = -1;
        } else {
            dr = std::abs(xAt(h) - X);
        }
    }
    // On a tie the right boundary wins. The result is clamped first, then moved left if it falls
    // inside a surrogate pair.
    int result = dl < dr ? h + bias : h;
    result = std::max(0, std::min(result, length));
    return AvoidPairSplit(result, -1);
}

// Returns 0 outside, 1 inside, and adds 2 for the bottom bar or 4 for the right one. The right
// strip ends above the bottom strip, so the corner belongs to the horizontal bar. The edges count
// as inside.
int CEditContainer::HitTestOverflowBarsInRect(const RECT& rect, POINT point) const {
    auto inside = [&](const RECT& r) {
        return point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom;
    };
    int code = inside(rect) ? 1 : 0;
    const int bar = kOverflowBarSize;
    // A bar exists only on an axis where the text extent leaves the edit rectangle.
    const bool wide = m_textExtent.left < m_rcEdit.left || m_textExtent.right > m_rcEdit.right;
    const bool tall = m_textExtent.top < m_rcEdit.top || m_textExtent.bottom > m_rcEdit.bottom;
    if (wide && inside(RECT{rect.left, rect.bottom - bar, rect.right, rect.bottom}))
        code += 2;
    if (tall && inside(RECT{rect.right - bar, rect.top, rect.right, rect.bottom - bar}))
        code += 4;
    return code;
}

int CEditContainer::HitTestOverflowBars(POINT point, bool zoomed) const {
    RECT rect = GetRect();
    if (zoomed) {
        // Rectangle and point are scaled together but the bar size is not, so the bars keep their
        // thickness at each zoom level.
        const double z = GetZoom();
        auto scale = [z](LONG v) { return LONG(std::lround(double(v) * z)); };
        rect = RECT{scale(rect.left), scale(rect.top), scale(rect.right), scale(rect.bottom)};
        point = POINT{scale(point.x), scale(point.y)};
    }
    return HitTestOverflowBarsInRect(rect, point);
}

int CEditContainer::GetHitCodeInRect(POINT point, const RECT& rect,
                                     const IDiagramEditor* editor) const {
    // While editing, the whole rectangle counts as body, with the right and bottom edges excluded;
    // otherwise the base class decides.
    if (m_editing)
        return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
                       point.y < rect.bottom
                   ? HitBody
                   : HitNone;
    return CDrawableObject::GetHitCodeInRect(point, rect, editor);
}

// --- caret moves ---

void CEditContainer::MoveCaret(int delta, int target, bool updateSelection) {
    std::lock_guard lock(GetObjectLock());
    const int length = GetLength();
    if (m_chars.size() != size_t(length))
        return;
    const std::u16string& s = m_text.sourceText;
    const int old = m_caretIndex;
    const std::int32_t oldAffinity = m_caretAtLineEnd;
    int index = old;
    std::int32_t affinity = 0;
    // A target of -1 asks for a move relative to the caret; another value is an absolute boundary,
    // and delta then only gives the direction for stepping over placeholders and pairs.
    if (target != -1) {
        index = target;
    } else {
        // Only a soft wrap gives one index two caret places. After a paragraph break the two lines
        // already have different indices.
        const bool lineMode = old - 1 >= 0 && old - 1 < length && LineModeAt(old - 1) == 1 &&
                              s[size_t(old) - 1] != kParagraphBreak &&
                              (delta < 0 || (delta > 0 && old < length));
        if (lineMode) {
            // Moving back onto a soft line start shows the caret there. Moving back from such a
            // start keeps the index, because the +1 cancels the delta, and only shows the caret at
            // the end of the line above.
            if (delta < 0) {
                if (IsSoftLineStart(old - 1))
                    affinity = 2;
                else if (oldAffinity == 2)
                    index += 1;
            } else if (IsSoftLineEnd(old)) {
                // Cancels a delta of 1 in the same way. In "abcd efg" wrapped after the blank, a
                // right move at 5 stays at 5 with affinity 2, and the next one reaches 6.
                index -= 1;
                affinity = 2;
            }
        }
        if (delta > 0 && oldAffinity == 2) {
            affinity = 0;
            index += 1;
        } else {
            index += delta;
        }
    }
    const int direction = delta < 0 ? -1 : 1;
    // A unit shown as U+FFFD belongs to the cluster before it and is no caret stop, so the move
    // goes one unit further. A plain jump with delta 0 is not extended.
    if (delta != 0 && index > 0 && index < length && DisplayCharAt(index) == kReplacementChar)
        index += direction;
    index = AvoidPairSplit(std::max(0, std::min(index, length)), direction);
    m_caretIndex = index;
    m_caretAtLineEnd = affinity;
    ClampCaret();
    if (updateSelection) {
        UpdateCurrentStyleFromCaret();
        // The characters passed over are toggled rather than set, so going back deselects them:
        // three moves right and one left leave two selected. The return keeps the clearing loop
        // below from undoing this.
        if (KeyHeld(kVkShift)) {
            int from = std::min(old, m_caretIndex);
            int to = std::max(old, m_caretIndex);
            if (delta < 0 && oldAffinity == 2 && to == old)
                to -= 1;
            for (int i = from; i < to; ++i)
                m_chars[size_t(i)].selected ^= 1;
            return;
        }
    }
    for (auto& record : m_chars)
        record.selected = 0;
}

// Skips blanks, then a word, then the blanks after it, stopping early on a break or soft wrap. In
// "one  two" followed by a break, 1 leads to 5, 5 to 8 and 8 to 9. An index at the text end gives
// -1. The affinity is rewritten on the way.
int CEditContainer::NextWordStart(int index) {
    const int length = GetLength();
    if (index < 0 || index >= length || m_chars.size() != size_t(length))
        return -1;
    const std::u16string& s = m_text.sourceText;
    const std::int32_t oldAffinity = m_caretAtLineEnd;
    m_caretAtLineEnd = 0;
    auto softWrap = [&](int i) { return LineModeAt(i) == 1 && IsSoftLineEnd(i); };
    // At the end of a wrapped line the first step only crosses to the next line. With affinity 2
    // the caret is already there, and the normal search runs.
    if (oldAffinity != 2 && softWrap(index)) {
        m_caretAtLineEnd = 2;
        return AvoidPairSplit(index + 1, 1);
    }
    if (s[size_t(index)] == kParagraphBreak)
        return index + 1;
    int i = index;
    while (i < length && IsBlankAt(i))
        ++i;
    for (; i < length; ++i) {
        if (IsBlankAt(i)) {
            while (i < length && IsBlankAt(i))
                ++i;
            return i;
        }
        if (s[size_t(i)] == kParagraphBreak)
            return i;
        if (i > index && softWrap(i)) {
            m_caretAtLineEnd = 2;
            return i;
        }
    }
    return length;
}

// Looks for the start of the word that holds character index, or of the one before it if that is a
// blank. In "one  two", 6 gives 5 and 4 gives 0. Indices below 1 or at the text end give -1.
int CEditContainer::PrevWordStart(int index) {
    const int length = GetLength();
    if (index < 1 || index >= length || m_chars.size() != size_t(length))
        return -1;
    const std::u16string& s = m_text.sourceText;
    const std::int32_t oldAffinity = m_caretAtLineEnd;
    m_caretAtLineEnd = 0;
    auto softWrap = [&](int i) { return LineModeAt(i) == 1 && IsSoftLineStart(i); };
    if (softWrap(index) || oldAffinity == 2 || s[size_t(index)] == kParagraphBreak)
        return index;
    int i = index;
    while (i > 0 && IsBlankAt(i))
        --i;
    for (; i > 0; --i) {
        if (s[size_t(i)] == kParagraphBreak)
            return i + 1;
        if (i < index && softWrap(i)) {
            m_caretAtLineEnd = 2;
            return i;
        }
        if (IsBlankAt(i))
            return i + 1;
    }
    // The loop stops before character 0, so it is judged here: if it is a blank or break, the word
    // starts at 1.
    return IsBlankAt(0) || s[0] == kParagraphBreak ? 1 : 0;
}

int CEditContainer::LineEndIndex(int line) {
    const int length = GetLength();
    if (m_chars.size() != size_t(length))
        return 0;
    const std::u16string& s = m_text.sourceText;
    const std::int32_t affinity = m_caretAtLineEnd;
    // A line of -1 means the caret's own line. With affinity 2 that is the line of the character
    // after the caret, otherwise of the one before it, and one further when that character is a
    // break.
    if (line == -1) {
        int at = affinity == 2 ? m_caretIndex : m_caretIndex - 1;
        at = std::max(0, std::min(at, length - 1));
        if (m_overwrite && length > 0 && LineModeAt(at) == 1 && at + 1 < length &&
            m_chars[size_t(at) + 1].line != m_chars[size_t(at)].line)
            at += 1;
        line = length == 0 ? 0 : m_chars[size_t(at)].line + (s[size_t(at)] == kParagraphBreak);
    }
    m_caretAtLineEnd = 0;
    int last = -1;
    for (int i = length - 1; i >= 0; --i)
        if (m_chars[size_t(i)].line == line) {
            last = i;
            break;
        }
    // No record carries this number, as for the empty line after a closing break, so the caret
    // goes to the text end.
    if (last < 0)
        return length;
    if (last == length - 1) {
        // In overwrite mode the result is one character before the break instead of directly in
        // front of it.
        if (s[size_t(last)] == kParagraphBreak)
            return m_overwrite && last >= 2 ? last - 1 : last;
        return length;
    }
    if (s[size_t(last)] == kParagraphBreak)
        return m_overwrite ? std::max(0, last - 1) : last;
    if (LineModeAt(last) == 1 && IsSoftLineEnd(last + 1))
        return last + 1;
    return last;
}

// For a break whose neighbour in the step direction has another baseline the answer is value; for
// other characters it is false. A step out of the text from a valid index gives true whatever
// value is.
bool CEditContainer::BreakLeavesLine(int index, int step, int value) const {
    const int length = GetLength();
    if (length == 0)
        return value != 0;
    const std::u16string& s = m_text.sourceText;
    if (index < 0 || index >= length) {
        // An index outside the text is judged by the nearest character, the first or the last.
        const int probe = index > 0 ? length - 1 : 0;
        return s[size_t(probe)] == kParagraphBreak ? value != 0 : false;
    }
    if (index + step < 0 || index + step >= length)
        return true;
    if (s[size_t(index)] != kParagraphBreak)
        return false;
    return m_chars[size_t(index + step)].y != m_chars[size_t(index)].y ? value != 0 : false;
}

} // namespace richtext
