/*
 * Holds the single shared theme: a current style id, the palettes set for styles and a default
 * palette built once. Looking up a colour uses the current style's palette or falls back to the
 * default.
 */
#include "platform/window/core/Theme.h"

namespace wk {

Theme& Theme::Get() {
    static Theme theme;
    return theme;
}

Theme::Theme() : m_Default(DefaultPalette()) {}

// A role left out here would be black, as the colours start at zero.
ThemePalette Theme::DefaultPalette() {
    ThemePalette p;
    p[ThemeColor::Window] = RGB(255, 255, 255);
    p[ThemeColor::WindowText] = RGB(0, 0, 0);
    p[ThemeColor::GrayText] = RGB(109, 109, 109);
    p[ThemeColor::Highlight] = RGB(0, 120, 215);
    p[ThemeColor::HighlightText] = RGB(255, 255, 255);
    p[ThemeColor::HighlightInactive] = RGB(204, 204, 204);
    p[ThemeColor::HighlightInactiveText] = RGB(0, 0, 0);
    p[ThemeColor::HeaderFace] = RGB(240, 240, 240);
    p[ThemeColor::HeaderText] = RGB(0, 0, 0);
    p[ThemeColor::HeaderBorder] = RGB(160, 160, 160);
    p[ThemeColor::GridLine] = RGB(213, 213, 213);
    p[ThemeColor::DropMarker] = RGB(0, 0, 0);
    p[ThemeColor::ToolTipBack] = RGB(255, 255, 225);
    p[ThemeColor::ToolTipText] = RGB(0, 0, 0);
    p[ThemeColor::ToolTipBorder] = RGB(118, 118, 118);
    return p;
}

void Theme::SetStyle(int styleId) {
    m_nStyle = styleId;
    // Raised even when the same style is set again, so users of the revision refresh then too.
    ++m_nRevision;
}

void Theme::SetPalette(int styleId, const ThemePalette& palette) {
    m_Palettes[styleId] = palette;
    ++m_nRevision;
}

// Returns a reference, so a later SetPalette for the same style changes the colours seen through
// it.
const ThemePalette& Theme::GetPalette() const {
    auto it = m_Palettes.find(m_nStyle);
    return it == m_Palettes.end() ? m_Default : it->second;
}

} // namespace wk
