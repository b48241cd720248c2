/*
 * Keeps a row of tabs as owned items in display order, with a plain pointer to the selected one.
 * No tab positions are stored: GetItemRect works them out from the captions, the font and the
 * client width, and painting, hit testing and tooltips all use it, so they agree. A mouse press
 * goes through HitTest to ClickItem or, on a close mark, to ClickNavigateButton. Selecting a tab
 * ends in SetSelectedItem, which talks to the parent, while deleting the selected tab clears the
 * selection without a notice.
 */
#include "platform/window/core/TabControl.h"

#include <algorithm>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/window/core/PaintCanvas.h"

namespace wk {

namespace {
constexpr const char* kTabControlClass = "QcTabControl";
}

// The index is searched for at each call, so it stays right after insertions, deletions and swaps.
int TabItem::GetIndex() const {
    return m_pOwner->IndexOf(this);
}
bool TabItem::IsSelected() const {
    return m_pOwner->GetSelectedItem() == this;
}

WK_BEGIN_MESSAGE_MAP(TabControl, Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_LBUTTONDOWN()
WK_END_MESSAGE_MAP()

TabControl::TabControl() = default;
TabControl::~TabControl() = default;

BOOL TabControl::Create(DWORD style, const RECT& r, Wnd* parent, UINT id) {
    return Wnd::Create(kTabControlClass, "", style, r, parent, id);
}

TabItem* TabControl::InsertItem(int index, const std::string& caption, DWORD_PTR data,
                                bool closable) {
    // TabItem's constructor is private and open to this class as a friend; std::make_unique could
    // not call it.
    auto item = std::unique_ptr<TabItem>(new TabItem(this));
    item->m_strCaption = caption;
    item->m_Data = data;
    item->m_bClosable = closable;
    // A negative index inserts at the front and one past the end appends: with two tabs, 9 becomes
    // 2.
    index = std::clamp(index, 0, GetItemCount());
    TabItem* raw = item.get();
    m_Items.insert(m_Items.begin() + index, std::move(item));
    Invalidate();
    return raw;
}

void TabControl::DeleteItem(int index) {
    if (index < 0 || index >= GetItemCount())
        return;
    // The selection does not own its item, so it must be cleared before the erase destroys the
    // tab. No neighbour is selected in its place.
    if (m_pSelected == m_Items[size_t(index)].get())
        m_pSelected = nullptr;
    m_Items.erase(m_Items.begin() + index);
    Invalidate();
}

void TabControl::DeleteAllItems() {
    m_pSelected = nullptr;
    m_Items.clear();
    Invalidate();
}

TabItem* TabControl::GetItem(int index) const {
    return index >= 0 && index < GetItemCount() ? m_Items[size_t(index)].get() : nullptr;
}

// With duplicate data the leftmost tab is returned.
TabItem* TabControl::FindItemByData(DWORD_PTR data) const {
    for (const auto& i : m_Items)
        if (i->m_Data == data)
            return i.get();
    return nullptr;
}

// Only addresses are compared, so null or an item of another control gives -1 without being
// dereferenced.
int TabControl::IndexOf(const TabItem* item) const {
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i].get() == item)
            return int(i);
    return -1;
}

// Returns the parent's answer. SendMessage returns after the parent has handled the message, so
// the header can live on the stack. Without a parent the result is 0, which SetSelectedItem takes
// as consent.
LRESULT TabControl::NotifyParent(UINT code) {
    Wnd* parent = GetParent();
    if (!parent)
        return 0;
    NMHDR n;
    n.hwndFrom = GetSafeHwnd();
    n.idFrom = GetDlgCtrlID();
    n.code = code;
    return parent->SendMessage(WM_NOTIFY, WPARAM(n.idFrom), reinterpret_cast<LPARAM>(&n));
}

// Returns whether the item is selected afterwards. Reselecting the current tab succeeds without
// any notice, and a refusal leaves both the selection and the picture unchanged. The new selection
// is stored before TCN_SELCHANGE, so a parent that asks for it in its handler gets the new tab.
bool TabControl::SetSelectedItem(TabItem* item) {
    if (!item || IndexOf(item) < 0)
        return false;
    if (item == m_pSelected)
        return true;
    if (NotifyParent(TCN_SELCHANGING) != 0)
        return false;
    m_pSelected = item;
    Invalidate();
    NotifyParent(TCN_SELCHANGE);
    return true;
}

bool TabControl::SetCurSel(int index) {
    return SetSelectedItem(GetItem(index));
}

void TabControl::ClickItem(int index) {
    TabItem* item = GetItem(index);
    if (item && OnBeforeItemClick(item))
        SetSelectedItem(item);
}

void TabControl::ClickNavigateButton(UINT button, TabItem* item) {
    // The item handed on may still be null when nothing is selected, so overrides must check it.
    OnNavigateButtonClick(button, item ? item : m_pSelected);
}

// Exchanges the two tabs and leaves those between them in place: moving 0 to 2 in A, B, C gives C,
// B, A. The selection points to an item, not a position, so it follows its tab.
void TabControl::MoveItem(int from, int to) {
    if (from == to || !GetItem(from) || !GetItem(to))
        return;
    TabItem* a = GetItem(from);
    TabItem* b = GetItem(to);
    std::swap(m_Items[size_t(from)], m_Items[size_t(to)]);
    Invalidate();
    OnItemsSwapped(a, b);
}

bool TabControl::OnBeforeItemClick(TabItem*) {
    return true;
}

void TabControl::OnNavigateButtonClick(UINT button, TabItem* item) {
    // Left and right walk the selection; a derived control decides what closing means.
    if (button == TabNavigateLeft || button == TabNavigateRight) {
        const int at = IndexOf(item);
        // Without this check, no item (-1) and a step right would select tab 0. A step beyond
        // either end gives an index GetItem answers with null, so the walk stops there without
        // wrapping.
        if (at >= 0)
            SetCurSel(at + (button == TabNavigateLeft ? -1 : 1));
    }
}

void TabControl::OnItemsSwapped(TabItem*, TabItem*) {}

std::string TabControl::GetItemTooltip(const TabItem* item) const {
    if (!item)
        return {};
    return item->m_strTooltip.empty() ? item->m_strCaption : item->m_strTooltip;
}

// Lays out the row from the left up to the wanted tab. For example, a client width of 202 gives a
// room of 200; tabs of 99, 99 and 119 pixels need 320 with their gaps. If the last is selected, it
// keeps 120 with its gap, and each other tab gets 99 * 80 / 200 = 39. The tabs then span 2 to 41,
// 42 to 81 and 82 to 201.
RECT TabControl::GetItemRect(int index) const {
    if (index < 0 || index >= GetItemCount() || !GetSafeHwnd())
        return {};
    RECT client{};
    GetClientRect(&client);
    const gfx::Font font = GetFont();
    std::vector<LONG> widths;
    LONG total = 0;
    for (const auto& item : m_Items) {
        const SIZE text = gfx::MeasureText(font, item->m_strCaption);
        // 16 pixels of padding, and 14 more for a close mark; the 1 added to the total is the gap
        // after each tab.
        widths.push_back(text.cx + 16 + (item->m_bClosable ? 14 : 0));
        total += widths.back() + 1;
    }
    // Tabs share a row too narrow for all of them: the selected tab keeps its whole caption
    // where the row has room for it, the others share the rest in proportion to their
    // captions (and end their captions with an ellipsis).
    const LONG room = client.Width() - 2;
    int selected = -1;
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_Items[size_t(i)].get() == m_pSelected)
            selected = i;
    LONG keep = 0;
    // The strict comparison leaves at least one pixel for the other tabs. Otherwise keep stays 0
    // and the selected tab shrinks like the rest.
    if (total > room && selected >= 0 && widths[size_t(selected)] + 1 < room)
        keep = widths[size_t(selected)] + 1;
    LONG x = client.left + 2;
    for (int i = 0; i <= index; ++i) {
        LONG w = widths[size_t(i)];
        if (total > room && total > 0) {
            if (keep > 0 && i == selected)
                w = widths[size_t(i)];
            else if (keep > 0)
                w = std::max<LONG>(16, w * (room - keep) / std::max<LONG>(1, total - keep));
            else
                w = std::max<LONG>(16, w * room / total);
        }
        if (i == index)
            return RECT{x, client.top, x + w, client.bottom};
        // The skipped pixel is where OnPaint draws the divider; HitTest finds no tab there.
        x += w + 1;
    }
    return {};
}

RECT TabControl::GetItemTextRect(int index) const {
    RECT r = GetItemRect(index);
    const TabItem* item = GetItem(index);
    if (!item)
        return r;
    // The insets are capped at a quarter of the width so that a narrow tab keeps room for text. At
    // 16 pixels the left inset is 4, and the right one is a quarter of the remaining 12, so 3,
    // which leaves 9. At full width the insets take at most 12, or 26 with a close mark, less than
    // the padding of 16 or 30, so the caption fits.
    r.left += std::min<LONG>(8, r.Width() / 4);
    r.right -= std::min<LONG>(item->m_bClosable ? 18 : 4, r.Width() / 4);
    return r;
}

bool TabControl::IsCaptionShortened(int index) const {
    const TabItem* item = GetItem(index);
    if (!item || !GetSafeHwnd())
        return false;
    const RECT r = GetItemTextRect(index);
    return gfx::MeasureText(GetFont(), item->m_strCaption).cx > r.right - r.left;
}

INT_PTR TabControl::OnToolHitTest(POINT pt, ToolInfo* ti) {
    const int index = HitTest(pt);
    if (index < 0)
        return -1;
    const TabItem* item = GetItem(index);
    // The whole caption where the row shortens it, else the item's own tooltip.
    std::string text = GetItemTooltip(item);
    // The base GetItemTooltip already falls back to the caption, so this matters for an override
    // that returns an empty text.
    if (text.empty() && IsCaptionShortened(index))
        text = item->m_strCaption;
    if (text.empty())
        return -1;
    if (ti) {
        ti->rect = GetItemRect(index);
        ti->text = std::move(text);
    }
    return index;
}

LRESULT TabControl::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (!m_bTipsAttached && m_hWnd) {
        // Set before the call, so that a message reaching this window during Attach could not
        // attach a second time.
        m_bTipsAttached = true;
        m_ToolTips.Attach(this, this);
    }
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_MOUSELEAVE:
    case WM_KEYDOWN:
        m_ToolTips.RelayEvent(msg, w, l);
        break;
    default:
        break;
    }
    return Wnd::WindowProc(msg, w, l);
}

int TabControl::HitTest(POINT pt) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        const RECT r = GetItemRect(i);
        if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom)
            return i;
    }
    return -1;
}

void TabControl::OnPaint() {
    PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(client, GetSysColor(COLOR_3DFACE));
    dc.SelectFont(GetFont());
    dc.SetBkMode(gfx::TRANSPARENT);
    for (int i = 0; i < GetItemCount(); ++i) {
        const TabItem* item = m_Items[size_t(i)].get();
        RECT r = GetItemRect(i);
        const bool selected = item == m_pSelected;
        dc.FillSolidRect(r, GetSysColor(selected ? COLOR_WINDOW : COLOR_3DFACE));
        dc.FillSolidRect(RECT{r.right, r.top + 3, r.right + 1, r.bottom - 3},
                         GetSysColor(COLOR_3DSHADOW));
        if (selected)
            dc.FillSolidRect(RECT{r.left, r.bottom - 2, r.right, r.bottom},
                             GetSysColor(COLOR_HIGHLIGHT));
        dc.SetTextColor(GetSysColor(selected ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        RECT text = GetItemTextRect(i);
        dc.DrawText(item->m_strCaption, text,
                    gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS);
        if (item->m_bClosable) {
            // The mark is centred in a 12-pixel box, but OnLButtonDown accepts the whole strip
            // from 16 pixels before the right edge to the edge.
            RECT close{r.right - 16, r.top, r.right - 4, r.bottom};
            dc.DrawText("x", close, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
        }
    }
}

void TabControl::OnLButtonDown(UINT, POINT pt) {
    const int index = HitTest(pt);
    if (index < 0)
        return;
    TabItem* item = GetItem(index);
    const RECT r = GetItemRect(index);
    if (item->m_bClosable && pt.x >= r.right - 16) {
        ClickNavigateButton(TabNavigateClose, item);
        // The item must not be touched after the call, since an override may have deleted it.
        return;
    }
    ClickItem(index);
}

} // namespace wk
