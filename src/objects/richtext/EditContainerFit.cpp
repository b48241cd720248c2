// Fitting a text to its design box by scaling its fonts, letter spacing and line gaps step by
// step; the flow-setting commands and the vertical alignment and scale commands.

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include "objects/richtext/EditContainer.h"

namespace richtext {
namespace {

// Scales the fonts and spacing of a text until its measured extent meets the design size, and
// changes alignment, scale, script and flow codes. Characters refer to shared font and paragraph
// records by key, so a change adds a record, repoints the characters and lets RemoveUnusedStyles
// drop the leftovers. The fit loops alternate ScaleTextStep, which lays the text out again, with a
// new measurement of m_textExtent. Commands take the object lock themselves and also call one
// another while holding it, so that lock has to be recursive.
constexpr char16_t kParagraphBreak = 13;
const LayoutRequest kFullLayout{1, 0, 0, 0, 0, 0, nullptr, nullptr};

// A font dimension scaled, keeping its sign and at least 1 pixel; 0 (the default) stays 0.
LONG ScaleDimension(LONG value, double f) {
    if (value == 0)
        return 0;
    // The cast cuts the fraction: -40 at 0.99 is 39.6 and becomes -39. Without the lower bound, 1
    // at 0.5 would become 0 and turn into the default size.
    const LONG magnitude = std::max<LONG>(1, LONG(std::abs(double(value) * f)));
    return value < 0 ? -magnitude : magnitude;
}

} // namespace

// Applies one factor and returns whether a paragraph has a line mode of 1 or more. The maps lead
// from old key to new, so each shared record is scaled once however many characters use it. The
// old records stay in the tables; callers remove them.
bool CEditContainer::ScaleTextStep(double f) {
    const int length = GetLength();
    bool wrapping = false;
    std::map<std::uint32_t, std::uint32_t> fonts, paragraphs;
    const std::uint16_t lastLine = length ? m_chars[size_t(length) - 1].line : 0;
    for (int i = 0; i < length; ++i) {
        typeCharProperties& r = m_chars[size_t(i)];
        auto font = fonts.find(r.baseFontKey);
        if (font == fonts.end()) {
            LOGFONTW base = GetFont(r.baseFontKey);
            base.lfHeight = ScaleDimension(base.lfHeight, f);
            base.lfWidth = ScaleDimension(base.lfWidth, f);
            font = fonts.emplace(r.baseFontKey, AddFont(base)).first;
        }
        r.baseFontKey = font->second;
        // Cut to a whole number with no lower bound, unlike the font sizes: 3 at 0.9 becomes 2,
        // and 1 becomes 0 and stays there in later steps.
        r.letterSpacing = std::int32_t(r.letterSpacing * f);
        UpdateFontKey(r);
        auto paragraph = paragraphs.find(r.paragraphKey);
        if (paragraph == paragraphs.end()) {
            typeParagraph p = GetParagraph(r.paragraphKey);
            wrapping |= p.flowCode >= 100;
            p.lineGap = std::int32_t(p.lineGap * f);
            if (r.line == 0)
                p.spaceBefore = 0;
            if (r.line == lastLine)
                p.spaceAfter = 0;
            paragraph = paragraphs.emplace(r.paragraphKey, AddParagraph(p)).first;
        }
        r.paragraphKey = paragraph->second;
    }
    // The callers read m_textExtent right after this step, so without a new layout they would
    // measure the previous size again.
    RecalcLayout(LayoutRequest{0, 0, 1, 0, 0, 0, nullptr, nullptr});
    return wrapping;
}

void CEditContainer::FitTextToSide(bool width) {
    std::lock_guard lock(GetObjectLock());
    if (GetLength() == 0 || m_chars.size() != size_t(GetLength()))
        return;
    // The ratio is design size over text size: below 1 the text is too large, above 1 there is
    // room. The lower bound of 1 avoids dividing by an empty extent.
    auto measure = [&] {
        return width ? double(m_designWidth) / std::max<LONG>(1, m_textExtent.right)
                     : double(m_designHeight) / std::max<LONG>(1, m_textExtent.bottom);
    };
    double f = measure();
    if (std::abs(f - 1) < 0.01)
        RecalcLayout(kFullLayout);
    // Saved once before the loop, so a single undo takes back the whole fit and not just its last
    // step.
    SaveUndoState();
    ClearSelection();
    m_fitSteps.clear();
    for (int i = 0; i < kFitIterations; ++i) {
        // The first 15 rounds go a third of the way, which damps overshooting: a ratio of 0.7 is
        // applied as 0.9, and 1.6 as 1.2. Later rounds apply the full ratio.
        if (i < 15) {
            const double d = std::abs(f - 1);
            f = f < 1 ? 1 - d / 3 : 1 + d / 3;
        }
        m_fitSteps.push_back(f);
        ScaleTextStep(f);
        // Font sizes are whole pixels: a step within 1 % is the last one.
        const bool small = std::abs(f - 1) < 0.01;
        f = measure();
        // A measured 0.98 is damped to about 0.993, applied, and then ends the loop through small,
        // even if the new ratio is still more than 1 % off.
        if (small || std::abs(f - 1) < 0.01)
            break;
    }
    RemoveUnusedStyles();
    UpdateCurrentStyleFromCaret();
    RecalcLayout(kFullLayout);
}

void CEditContainer::FitTextToWidth() {
    FitTextToSide(true);
}
void CEditContainer::FitTextToHeight() {
    FitTextToSide(false);
}

void CEditContainer::FitTextToBox() {
    std::lock_guard lock(GetObjectLock());
    if (GetLength() == 0 || m_chars.size() != size_t(GetLength()))
        return;
    SaveUndoState();
    ClearSelection();
    m_fitSteps.clear();
    auto wOf = [&] { return double(m_designWidth) / std::max<LONG>(1, m_textExtent.right); };
    auto hOf = [&] { return double(m_designHeight) / std::max<LONG>(1, m_textExtent.bottom); };
    // The tighter side decides: ratios of 0.5 for the width and 0.8 for the height start with 0.5.
    double f = std::min(wOf(), hOf());
    for (int i = 0; i < kBoxFitIterations; ++i) {
        m_fitSteps.push_back(f);
        const bool wrapping = ScaleTextStep(f);
        const double w = wOf(), h = hOf();
        RemoveUnusedStyles();
        // Done when both sides fit within 1 % and no paragraph wraps, or when one side fits and
        // the other has room to spare.
        if ((!wrapping && std::abs(w - 1) < 0.01 && std::abs(h - 1) < 0.01) ||
            (w > 1 && std::abs(h - 1) < 0.01) || (h > 1 && std::abs(w - 1) < 0.01))
            break;
        // If wrapping text is too large both ways, the milder factor is taken, 0.8 for ratios of
        // 0.5 and 0.8, since smaller letters also break into fewer lines. Wrapping text with h
        // above 2 and w above 1 grows by a random factor of at least 1.1, so two runs may record
        // different steps.
        if (!(h > 2 && w > 1))
            f = wrapping && h < 1 && w < 1 ? std::max(h, w) : std::min(h, w);
        else
            f = wrapping ? double(std::rand()) / 32767 + double(1.1f) : std::min(h, w);
    }
    // No undo state here, as the one saved above covers the whole command. This call returns
    // without a layout if the text is already centred, so the full layout below is still needed.
    SetVerticalAlignment(kVAlignCenter, false);
    RemoveUnusedStyles();
    UpdateCurrentStyleFromCaret();
    RecalcLayout(kFullLayout);
}

void CEditContainer::SetVerticalAlignment(std::int32_t value, bool recordUndo) {
    std::lock_guard lock(GetObjectLock());
    // An unchanged value leaves no undo step and costs no layout.
    if (value == m_verticalAlign)
        return;
    if (recordUndo)
        SaveUndoState();
    m_verticalAlign = value;
    m_rememberedScrollValid = false;
    m_scrollPending = 1;
    RecalcLayout(kFullLayout);
}

void CEditContainer::SetScale(float value, int target, bool height, bool layout) {
    std::lock_guard lock(GetObjectLock());
    if (GetLength() == 0 || m_chars.size() != size_t(GetLength()))
        return;
    // A target of -1 means the current style, -2 the selection and any other value one character
    // index. An undo state is saved just for the selection, and once for all its characters.
    if (target == -1) {
        SetScaleAt(-1, height, value);
    } else if (target == -2) {
        if (HasSelection()) {
            SaveUndoState();
            for (int i = 0; i < GetLength(); ++i)
                if (m_chars[size_t(i)].selected)
                    SetScaleAt(i, height, value);
        }
    } else if (InText(target)) {
        SetScaleAt(target, height, value);
    }
    RemoveUnusedStyles();
    if (layout)
        RecalcLayout(kFullLayout);
}

void CEditContainer::SetScript(std::int32_t value, int target, bool layout) {
    std::lock_guard lock(GetObjectLock());
    const bool selection = target == -2 && HasSelection();
    // Unlike SetScale, a selection target without a selection and an index past the text both fall
    // back to the current style, which also works on an empty text.
    if (target == -1 || (target == -2 && !selection) || (target >= 0 && !InText(target))) {
        if (value != m_curStyle.script) {
            LOGFONTW font = GetFont(m_curFontKey);
            const LOGFONTW base = GetFont(m_curBaseFontKey);
            if (value != 0) {
                // Half the scaled base height: a base of -40 at scale 1 gives -20. A base width of
                // 0 is the font's default and is not scaled.
                font.lfHeight = LONG(m_curStyle.heightScale * base.lfHeight * 0.5);
                if (base.lfWidth != 0)
                    font.lfWidth =
                        std::max<LONG>(1, LONG(m_curStyle.widthScale * base.lfWidth * 0.5));
            } else {
                font.lfHeight = base.lfHeight;
                font.lfWidth = base.lfWidth;
            }
            // The font, its key and the key inside m_curStyle describe the same thing and have to
            // change together.
            m_curFont = font;
            m_curFontKey = AddFont(font);
            m_curStyle.fontKey = m_curFontKey;
            m_curStyle.script = value;
        }
    } else if (m_chars.size() == size_t(GetLength())) {
        if (selection) {
            SaveUndoState();
            for (int i = 0; i < GetLength(); ++i)
                if (m_chars[size_t(i)].selected)
                    SetScriptAt(i, value);
        } else if (InText(target)) {
            SetScriptAt(target, value);
        }
        UpdateCurrentStyleFromCaret();
    }
    if (layout)
        RecalcLayout(kFullLayout);
}

// --- flow settings ---

void CEditContainer::SetFlowPart(bool overflow, int mode, int index, bool layout) {
    std::lock_guard lock(GetObjectLock());
    const int length = GetLength();
    if (length == 0 || m_chars.size() != size_t(length))
        return;
    const std::u16string& s = m_text.sourceText;
    int position = index;
    bool onlyThis = false;
    if (index < 0) {
        // The character before the caret names the paragraph. If that is a break, the caret is at
        // a paragraph start and the character after it is used: in "ab\rcd" with the caret at 3,
        // position 3. If that is a break too, or the text ends there, just this one position is
        // changed.
        position = std::max(0, std::min(m_caretIndex - 1, length - 1));
        if (s[size_t(position)] == kParagraphBreak) {
            if (m_caretIndex < length && s[size_t(m_caretIndex)] != kParagraphBreak)
                position = m_caretIndex;
            else
                onlyThis = true;
        }
    }
    position = std::min(position, length - 1);
    typeParagraph p = ParagraphAt(position);
    // Replaces one half of the code and keeps the other: from 102, overflow mode 3 gives 103 and
    // line mode 2 gives 202.
    p.flowCode = overflow ? mode + (p.flowCode / 100) * 100 : mode * 100 + p.flowCode % 100;
    SetParagraph(p, position, index == -2, onlyThis);
    UpdateCurrentStyleFromCaret();
    if (layout)
        RecalcLayout(kFullLayout);
}

void CEditContainer::SetOverflowMode(int mode, int index, bool layout) {
    SetFlowPart(true, mode, index, layout);
}
void CEditContainer::SetLineMode(int mode, int index, bool layout) {
    SetFlowPart(false, mode, index, layout);
}

// Neither saves an undo state nor lays out; both are left to the caller.
void CEditContainer::SetFlowPartForAll(bool overflow, int mode) {
    std::lock_guard lock(GetObjectLock());
    const int length = GetLength();
    if (length == 0 || m_chars.size() != size_t(length))
        return;
    const std::u16string& s = m_text.sourceText;
    int i = 0;
    // Breaks at the very start have no run before them to join and keep their settings, so a text
    // made up of breaks alone is not changed.
    while (i < length && s[size_t(i)] == kParagraphBreak)
        ++i;
    while (i < length) {
        const std::uint32_t runKey = m_chars[size_t(i)].paragraphKey;
        typeParagraph p = GetParagraph(runKey);
        p.flowCode = overflow ? (p.flowCode / 100) * 100 + mode : mode * 100 + p.flowCode % 100;
        const std::uint32_t key = AddParagraph(p);
        // A break joins the run before it, whatever key it had, so a run ends just at an ordinary
        // character with another key. The run's first character matches runKey by definition, so
        // the outer loop moves on every time.
        for (; i < length; ++i) {
            const bool brk = s[size_t(i)] == kParagraphBreak;
            if (!brk && m_chars[size_t(i)].paragraphKey != runKey)
                break;
            m_chars[size_t(i)].paragraphKey = key;
        }
    }
    RemoveUnusedStyles();
    UpdateCurrentStyleFromCaret();
}

} // namespace richtext
