#pragma once
// The colour roles of the drawn controls. A palette gives every role a colour; palettes are kept
// per style id (the program's interface styles), and the current style's palette answers, or the
// default palette when the style has none of its own. Drawn controls read their colours here, not
// from the desktop, so they look the same everywhere and tests can check them.

#include <array>
#include <cstddef>
#include <map>

#include "platform/win/WinTypes.h"

namespace wk {

enum class ThemeColor : int {
    Window,            // list and control background
    WindowText,        // list text
    GrayText,          // disabled text
    Highlight,         // selected rows while the control has the focus
    HighlightText,     // their text
    HighlightInactive, // selected rows while it has not
    HighlightInactiveText,
    HeaderFace,   // column header background
    HeaderText,   // column header text
    HeaderBorder, // column header dividers and bottom line
    GridLine,     // lines between cells
    DropMarker,   // the line that shows where dragged rows go
    ToolTipBack,
    ToolTipText,
    ToolTipBorder,
    Count,
};

struct ThemePalette {
    std::array<COLORREF, size_t(ThemeColor::Count)> colors{};
    COLORREF& operator[](ThemeColor role) { return colors[size_t(role)]; }
    COLORREF operator[](ThemeColor role) const { return colors[size_t(role)]; }
};

class Theme {
public:
    static Theme& Get();
    static ThemePalette DefaultPalette();

    int GetStyle() const { return m_nStyle; }
    // Makes a style current; its palette answers from now on (the default one when it has none).
    void SetStyle(int styleId);
    void SetPalette(int styleId, const ThemePalette& palette);
    const ThemePalette& GetPalette() const;
    COLORREF GetColor(ThemeColor role) const { return GetPalette()[role]; }
    // Raised by every change, so drawn controls know when to refresh what they keep.
    unsigned GetRevision() const { return m_nRevision; }

private:
    Theme();
    int m_nStyle = 0;
    unsigned m_nRevision = 0;
    ThemePalette m_Default;
    std::map<int, ThemePalette> m_Palettes;
};

} // namespace wk
