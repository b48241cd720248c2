/*
 * Draws the property grid's in-place buttons and steps the time-code rows. The setters store a
 * state and ask for a redraw only when it changes; the grid's draw calls then read that state, the
 * row's selection and the hot or pressed flags to choose background, icon, marker or swatch. Two
 * factories turn a kind into a new button or spin. The time-code spin has no window: it sets the
 * row's mask and edit limit, and its step reads text and caret, computes the new text and hands it
 * to the row as a changed value.
 */
#include "ui/propertygrid/InplaceButtons.h"

#include "platform/gfx/Canvas.h"
#include "platform/window/core/PaintCanvas.h"

namespace qc::ui {

int ScaleGridX(int width96) {
    // Adding 48, half of 96, rounds to the nearest pixel instead of down: 25 at 144 DPI is 3648 /
    // 96 = 38, where plain division would give 37.
    return (width96 * wk::Dpi().x + 48) / 96;
}

bool DrawHotButtonBackground(wk::PGDrawContext& ctx, const RECT& rc,
                             const wk::PGInplaceButton* button) {
    if (!button)
        return false;
    // A button that is not hot, not enabled or not visible gets no fill, yet the result is still
    // true; false is kept for a null button.
    if (button->IsHot() && button->GetEnabled() && button->IsVisible())
        ctx.dc.FillSolidRect(rc, button->IsPressed() ? RGB(255, 171, 63) : RGB(255, 231, 162));
    return true;
}

// ---- program buttons ----

bool CPropertyGridInplaceButtonEx::OnDrawBackground(wk::PGDrawContext& ctx, const RECT& rc) {
    return DrawHotButtonBackground(ctx, rc, this);
}

int CPropertyGridInplaceButtonEx::GetDrawIconIndex(const wk::PGDrawContext& ctx) const {
    const int icon = GetIconIndex();
    // The upper bound keeps the shift from being applied to its own results: 150 becomes 250,
    // while 250 stays 250.
    return !RowSelected(ctx) && icon >= 100 && icon <= 199 ? icon + 100 : icon;
}

// ---- key buttons ----

void CPropertyGridInplaceKeyButton::SetMarkerShown(bool on) {
    // Setting the value it already has returns before the redraw, so callers may set the marker on
    // each refresh without cost.
    if (m_bMarker == on)
        return;
    m_bMarker = on;
    wk::PGInplaceButton::Redraw();
}

void CPropertyGridInplaceKeyButton::SetMarkerColor(std::uint32_t color) {
    if (m_clrMarker == color)
        return;
    m_clrMarker = color;
    wk::PGInplaceButton::Redraw();
}

bool CPropertyGridInplaceKeyButton::OnDrawBackground(wk::PGDrawContext& ctx, const RECT& rc) {
    return DrawHotButtonBackground(ctx, rc, this);
}

int CPropertyGridInplaceKeyButton::GetDrawIconIndex(const wk::PGDrawContext& ctx) const {
    const int icon = GetIconIndex();
    // The range ends at 127 because 128 to 132 are the shifted pictures: 125 becomes 130, and 130
    // is left as it is.
    return !RowSelected(ctx) && icon >= 123 && icon <= 127 ? icon + 5 : icon;
}

void CPropertyGridInplaceKeyButton::OnDraw(wk::PGDrawContext& ctx, const RECT& rc) {
    // The base draws first; the marker has to come after it or the icon could cover it.
    wk::PGInplaceButton::OnDraw(ctx, rc);
    if (!m_bMarker)
        return;
    // A 4 by 4 square one pixel in from the corner: in a 20 by 20 button at the origin it spans 1
    // to 5 on the left or 15 to 19 on the right, and 15 to 19 down.
    const RECT m = m_bMarkerLeft ? RECT{rc.left + 1, rc.bottom - 5, rc.left + 5, rc.bottom - 1}
                                 : RECT{rc.right - 5, rc.bottom - 5, rc.right - 1, rc.bottom - 1};
    // Rows that are not selected outline the marker in the grid's normal text colour.
    const COLORREF outline = RowSelected(ctx) ? ctx.text : RGB(0, 0, 0);
    ctx.dc.FillSolidRect(m, m_clrMarker);
    ctx.dc.FrameRect(m, gfx::Brush::Solid(outline));
}

// ---- two-state toggles ----

void CPropertyGridInplaceBoolButton::SetCheck(bool on) {
    if (m_bCheck == on)
        return;
    m_bCheck = on;
    wk::PGInplaceButton::Redraw();
}

void CPropertyGridInplaceBoolButton::SetAlternateIcons(bool on) {
    if (m_bAlternate == on)
        return;
    m_bAlternate = on;
    wk::PGInplaceButton::Redraw();
}

int CPropertyGridInplaceBoolButton::ChooseIcon(bool rowSelected) const {
    // The checked picture comes first in the normal pair (240) but second in the alternate pair
    // (243), so the two cannot share one formula.
    int icon = m_bAlternate ? 242 + (m_bCheck ? 1 : 0) : (m_bCheck ? 240 : 241);
    const wk::PGItem* item = wk::PGInplaceButton::GetItem();
    // The shifts exclude each other and read-only wins: an alternate checked button gives 253 on
    // such a row, selected or not. A button without a row counts as editable.
    if (item && !item->IsAllowEdit() && !item->GetButtonsUsableWhenReadOnly())
        icon += 10;
    else if (!rowSelected)
        icon += 5;
    return icon;
}

bool CPropertyGridInplaceBoolButton::OnDrawBackground(wk::PGDrawContext& ctx, const RECT& rc) {
    return DrawHotButtonBackground(ctx, rc, this);
}

int CPropertyGridInplaceBoolButton::GetDrawIconIndex(const wk::PGDrawContext& ctx) const {
    return ChooseIcon(RowSelected(ctx));
}

// ---- colour toggles ----

void CPropertyGridInplaceColorButton::SetColor(std::uint32_t color) {
    if (m_clr == color)
        return;
    m_clr = color;
    wk::PGInplaceButton::Redraw();
}

bool CPropertyGridInplaceColorButton::OnDrawBackground(wk::PGDrawContext& ctx, const RECT& rc) {
    return DrawHotButtonBackground(ctx, rc, this);
}

void CPropertyGridInplaceColorButton::OnDraw(wk::PGDrawContext& ctx, const RECT& rc) {
    wk::PGInplaceButton::OnDraw(ctx, rc);
    RECT swatch = rc;
    // Two pixels go from each side, so a button 4 pixels wide or less leaves an empty swatch and
    // nothing more is drawn.
    InflateRect(&swatch, -2, -2);
    if (IsRectEmpty(&swatch))
        return;
    ctx.dc.FillSolidRect(swatch, m_clr);
    ctx.dc.FrameRect(swatch, gfx::Brush::Solid(ctx.text));
}

// The caller receives a newly allocated button. A kind outside the listed values falls through the
// switch and gets the kit's button.
wk::PGInplaceButton* CreateGridButton(GridButtonKind kind, int id) {
    switch (kind) {
    case GridButtonKind::Kit:
        return new CKitInplaceButton(id);
    case GridButtonKind::Ex:
        return new CPropertyGridInplaceButtonEx(id);
    case GridButtonKind::Command:
        return new CPropertyGridInplaceButton(id);
    case GridButtonKind::Key:
        return new CPropertyGridInplaceKeyButton(id);
    case GridButtonKind::Bool:
        return new CPropertyGridInplaceBoolButton(id);
    case GridButtonKind::Color:
        return new CPropertyGridInplaceColorButton(id);
    }
    return new CKitInplaceButton(id);
}

// ---- spins ----

void CDummyInplaceSpinButton::Show(const RECT&, const RECT&) {
    // No window: the row's edit box only takes the mask's length.
    if (wk::PGItem* item = GetItem())
        item->SetEditLimit(int(item->GetEditMask().size()));
}

void CDummyInplaceSpinButton::SetTimeCodeFormat(const qc::TimeCodeFormat& format,
                                                bool signedValue) {
    m_Format = format;
    m_bSigned = signedValue;
    // The format and sign are stored before this test, so without a row they still apply to later
    // steps; the row's mask is then not set.
    wk::PGItem* item = GetItem();
    if (!item)
        return;
    const qc::TimeCodeMask mask = qc::GetTimeCodeMask(format, signedValue);
    item->SetEditMask(mask.mask, mask.literal, '_');
    item->SetFlags(item->GetFlags() | 8);
}

bool CDummyInplaceSpinButton::Step(int wheelDelta) {
    wk::PGItem* item = GetItem();
    if (!item)
        return true;
    // The row is used again after OnValueChanged, so a reference is held for the whole step.
    wk::PGItemRef hold(item);
    wk::Edit* edit = item->GetInplaceEdit();
    // While an edit box is open its text may be ahead of the row's value, so the box is read
    // first.
    std::string text = edit ? edit->GetWindowText() : item->GetValue();
    // With no edit box the caret counts as being at the end of the text.
    int start = int(text.size()), end = start;
    if (edit)
        edit->GetSel(start, end);
    // The selection is packed with the end in the high word and the start in the low one: 3 to 5
    // becomes 0x00050003.
    const std::uint32_t sel = std::uint32_t(end & 0xFFFF) << 16 | std::uint32_t(start & 0xFFFF);
    const unsigned flags = wk::GetKeyState(wk::VK_CONTROL) < 0 ? qc::kTimeStepCoarse : 0;
    text = qc::StepTimeCodeText(text, flags, wheelDelta, sel, m_Format, GetMin(), GetMax());
    if (m_bSigned)
        text = qc::WithPlusSign(text);
    item->OnValueChanged(text);
    // The value change may close or replace the edit box, so the old pointer is used only if the
    // row still reports the same one. The selection is put back because the new text would lose
    // it.
    if (edit && item->GetInplaceEdit() == edit) {
        edit->SetWindowText(text);
        edit->SetSel(start, end);
    }
    return true;
}

wk::PGInplaceSpin* CreateGridSpin(GridSpinKind kind) {
    switch (kind) {
    case GridSpinKind::Parameter:
        return new CPropertyGridInplaceSpinButton();
    case GridSpinKind::TimeCode:
        return new CDummyInplaceSpinButton();
    case GridSpinKind::Kit:
        break;
    }
    // The kit kind leaves the switch by break and shares this return with unknown values.
    return new CKitInplaceSpin();
}

} // namespace qc::ui
