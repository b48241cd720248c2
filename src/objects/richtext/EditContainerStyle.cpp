// Value commands on the style of the selection, one character or the current style; render fonts
// derived again after a base-font change; the default font fitted to a scene.

#include <algorithm>
#include <cmath>
#include <mutex>

#include "objects/richtext/EditContainer.h"

namespace richtext {
namespace {

// Setters for single style values, all funnelled through ApplyValue, which takes the object lock,
// picks the records to change and lays out afterwards if asked. Target -2 means the selection, or
// the current style when nothing is selected; an index in the text means that one character; for
// other targets the setter's OutsideRule decides whether the current style is written. Fonts take
// a second route: a character stores a base font key, and the render font key has to be derived
// again whenever the base changes. The default font for a scene is worked out from the frame
// height.
constexpr LayoutRequest kStyleLayout{1, 0, 0, 0, 0, 0, nullptr, nullptr};
constexpr LayoutRequest kTextColorLayout{1, 2, 0, 0, 0, 0, nullptr, nullptr};
constexpr LayoutRequest kBackColorLayout{0, 2, 0, 0, 0, 0, nullptr, nullptr};

// Replaces one bit field of the outline style word.
std::uint32_t InsertBits(std::uint32_t old, std::uint32_t value, std::uint32_t keep, int shift) {
    return (old & keep) | ((value << shift) & ~keep);
}

} // namespace

template <typename F>
void CEditContainer::ApplyValue(int target, OutsideRule rule, const LayoutRequest* layout, F f) {
    std::lock_guard lock(GetObjectLock());
    // The loop below indexes m_chars up to the text length, so nothing is changed or laid out
    // while the two disagree.
    const int length = GetLength();
    if (m_chars.size() != size_t(length))
        return;
    if (target == -2) {
        if (HasSelection()) {
            // The undo state has to be taken before the first record changes. This is the only
            // branch that records one.
            SaveUndoState();
            for (int i = 0; i < length; ++i)
                if (m_chars[size_t(i)].selected)
                    f(m_chars[size_t(i)]);
        } else {
            f(m_curStyle);
        }
    } else if (InText(target)) {
        f(m_chars[size_t(target)]);
    } else {
        bool current = false;
        // Target -2 was handled above, so the rules only see -1, values below -2 and indices
        // outside the text.
        switch (rule) {
        case OutsideRule::CurrentStyle:
            current = true;
            break;
        case OutsideRule::NotBelowMinusTwo:
            current = target > -2;
            break;
        case OutsideRule::NegativeCurrent:
            current = target < 0;
            break;
        case OutsideRule::OnlyMinusOne:
            current = target == -1;
            break;
        }
        // A target the rule rejects also skips the layout.
        if (!current)
            return;
        f(m_curStyle);
    }
    if (layout)
        RecalcLayout(*layout);
}

void CEditContainer::SetTextColor(std::uint32_t color, int target, bool layout) {
    // An index past the end writes the current style here, while -3 is ignored.
    ApplyValue(target, OutsideRule::NotBelowMinusTwo, layout ? &kTextColorLayout : nullptr,
               [color](typeCharProperties& r) { StoreColorBytes(color, r.textColor); });
}

void CEditContainer::SetBackColor(std::uint32_t color, int target, bool layout) {
    ApplyValue(target, OutsideRule::CurrentStyle, layout ? &kBackColorLayout : nullptr,
               [color](typeCharProperties& r) { StoreColorBytes(color, r.backColor); });
}

void CEditContainer::SetOutlineColor(std::uint32_t color, int target, bool layout) {
    ApplyValue(target, OutsideRule::NegativeCurrent, layout ? &kStyleLayout : nullptr,
               [color](typeCharProperties& r) { StoreColorBytes(color, r.outlineColor); });
}

// The value comes before the target here, but from SetThicken on the target comes first. Both are
// integers, so swapped arguments still compile.
void CEditContainer::SetLetterSpacing(std::int32_t pixels, int target, bool layout) {
    ApplyValue(target, OutsideRule::OnlyMinusOne, layout ? &kStyleLayout : nullptr,
               [pixels](typeCharProperties& r) { r.letterSpacing = pixels; });
}

void CEditContainer::SetBaselineShift(std::int32_t pixels, int target, bool layout) {
    ApplyValue(target, OutsideRule::OnlyMinusOne, layout ? &kStyleLayout : nullptr,
               [pixels](typeCharProperties& r) { r.baselineShift = pixels; });
}

void CEditContainer::SetThicken(int target, std::int32_t value, bool layout) {
    ApplyValue(target, OutsideRule::OnlyMinusOne, layout ? &kStyleLayout : nullptr,
               [value](typeCharProperties& r) { r.thicken = value; });
}

void CEditContainer::SetSkew(int target, std::int32_t value, bool layout) {
    ApplyValue(target, OutsideRule::OnlyMinusOne, layout ? &kStyleLayout : nullptr,
               [value](typeCharProperties& r) { r.skew = value; });
}

void CEditContainer::SetOutlineWidth(int target, std::int32_t width, bool layout) {
    ApplyValue(target, OutsideRule::NegativeCurrent, layout ? &kStyleLayout : nullptr,
               [width](typeCharProperties& r) { r.outlineWidth = width; });
}

void CEditContainer::SetOutlineDashed(int target, std::uint32_t value, bool layout) {
    ApplyValue(target, OutsideRule::NegativeCurrent, layout ? &kStyleLayout : nullptr,
               [value](typeCharProperties& r) {
                   // The dashed value fills the low byte of the style word, the cap the byte above
                   // it and the dash pattern the upper 16 bits.
                   r.outlineStyle = InsertBits(r.outlineStyle, value, 0xFFFFFF00u, 0);
               });
}

void CEditContainer::SetOutlineCap(int target, std::uint32_t value, bool layout) {
    ApplyValue(target, OutsideRule::NegativeCurrent, layout ? &kStyleLayout : nullptr,
               [value](typeCharProperties& r) {
                   r.outlineStyle = InsertBits(r.outlineStyle, value, 0xFFFF00FFu, 8);
               });
}

void CEditContainer::SetOutlineDashPattern(int target, std::uint32_t value, bool layout) {
    ApplyValue(target, OutsideRule::NegativeCurrent, layout ? &kStyleLayout : nullptr,
               [value](typeCharProperties& r) {
                   r.outlineStyle = InsertBits(r.outlineStyle, value, 0x0000FFFFu, 16);
               });
}

// Unlike the value setters, this takes only an index inside the text, gives -2 no special meaning
// and records no undo state.
void CEditContainer::RecomputeRenderFont(int index, const LOGFONTW* baseChanges, bool tidy,
                                         bool layout) {
    std::lock_guard lock(GetObjectLock());
    if (!InText(index) || m_chars.size() != size_t(GetLength()))
        return;
    typeCharProperties& r = m_chars[size_t(index)];
    if (baseChanges) {
        // Works on a copy and takes over only underline and strike-out, so face and height of the
        // base font survive whatever else baseChanges holds.
        LOGFONTW base = GetFont(r.baseFontKey);
        base.lfUnderline = baseChanges->lfUnderline;
        base.lfStrikeOut = baseChanges->lfStrikeOut;
        r.baseFontKey = AddFont(base);
    }
    // Must follow the change of baseFontKey, as the render font is derived from it.
    UpdateFontKey(r);
    if (tidy) {
        RemoveUnusedStyles();
        UpdateCurrentStyleFromCaret();
    }
    if (layout)
        RecalcLayout(kStyleLayout);
}

std::uint32_t CEditContainer::RecomputeCurrentRenderFont() {
    std::lock_guard lock(GetObjectLock());
    // The style record gets the current base key first, so that the update that follows starts
    // from it; m_curFontKey is read only after that update.
    m_curStyle.baseFontKey = m_curBaseFontKey;
    AfterCurrentStyleChange();
    return m_curFontKey;
}

std::int32_t CEditContainer::DefaultFontHeightFor(int frameHeight) {
    // About 7.5 percent of the frame height, rounded down to a multiple of 4 below 21 and of 8
    // from there on. 1080 gives 81, then 80; 20 gives 2, then 0, which the minimum lifts to 2.
    std::int32_t h = std::int32_t(std::lround(frameHeight / 13.333333333333334));
    h = h < 21 ? h - h % 4 : h - h % 8;
    return std::max(2, h);
}

void CEditContainer::SetDefaultFontForScene(int frameHeight) {
    const std::int32_t height = frameHeight > 0 ? DefaultFontHeightFor(frameHeight) : 48;
    SetFont(DefaultFont(height), -2, false);
}

} // namespace richtext
