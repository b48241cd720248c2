/*
 * Shows a tree of items as rows of caption and value, in two nested windows. The outer grid owns
 * the categories and paints the help pane; the view inside it flattens the expanded part of the
 * tree into rows, paints them and handles mouse and keys. Changes to the tree mark the rows dirty,
 * and EnsureLayout rebuilds them when they are next needed or when the posted relayout message
 * arrives. Selecting a row lays an edit box or combo box over its value, and m_pEditItem names the
 * item they serve. Item callbacks can remove items or move the selection, so handlers hold a
 * reference across a call and test GetView again after it.
 */
#include "platform/window/core/PropertyGrid.h"

#include <algorithm>

#include "platform/window/core/PaintCanvas.h"

namespace wk {

namespace {

// Scales a length meant for 96 DPI; the added 48 rounds to the nearest pixel. At 144 DPI, 9
// becomes (1296 + 48) / 96 = 14.
int Sx(int n) {
    return (n * Dpi().x + 48) / 96;
}
int Sy(int n) {
    return (n * Dpi().y + 48) / 96;
}

// Lays the rows out again once the queue is through (posted, so several changes make one pass).
constexpr UINT kRelayoutMessage = WM_USER + 0x7E0;
constexpr UINT kEditId = 0xE0F0;
// OnCommand compares this id with the low word of WM_COMMAND to know the combo's messages.
constexpr UINT kComboId = 0xE0F1;

// Visits the parent before its children. The reference keeps the item alive through fn, and the
// child count is read anew each round because fn may change it.
void Walk(PGItem* item, const std::function<void(PGItem*)>& fn) {
    PGItemRef hold(item);
    fn(item);
    for (int i = 0; i < item->GetChildCount(); ++i)
        Walk(item->GetChild(i), fn);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The edit box over the selected row

class PGView::InplaceEdit : public MaskEdit {
public:
    explicit InplaceEdit(PGView* view) : m_pView(view) {}

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnKeyDown(UINT vk, UINT, UINT) {
        // The item is asked from the view at each key, since HideInplaceControls clears it;
        // without one the key gets its default handling.
        PGItem* item = m_pView->m_pEditItem;
        if (!item)
            return (void)Default();
        PGItemRef hold(item);
        switch (int(vk)) {
        case VK_RETURN:
            item->OnValidateEdit();
            return;
        case VK_ESCAPE:
            // The typed text is replaced by the item's value before OnCancelEdit, so losing the
            // focus later does not validate what was cancelled.
            SetWindowText(item->GetValue());
            item->OnCancelEdit();
            return;
        case VK_UP:
        case VK_DOWN:
            item->OnEditStep(int(vk) == VK_UP ? 1 : -1);
            return;
        default:
            Default();
        }
    }
    // Leaving the box counts as accepting the text. The item is looked up after Default, so one
    // dropped during that call is not used.
    void OnKillFocus(Wnd*) {
        Default();
        if (PGItem* item = m_pView->m_pEditItem) {
            PGItemRef hold(item);
            item->OnValidateEdit();
        }
    }

private:
    PGView* m_pView;
};

WK_BEGIN_MESSAGE_MAP(PGView::InplaceEdit, MaskEdit)
WK_ON_WM_KEYDOWN()
WK_ON_WM_KILLFOCUS()
WK_END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------------
// The view

WK_BEGIN_MESSAGE_MAP(PGView, Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_SIZE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_LBUTTONDBLCLK()
WK_ON_WM_RBUTTONDOWN()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_MOUSELEAVE()
WK_ON_WM_MOUSEWHEEL()
WK_ON_WM_VSCROLL()
WK_ON_WM_KEYDOWN()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_SETFOCUS()
WK_ON_WM_KILLFOCUS()
WK_END_MESSAGE_MAP()

PGView::PGView() = default;

// The windows go while the view's members still exist, because InplaceEdit reads them through its
// plain m_pView pointer when it gets a message.
PGView::~PGView() {
    if (m_pEdit && m_pEdit->GetSafeHwnd())
        m_pEdit->DestroyWindow();
    if (m_pCombo && m_pCombo->GetSafeHwnd())
        m_pCombo->DestroyWindow();
}

int PGView::GetRowHeight() const {
    return Sy(20);
}

int PGView::GetDividerPos() const {
    RECT r{};
    GetClientRect(&r);
    const double d = m_pGrid ? m_pGrid->GetViewDivider() : 0.5;
    return int(r.right * d);
}

void PGView::EnsureLayout() {
    if (!m_bLayoutDirty)
        return;
    m_bLayoutDirty = false;
    // Old rows lose their index first, so an item that is now hidden or under a collapsed parent
    // reads -1. This touches each old row, which is why ItemRemoved must take dead items out of
    // m_Rows.
    for (PGItem* item : m_Rows)
        item->SetIndex(-1);
    m_Rows.clear();
    m_RowTop.clear();
    if (!m_pGrid)
        return;
    const int rowHeight = GetRowHeight();
    int y = 0;
    // A hidden item drops its whole subtree, and a collapsed one only its children. An item's own
    // height counts when it is above zero, otherwise the standard one does.
    std::function<void(PGItem*)> add = [&](PGItem* item) {
        if (item->IsHidden())
            return;
        item->SetIndex(int(m_Rows.size()));
        m_Rows.push_back(item);
        m_RowTop.push_back(y);
        y += item->GetHeight() > 0 ? item->GetHeight() : rowHeight;
        if (item->IsExpanded())
            for (int i = 0; i < item->GetChildCount(); ++i)
                add(item->GetChild(i));
    };
    for (int i = 0; i < m_pGrid->GetCategoryCount(); ++i)
        add(m_pGrid->GetCategory(i));
    // m_RowTop has one entry more than m_Rows, so row i always ends at m_RowTop[i + 1]: two rows
    // of 20 give 0, 20, 40.
    m_RowTop.push_back(y); // the end of the last row
    // Collapsing may leave the top index past the end: with 4 rows left, 9 becomes 3, and with
    // none it becomes 0.
    m_nTopIndex = std::clamp(m_nTopIndex, 0, std::max(0, int(m_Rows.size()) - 1));
}

int PGView::GetCount() {
    EnsureLayout();
    return int(m_Rows.size());
}

PGItem* PGView::GetItem(int index) {
    EnsureLayout();
    return index >= 0 && index < int(m_Rows.size()) ? m_Rows[size_t(index)] : nullptr;
}

// Gives the row in client coordinates, or an empty rectangle when it is not on screen: above the
// top row, below the client area, not laid out, or in another view. With tops 0, 20, 40 and top
// index 1, row 1 spans 0 to 20.
RECT PGView::GetItemRect(const PGItem* item) {
    EnsureLayout();
    if (!item || item->GetView() != this)
        return RECT{};
    const int index = item->GetIndex();
    if (index < m_nTopIndex || index >= int(m_Rows.size()))
        return RECT{};
    RECT client{};
    GetClientRect(&client);
    const int top = m_RowTop[size_t(index)] - m_RowTop[size_t(m_nTopIndex)];
    if (top >= client.bottom)
        return RECT{};
    return RECT{0, top, client.right, top + m_RowTop[size_t(index) + 1] - m_RowTop[size_t(index)]};
}

PGItem* PGView::ItemFromPoint(POINT pt) {
    EnsureLayout();
    RECT client{};
    GetClientRect(&client);
    if (!PtInRect(&client, pt) || m_Rows.empty())
        return nullptr;
    // Moves the point from the client area into the list, where m_RowTop counts. Each row includes
    // its top and excludes its bottom, so a border belongs to the lower row; below the last row
    // the result is null.
    const int y = pt.y + m_RowTop[size_t(m_nTopIndex)];
    for (size_t i = size_t(m_nTopIndex); i < m_Rows.size(); ++i)
        if (y >= m_RowTop[i] && y < m_RowTop[i + 1])
            return m_Rows[i];
    return nullptr;
}

// Sets m_rcButton for the item's buttons. An empty rectangle means the button is not there now,
// and both HitTestButton and DrawItem go by that.
void PGView::LayoutButtons(PGItem* item, const RECT& rcRow) {
    const bool selected = item == m_pSelected;
    int right = rcRow.right;
    // Only the selected row shows its controls, so only there do the buttons move left to leave
    // them room.
    if (selected)
        for (const auto& c : item->m_Controls)
            right -= c->GetReservedWidth();
    int left = GetDividerPos() + 1;
    for (auto& b : item->m_Buttons)
        b->m_rcButton = RECT{};
    if (item->IsCategory() || (!item->IsAllowEdit() && !item->GetButtonsUsableWhenReadOnly()))
        return;
    // Goes from last to first so the buttons keep their order from left to right: with a right
    // edge of 200 and two buttons of 16, the last takes 184 to 200 and the first 168 to 184.
    for (size_t i = item->m_Buttons.size(); i-- > 0;) {
        PGInplaceButton* b = item->m_Buttons[i].Get();
        if (!b->IsVisible() || (!selected && !b->GetShowAlways()) ||
            b->GetAlignment() == PG_ALIGN_LEFT)
            continue;
        b->m_rcButton = RECT{right - b->GetWidth(), rcRow.top, right, rcRow.bottom - 1};
        right -= b->GetWidth();
    }
    for (auto& ref : item->m_Buttons) {
        PGInplaceButton* b = ref.Get();
        if (!b->IsVisible() || (!selected && !b->GetShowAlways()) ||
            b->GetAlignment() != PG_ALIGN_LEFT)
            continue;
        b->m_rcButton = RECT{left, rcRow.top, left + b->GetWidth(), rcRow.bottom - 1};
        left += b->GetWidth();
    }
}

PGInplaceButton* PGView::HitTestButton(PGItem* item, POINT pt) {
    if (!item || item->GetView() != this)
        return nullptr;
    const RECT row = GetItemRect(item);
    if (IsRectEmpty(&row))
        return nullptr;
    // The rectangles are worked out again here, so a hit does not depend on the last paint.
    // Disabled buttons are found too, and callers test GetEnabled themselves.
    LayoutButtons(item, row);
    for (auto& b : item->m_Buttons)
        if (!IsRectEmpty(&b->m_rcButton) && PtInRect(&b->m_rcButton, pt))
            return b.Get();
    return nullptr;
}

// The bar counts rows, not pixels, so its position is the top index and OnVScroll can use a thumb
// position as it stands. The page is the client height in standard rows: 200 pixels with rows of
// 20 make 10.
void PGView::UpdateScrollBar() {
    if (!GetSafeHwnd())
        return;
    EnsureLayout();
    RECT client{};
    GetClientRect(&client);
    const int rowHeight = GetRowHeight();
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, int(m_Rows.size()) - 1);
    si.nPage = UINT(std::max<LONG>(1, client.bottom / std::max(1, rowHeight)));
    si.nPos = m_nTopIndex;
    SetScrollInfo(SB_VERT, &si, TRUE);
}

void PGView::SetTopIndex(int index) {
    EnsureLayout();
    RECT client{};
    GetClientRect(&client);
    // The last top index that still fills the view.
    int maxTop = int(m_Rows.size());
    const int end = m_RowTop.back();
    // Walks up from the end while the rows below still fit. Five rows of 20 in a view of 60: the
    // tails 20, 40 and 60 fit and 80 does not, so maxTop ends at 2.
    while (maxTop > 0 && end - m_RowTop[size_t(maxTop - 1)] <= client.bottom)
        --maxTop;
    // If even the last row is taller than the view, maxTop is still the row count; the inner
    // minimum brings it back to the last row.
    index = std::clamp(index, 0, std::max(0, std::min(maxTop, int(m_Rows.size()) - 1)));
    // Nothing is laid out when the index stays the same, so a caller with another reason for it,
    // such as OnSize, must call Relayout itself.
    if (index == m_nTopIndex)
        return;
    m_nTopIndex = index;
    Relayout();
    Invalidate(FALSE);
}

// Puts everything that has a place of its own where the rows are now: scroll bar, hosted windows
// and the controls of the selected row, which are hidden and shown again to move them.
void PGView::Relayout() {
    UpdateScrollBar();
    PlaceHosted();
    if (m_pSelected) {
        HideInplaceControls();
        ShowInplaceControls();
    }
}

// Rebuilds the rows at once, even if nothing marked them dirty; ItemsChanged is the way that waits
// for the queue.
void PGView::Refresh() {
    m_bLayoutDirty = true;
    EnsureLayout();
    Relayout();
    Invalidate(FALSE);
}

void PGView::PlaceHosted() {
    if (!m_pGrid || !GetSafeHwnd())
        return;
    EnsureLayout();
    m_pGrid->ForEachItem([this](PGItem* item) {
        const RECT row = GetItemRect(item);
        const bool shown = !IsRectEmpty(&row);
        // An item hears of its place at each pass while it is on screen, and one last time when it
        // leaves; m_bInList remembers that it was shown.
        if (shown || item->m_bInList) {
            item->m_bInList = shown;
            item->OnLayoutInList(shown, row);
        }
        // The item holds only a window handle, and the window may have been destroyed meanwhile.
        if (!item->m_hHosted || !wk::IsWindow(item->m_hHosted))
            return;
        if (!shown) {
            wk::ShowWindow(item->m_hHosted, SW_HIDE);
            return;
        }
        RECT r = row;
        // Over the whole row the window starts behind the indent and leaves the last pixel free
        // for the line between rows; otherwise it covers just the value.
        if (item->m_bHostedWholeRow)
            r.left += item->GetIndent() * Sx(14), r.bottom -= 1;
        else
            r = item->GetValueRect();
        wk::SetWindowPos(item->m_hHosted, 0, r.left, r.top, r.Width(), r.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    });
}

// Gives null until the window exists, so callers have one test for both the object and its window.
Edit* PGView::GetInplaceEdit() const {
    return m_pEdit && m_pEdit->GetSafeHwnd() ? m_pEdit.get() : nullptr;
}

ComboBox* PGView::GetInplaceCombo() const {
    return m_pCombo && m_pCombo->GetSafeHwnd() ? m_pCombo.get() : nullptr;
}

void PGView::ShowInplaceControls() {
    PGItem* item = m_pSelected;
    if (!item || item->IsCategory() || !GetSafeHwnd())
        return;
    const RECT row = GetItemRect(item);
    if (IsRectEmpty(&row))
        return;
    // Set before any control is shown and even when the item has neither edit nor combo, because
    // DrawItem and the mouse and notify handlers reach the item's controls through it.
    m_pEditItem = item;
    const RECT value = item->GetValueRect();
    // The controls stand side by side from the right edge of the value, each in its reserved
    // width; DrawItem counts the same way for those without a window.
    int x = value.right;
    for (auto& c : item->m_Controls) {
        const int w = c->GetReservedWidth();
        c->Show(value, RECT{x, row.top, x + w, row.bottom - 1});
        x += w;
    }
    InvalidateRect(&row, FALSE); // drawn controls show in the row
    const bool editable = item->IsAllowEdit();
    // The combo goes before the edit, but only with something to list: an item with the combo flag
    // and no constraints gets the edit box if it has that flag too.
    if ((item->GetFlags() & PGF_HASCOMBOBUTTON) && item->GetConstraintCount() > 0) {
        if (!m_pCombo)
            m_pCombo = std::make_unique<ComboBox>();
        // The window is made on first use and then serves each later row, so its content,
        // selection and place are set anew every time.
        if (!m_pCombo->GetSafeHwnd() &&
            !m_pCombo->Create(WS_CHILD | CBS_DROPDOWNLIST, value, this, kComboId))
            return;
        m_pCombo->ResetContent();
        for (int i = 0; i < item->GetConstraintCount(); ++i)
            m_pCombo->AddString(item->GetConstraint(i)->text);
        m_pCombo->SetCurSel(item->GetCurrentConstraint());
        m_pCombo->MoveWindow(value);
        m_pCombo->EnableWindow(editable);
        m_pCombo->ShowWindow(SW_SHOW);
    } else if (item->GetFlags() & PGF_HASEDIT) {
        if (!m_pEdit)
            m_pEdit = std::make_unique<InplaceEdit>(this);
        if (!m_pEdit->GetSafeHwnd() && !m_pEdit->Create(WS_CHILD, value, this, kEditId))
            return;
        m_pEdit->SetEditMask(item->m_strMask, item->m_strMaskLiteral, item->GetValue());
        m_pEdit->SetPromptChar(item->m_cPrompt);
        m_pEdit->SetLimitText(item->m_nEditLimit);
        m_pEdit->SetWindowText(item->GetValue());
        m_pEdit->SetReadOnly(!editable);
        RECT r = value;
        // The text starts a little inside the cell; the minimum keeps the left edge from passing
        // the right one in a narrow cell.
        r.left = std::min(r.right, r.left + Sx(2) + item->GetEditIndent());
        m_pEdit->MoveWindow(r);
        m_pEdit->ShowWindow(SW_SHOW);
    }
}

void PGView::HideInplaceControls() {
    PGItem* item = m_pEditItem;
    // Cleared before the windows are hidden, so a focus loss during the hiding finds no item in
    // InplaceEdit and validates nothing. The local copy is kept to hide the item's own controls.
    m_pEditItem = nullptr;
    if (m_pEdit && m_pEdit->GetSafeHwnd())
        m_pEdit->ShowWindow(SW_HIDE);
    if (m_pCombo && m_pCombo->GetSafeHwnd())
        m_pCombo->ShowWindow(SW_HIDE);
    if (item)
        for (auto& c : item->m_Controls)
            c->Hide();
}

// Changes the selection in a fixed order: take the typed value, hide the controls, deselect the
// old item, then scroll to, select and equip the new one. An item of another view counts as null,
// which clears the selection.
void PGView::SetCurSel(PGItem* item, bool notify) {
    if (item && item->GetView() != this)
        item = nullptr;
    if (item == m_pSelected)
        return;
    PGItemRef hold(item);
    // A typed value is taken before the row changes.
    if (m_pEditItem && m_pEdit && m_pEdit->GetSafeHwnd() && GetFocus() == m_pEdit.get()) {
        PGItemRef editing(m_pEditItem);
        editing->OnValidateEdit();
        // Validation runs item code that may take the new item out of the view; the selection then
        // stays as it is.
        if (item && item->GetView() != this)
            return;
    }
    PGItem* old = m_pSelected;
    HideInplaceControls();
    // No item is selected while OnDeselect runs, so code that asks in between does not get the old
    // one.
    m_pSelected = nullptr;
    if (old) {
        PGItemRef holdOld(old);
        old->OnDeselect();
        old->Redraw();
    }
    m_pSelected = item;
    if (item) {
        // The row comes into view.
        EnsureLayout();
        // An index of -1 means the item has no row, for instance under a collapsed parent; it is
        // selected without scrolling.
        if (item->GetIndex() >= 0) {
            if (item->GetIndex() < m_nTopIndex)
                SetTopIndex(item->GetIndex());
            else if (const RECT r = GetItemRect(item); IsRectEmpty(&r))
                SetTopIndex(item->GetIndex());
        }
        // Runs before the controls are shown, so flags, constraints or controls that the item
        // changes here are already used.
        item->OnSelect();
        ShowInplaceControls();
        item->Redraw();
    }
    if (m_pGrid) {
        // The help pane follows each change; notify only decides whether the owner gets the
        // message, and ResetContent and EndUpdate leave it out.
        m_pGrid->SelectionChanged();
        if (notify)
            m_pGrid->SendNotifyMessage(XTP_PGN_SELECTION_CHANGED, reinterpret_cast<LPARAM>(item));
    }
}

// Clears each plain pointer to the item or its buttons: selection, edited item, hot and pressed
// button, and row. A new member that points to an item needs its line here.
void PGView::ItemRemoved(PGItem* item) {
    if (m_pSelected == item) {
        HideInplaceControls();
        m_pSelected = nullptr;
        if (m_pGrid)
            m_pGrid->SelectionChanged();
    }
    if (m_pEditItem == item)
        HideInplaceControls();
    if (m_pHotButton && m_pHotButton->GetItem() == item)
        m_pHotButton = nullptr;
    if (m_pPressedButton && m_pPressedButton->GetItem() == item) {
        // Cleared before the capture is released, so OnCaptureChanged does not go to the button of
        // an item that is leaving.
        m_pPressedButton = nullptr;
        if (GetCapture() == this)
            ReleaseCapture();
    }
    // The item may be freed before the next layout: no row may keep it.
    const auto row = std::find(m_Rows.begin(), m_Rows.end(), item);
    // One top is erased along with the row, so m_RowTop stays one entry longer: 3 rows and 4 tops
    // become 2 and 3. The remaining positions are only right again after the next EnsureLayout.
    if (row != m_Rows.end()) {
        const auto index = row - m_Rows.begin();
        if (std::size_t(index) < m_RowTop.size())
            m_RowTop.erase(m_RowTop.begin() + index);
        m_Rows.erase(row);
    }
    item->SetIndex(-1);
    m_bLayoutDirty = true;
}

// Moves the focus into the control over the selected row, with pt in the view's coordinates. A
// visible combo only gets the focus; in an edit box the caret goes to the character at pt.
void PGView::FocusEdit(POINT pt) {
    PGItem* item = m_pSelected;
    if (!item || m_pEditItem != item)
        return;
    PGItemRef hold(item);
    if (ComboBox* combo = GetInplaceCombo(); combo && combo->IsWindowVisible()) {
        combo->SetFocus();
        return;
    }
    Edit* edit = GetInplaceEdit();
    if (!edit || !edit->IsWindowVisible())
        return;
    // OnRequestEdit may refuse, and the box then gets the focus but is read-only. The pointer is
    // fetched again after it because the item's code may have closed the box or changed the row.
    if (item->IsAllowEdit() && !item->OnRequestEdit()) {
        if ((edit = GetInplaceEdit()))
            edit->SetReadOnly(TRUE);
    }
    if (!(edit = GetInplaceEdit()) || m_pEditItem != item)
        return;
    edit->SetFocus();
    POINT local = pt;
    const RECT r = edit->GetRectInParent();
    local.x -= r.left, local.y -= r.top;
    const int pos = edit->CharFromPos(local);
    edit->SetSel(pos, pos);
}

std::string PGView::GetToolTipAt(POINT pt) {
    PGItem* item = ItemFromPoint(pt);
    if (!item)
        return {};
    if (PGInplaceButton* b = HitTestButton(item, pt))
        return b->GetTooltip();
    return item->GetTooltip();
}

void PGView::OnPaint() {
    ++m_nPaints;
    PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    // With no grid the reference binds to a temporary, which the language keeps alive until the
    // end of the function.
    const PGPaintManager& pm = m_pGrid ? m_pGrid->GetPaintManager() : PGPaintManager();
    dc.FillSolidRect(client, pm.back);
    if (!m_pGrid)
        return;
    EnsureLayout();
    dc.SelectFont(GetFont());
    dc.SetBkMode(gfx::TRANSPARENT);
    for (size_t i = size_t(m_nTopIndex); i < m_Rows.size(); ++i) {
        const int top = m_RowTop[i] - m_RowTop[size_t(m_nTopIndex)];
        // Tests the top of the row and not its bottom, so a row cut off by the lower edge is still
        // drawn.
        if (top >= client.bottom)
            break;
        const RECT rc{0, top, client.right, top + m_RowTop[i + 1] - m_RowTop[i]};
        DrawItem(dc, m_Rows[i], rc);
    }
}

// Draws one row from back to front: indent, caption, lines, value, then buttons and controls.
// OnDrawCaption and OnDrawItemValue return true when the item drew that part itself, and the
// standard text is left out.
void PGView::DrawItem(gfx::Canvas& dc, PGItem* item, const RECT& rc) {
    const PGPaintManager& pm = m_pGrid->GetPaintManager();
    const bool selected = item == m_pSelected;
    // The edit box counts as the view's focus, so the row keeps its active colour while the user
    // types.
    const bool focused = GetFocus() == this || (m_pEdit && GetFocus() == m_pEdit.get());
    const int indent = item->GetIndent() * Sx(14);
    // The expand glyph: a box with a minus or plus.
    auto glyph = [&](int right) {
        if (!item->IsExpandable())
            return;
        const int s = Sx(9);
        // The box ends just short of the given right edge: at 96 DPI and an edge of 14 it spans 3
        // to 12. The upright bar that turns the minus into a plus is drawn only when collapsed.
        const int gx = right - s - Sx(2);
        const int gy = rc.top + (rc.Height() - s) / 2;
        dc.FillSolidRect(RECT{gx, gy, gx + s, gy + s}, pm.back);
        dc.FrameRect(RECT{gx, gy, gx + s, gy + s}, gfx::Brush::Solid(RGB(128, 128, 128)));
        dc.FillSolidRect(RECT{gx + 2, gy + s / 2, gx + s - 2, gy + s / 2 + 1}, pm.text);
        if (!item->IsExpanded())
            dc.FillSolidRect(RECT{gx + s / 2, gy + 2, gx + s / 2 + 1, gy + s - 2}, pm.text);
    };
    if (item->IsCategory()) {
        dc.FillSolidRect(rc, selected ? (focused ? pm.selectedBack : pm.selectedInactiveBack)
                                      : pm.categoryBack);
        glyph(Sx(14));
        gfx::Font bold = GetFont();
        bold.weight = gfx::FW_BOLD;
        const gfx::Font old = dc.SelectFont(bold);
        RECT t{Sx(16), rc.top, rc.right - Sx(2), rc.bottom};
        dc.SetTextColor(selected && focused ? pm.selectedText : pm.categoryText);
        dc.DrawText(item->GetCaption(), t,
                    gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX | gfx::DT_END_ELLIPSIS);
        // OnPaint selects the font once for all rows, so the bold one must not stay behind.
        dc.SelectFont(old);
        return;
    }
    const int divider = GetDividerPos();
    dc.FillSolidRect(RECT{rc.left, rc.top, indent, rc.bottom}, pm.categoryBack);
    glyph(indent);
    RECT caption{indent, rc.top, divider, rc.bottom - 1};
    dc.FillSolidRect(caption,
                     selected ? (focused ? pm.selectedBack : pm.selectedInactiveBack) : pm.back);
    PGDrawContext ctx{dc, selected, focused, pm.text, pm.back};
    dc.SetTextColor(selected && focused ? pm.selectedText
                                        : (item->GetReadOnly() ? pm.readOnlyText : pm.text));
    if (!item->OnDrawCaption(ctx, caption)) {
        RECT t = caption;
        t.left += Sx(4);
        dc.DrawText(item->GetCaption(), t,
                    gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX | gfx::DT_END_ELLIPSIS);
    }
    dc.FillSolidRect(RECT{indent, rc.bottom - 1, rc.right, rc.bottom}, pm.line);
    dc.FillSolidRect(RECT{divider, rc.top, divider + 1, rc.bottom}, pm.line);
    // Has to come before the button loop below, which draws exactly those buttons that got a
    // rectangle.
    LayoutButtons(item, rc);
    const RECT value = item->GetValueRect();
    ctx.text = item->GetReadOnly() ? pm.readOnlyText : pm.text;
    dc.SetTextColor(ctx.text);
    if (!item->OnDrawItemValue(ctx, value)) {
        RECT t = value;
        t.left += Sx(3);
        dc.DrawText(item->GetViewValue(), t,
                    gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX | gfx::DT_END_ELLIPSIS);
    }
    // The value may have used the read-only colour; buttons and controls get the normal one back.
    ctx.text = pm.text;
    for (auto& b : item->m_Buttons)
        if (!IsRectEmpty(&b->m_rcButton)) {
            PGButtonRef hold(b);
            b->OnDraw(ctx, b->m_rcButton);
        }
    if (item == m_pEditItem) {
        // The controls of the selected row that have no window, in their reserved widths.
        int x = value.right;
        for (auto& c : item->m_Controls) {
            const int w = c->GetReservedWidth();
            if (w > 0 && !c->GetControlWindow())
                c->OnDraw(ctx, RECT{x, rc.top, x + w, rc.bottom - 1});
            // Steps on for controls that were not drawn as well, so the rest stay where
            // ShowInplaceControls put them.
            x += w;
        }
    }
}

void PGView::OnSize(UINT, int, int) {
    UpdateScrollBar();
    // A taller window may show more rows than are left below the top one; setting the same index
    // again clamps it to the new height.
    SetTopIndex(m_nTopIndex);
    Relayout();
    Invalidate(FALSE);
}

// Offers the click in turn to the selection, the item's controls, its buttons, the item itself,
// the expand glyph and last the value text. The first that takes it ends the chain.
void PGView::OnLButtonDown(UINT flags, POINT pt) {
    PGItem* item = ItemFromPoint(pt);
    // The focus stays in the edit box if it is there, because SetCurSel looks for it to take the
    // typed value.
    if (GetFocus() != this && !(m_pEdit && GetFocus() == m_pEdit.get()))
        SetFocus();
    if (!item)
        return;
    PGItemRef hold(item);
    const int indent = item->GetIndent() * Sx(14);
    // On a category the glyph owns the left 16 units, on other items the last 14 before the
    // caption: at 96 DPI and an indent of 2 that is x from 14 to 27.
    const bool onGlyph =
        item->IsExpandable() &&
        (item->IsCategory() ? pt.x < Sx(16) : (pt.x < indent && pt.x >= indent - Sx(14)));
    if (item != m_pSelected)
        SetCurSel(item);
    if (item->GetView() != this)
        return;
    if (item == m_pEditItem)
        for (size_t i = 0; i < item->m_Controls.size(); ++i) {
            // The reference keeps the control alive through its handler, and the loop goes by
            // index because the handler may change the list.
            PGControlRef c = item->m_Controls[i];
            if (c->OnLButtonDown(pt))
                return;
        }
    if (PGInplaceButton* b = HitTestButton(item, pt)) {
        PGButtonRef holdButton(b);
        if (b->GetEnabled()) {
            // The press only arms the button. With the mouse captured, the release arrives here
            // even outside the window, and OnLButtonUp decides.
            m_pPressedButton = m_pHotButton = b;
            SetCapture();
            item->Redraw();
        } else {
            item->OnDisabledButtonClick(b);
        }
        return;
    }
    if (item->OnLButtonDown(flags, pt) || item->GetView() != this)
        return;
    if (onGlyph) {
        item->IsExpanded() ? item->Collapse() : item->Expand();
        return;
    }
    const RECT value = item->GetValueRect();
    if (PtInRect(&value, pt))
        FocusEdit(pt);
}

void PGView::OnLButtonUp(UINT, POINT pt) {
    PGInplaceButton* b = m_pPressedButton;
    if (!b)
        return;
    PGButtonRef hold(b);
    // Cleared before ReleaseCapture, so OnCaptureChanged finds no press to cancel; the local
    // reference keeps the button alive.
    m_pPressedButton = nullptr;
    if (GetCapture() == this)
        ReleaseCapture();
    PGItem* item = b->GetItem();
    if (!item || item->GetView() != this)
        return;
    PGItemRef holdItem(item);
    item->Redraw();
    // The button acts only if the mouse is released over it, so moving off before letting go
    // cancels the click.
    if (HitTestButton(item, pt) == b && b->GetEnabled() && b->IsVisible())
        item->OnInplaceButtonDown(b);
}

void PGView::OnLButtonDblClk(UINT flags, POINT pt) {
    PGItem* item = ItemFromPoint(pt);
    if (!item)
        return;
    PGItemRef hold(item);
    if (item == m_pEditItem)
        for (size_t i = 0; i < item->m_Controls.size(); ++i) {
            PGControlRef c = item->m_Controls[i];
            if (c->OnLButtonDown(pt)) // a second click on an arrow steps again
                return;
        }
    if (HitTestButton(item, pt))
        return OnLButtonDown(flags, pt); // a second click on a button presses it again
    if (item->OnLButtonDblClk(flags, pt) || item->GetView() != this)
        return;
    // A category toggles anywhere in its row, other items only left of the divider, which leaves
    // double clicks on the value alone.
    if (item->IsExpandable() && (item->IsCategory() || pt.x < GetDividerPos()))
        item->IsExpanded() ? item->Collapse() : item->Expand();
}

void PGView::OnRButtonDown(UINT flags, POINT pt) {
    PGItem* item = ItemFromPoint(pt);
    if (!item)
        return;
    PGItemRef hold(item);
    if (item != m_pSelected)
        SetCurSel(item);
    if (item->GetView() == this)
        item->OnRButtonDown(flags, pt);
}

void PGView::OnMouseMove(UINT, POINT pt) {
    PGInplaceButton* hot = nullptr;
    if (PGItem* item = ItemFromPoint(pt))
        hot = HitTestButton(item, pt);
    // While a button is held down no other one lights up, and the held one does so only under the
    // mouse.
    if (m_pPressedButton && hot != m_pPressedButton)
        hot = nullptr;
    if (hot == m_pHotButton)
        return;
    if (m_pHotButton && m_pHotButton->GetItem())
        m_pHotButton->GetItem()->Redraw();
    m_pHotButton = hot;
    if (hot && hot->GetItem())
        hot->GetItem()->Redraw();
    // Windows reports the leaving once per request, so the flag set here is cleared in
    // OnMouseLeave and the next hot button asks again.
    if (hot && !m_bTracking) {
        m_bTracking = true;
        TrackMouseEvent(m_hWnd, TME_LEAVE);
    }
}

void PGView::OnMouseLeave() {
    m_bTracking = false;
    if (m_pPressedButton)
        return;
    if (m_pHotButton && m_pHotButton->GetItem())
        m_pHotButton->GetItem()->Redraw();
    m_pHotButton = nullptr;
}

LRESULT PGView::OnMouseWheel(UINT, short delta, POINT) {
    // One wheel notch is 120, so it moves three rows; a positive delta, away from the user, goes
    // up.
    SetTopIndex(m_nTopIndex - delta / 40);
    return 1;
}

void PGView::OnVScroll(UINT code, UINT pos, Wnd* bar) {
    // The end of a scroll moves nothing; it is only passed on to m_ScrollEnd if one is set.
    if (code == SB_ENDSCROLL) {
        if (m_ScrollEnd)
            m_ScrollEnd(code, pos, bar ? bar->GetSafeHwnd() : HWND(0));
        return;
    }
    RECT client{};
    GetClientRect(&client);
    const int page = std::max(1, int(client.bottom / std::max(1, GetRowHeight())));
    int top = m_nTopIndex;
    switch (code) {
    case SB_LINEUP:
        --top;
        break;
    case SB_LINEDOWN:
        ++top;
        break;
    case SB_PAGEUP:
        top -= page;
        break;
    case SB_PAGEDOWN:
        top += page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        top = int(pos);
        break;
    case SB_TOP:
        top = 0;
        break;
    case SB_BOTTOM:
        // One past the last row, and the other cases may overshoot as well; SetTopIndex clamps
        // them all.
        top = GetCount();
        break;
    default:
        return;
    }
    SetTopIndex(top);
}

void PGView::OnKeyDown(UINT vk, UINT, UINT) {
    EnsureLayout();
    // Without a selection the index is -1, and both Up, max(0, -2), and Down, -1 + 1, pick row 0.
    // Past the last row GetItem gives null and the selection stays.
    const int index = m_pSelected ? m_pSelected->GetIndex() : -1;
    switch (int(vk)) {
    case VK_UP:
        if (PGItem* item = GetItem(std::max(0, index - 1)))
            SetCurSel(item);
        break;
    case VK_DOWN:
        if (PGItem* item = GetItem(index + 1))
            SetCurSel(item);
        break;
    case VK_LEFT:
        if (m_pSelected)
            m_pSelected->Collapse();
        break;
    case VK_RIGHT:
        if (m_pSelected)
            m_pSelected->Expand();
        break;
    case VK_RETURN:
        if (m_pSelected) {
            const RECT r = m_pSelected->GetValueRect();
            // The point lies at the right edge of the value, so FocusEdit looks for the caret
            // position there and not at the start of the text.
            FocusEdit(POINT{r.right, r.top + 1});
        }
        break;
    default:
        break;
    }
}

// If another window takes the capture during a press, the press is dropped without calling the
// item.
void PGView::OnCaptureChanged(Wnd* newHolder) {
    if (newHolder != this && m_pPressedButton) {
        PGInplaceButton* b = m_pPressedButton;
        m_pPressedButton = nullptr;
        if (b->GetItem())
            b->GetItem()->Redraw();
    }
}

void PGView::OnSetFocus(Wnd*) {
    if (m_pSelected)
        m_pSelected->Redraw();
}

void PGView::OnKillFocus(Wnd*) {
    if (m_pSelected)
        m_pSelected->Redraw();
}

bool PGView::OwnsControl(HWND h) const {
    return h && m_pEditItem;
}

BOOL PGView::OnNotify(WPARAM w, LPARAM l, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(l);
    if (hdr && m_pEditItem) {
        PGItemRef hold(m_pEditItem);
        // The message goes to the control whose window sent it; if that one does not want it, the
        // base class gets it.
        for (size_t i = 0; i < m_pEditItem->m_Controls.size(); ++i) {
            PGControlRef c = m_pEditItem->m_Controls[i];
            if (c->GetControlWindow() == hdr->hwndFrom && c->OnControlNotify(WM_NOTIFY, w, l)) {
                *result = 1;
                return TRUE;
            }
        }
    }
    return Wnd::OnNotify(w, l, result);
}

BOOL PGView::OnCommand(WPARAM w, LPARAM l) {
    if (HIWORD(w) == CBN_SELCHANGE && LOWORD(w) == kComboId && m_pEditItem && m_pCombo) {
        PGItemRef hold(m_pEditItem);
        m_pEditItem->OnConstraintSelected(m_pCombo->GetCurSel());
        return TRUE;
    }
    return Wnd::OnCommand(w, l);
}

LRESULT PGView::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == kRelayoutMessage) {
        // Cleared first, so a change made during this pass can post a message for another one.
        m_bRelayoutPosted = false;
        m_bLayoutDirty = true;
        EnsureLayout();
        Relayout();
        return 0;
    }
    // A scroll message with a window in l comes from a bar or slider inside the row; the view's
    // own bar sends 0 there and goes on to the base class.
    if ((msg == WM_HSCROLL || msg == WM_VSCROLL) && l && m_pEditItem) {
        PGItemRef hold(m_pEditItem);
        for (size_t i = 0; i < m_pEditItem->m_Controls.size(); ++i) {
            PGControlRef c = m_pEditItem->m_Controls[i];
            if (c->GetControlWindow() == HWND(l) && c->OnControlNotify(msg, w, l))
                return 0;
        }
    }
    return Wnd::WindowProc(msg, w, l);
}

// ---------------------------------------------------------------------------------------------
// The grid

WK_BEGIN_MESSAGE_MAP(PropertyGrid, Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_SIZE()
WK_ON_WM_SETFOCUS()
WK_END_MESSAGE_MAP()

PropertyGrid::PropertyGrid() = default;

PropertyGrid::~PropertyGrid() {
    // Items that outlive the grid (held by their parameters) must not reach back into it.
    for (size_t i = 0; i < m_Categories.size(); ++i) {
        PGItemRef c = m_Categories[i];
        c->SetGrid(nullptr);
    }
    m_Categories.clear();
    if (m_pView && m_pView->GetSafeHwnd())
        m_pView->DestroyWindow();
}

PGView* PropertyGrid::CreateGridView() {
    return new PGView();
}

// Makes the view on first use, even before there is a window. The grid owns it and sets the
// pointer back to itself, whatever CreateGridView returned.
PGView& PropertyGrid::GetGridView() {
    if (!m_pView) {
        m_pView.reset(CreateGridView());
        m_pView->m_pGrid = this;
    }
    return *m_pView;
}

BOOL PropertyGrid::Create(const RECT& rect, Wnd* parent, UINT id, DWORD style) {
    if (!CreateEx(0, "wkPropertyGrid", "", style | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    PGView& view = GetGridView();
    // The size is only a placeholder; Layout below gives the view its real place between toolbar
    // and help pane.
    if (!view.CreateEx(0, "wkPropertyGridView", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL,
                       RECT{0, 0, 10, 10}, this, 0xE000))
        return FALSE;
    view.SetFont(GetFont(), FALSE);
    Layout();
    return TRUE;
}

int PropertyGrid::GetIconSize() const {
    return Sx(16);
}

// The view gets what toolbar and help pane leave over. At 96 DPI, with both shown, the default
// help height and a client height of 400, it spans 24 to 400 - 61 = 339.
void PropertyGrid::Layout() {
    if (!GetSafeHwnd() || !m_pView || !m_pView->GetSafeHwnd())
        return;
    RECT client{};
    GetClientRect(&client);
    const int toolbar = m_bToolBarVisible ? Sy(24) : 0;
    const int help = m_bHelpVisible ? (m_nHelpHeight > 0 ? m_nHelpHeight : Sy(58)) + Sy(3) : 0;
    // In a window too low for both panes the bottom stops at the toolbar, so the view's height
    // becomes 0 and not negative.
    const int bottom = std::max(int(toolbar), int(client.bottom) - help);
    m_pView->MoveWindow(0, toolbar, client.right, bottom - toolbar);
    Invalidate(FALSE);
}

void PropertyGrid::OnSize(UINT, int, int) {
    Layout();
}

void PropertyGrid::OnSetFocus(Wnd*) {
    if (m_pView && m_pView->GetSafeHwnd())
        m_pView->SetFocus();
}

void PropertyGrid::OnPaint() {
    PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    const PGPaintManager& pm = GetPaintManager();
    dc.FillSolidRect(client, pm.helpBack);
    if (!m_bHelpVisible || !m_pView || !m_pView->GetSafeHwnd())
        return;
    const RECT view = m_pView->GetRectInParent();
    RECT help{Sx(4), view.bottom + Sy(5), client.right - Sx(4), client.bottom - Sy(2)};
    if (PGItem* item = GetSelectedItem()) {
        gfx::Font bold = GetFont();
        bold.weight = gfx::FW_BOLD;
        dc.SetBkMode(gfx::TRANSPARENT);
        dc.SetTextColor(pm.text);
        dc.SelectFont(bold);
        RECT caption = help;
        const int h = dc.DrawText(item->GetCaption(), caption,
                                  gfx::DT_SINGLELINE | gfx::DT_NOPREFIX | gfx::DT_END_ELLIPSIS);
        dc.SelectFont(GetFont());
        RECT text = help;
        // The description starts below the caption, by the height that DrawText returned for it.
        text.top += h + Sy(2);
        dc.DrawText(item->GetDescription(), text, gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
    }
}

PGItem* PropertyGrid::AddCategory(const std::string& caption, PGItem* category) {
    return InsertCategory(GetCategoryCount(), caption, category);
}

PGItem* PropertyGrid::InsertCategory(int index, const std::string& caption, PGItem* category) {
    // The reference is taken before Remove, which may drop the last one that the old place held.
    PGItemRef item = category ? PGItemRef(category) : PGItemRef::Adopt(new PGCategory(caption));
    item->Remove();
    item->m_bCategory = true;
    // Clamped only after Remove, because taking the category out of this same grid shortens the
    // list: moving one of three to index 3 puts it at 2.
    index = std::clamp(index, 0, GetCategoryCount());
    m_Categories.insert(m_Categories.begin() + index, item);
    item->SetGrid(this);
    ItemsChanged();
    return item.Get();
}

PGItem* PropertyGrid::GetCategory(int index) const {
    return index >= 0 && index < GetCategoryCount() ? m_Categories[size_t(index)].Get() : nullptr;
}

void PropertyGrid::ResetContent() {
    // The selection goes first, while the items still belong to the grid, and without a message to
    // the owner.
    if (m_pView)
        m_pView->SetCurSel(nullptr, false);
    std::vector<PGItemRef> old;
    // The list is already empty while the items leave, and old keeps them alive until the end of
    // the method.
    old.swap(m_Categories);
    for (auto& c : old)
        c->SetGrid(nullptr);
    ItemsChanged();
}

void PropertyGrid::ForEachItem(const std::function<void(PGItem*)>& fn) const {
    // Works on a copy of the list, so fn may add or remove categories without upsetting the loop.
    const std::vector<PGItemRef> categories = m_Categories;
    for (const auto& c : categories)
        Walk(c.Get(), fn);
}

// Captions need not be unique: the first match in tree order wins. The walk still visits the rest,
// as ForEachItem has no way to stop.
PGItem* PropertyGrid::FindItem(const std::string& caption) const {
    PGItem* found = nullptr;
    ForEachItem([&](PGItem* item) {
        if (!found && item->GetCaption() == caption)
            found = item;
    });
    return found;
}

PGItem* PropertyGrid::FindItemByPath(const std::string& path) const {
    PGItem* found = nullptr;
    ForEachItem([&](PGItem* item) {
        if (!found && item->GetPath() == path)
            found = item;
    });
    return found;
}

void PropertyGrid::Refresh() {
    ForEachItem([](PGItem* item) { item->OnRefresh(); });
    if (m_pView && m_pView->GetSafeHwnd())
        m_pView->Invalidate(FALSE);
}

PGItem* PropertyGrid::GetSelectedItem() const {
    return m_pView ? m_pView->GetSelectedItem() : nullptr;
}

int PropertyGrid::GetTopIndex() const {
    return m_pView ? m_pView->GetTopIndex() : 0;
}

void PropertyGrid::SetTopIndex(int index) {
    GetGridView().SetTopIndex(index);
}

void PropertyGrid::SetViewDivider(double divider) {
    // Both columns keep at least a twentieth of the width, so the divider stays within reach.
    m_dDivider = std::clamp(divider, 0.05, 0.95);
    if (m_pView && m_pView->GetSafeHwnd())
        m_pView->Refresh();
}

void PropertyGrid::ShowHelp(bool show) {
    m_bHelpVisible = show;
    Layout();
}

void PropertyGrid::SetHelpHeight(int height) {
    m_nHelpHeight = height;
    Layout();
}

void PropertyGrid::ShowToolBar(bool show) {
    m_bToolBarVisible = show;
    Layout();
}

// Remembers the state by path and not by pointer, so it still fits when the items are removed and
// built again before EndUpdate. Calls may nest, and only the outermost one stops the drawing.
void PropertyGrid::BeginUpdate(PGUpdateContext& context) {
    context = PGUpdateContext();
    if (PGItem* item = GetSelectedItem())
        context.selected = item->GetPath();
    context.topIndex = GetTopIndex();
    ForEachItem([&](PGItem* item) {
        if (item->IsExpandable() || item->IsCategory())
            (item->IsExpanded() ? context.expanded : context.collapsed).push_back(item->GetPath());
    });
    if (m_nLockUpdate++ == 0 && m_pView && m_pView->GetSafeHwnd())
        m_pView->SetRedraw(FALSE);
}

void PropertyGrid::EndUpdate(PGUpdateContext& context) {
    if (m_nLockUpdate == 0)
        return;
    // Only the last EndUpdate restores anything, and it does so from the context it is given, so
    // the outermost pair must use the same one.
    if (--m_nLockUpdate > 0)
        return;
    // Expanding and collapsing come before the selection, so the selected item has its row when
    // SetCurSel scrolls to it. Paths that no longer exist are skipped.
    for (const std::string& path : context.expanded)
        if (PGItem* item = FindItemByPath(path))
            item->Expand();
    for (const std::string& path : context.collapsed)
        if (PGItem* item = FindItemByPath(path))
            item->Collapse();
    if (!context.selected.empty())
        if (PGItem* item = FindItemByPath(context.selected))
            GetGridView().SetCurSel(item, false);
    if (m_pView && m_pView->GetSafeHwnd()) {
        m_pView->Refresh();
        // Set after Refresh because SetTopIndex clamps against the new rows; it also overrides the
        // scrolling that SetCurSel may have done.
        m_pView->SetTopIndex(context.topIndex);
        m_pView->SetRedraw(TRUE);
        m_pView->Invalidate(FALSE);
    }
    Invalidate(FALSE);
}

// Without dark system colours the built-in defaults stay. With them, selectedBack and selectedText
// still keep their defaults.
PGPaintManager PGPaintManager::FromSystemColors() {
    PGPaintManager p;
    if (!HasDarkSysColors())
        return p;
    p.back = GetSysColor(COLOR_WINDOW);
    p.line = GetSysColor(COLOR_3DLIGHT);
    p.categoryBack = GetSysColor(COLOR_BTNFACE);
    p.categoryText = p.text = GetSysColor(COLOR_WINDOWTEXT);
    p.readOnlyText = GetSysColor(COLOR_GRAYTEXT);
    p.selectedInactiveBack = GetSysColor(COLOR_BTNSHADOW);
    p.helpBack = GetSysColor(COLOR_BTNFACE);
    return p;
}

// Reads the system colours again at each call, so a theme change shows at the next paint, until
// SetPaintManager fixes the colours. The reference is to m_Paint, which a later call may rewrite.
const PGPaintManager& PropertyGrid::GetPaintManager() const {
    if (!m_bOwnPaint)
        m_Paint = PGPaintManager::FromSystemColors();
    return m_Paint;
}

void PropertyGrid::SetPaintManager(const PGPaintManager& paint) {
    m_Paint = paint;
    m_bOwnPaint = true;
    if (GetSafeHwnd())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
}

// Waits for the owner and returns its answer, or 0 when there is no window or no target. The
// handler runs inside the call and may change the grid.
LRESULT PropertyGrid::SendNotifyMessage(int code, LPARAM l) {
    if (!GetSafeHwnd())
        return 0;
    const HWND target = NotifyTargetOf(m_hWnd);
    return target ? wk::SendMessage(target, XTPWM_PROPERTYGRID_NOTIFY, WPARAM(code), l) : 0;
}

void PropertyGrid::ItemsChanged() {
    if (!m_pView)
        return;
    m_pView->m_bLayoutDirty = true;
    // Under a lock the dirty mark is enough, since the last EndUpdate refreshes the view.
    if (m_nLockUpdate > 0 || !m_pView->GetSafeHwnd())
        return;
    m_pView->Invalidate(FALSE);
    // One message at a time: three categories added in a row cause a single layout pass, and
    // WindowProc clears the flag when it arrives.
    if (!m_pView->m_bRelayoutPosted) {
        m_pView->m_bRelayoutPosted = true;
        m_pView->PostMessage(kRelayoutMessage);
    }
}

// Only the outer window needs painting, as the help pane is drawn there; under a lock EndUpdate
// does it.
void PropertyGrid::SelectionChanged() {
    if (GetSafeHwnd() && m_bHelpVisible && m_nLockUpdate == 0)
        Invalidate(FALSE);
}

} // namespace wk
