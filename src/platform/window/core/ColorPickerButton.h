#pragma once
// A colour swatch button with a popup of colours: the caller's palette (named colours), the
// automatic (default) colour and "More colors..." through the colour dialog. Choosing a colour
// sets it and tells the parent (WM_COMMAND with CPN_SELENDOK). The swatch draws itself; derived
// buttons change the drawing and what opens the popup.

#include <string>
#include <vector>

#include "platform/window/core/Controls.h"

namespace wk {

// A colour was chosen from the popup (WM_COMMAND code to the parent).
constexpr UINT CPN_SELENDOK = 0x0804;
// Popup item ids: the automatic colour, the palette entries from kFirstPaletteItem, more colours.
constexpr UINT kAutomaticColorItem = 0xE100;
constexpr UINT kMoreColorsItem = 0xE101;
constexpr UINT kFirstPaletteItem = 0xE110;

class ColorPickerButton : public Button {
public:
    struct PaletteEntry {
        COLORREF color = 0;
        std::string name;
    };

    BOOL Create(const std::string& text, DWORD style, const RECT& r, Wnd* parent, UINT id);
    void SetColor(COLORREF color);
    COLORREF GetColor() const { return m_Color; }
    void SetDefaultColor(COLORREF color) { m_DefaultColor = color; }
    COLORREF GetDefaultColor() const { return m_DefaultColor; }
    void SetPalette(std::vector<PaletteEntry> palette) { m_Palette = std::move(palette); }
    const std::vector<PaletteEntry>& GetPalette() const { return m_Palette; }
    // The swatch's own checked state (one of a group is checked).
    void SetChecked(bool on);
    bool IsChecked() const { return m_bChecked; }
    void SetShowText(bool on) { m_bShowText = on; }

    // Opens the popup below the button; true when a colour was chosen.
    virtual bool ShowPopup();
    void DrawItem(DRAWITEMSTRUCT* dis) override;
    // The swatch's outline (a darker shade of its colour).
    virtual COLORREF GetOutlineColor() const;

protected:
    // Turns a picked popup item into a colour; false for none.
    bool Pick(UINT item);
    COLORREF m_Color = 0;
    COLORREF m_DefaultColor = 0;
    bool m_bChecked = false;
    bool m_bShowText = true;
    std::vector<PaletteEntry> m_Palette;
};

} // namespace wk
