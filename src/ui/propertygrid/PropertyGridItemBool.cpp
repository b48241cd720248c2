/*
 * Shows a yes/no parameter as a grid row whose toggle button both displays and flips the value. A
 * click passes the owner first, then the edit request and the after-edit check, and reaches the
 * grid as a changed text of 0 or 1. SetBool keeps the toggle's picture, the bound byte and the
 * row's text in step, so SetValue and OnRefresh go through it. The free functions at the top carry
 * button handling that colour rows use as well.
 */
#include "ui/propertygrid/PropertyGridItemBool.h"

#include <cstdlib>

#include "base/langstrings/LanguageManager.h"
#include "model/params/GridButtons.h"
#include "platform/gfx/Canvas.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {

namespace {

// The program's code of a right click on an in-place button.
constexpr int kNotifyButtonRightClick = wk::XTP_PGN_INPLACEBUTTON_RCLICK;

} // namespace

// True means the click is dealt with and the row must stop. The toggle is never offered, so the
// row handles it itself; other buttons are announced to the owner, and the four key buttons count
// as handled even when the owner answers 0 or the row has no grid.
bool OfferButtonToOwner(wk::PGItem* item, wk::PGInplaceButton* button) {
    const int id = button->GetID();
    if (id == kButtonToggle)
        return false;
    const LRESULT answer =
        item->GetGrid() ? item->GetGrid()->SendNotifyMessage(wk::XTP_PGN_INPLACEBUTTONDOWN,
                                                             reinterpret_cast<LPARAM>(button))
                        : 0;
    return answer == 1 || id == kButtonPrevKey || id == kButtonNextKey || id == kButtonSetKey ||
           id == kButtonSyncKeys;
}

void ShowInvalidKeyPositionPopup() {
    auto& strings = base::CLanguageManager::Instance();
    MessagePopupRecord record;
    record.strCaption = strings.GetStringByKey("Errors.InvalidKeyPosition");
    record.strText = strings.GetStringByKey("Errors.InvalidKeyPositionDesc");
    record.nDisplayTime = 5000;
    ShowMessagePopup(record);
}

bool NotifySyncButtonRightClick(wk::PGItem* item, POINT pt) {
    wk::PGView* view = item->GetView();
    wk::PGInplaceButton* b = view ? view->HitTestButton(item, pt) : nullptr;
    if (!b || b->GetID() != kButtonSyncKeys)
        return false;
    // The references keep button and row alive while the owner handles the notice, even if its
    // handler removes the row.
    wk::PGButtonRef hold(b);
    wk::PGItemRef holdItem(item);
    item->GetGrid()->SendNotifyMessage(kNotifyButtonRightClick, reinterpret_cast<LPARAM>(b));
    return true;
}

CPropertyGridItemBool::CPropertyGridItemBool(const std::string& caption, bool value,
                                             std::uint8_t* bound)
    : TGridRow(caption), m_pBound(bound) {
    wk::PGItem::SetFlags(0);
    SetBool(value);
    SetDefaultValue(wk::PGItem::GetValue());
}

void CPropertyGridItemBool::SetBool(bool value) {
    m_bValue = value;
    for (int i = 0; i < wk::PGItem::GetInplaceButtonCount(); ++i) {
        IGridInplaceButton* b = TGridRow::GetInplaceButton(i);
        if (b && b->GetID() == kButtonToggle)
            ShowBoolButtonValue(b, value, m_bYesNo);
    }
    if (m_pBound)
        *m_pBound = value ? 1 : 0;
    wk::PGItem::SetValue(value ? "1" : "0");
}

void CPropertyGridItemBool::Bind(std::uint8_t* bound) {
    m_pBound = bound;
    if (m_pBound)
        *m_pBound = m_bValue ? 1 : 0;
}

void CPropertyGridItemBool::SetValue(const std::string& value) {
    // atoi reads a leading number, so 2 gives true, while an empty text or the word true gives
    // false.
    SetBool(std::atoi(value.c_str()) != 0);
}

RECT CPropertyGridItemBool::GetValueRect() const {
    RECT r = wk::PGItem::GetValueRect();
    // Never lets the right edge pass the left one: a value area from 10 to 12 becomes empty at 10.
    r.right = std::max(r.left, r.right - 4);
    return r;
}

bool CPropertyGridItemBool::OnDrawItemValue(wk::PGDrawContext& ctx, const RECT& rcValue) {
    if (IsAllowEdit() || GetButtonsUsableWhenReadOnly())
        return true; // the toggle shows the value
    auto* toggle =
        dynamic_cast<CPropertyGridInplaceBoolButton*>(wk::PGItem::FindInplaceButton(kButtonToggle));
    wk::PropertyGrid* grid = wk::PGItem::GetGrid();
    if (!toggle || !grid)
        return true;
    // With a value area from 100 to 200 across and a toggle 36 wide aligned right, the box runs
    // from 164 to 200; any other alignment starts it at 98, two pixels left of the area.
    RECT box = toggle->GetAlignment() == wk::PG_ALIGN_RIGHT
                   ? RECT{rcValue.right - toggle->GetWidth(), rcValue.top + 2, rcValue.right,
                          rcValue.bottom - 2}
                   : RECT{rcValue.left - 2, rcValue.top + 2, rcValue.left - 2 + ScaleGridX(36),
                          rcValue.bottom - 2};
    const int size = grid->GetIconSize();
    if (const wk::Icon* icon =
            grid->GetImageManager().GetImage(UINT(toggle->ChooseIcon(ctx.selected)), size)) {
        const gfx::Image picture = icon->Render(wk::ImageNormal);
        if (!picture.IsNull())
            ctx.dc.DrawImage(box.left + (box.Width() - picture.Width()) / 2,
                             box.top + (box.Height() - picture.Height()) / 2, picture, nullptr,
                             true);
    }
    return true;
}

void CPropertyGridItemBool::OnInplaceButtonDown(wk::PGInplaceButton* button) {
    if (!button || !wk::PGItem::GetGrid())
        return;
    // Owner and edit handlers run below and may remove the row, so it holds itself until the end.
    wk::PGItemRef hold(this);
    if (!IsAllowEdit() && !GetButtonsUsableWhenReadOnly())
        return;
    if (OfferButtonToOwner(this, button))
        return;
    if (!OnRequestEdit() || button->GetID() != kButtonToggle)
        return;
    std::string text = m_bValue ? "0" : "1";
    if (!OnAfterEdit(text))
        return;
    // The member is not flipped here: the new text goes to OnValueChanged, and a refusal above
    // leaves the row as it was.
    OnValueChanged(text);
    if (wk::PGView* view = wk::PGItem::GetView())
        view->Invalidate(FALSE);
}

void CPropertyGridItemBool::OnDisabledButtonClick(wk::PGInplaceButton* button) {
    if (button && button->GetID() == kButtonToggle)
        ShowInvalidKeyPositionPopup();
}

bool CPropertyGridItemBool::OnRButtonDown(UINT, POINT pt) {
    return NotifySyncButtonRightClick(this, pt);
}

void CPropertyGridItemBool::OnRefresh() {
    // Compares truth values, so a bound byte of 5 matches true and is left as it is.
    if (m_pBound && (*m_pBound != 0) != m_bValue)
        SetBool(*m_pBound != 0);
}

void CPropertyGridItemBoolCtrl::OnAddedToGrid() {
    CPropertyGridItemBool::OnAddedToGrid();
    if (wk::PGItem::GetInplaceButtonCount() > 0)
        return; // built when the row first joined a grid
    AddBoolItemButtons(this, false);
    if (GetEditGroupState())
        SetItemKeyButtonsState(this, true);
}

} // namespace qc::ui
