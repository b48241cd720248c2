#include "platform/window/core/ColorPickerButton.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Canvas.h"
#include "platform/win/MulDiv.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/PaintCanvas.h"

namespace wk {

BOOL ColorPickerButton::Create(const std::string& text, DWORD style, const RECT& r, Wnd* parent,
                               UINT id) {
    return Button::Create(text, (style & ~BS_TYPEMASK) | BS_OWNERDRAW, r, parent, id);
}

void ColorPickerButton::SetColor(COLORREF color) {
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
        SetColor(dialog.GetColor());
    } else if (item >= kFirstPaletteItem && item - kFirstPaletteItem < m_Palette.size()) {
        SetColor(m_Palette[item - kFirstPaletteItem].color);
    } else {
        return false;
    }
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
    return Pick(item);
}

COLORREF DarkenLightness(COLORREF color, double share) {
    const double r = GetRValue(color) / 255.0, g = GetGValue(color) / 255.0,
                 b = GetBValue(color) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double h = 0, s = 0, l = (mx + mn) / 2;
    const double d = mx - mn;
    if (d > 0) {
        s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        if (mx == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    l = std::max(0.0, l * (1 - share));
    auto hue = [](double p, double q, double t) {
        if (t < 0)
            t += 1;
        if (t > 1)
            t -= 1;
        if (t < 1.0 / 6)
            return p + (q - p) * 6 * t;
        if (t < 0.5)
            return q;
        if (t < 2.0 / 3)
            return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    double nr = l, ng = l, nb = l;
    if (s > 0) {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
        nr = hue(p, q, h + 1.0 / 3), ng = hue(p, q, h), nb = hue(p, q, h - 1.0 / 3);
    }
    auto byte = [](double v) { return BYTE(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return RGB(byte(nr), byte(ng), byte(nb));
}

void ColorPickerButton::DrawItem(DRAWITEMSTRUCT* dis) {
    if (!dis || !dis->pCanvas)
        return;
    gfx::Canvas& dc = *dis->pCanvas;
    RECT r = dis->rcItem;
    dc.FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    const int inset = qc::win::MulDiv(2, Dpi().x, 96);
    InflateRect(&r, -inset, -inset);
    if (dis->itemState & ODS_SELECTED)
        OffsetRect(&r, 1, 1);
    if (dis->itemState & ODS_DISABLED) {
        dc.Draw3dRect(r, GetSysColor(COLOR_GRAYTEXT), GetSysColor(COLOR_GRAYTEXT));
        return;
    }
    dc.FillSolidRect(r, m_Color);
    dc.FrameRect(r, gfx::Brush::Solid(DarkenLightness(m_Color, 0.25)));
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
