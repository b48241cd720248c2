// The alignment pass of the layout: line heights and baselines, superscript and subscript offsets,
// the text's extent, hidden overflow of single-line paragraphs, horizontal and vertical alignment.

#include <algorithm>
#include <cstdlib>

#include "objects/richtext/EditContainer.h"

namespace richtext {

namespace {

constexpr char16_t kParagraphBreak = 13;

} // namespace

// Expects a record for each character with x, advance, ascent and line already set, and indexes
// the records without checking their number. The steps build on each other: line width and hidden
// overflow are measured on the unaligned x, so both must run before step 3 moves it.
void CEditContainer::AlignLines(const LayoutRequest& request) {
    const int length = GetLength();
    // Without text there is no chars[0] to read, so the extent comes from the current style while
    // editing and is a 1 by 1 rectangle otherwise.
    if (length == 0) {
        if (m_editing) {
            // A script style takes the height of the base font instead of m_curFont. The absolute
            // value is needed because lfHeight may be negative.
            const std::int32_t h =
                std::abs(m_curStyle.script ? GetFontHeight(m_curBaseFontKey) : m_curFont.lfHeight);
            m_textExtent = RECT{0, 0, std::abs(m_curFont.lfHeight),
                                m_curParagraph.spaceAfter + m_curParagraph.spaceBefore + h};
        } else {
            m_textExtent = RECT{0, 0, 1, 1};
        }
        return;
    }
    const std::u16string& text = m_text.sourceText;
    auto& chars = m_chars;
    const typeParagraph firstParagraph = GetParagraph(chars[0].paragraphKey);

    // 1. Line metrics.
    std::int32_t height = 0, width = 0;
    std::vector<std::pair<int, int>> lines; // [first, end)
    // Groups neighbouring records with equal line numbers, so the characters of a line must stand
    // next to each other in the text.
    for (int i = 0; i < length;) {
        int j = i + 1;
        while (j < length && chars[size_t(j)].line == chars[size_t(i)].line)
            ++j;
        lines.emplace_back(i, j);
        i = j;
    }
    for (size_t n = 0; n < lines.size(); ++n) {
        const auto [first, end] = lines[n];
        const bool previousEndsWithBreak =
            n > 0 && text[size_t(lines[n - 1].second) - 1] == kParagraphBreak;
        // The first line uses the first paragraph's space before for each of its characters. Later
        // lines use the line gap only in line mode 1 and only after a soft wrap; in other modes a
        // wrapped line gets the space before as well.
        auto spacingAbove = [&](int k) {
            if (n == 0)
                return ParagraphValue(firstParagraph, kParaSpaceBefore);
            const typeParagraph p = GetParagraph(chars[size_t(k)].paragraphKey);
            if (p.LineMode() == 1 && !previousEndsWithBreak)
                return ParagraphValue(p, kParaLineGap);
            return ParagraphValue(p, kParaSpaceBefore);
        };
        // The first character counts whatever it is, so a line holding nothing but a break still
        // gets a height.
        std::int32_t lineHeight = spacingAbove(first) + std::abs(FontHeightAt(first));
        std::int32_t lineAscent = 0;
        for (int k = first; k < end; ++k) {
            const char16_t c = text[size_t(k)];
            // A break or cluster filler further along the line must not make it taller.
            if (k > first && c != kParagraphBreak && m_text.SafeCharAt(size_t(k)) != kClusterFiller)
                lineHeight = std::max(lineHeight, spacingAbove(k) + std::abs(FontHeightAt(k)));
            if (!(k == 0 && c == kParagraphBreak))
                lineAscent = std::max(lineAscent, chars[size_t(k)].ascent);
        }
        for (int k = first; k < end; ++k) {
            typeCharProperties& r = chars[size_t(k)];
            r.lineAscent = lineAscent;
            // For a base height of 40 the superscript raise is 40 * 50 / 100 - 40 = -20; a
            // subscript moves by its own ascent instead.
            if (r.script > 0) {
                const std::int32_t h = std::abs(GetFontHeight(r.baseFontKey));
                r.raise = h * 50 / 100 - h;
            } else if (r.script < 0) {
                r.raise = r.ascent;
            } else {
                r.raise = 0;
            }
            // y is the sum of the lines above plus this line's height. With a 40 high font and no
            // spacing the first line gets y 40 and the second 80.
            r.y = height + lineHeight;
        }
        const typeCharProperties& last = chars[size_t(end) - 1];
        const typeParagraph lastParagraph = GetParagraph(last.paragraphKey);
        const bool endsWithBreak = text[size_t(end) - 1] == kParagraphBreak;
        const std::int32_t below = lastParagraph.LineMode() == 1 && !endsWithBreak
                                       ? ParagraphValue(lastParagraph, kParaLineGap)
                                       : ParagraphValue(lastParagraph, kParaSpaceAfter);
        height += lineHeight + below;
        const int indentAt = end < length ? end : end - 1;
        width =
            std::max(width, last.x + last.advance +
                                ParagraphValue(GetParagraph(chars[size_t(indentAt)].paragraphKey),
                                               kParaEndIndent));
    }
    // A closing break opens one more line that has no records, so its height has to be added to
    // the extent here.
    if (text.back() == kParagraphBreak) {
        const typeParagraph p = GetParagraph(chars.back().paragraphKey);
        height += std::abs(FontHeightAt(length - 1)) + ParagraphValue(p, kParaSpaceAround);
    }
    m_textExtent = RECT{0, 0, width, height};

    // 2. Hidden overflow of single-line paragraphs.
    if (!m_editing) {
        // Set from the first hidden character of a paragraph until its break, so that a paragraph
        // gets a single ellipsis.
        bool hiding = false;
        for (int k = 0; k < length; ++k) {
            typeCharProperties& r = chars[size_t(k)];
            if (text[size_t(k)] == kParagraphBreak) {
                hiding = false;
                continue;
            }
            if (LineModeAt(k) != 0 || OverflowModeAt(k, false) != 3)
                continue;
            // A character that ends exactly at the design width is hidden too: x 376 plus advance
            // 24 is not below 400.
            if (r.x + r.advance < m_designWidth)
                continue;
            r.wrapState = kWrapHidden;
            if (!hiding) {
                hiding = true;
                const bool startsParagraph = k == 0 || text[size_t(k) - 1] == kParagraphBreak;
                // The ellipsis takes the place of the last character that still fitted. If the
                // paragraph's very first character overflows, there is none before it, and its own
                // hidden state is overwritten.
                chars[size_t(startsParagraph ? k : k - 1)].wrapState = kWrapEllipsis;
            }
        }
    }

    // 3. Horizontal alignment.
    if (!request.noHorizontalAlign) {
        // Text wider than the rectangle is aligned against its own widest line.
        const std::int32_t w = std::max(width, m_rcEdit.right);
        for (const auto& [first, end] : lines) {
            const typeParagraph p = GetParagraph(chars[size_t(first)].paragraphKey);
            int code = EffectiveAlignment(p);
            if (code < 1 || code > 7)
                continue;
            // Codes 5 to 7 justify the inner lines and give a paragraph's last line plain
            // alignment 1 to 3, so 6 becomes 2. Code 4 is left alone and justifies the last line
            // too.
            if (code > 4 && IsLastLineOfParagraph(first))
                code -= 4;
            const std::int32_t endIndent = ParagraphValue(p, kParaEndIndent);
            if (code == 1)
                continue;
            if (code == 2 || code == 3) {
                const typeCharProperties& last = chars[size_t(end) - 1];
                // With w 400, a line ending at 72 and no end indent, the shift is 328, or 164 when
                // centred.
                std::int32_t shift = w - (last.x + last.advance + endIndent);
                if (code == 3)
                    shift /= 2;
                for (int k = first; k < end; ++k)
                    chars[size_t(k)].x += shift;
                continue;
            }
            int last = end - 1;
            int trailing = -1;
            if (end - first > 1 && text[size_t(last)] == kParagraphBreak)
                --last; // the paragraph's break stays where it is
            // One closing blank is left out of the justification, so the character before it
            // reaches the edge. The blank itself is put at the edge afterwards.
            if (last - first + 1 > 2 && (text[size_t(last)] == 32 || text[size_t(last)] == 9)) {
                trailing = last;
                --last;
            }
            const std::int32_t start = chars[size_t(first)].x;
            typeCharProperties& lastRecord = chars[size_t(last)];
            // Equal positions would make span zero, and it is a divisor below.
            if (lastRecord.x != start) {
                // Scales the distances from the line start. With start 0, last x 96, advance 24
                // and w 130, e is 106 and a character at 48 moves to 106 * 48 / 96 = 53. The
                // 64-bit type keeps the product from overflowing.
                const std::int64_t span = std::int64_t(lastRecord.x) - start;
                const std::int64_t e =
                    std::max<std::int64_t>(1, std::int64_t(w) - endIndent - lastRecord.advance -
                                                  lastRecord.letterSpacing - start);
                for (int k = first + 1; k < last; ++k) {
                    typeCharProperties& r = chars[size_t(k)];
                    r.x = std::int32_t(
                        start + e * std::max<std::int64_t>(1, std::int64_t(r.x) - start) / span);
                }
                lastRecord.x = w - lastRecord.letterSpacing - lastRecord.advance - endIndent;
            }
            if (trailing >= 0)
                chars[size_t(trailing)].x = w - chars[size_t(trailing)].advance - endIndent;
        }
    }

    // 4. Vertical alignment.
    if (!request.noVerticalAlign && m_verticalAlign != kVAlignTop) {
        // Outside editing the text aligns within the rectangle, while editing within the design
        // height, which m_designSizeEditing lets grow to the text. The shift is negative when the
        // text is taller than the reference, and m_textExtent keeps its unshifted top of 0.
        std::int32_t reference = m_rcEdit.bottom;
        if (m_editing)
            reference = m_designSizeEditing ? std::max(m_designHeight, height) : m_designHeight;
        std::int32_t shift = 0;
        if (m_verticalAlign == kVAlignBottom)
            shift = reference - height;
        else if (m_verticalAlign == kVAlignCenter)
            shift = reference / 2 - height / 2;
        if (shift != 0)
            for (auto& r : chars)
                r.y += shift;
    }
}

} // namespace richtext
