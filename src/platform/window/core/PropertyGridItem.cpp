#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/PropertyGrid.h"

namespace wk {

namespace {

int Sx(int n) {
    return (n * Dpi().x + 48) / 96;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// In-place buttons

PGInplaceButton::PGInplaceButton(int id) : m_nID(id) {}

PGInplaceButton::~PGInplaceButton() = default;

void PGInplaceButton::SetIconIndex(int index) {
    if (m_nIconIndex == index)
        return;
    m_nIconIndex = index;
    Redraw();
}

void PGInplaceButton::SetCaption(const std::string& caption) {
    m_strCaption = caption;
    gfx::Font font;
    if (PGView* view = m_pItem ? m_pItem->GetView() : nullptr)
        font = view->GetFont();
    m_nWidth = gfx::MeasureText(font, caption).cx + Sx(6);
    Redraw();
}

void PGInplaceButton::SetWidth(int width) {
    m_nWidth = width;
    Redraw();
}

int PGInplaceButton::GetWidth() const {
    return m_nWidth > 0 ? m_nWidth : Sx(16);
}

void PGInplaceButton::SetEnabled(bool enabled) {
    if (m_bEnabled == enabled)
        return;
    m_bEnabled = enabled;
    Redraw();
}

void PGInplaceButton::SetVisible(bool visible) {
    if (m_bVisible == visible)
        return;
    m_bVisible = visible;
    Redraw();
}

void PGInplaceButton::SetShowAlways(bool on) {
    m_bShowAlways = on;
    Redraw();
}

void PGInplaceButton::SetAlignment(int alignment) {
    m_nAlignment = alignment;
    Redraw();
}

bool PGInplaceButton::IsPressed() const {
    PGView* view = m_pItem ? m_pItem->GetView() : nullptr;
    return view && view->GetPressedButton() == this && view->GetHotButton() == this;
}

bool PGInplaceButton::IsHot() const {
    PGView* view = m_pItem ? m_pItem->GetView() : nullptr;
    return view && view->GetHotButton() == this;
}

void PGInplaceButton::Redraw() {
    if (m_pItem)
        m_pItem->Redraw();
}

bool PGInplaceButton::OnDrawBackground(PGDrawContext& ctx, const RECT& rc) {
    if (!IsHot() || !m_bEnabled)
        return false;
    ctx.dc.FillSolidRect(rc, IsPressed() ? RGB(153, 204, 255) : RGB(204, 232, 255));
    return true;
}

int PGInplaceButton::GetDrawIconIndex(const PGDrawContext&) const {
    return m_nIconIndex;
}

void PGInplaceButton::OnDraw(PGDrawContext& ctx, const RECT& rc) {
    OnDrawBackground(ctx, rc);
    gfx::Canvas& dc = ctx.dc;
    PropertyGrid* grid = m_pItem ? m_pItem->GetGrid() : nullptr;
    const int icon = GetDrawIconIndex(ctx);
    if (icon >= 0 && grid) {
        const int size = grid->GetIconSize();
        if (const Icon* picture = grid->GetImageManager().GetImage(UINT(icon), size)) {
            const gfx::Image normal = picture->Render(ImageNormal);
            const gfx::Image image = m_bEnabled ? normal : GreyedPicture(normal);
            if (!image.IsNull()) {
                const int x = rc.left + (rc.Width() - image.Width()) / 2;
                const int y = rc.top + (rc.Height() - image.Height()) / 2;
                dc.DrawImage(x, y, image, nullptr, true);
                return;
            }
        }
    }
    if (!m_strCaption.empty()) {
        RECT r = rc;
        dc.SetBkMode(gfx::TRANSPARENT);
        const COLORREF old = dc.SetTextColor(m_bEnabled ? ctx.text : GetSysColor(COLOR_GRAYTEXT));
        dc.DrawText(m_strCaption, r,
                    gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
        dc.SetTextColor(old);
    }
}

// ---------------------------------------------------------------------------------------------
// Spin and slider

int PGInplaceSpin::GetReservedWidth() const {
    return Sx(15);
}

void PGInplaceSpin::Show(const RECT&, const RECT& rcReserved) {
    m_rcSpin = m_pItem && m_pItem->GetView() ? rcReserved : RECT{};
}

void PGInplaceSpin::Hide() {
    m_rcSpin = RECT{};
}

void PGInplaceSpin::OnItemValueChanged() {}

int PGInplaceSpin::HitTest(POINT pt) const {
    if (!PtInRect(&m_rcSpin, pt))
        return 0;
    return pt.y < (m_rcSpin.top + m_rcSpin.bottom) / 2 ? 1 : -1;
}

bool PGInplaceSpin::OnLButtonDown(POINT pt) {
    const int delta = HitTest(pt);
    return delta != 0 && OnDeltaPos(delta);
}

void PGInplaceSpin::OnDraw(PGDrawContext& ctx, const RECT& r) {
    if (r.right - r.left < 4 || r.bottom - r.top < 4)
        return;
    gfx::Canvas& dc = ctx.dc;
    const COLORREF face = RGB(240, 240, 240), edge = RGB(160, 160, 160);
    const COLORREF arrow = m_pItem && m_pItem->IsAllowEdit() ? RGB(60, 60, 60) : edge;
    dc.FillSolidRect(r, face);
    dc.FrameRect(r, gfx::Brush::Solid(edge));
    const int mid = (r.top + r.bottom) / 2;
    dc.FillSolidRect(RECT{r.left, mid, r.right, mid + 1}, edge);
    const int cx = (r.left + r.right) / 2;
    const int half = std::max(2, (r.right - r.left) / 4);
    const int h = std::max(1, std::min(half, (mid - r.top) / 2));
    const int upY = (r.top + mid) / 2, downY = (mid + r.bottom) / 2;
    dc.SelectPen(gfx::Pen::Null());
    dc.SelectBrush(gfx::Brush::Solid(arrow));
    const POINT up[3] = {
        {cx - half, upY + h / 2 + 1}, {cx + half + 1, upY + h / 2 + 1}, {cx, upY - h / 2 - 1}};
    dc.Polygon(up, 3);
    const POINT down[3] = {
        {cx - half, downY - h / 2}, {cx + half + 1, downY - h / 2}, {cx, downY + h / 2 + 2}};
    dc.Polygon(down, 3);
}

bool PGInplaceSpin::OnDeltaPos(int delta) {
    PGItem* item = m_pItem;
    if (!item || !item->IsAllowEdit())
        return true;
    // strtoll saturates on text of any length; the clamp comes first so the step cannot overflow.
    long long v = std::clamp<long long>(std::strtoll(item->GetValue().c_str(), nullptr, 10),
                                        INT32_MIN, INT32_MAX) +
                  delta;
    v = std::clamp<long long>(v, m_nMin, m_nMax);
    item->OnValueChanged(std::to_string(v));
    return true;
}

PGInplaceSlider::~PGInplaceSlider() {
    if (m_Slider.GetSafeHwnd())
        m_Slider.DestroyWindow();
}

void PGInplaceSlider::Show(const RECT& rcValue, const RECT&) {
    PGView* view = m_pItem ? m_pItem->GetView() : nullptr;
    if (!view)
        return;
    RECT r = rcValue;
    r.left += Sx(40); // the value text stays readable at the left
    if (r.right <= r.left)
        return Hide();
    if (!m_Slider.GetSafeHwnd() && !m_Slider.Create(WS_CHILD, r, view, 0xE200))
        return;
    m_Slider.SetRange(m_nMin, m_nMax);
    m_Slider.SetPos(std::atoi(m_pItem->GetValue().c_str()));
    m_Slider.MoveWindow(r);
    m_Slider.ShowWindow(SW_SHOW);
}

void PGInplaceSlider::Hide() {
    if (m_Slider.GetSafeHwnd())
        m_Slider.ShowWindow(SW_HIDE);
}

void PGInplaceSlider::OnItemValueChanged() {
    if (m_Slider.GetSafeHwnd() && m_pItem)
        m_Slider.SetPos(std::atoi(m_pItem->GetValue().c_str()));
}

bool PGInplaceSlider::OnControlNotify(UINT msg, WPARAM, LPARAM) {
    if (msg != WM_HSCROLL || !m_pItem || !m_pItem->IsAllowEdit())
        return false;
    const std::string text = std::to_string(m_Slider.GetPos());
    if (text != m_pItem->GetValue())
        m_pItem->OnValueChanged(text);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Items

PGItem::PGItem(const std::string& caption, const std::string& value)
    : m_strCaption(caption), m_strValue(value), m_strDefaultValue(value) {}

PGItem::~PGItem() {
    for (auto& c : m_Children)
        c->m_pParent = nullptr;
    for (auto& b : m_Buttons)
        b->m_pItem = nullptr;
    for (auto& c : m_Controls) {
        c->Hide();
        c->m_pItem = nullptr;
    }
}

PGView* PGItem::GetView() const {
    return m_pGrid ? &m_pGrid->GetGridView() : nullptr;
}

PGItem* PGItem::AddChildItem(PGItem* child) {
    return InsertChildItem(GetChildCount(), child);
}

PGItem* PGItem::InsertChildItem(int index, PGItem* child) {
    if (!child || child == this)
        return child;
    PGItemRef hold(child);
    child->Remove();
    index = std::clamp(index, 0, GetChildCount());
    m_Children.insert(m_Children.begin() + index, hold);
    child->m_pParent = this;
    if (m_pGrid) {
        child->SetGrid(m_pGrid);
        m_pGrid->ItemsChanged();
    }
    return child;
}

PGItem* PGItem::GetChild(int index) const {
    return index >= 0 && index < GetChildCount() ? m_Children[size_t(index)].Get() : nullptr;
}

void PGItem::Remove() {
    PGItemRef hold(this);
    PropertyGrid* grid = m_pGrid;
    if (grid)
        SetGrid(nullptr);
    if (m_pParent) {
        auto& list = m_pParent->m_Children;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](const PGItemRef& r) { return r.Get() == this; }),
                   list.end());
        m_pParent = nullptr;
    } else if (grid) {
        auto& list = grid->m_Categories;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](const PGItemRef& r) { return r.Get() == this; }),
                   list.end());
    }
    if (grid)
        grid->ItemsChanged();
}

int PGItem::GetIndent() const {
    int n = 0;
    for (const PGItem* p = m_pParent; p; p = p->m_pParent)
        ++n;
    return n;
}

std::string PGItem::GetPath() const {
    std::string path = m_strCaption;
    for (const PGItem* p = m_pParent; p; p = p->m_pParent)
        path += ":" + p->m_strCaption;
    return path;
}

void PGItem::SetCaption(const std::string& caption) {
    m_strCaption = caption;
    Redraw();
}

void PGItem::SetValue(const std::string& value) {
    const bool changed = value != m_strValue;
    m_strValue = value;
    if (PGView* view = GetView(); view && view->m_pEditItem == this) {
        if (view->m_pEdit && view->GetInplaceEdit() &&
            view->GetInplaceEdit()->GetWindowText() != value)
            view->GetInplaceEdit()->SetWindowText(value);
        // An open drop-down shows the value the owner put in.
        if (ComboBox* combo = view->GetInplaceCombo())
            if (combo->GetCurSel() != GetCurrentConstraint())
                combo->SetCurSel(GetCurrentConstraint());
    }
    if (!changed)
        return;
    for (size_t i = 0; i < m_Controls.size(); ++i) {
        PGControlRef c = m_Controls[i];
        c->OnItemValueChanged();
    }
    Redraw();
}

void PGItem::SetFlags(UINT flags) {
    if (flags == m_nFlags)
        return;
    m_nFlags = flags;
    // The expand button comes and goes with its flag.
    PGInplaceButton* expand = FindInplaceButton(PG_EXPANDBUTTON_ID);
    if ((flags & PGF_HASEXPANDBUTTON) && !expand) {
        PGButtonRef b = PGButtonRef::Adopt(new PGInplaceButton(PG_EXPANDBUTTON_ID));
        AddInplaceButton(b.Get());
        b->SetCaption("...");
    } else if (!(flags & PGF_HASEXPANDBUTTON) && expand) {
        RemoveInplaceButton(expand);
    }
    if (PGView* view = GetView(); view && view->GetSelectedItem() == this) {
        view->HideInplaceControls();
        view->ShowInplaceControls();
    }
    Redraw();
}

void PGItem::SetReadOnly(bool readOnly) {
    if (m_bReadOnly == readOnly)
        return;
    m_bReadOnly = readOnly;
    if (PGView* view = GetView(); view && view->GetSelectedItem() == this) {
        view->HideInplaceControls();
        view->ShowInplaceControls();
    }
    Redraw();
}

bool PGItem::IsAllowEdit() const {
    return !m_bReadOnly && !(m_pGrid && m_pGrid->IsReadOnly());
}

void PGItem::SetButtonsUsableWhenReadOnly(bool on) {
    m_bButtonsUsableReadOnly = on;
    Redraw();
}

void PGItem::SetHidden(bool hidden) {
    if (m_bHidden == hidden)
        return;
    m_bHidden = hidden;
    if (m_pGrid)
        m_pGrid->ItemsChanged();
}

bool PGItem::IsHiddenOrParentHidden() const {
    for (const PGItem* p = this; p; p = p->m_pParent)
        if (p->m_bHidden)
            return true;
    return false;
}

void PGItem::Expand() {
    if (m_bExpanded)
        return;
    m_bExpanded = true;
    if (m_pGrid) {
        PGItemRef hold(this);
        m_pGrid->ItemsChanged();
        Notify(XTP_PGN_ITEMEXPANDCHANGED, reinterpret_cast<LPARAM>(this));
    }
}

void PGItem::Collapse() {
    if (!m_bExpanded)
        return;
    m_bExpanded = false;
    if (m_pGrid) {
        PGItemRef hold(this);
        if (PGView* view = GetView()) {
            // A selected descendant gives the selection to this item.
            for (PGItem* s = view->GetSelectedItem(); s; s = s->m_pParent)
                if (s->m_pParent == this) {
                    view->SetCurSel(this);
                    break;
                }
        }
        m_pGrid->ItemsChanged();
        Notify(XTP_PGN_ITEMEXPANDCHANGED, reinterpret_cast<LPARAM>(this));
    }
}

void PGItem::Select() {
    if (PGView* view = GetView())
        view->SetCurSel(this);
}

bool PGItem::IsSelected() const {
    PGView* view = GetView();
    return view && view->GetSelectedItem() == this;
}

void PGItem::SetConstraintEdit(bool on) {
    m_bConstraintEdit = on;
}

void PGItem::SetHeight(int height) {
    m_nHeight = height;
    if (m_pGrid)
        m_pGrid->ItemsChanged();
}

RECT PGItem::GetItemRect() const {
    PGView* view = GetView();
    return view ? view->GetItemRect(this) : RECT{};
}

RECT PGItem::GetValueRect() const {
    PGView* view = GetView();
    if (!view)
        return RECT{};
    RECT row = view->GetItemRect(this);
    if (IsRectEmpty(&row))
        return RECT{};
    view->LayoutButtons(const_cast<PGItem*>(this), row);
    RECT r{view->GetDividerPos() + 1, row.top, row.right, row.bottom - 1};
    const bool selected = view->GetSelectedItem() == this;
    for (const auto& b : m_Buttons) {
        if (IsRectEmpty(&b->m_rcButton))
            continue;
        if (b->m_nAlignment == PG_ALIGN_LEFT)
            r.left = std::max(r.left, b->m_rcButton.right);
        else
            r.right = std::min(r.right, b->m_rcButton.left);
    }
    if (selected)
        for (const auto& c : m_Controls)
            r.right -= c->GetReservedWidth();
    if (r.right < r.left)
        r.right = r.left;
    return r;
}

void PGItem::Redraw() {
    PGView* view = GetView();
    if (!view || !view->GetSafeHwnd() || m_pGrid->IsUpdating())
        return;
    RECT r = view->GetItemRect(this);
    if (!IsRectEmpty(&r))
        view->InvalidateRect(&r, FALSE);
}

int PGItem::AddConstraint(const std::string& text, LPARAM data, int image) {
    m_Constraints.push_back({text, data, image});
    return GetConstraintCount() - 1;
}

void PGItem::ClearConstraints() {
    m_Constraints.clear();
}

const PGConstraint* PGItem::GetConstraint(int index) const {
    return index >= 0 && index < GetConstraintCount() ? &m_Constraints[size_t(index)] : nullptr;
}

int PGItem::GetCurrentConstraint() const {
    for (int i = 0; i < GetConstraintCount(); ++i)
        if (m_Constraints[size_t(i)].text == m_strValue)
            return i;
    return -1;
}

void PGItem::SetConstraintIndex(int index) {
    if (const PGConstraint* c = GetConstraint(index))
        SetValue(c->text);
}

int PGItem::FindConstraint(LPARAM data) const {
    for (int i = 0; i < GetConstraintCount(); ++i)
        if (m_Constraints[size_t(i)].data == data)
            return i;
    return -1;
}

PGInplaceButton* PGItem::AddInplaceButton(PGInplaceButton* button) {
    if (!button)
        return nullptr;
    m_Buttons.emplace_back(button);
    button->m_pItem = this;
    Redraw();
    return button;
}

PGInplaceButton* PGItem::GetInplaceButton(int index) const {
    return index >= 0 && index < GetInplaceButtonCount() ? m_Buttons[size_t(index)].Get() : nullptr;
}

PGInplaceButton* PGItem::FindInplaceButton(int id) const {
    for (const auto& b : m_Buttons)
        if (b->GetID() == id)
            return b.Get();
    return nullptr;
}

void PGItem::RemoveInplaceButton(PGInplaceButton* button) {
    if (PGView* view = GetView()) {
        if (view->m_pHotButton == button)
            view->m_pHotButton = nullptr;
        if (view->m_pPressedButton == button)
            view->m_pPressedButton = nullptr;
    }
    auto it = std::find_if(m_Buttons.begin(), m_Buttons.end(),
                           [button](const PGButtonRef& r) { return r.Get() == button; });
    if (it == m_Buttons.end())
        return;
    (*it)->m_pItem = nullptr;
    m_Buttons.erase(it);
    Redraw();
}

PGInplaceControl* PGItem::AddInplaceControl(PGInplaceControl* control) {
    if (!control)
        return nullptr;
    m_Controls.emplace_back(control);
    control->m_pItem = this;
    if (PGView* view = GetView(); view && view->GetSelectedItem() == this) {
        view->HideInplaceControls();
        view->ShowInplaceControls();
    }
    return control;
}

PGInplaceControl* PGItem::GetInplaceControl(int index) const {
    return index >= 0 && index < GetInplaceControlCount() ? m_Controls[size_t(index)].Get()
                                                          : nullptr;
}

PGInplaceSpin* PGItem::GetInplaceSpin() const {
    for (const auto& c : m_Controls)
        if (auto* s = dynamic_cast<PGInplaceSpin*>(c.Get()))
            return s;
    return nullptr;
}

void PGItem::SetEditMask(const std::string& mask, const std::string& literal, char prompt) {
    m_strMask = mask;
    m_strMaskLiteral = literal;
    m_cPrompt = prompt;
}

Edit* PGItem::GetInplaceEdit() const {
    PGView* view = GetView();
    return view && view->m_pEditItem == this ? view->GetInplaceEdit() : nullptr;
}

void PGItem::SetEditLimit(int limit) {
    m_nEditLimit = limit;
    if (Edit* e = GetInplaceEdit())
        e->SetLimitText(limit);
}

void PGItem::AttachHostedWindow(HWND h, bool wholeRow) {
    m_hHosted = h;
    m_bHostedWholeRow = wholeRow;
    if (m_pGrid)
        m_pGrid->ItemsChanged();
    else if (h)
        wk::ShowWindow(h, SW_HIDE);
}

bool PGItem::OnDrawItemValue(PGDrawContext&, const RECT&) {
    return false;
}

void PGItem::OnValueChanged(const std::string& value) {
    PGItemRef hold(this);
    SetValue(value);
    Notify(XTP_PGN_ITEMVALUE_CHANGED, reinterpret_cast<LPARAM>(this));
}

void PGItem::OnInplaceButtonDown(PGInplaceButton* button) {
    if (!button)
        return;
    PGItemRef hold(this);
    if (Notify(XTP_PGN_INPLACEBUTTONDOWN, reinterpret_cast<LPARAM>(button)))
        return;
    if (button->GetID() == PG_EXPANDBUTTON_ID && IsAllowEdit())
        OnExpandButton();
}

void PGItem::OnSelect() {}

void PGItem::OnDeselect() {}

void PGItem::OnValidateEdit() {
    Edit* edit = GetInplaceEdit();
    if (!edit)
        return;
    PGItemRef hold(this);
    std::string text = edit->GetWindowText();
    if (text == m_strValue)
        return;
    if (!IsAllowEdit()) {
        edit->SetWindowText(m_strValue);
        return;
    }
    if (m_bConstraintEdit) {
        bool found = false;
        for (const auto& c : m_Constraints)
            found = found || c.text == text;
        if (!found) {
            edit->SetWindowText(m_strValue);
            return;
        }
    }
    if (!OnAfterEdit(text)) {
        if ((edit = GetInplaceEdit()))
            edit->SetWindowText(m_strValue);
        return;
    }
    OnValueChanged(text);
}

void PGItem::OnEditStep(int delta) {
    if (PGInplaceSpin* spin = GetInplaceSpin())
        spin->OnEditStep(delta > 0 ? 1 : -1);
}

void PGItem::OnConstraintSelected(int index) {
    const PGConstraint* c = GetConstraint(index);
    if (!c || !IsAllowEdit() || c->text == m_strValue)
        return;
    PGItemRef hold(this);
    std::string text = c->text;
    if (!OnAfterEdit(text)) {
        if (PGView* view = GetView(); view && view->m_pEditItem == this && view->m_pCombo)
            view->m_pCombo->SetCurSel(GetCurrentConstraint());
        return;
    }
    OnValueChanged(text);
}

bool PGItem::OnRequestEdit() {
    PGNotifyEdit ne;
    ne.item = this;
    ne.value = m_strValue;
    Notify(XTP_PGN_REQUESTEDIT, reinterpret_cast<LPARAM>(&ne));
    return !ne.cancel;
}

bool PGItem::OnAfterEdit(std::string& value) {
    PGNotifyEdit ne;
    ne.item = this;
    ne.value = value;
    Notify(XTP_PGN_AFTEREDIT, reinterpret_cast<LPARAM>(&ne));
    if (ne.cancel)
        return false;
    value = ne.value;
    return true;
}

void PGItem::OnCancelEdit() {
    PGNotifyEdit ne;
    ne.item = this;
    ne.value = m_strValue;
    Notify(XTP_PGN_CANCELEDIT, reinterpret_cast<LPARAM>(&ne));
}

void PGItem::SetGrid(PropertyGrid* grid) {
    if (m_pGrid == grid)
        return;
    if (m_pGrid && !grid) {
        for (auto& c : m_Controls)
            c->Hide();
        if (m_hHosted)
            wk::ShowWindow(m_hHosted, SW_HIDE);
        OnLayoutInList(false, RECT{});
        m_pGrid->GetGridView().ItemRemoved(this);
    }
    m_pGrid = grid;
    for (size_t i = 0; i < m_Children.size(); ++i) {
        PGItemRef c = m_Children[i];
        c->SetGrid(grid);
    }
    if (grid)
        OnAddedToGrid();
}

LRESULT PGItem::Notify(int code, LPARAM l) {
    return m_pGrid ? m_pGrid->SendNotifyMessage(code, l) : 0;
}

PGCategory::PGCategory(const std::string& caption) : PGItem(caption) {
    m_bCategory = true;
    m_nFlags = 0;
}

} // namespace wk
