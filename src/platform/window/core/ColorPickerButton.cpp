/*
 * Draws a colour swatch and lets the user change its colour from a popup menu. ShowPopup builds
 * the menu and passes the chosen id to Pick, which sets the colour and then notifies the parent.
 * DrawItem paints from the stored colour and checked state, so their setters invalidate the window
 * once it exists.
 */
#include "platform/window/core/ColorPickerButton.h"

#include "platform/gfx/Canvas.h"
#include "platform/win/MulDiv.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/PaintCanvas.h"

namespace wk {

BOOL ColorPickerButton::Create(const std::string& text, DWORD style, const RECT& r, Wnd* parent,
                               UINT id) {
    // The caller's button type is replaced by owner draw, which DrawItem relies on; the other
    // style bits stay.
    return Button::Create(text, (style & ~BS_TYPEMASK) | BS_OWNERDRAW, r, parent, id);
}

void ColorPickerButton::SetColor(COLORREF color) {
    // Keeps the three colour bytes and drops the top one.
    m_Color = color & 0xFFFFFF;
    if (m_hWnd)
        Invalidate();
}

void ColorPickerButton::SetChecked(bool on) {
    m_bChecked = on;
    if (m_hWnd)
        Invalidate();
}

bool ColorPickerButton::Pick(UINT item) {
    if (item == kAutomaticColorItem) {
        SetColor(m_DefaultColor);
    } else if (item == kMoreColorsItem) {
        ColorDialog dialog(m_Color, CC_FULLOPEN | CC_RGBINIT, this);
        if (dialog.DoModal() != IDOK)
            return false;
        // Reached only after OK; a cancelled dialog returns earlier, with no colour change and no
        // notification.
        SetColor(dialog.GetColor());
    } else if (item >= kFirstPaletteItem && item - kFirstPaletteItem < m_Palette.size()) {
        SetColor(m_Palette[item - kFirstPaletteItem].color);
    } else {
        return false;
    }
    // Sent after the colour is set, so a handler calling GetColor gets the new one.
    if (Wnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CPN_SELENDOK), LPARAM(m_hWnd));
    return true;
}

bool ColorPickerButton::ShowPopup() {
    Menu popup;
    popup.AppendMenu(MF_STRING, kAutomaticColorItem, "Automatic");
    popup.AppendMenu(MF_SEPARATOR);
    for (size_t i = 0; i < m_Palette.size(); ++i)
        popup.AppendMenu(MF_STRING, kFirstPaletteItem + UINT(i), m_Palette[i].name);
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, kMoreColorsItem, "More colors...");
    RECT r{};
    GetWindowRect(&r);
    const UINT item =
        UINT(popup.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, r.left, r.bottom, this));
    // A dismissed menu yields 0, which matches no item, so Pick returns false.
    return Pick(item);
}

COLORREF ColorPickerButton::GetOutlineColor() const {
    // Each channel drops to three quarters: 200 becomes 150, and black stays black.
    return RGB(GetRValue(m_Color) * 3 / 4, GetGValue(m_Color) * 3 / 4, GetBValue(m_Color) * 3 / 4);
}

void ColorPickerButton::DrawItem(DRAWITEMSTRUCT* dis) {
    if (!dis || !dis->pCanvas)
        return;
    gfx::Canvas& dc = *dis->pCanvas;
    RECT r = dis->rcItem;
    dc.FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    // Two pixels at 96 dpi, four at 192.
    const int inset = qc::win::MulDiv(2, Dpi().x, 96);
    InflateRect(&r, -inset, -inset);
    if (dis->itemState & ODS_SELECTED)
        OffsetRect(&r, 1, 1);
    if (dis->itemState & ODS_DISABLED) {
        dc.Draw3dRect(r, GetSysColor(COLOR_GRAYTEXT), GetSysColor(COLOR_GRAYTEXT));
        return;
    }
    dc.FillSolidRect(r, m_Color);
    dc.FrameRect(r, gfx::Brush::Solid(GetOutlineColor()));
    if (m_bChecked) {
        RECT mark = r;
        InflateRect(&mark, -1, -1);
        dc.FrameRect(mark, gfx::Brush::Solid(GetSysColor(COLOR_HIGHLIGHT)));
    }
    const std::string text = GetWindowText();
    if (m_bShowText && !text.empty())
        dc.DrawText(text, r, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
}

} // namespace wk
