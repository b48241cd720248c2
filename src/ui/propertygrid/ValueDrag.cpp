/*
 * Turns a point over a grid row's value into a part number, then uses that number to choose what
 * is painted in the highlight colour and which cursor is shown. Nothing is remembered between
 * calls, so the caller carries the part from the hit test to the drawing and the cursor.
 */
#include "ui/propertygrid/ValueDrag.h"

#include "platform/gfx/Canvas.h"
#include "platform/window/core/Cursor.h"
#include "ui/cursors/CursorSet.h"

namespace qc::ui {
namespace {

// The width of a text in the view's font.
int TextWidth(wk::PGView* view, const std::string& text) {
    return gfx::MeasureText(view->GetFont(), text).cx;
}

} // namespace

bool DragCtrlDown() {
    // The sign bit of the key state means held down; the low bit is only the toggle state.
    return wk::GetKeyState(wk::VK_CONTROL) < 0;
}

int HitTestValueText(wk::PGItem* item, wk::PGView* view, POINT pt, bool twoParts) {
    const RECT r = item->GetValueRect();
    if (!PtInRect(&r, pt))
        return -1;
    if (!view)
        return 0;
    wk::Edit* edit = item->GetInplaceEdit();
    if (edit && edit->IsWindowVisible() && wk::Wnd::GetFocus() == edit)
        return -1; // no dragging while typing
    const std::string& text = item->GetValue();
    const int x = pt.x - r.left;
    const std::size_t semi = text.find(';');
    if (x > TextWidth(view, text))
        return -1;
    // Reached only on a hit, so a miss leaves the edit visible.
    if (edit)
        edit->ShowWindow(wk::SW_HIDE);
    if (!twoParts || semi == std::string::npos || semi < 1)
        return 0;
    // For "12; 34" the measured prefix is "12;", so a point on the semicolon still gives 1.
    return x > TextWidth(view, text.substr(0, semi + 1)) ? 2 : 1;
}

bool DrawValueWithDragPart(wk::PGDrawContext& ctx, const RECT& rcValue, wk::PGItem* item,
                           int part) {
    wk::PropertyGrid* grid = item->GetGrid();
    if (!grid || !item->GetView())
        return false;
    const COLORREF highlight = grid->GetPaintManager().highlight;
    const std::string text = item->GetViewValue();
    const std::size_t semi = text.find(';');
    RECT r = rcValue;
    // Three pixels at 96 DPI, rounded to nearest: at 144 DPI (432 + 48) / 96 = 5.
    r.left += (wk::Dpi().x * 3 + 48) / 96;
    r.top += 1;
    r.bottom -= 1;
    const UINT format = gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX;
    const COLORREF normal = ctx.text;
    // Each piece moves r.left on by its own width, so the pieces must be drawn from left to right.
    auto draw = [&](const std::string& piece, bool lit) {
        ctx.dc.SetTextColor(lit ? highlight : normal);
        RECT t = r;
        ctx.dc.DrawText(piece, t, format);
        r.left += gfx::MeasureText(ctx.dc.GetFont(), piece).cx;
    };
    if (part < 0 || part == 0 || semi == std::string::npos || semi < 1) {
        draw(text, part == 0);
    } else {
        draw(text.substr(0, semi), part == 1);
        draw(";", false);
        draw(text.substr(semi + 1), part == 2);
    }
    ctx.dc.SetTextColor(normal);
    return true;
}

wk::HCURSOR DragCursorForPart(int part) {
    if (part < 0 || part > 2)
        return 0;
    const CursorSet* set = GetCursorSet();
    wk::HCURSOR c = 0;
    if (set)
        c = part == 0 ? set->m_hCursor558 : part == 1 ? set->m_hCursor559 : set->m_hCursor561;
    return c ? c : wk::LoadCursor(wk::IDC_SIZEWE);
}

} // namespace qc::ui
