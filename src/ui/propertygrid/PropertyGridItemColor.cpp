/*
 * Shows and edits a colour as a swatch, a toggle button or text, in a main row that can own an RGB
 * sub-row. SetColor updates the toggle, the bound value and the text together. SetValue adds the
 * link between the two rows, so a value set in either reaches the other, and a colour chosen in
 * the dialog is reported on the main row. Button clicks are offered to the owner first, then pass
 * the edit request, the dialog and the after-edit check.
 */
#include "ui/propertygrid/PropertyGridItemColor.h"

#include "model/params/GridButtons.h"
#include "platform/gfx/Canvas.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/PropertyGridItems.h"
#include "ui/propertygrid/PropertyGridItemBool.h"

namespace qc::ui {

CPropertyGridItemColor::CPropertyGridItemColor(bool keyFramedMainRow, const std::string& caption,
                                               std::uint32_t color, std::uint32_t* bound)
    : TGridRow(caption), m_bMainRow(keyFramedMainRow), m_pBound(bound) {
    wk::PGItem::SetFlags(keyFramedMainRow ? 0 : wk::PGF_HASEDIT);
    SetColor(color);
    SetDefaultValue(wk::PGItem::GetValue());
}

CPropertyGridItemColor::~CPropertyGridItemColor() = default;

std::string CPropertyGridItemColor::ColorText(std::uint32_t color) {
    return wk::PGItemColor::ColorToText(color);
}

void CPropertyGridItemColor::SetColor(std::uint32_t color) {
    // Keeps the low 24 bits, so 0xFF102030 is stored as 0x102030; later comparisons rely on the
    // high byte being zero.
    m_clr = color & 0xFFFFFF;
    for (int i = 0; i < wk::PGItem::GetInplaceButtonCount(); ++i) {
        IGridInplaceButton* b = TGridRow::GetInplaceButton(i);
        if (b && b->GetID() == kButtonToggle)
            b->SetColor(m_clr);
    }
    if (m_pBound)
        *m_pBound = m_clr;
    wk::PGItem::SetValue(ColorText(m_clr));
}

void CPropertyGridItemColor::Bind(std::uint32_t* bound) {
    m_pBound = bound;
    if (m_pBound)
        *m_pBound = m_clr;
}

IGridColorItem* CPropertyGridItemColor::GetRgbItem() const {
    return dynamic_cast<IGridColorItem*>(m_Rgb.Get());
}

// Replaces the sub-row: the old one is removed before its reference is dropped, and null leaves
// the row without one. A row that cannot be edited hides its sub-row.
void CPropertyGridItemColor::SetRgbItem(IGridColorItem* item) {
    if (m_Rgb)
        m_Rgb->Remove();
    m_Rgb = wk::PGItemRef(dynamic_cast<wk::PGItem*>(item));
    if (m_Rgb) {
        wk::PGItem::AddChildItem(m_Rgb.Get());
        m_Rgb->SetHidden(!IsAllowEdit());
    }
}

void CPropertyGridItemColor::SetFixedColor(bool on) {
    if (m_bFixed == on)
        return;
    m_bFixed = on;
    // The sub-row shows a swatch and its text instead of its edit box while the colour is fixed.
    if (!m_bMainRow)
        wk::PGItem::SetFlags(on ? 0 : wk::PGF_HASEDIT);
    wk::PGItem::Redraw();
}

// Text that cannot be read becomes 0, black. From the sub-row the colour goes up through the main
// row's SetValue, which answers with SetColor on the sub-row and not SetValue, so the exchange
// ends there.
void CPropertyGridItemColor::SetValue(const std::string& value) {
    COLORREF c = 0;
    if (!wk::PGItemColor::TextToColor(value, &c))
        c = 0;
    SetColor(c);
    if (m_bMainRow) {
        if (auto* rgb = dynamic_cast<CPropertyGridItemColor*>(m_Rgb.Get()))
            rgb->SetColor(c);
    } else if (auto* main = dynamic_cast<CPropertyGridItemColor*>(wk::PGItem::GetParentItem());
               main && main->m_Rgb.Get() == this) {
        if (main->GetColor() != (c & 0xFFFFFF))
            main->SetValue(ColorText(c));
    }
}

void CPropertyGridItemColor::SetReadOnly(bool readOnly) {
    wk::PGItem::SetReadOnly(readOnly);
    if (m_bMainRow && m_Rgb)
        m_Rgb->SetHidden(readOnly);
}

RECT CPropertyGridItemColor::GetValueRect() const {
    RECT r = wk::PGItem::GetValueRect();
    r.right = std::max(r.left, r.right - (m_bMainRow ? 4 : 8));
    return r;
}

void CPropertyGridItemColor::DrawSwatchAndText(wk::PGDrawContext& ctx, const RECT& rcValue,
                                               int textOffset) {
    // With a left edge of 100 the swatch spans 101 to 116, and an offset of 20 starts the text at
    // 120.
    const RECT swatch{rcValue.left + 1, rcValue.top + 2, rcValue.left + 16, rcValue.bottom - 2};
    ctx.dc.FillSolidRect(swatch, m_clr);
    ctx.dc.FrameRect(swatch, gfx::Brush::Solid(ctx.text));
    RECT t = rcValue;
    t.left += textOffset;
    ctx.dc.DrawText(wk::PGItem::GetValue(), t,
                    gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX | gfx::DT_END_ELLIPSIS);
}

bool CPropertyGridItemColor::OnDrawItemValue(wk::PGDrawContext& ctx, const RECT& rcValue) {
    if (m_bMainRow) {
        if (!IsAllowEdit())
            DrawSwatchAndText(ctx, rcValue, 20);
        return true; // editable: the colour toggle shows the colour
    }
    // A width of 20 or less would leave no room after the text offset of 20.
    if (rcValue.Width() <= 20)
        return true;
    if (m_bFixed)
        DrawSwatchAndText(ctx, rcValue, 20);
    else {
        RECT t = rcValue;
        ctx.dc.DrawText(wk::PGItem::GetValue(), t,
                        gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX);
    }
    return true;
}

wk::PGItem* CPropertyGridItemColor::EditTarget() {
    if (!m_bMainRow)
        if (auto* main = dynamic_cast<CPropertyGridItemColor*>(wk::PGItem::GetParentItem()))
            return main;
    return this;
}

void CPropertyGridItemColor::OnInplaceButtonDown(wk::PGInplaceButton* button) {
    if (!button || !wk::PGItem::GetGrid())
        return;
    wk::PGItemRef hold(this);
    if (!IsAllowEdit() && !GetButtonsUsableWhenReadOnly())
        return;
    if (OfferButtonToOwner(this, button))
        return;
    if (!OnRequestEdit() || button->GetID() != kButtonToggle)
        return;
    wk::ColorDialog dialog(m_clr, wk::CC_FULLOPEN | wk::CC_RGBINIT, wk::PGItem::GetView());
    // Cancelling ends the edit that OnRequestEdit began, with the colour unchanged.
    if (dialog.DoModal() != wk::IDOK) {
        OnCancelEdit();
        return;
    }
    std::string text = ColorText(dialog.GetColor());
    if (!OnAfterEdit(text))
        return;
    // The sub-row's choice is reported as a change of its main row; the reference keeps that row
    // alive through the handlers so that its view can be asked for afterwards.
    wk::PGItemRef target(EditTarget());
    target->OnValueChanged(text);
    if (wk::PGView* view = target->GetView())
        view->Invalidate(FALSE);
}

void CPropertyGridItemColor::OnDisabledButtonClick(wk::PGInplaceButton* button) {
    if (button && button->GetID() == kButtonToggle)
        ShowInvalidKeyPositionPopup();
}

bool CPropertyGridItemColor::OnRButtonDown(UINT, POINT pt) {
    return NotifySyncButtonRightClick(this, pt);
}

void CPropertyGridItemColor::OnRefresh() {
    // The bound value's high byte is ignored; comparing it would make 0xFF000000 differ from a
    // stored 0 and set an unchanged colour again.
    if (m_pBound && (*m_pBound & 0xFFFFFF) != m_clr)
        SetColor(*m_pBound);
}

} // namespace qc::ui
