/*
 * Runs a small notification window through its life: it appears, waits, fades away and closes,
 * driven by two timers. Show creates the window and StartFade begins the opacity steps, or skips
 * them when fading is off or impossible; OnTimer then moves from one state to the next. Each state
 * change is sent synchronously to the window given to Show, which may close or destroy the popup
 * in reply, so the code looks at the window handle again after such calls. Mouse input goes first
 * to an item's content, and what that does not take becomes a click or a drag.
 */
#include "platform/window/core/PopupControl.h"

#include <algorithm>

#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/PaintCanvas.h"

namespace wk {

namespace {

// The fade timer ticks once per opacity step; the show timer measures how long the popup stays.
constexpr UINT_PTR kFadeTimer = 1;
constexpr UINT_PTR kShowTimer = 2;
// With the default delay of 256 ms a step lasts 256 / 10 = 25 ms.
constexpr int kFadeSteps = 10;

} // namespace

WK_BEGIN_MESSAGE_MAP(PopupControl, Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_ERASEBKGND()
WK_ON_WM_TIMER()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_CAPTURECHANGED()
WK_END_MESSAGE_MAP()

PopupControl::PopupControl() = default;

// Destroys the window while the items and the handlers of this class still exist.
PopupControl::~PopupControl() {
    if (m_hWnd)
        DestroyWindow();
}

// Takes ownership; the returned pointer is good until the items are removed or the popup is
// destroyed. Content has to be in the item by now, because the repaint callback is connected here
// and not in SetContent.
PopupItem* PopupControl::AddItem(std::unique_ptr<PopupItem> item) {
    if (!item)
        return nullptr;
    item->m_pControl = this;
    if (PopupContent* content = item->GetContent())
        content->m_Invalidate = [this] {
            // Content may change before Show, when there is nothing to repaint.
            if (m_hWnd)
                Invalidate(FALSE);
        };
    m_Items.push_back(std::move(item));
    return m_Items.back().get();
}

void PopupControl::RemoveAllItems() {
    // Points into the list, so it must not outlive the items.
    m_pPressed = nullptr;
    m_Items.clear();
}

PopupItem* PopupControl::GetItem(int index) const {
    return index >= 0 && index < int(m_Items.size()) ? m_Items[size_t(index)].get() : nullptr;
}

void PopupControl::SetPopupSize(SIZE size) {
    // The position is the bottom-right corner, so a new size moves the top-left one: at (1000,
    // 800) a 170 by 130 popup starts at (830, 670).
    m_Size = SIZE{std::max<LONG>(1, size.cx), std::max<LONG>(1, size.cy)};
    if (m_hWnd)
        MoveWindow(m_Pos.x - m_Size.cx, m_Pos.y - m_Size.cy, m_Size.cx, m_Size.cy);
}

void PopupControl::SetPopupPos(POINT pos) {
    m_Pos = pos;
    if (m_hWnd && pos.x != -1 && pos.y != -1)
        MoveWindow(m_Pos.x - m_Size.cx, m_Pos.y - m_Size.cy, m_Size.cx, m_Size.cy);
}

POINT PopupControl::GetDefaultPopupPos(int marginX, int marginY) {
    const RECT area = GetPrimaryWorkArea();
    return POINT{area.right - marginX, area.bottom - marginY};
}

BOOL PopupControl::Show(Wnd* parent) {
    // Showing again starts over with a new window.
    if (m_hWnd)
        DestroyWindow();
    if (m_Pos.x == -1 && m_Pos.y == -1)
        m_Pos = GetDefaultPopupPos(0, 0);
    // Has to be set before the first state change, or nobody would hear of it.
    m_hNotify = parent ? parent->m_hWnd : 0;
    Wnd* owner = parent ? parent->GetTopLevelParent() : nullptr;
    const RECT r{m_Pos.x - m_Size.cx, m_Pos.y - m_Size.cy, m_Pos.x, m_Pos.y};
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "wkPopupControl", "",
                  WS_POPUP, r, owner, 0))
        return FALSE;
    SetState(PopupState::Expanding);
    if (!m_hWnd)
        return FALSE; // closed by whoever heard of it
    ShowWindow(SW_SHOWNOACTIVATE);
    StartFade(true);
    return TRUE;
}

// Hides the window but keeps it; the next Show or the destructor destroys it. The state check
// keeps a second Close from notifying again.
void PopupControl::Close() {
    KillTimer(kFadeTimer);
    KillTimer(kShowTimer);
    if (m_hWnd)
        ShowWindow(SW_HIDE);
    if (m_State != PopupState::Closed)
        SetState(PopupState::Closed);
}

void PopupControl::StartFade(bool in) {
    m_bFadeIn = in;
    const bool fade = m_Animation == PopupAnimation::Fade && m_AnimateDelay > 0;
    if (fade && CanSetTransparent()) {
        m_nFadeStep = 0;
        SetWindowAlpha(m_hWnd, in ? 0 : m_Opacity);
        // A delay below 10 ms would divide to 0, hence the minimum of 1.
        SetTimer(kFadeTimer, std::max<UINT>(1, m_AnimateDelay / kFadeSteps));
        return;
    }
    if (fade) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            QC_LOG_INFO("the desktop does not blend windows: popups appear and go without fading");
        }
    }
    // Without fading the end of the fade is reached at once, with the same steps as in OnTimer.
    if (in) {
        SetWindowAlpha(m_hWnd, m_Opacity);
        SetState(PopupState::Shown);
        if (m_hWnd)
            SetTimer(kShowTimer, std::max<UINT>(1, m_ShowDelay));
    } else {
        Close();
    }
}

void PopupControl::OnTimer(UINT_PTR id) {
    if (id == kShowTimer) {
        // Timers repeat until they are killed, and this one is meant to fire once.
        KillTimer(kShowTimer);
        if (m_State == PopupState::Shown && !m_bDragging) {
            SetState(PopupState::Collapsing);
            // The listener may have closed the popup while hearing of the change; then no fade is
            // started.
            if (m_hWnd && m_State == PopupState::Collapsing)
                StartFade(false);
        } else if (m_bDragging) {
            SetTimer(kShowTimer, std::max<UINT>(1, m_ShowDelay)); // not while it is held
        }
        return;
    }
    if (id != kFadeTimer)
        return;
    ++m_nFadeStep;
    const int step = std::min(m_nFadeStep, kFadeSteps);
    const int shown = m_bFadeIn ? step : kFadeSteps - step;
    // With opacity 200, step 3 gives 200 * 3 / 10 = 60 on the way in and 200 * 7 / 10 = 140 on the
    // way out.
    SetWindowAlpha(m_hWnd, BYTE(m_Opacity * shown / kFadeSteps));
    if (step < kFadeSteps)
        return;
    KillTimer(kFadeTimer);
    if (m_bFadeIn) {
        SetState(PopupState::Shown);
        if (m_hWnd)
            SetTimer(kShowTimer, std::max<UINT>(1, m_ShowDelay));
    } else {
        Close();
    }
}

void PopupControl::SetState(PopupState state) {
    // Set before the notification, so that a listener asking for the state gets the new one.
    m_State = state;
    Notify(PCN_STATECHANGED, reinterpret_cast<LPARAM>(this));
}

void PopupControl::Notify(WPARAM code, LPARAM object) {
    // The receiving window may have been destroyed since Show.
    if (m_hNotify && wk::IsWindow(m_hNotify))
        wk::SendMessage(m_hNotify, WM_POPUPCONTROL_NOTIFY, code, object);
}

// Where items overlap, the one added first is found.
PopupItem* PopupControl::ItemFromPoint(POINT pt) const {
    for (const auto& item : m_Items) {
        const RECT r = item->GetRect();
        if (PtInRect(&r, pt))
            return item.get();
    }
    return nullptr;
}

void PopupControl::OnPaint() {
    PaintCanvas dc(this);
    ++m_nPaints;
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(client, m_Background);
    for (const auto& item : m_Items)
        if (PopupContent* content = item->GetContent()) {
            const RECT r = item->GetRect();
            // Each item gets its own clip; without the restore, the next one would be cut to the
            // overlap with this one.
            const int saved = dc.SaveDC();
            dc.IntersectClipRect(r);
            content->Draw(dc, r);
            dc.RestoreDC(saved);
        }
}

void PopupControl::OnMouseMove(UINT flags, POINT pt) {
    (void)flags;
    if (m_bDragging) {
        // Measured in screen coordinates, because the client area moves along with the window.
        POINT screen = pt;
        ClientToScreen(&screen);
        const int dx = screen.x - m_ptDragStart.x, dy = screen.y - m_ptDragStart.y;
        if (!m_bMoved && std::abs(dx) < GetSystemMetrics(SM_CXDRAG) &&
            std::abs(dy) < GetSystemMetrics(SM_CYDRAG))
            return;
        m_bMoved = true;
        // Once the popup has moved, the release no longer counts as a click.
        m_pPressed = nullptr;
        MoveWindow(m_rcDragStart.left + dx, m_rcDragStart.top + dy, m_Size.cx, m_Size.cy);
        return;
    }
    if (PopupItem* item = ItemFromPoint(pt); item && item->GetContent()) {
        const RECT r = item->GetRect();
        item->GetContent()->OnMouse(WM_MOUSEMOVE, POINT{pt.x - r.left, pt.y - r.top});
    }
}

void PopupControl::OnLButtonDown(UINT flags, POINT pt) {
    (void)flags;
    PopupItem* item = ItemFromPoint(pt);
    if (item && item->GetContent()) {
        const RECT r = item->GetRect();
        if (item->GetContent()->OnMouse(WM_LBUTTONDOWN, POINT{pt.x - r.left, pt.y - r.top}))
            return;
    }
    // Remembered even when moving is not allowed, since the click depends on it.
    m_pPressed = item;
    if (!m_AllowMove)
        return;
    m_bDragging = true;
    m_bMoved = false;
    m_ptDragStart = pt;
    ClientToScreen(&m_ptDragStart);
    GetWindowRect(&m_rcDragStart);
    // Keeps the moves coming when the pointer leaves the window.
    SetCapture();
}

void PopupControl::OnLButtonUp(UINT flags, POINT pt) {
    (void)flags;
    // Copied first, because releasing the capture calls OnCaptureChanged, which clears the drag
    // flag.
    const bool wasDragging = m_bDragging, moved = m_bMoved;
    m_bDragging = false;
    if (wasDragging && GetCapture() == this)
        wk::ReleaseCapture();
    if (moved) {
        RECT r;
        GetWindowRect(&r);
        // Stores the new corner, so that a later change of size keeps the place the user chose.
        m_Pos = POINT{r.right, r.bottom};
        Notify(PCN_POSCHANGED, reinterpret_cast<LPARAM>(this));
        return;
    }
    PopupItem* item = ItemFromPoint(pt);
    if (item && item->GetContent()) {
        const RECT r = item->GetRect();
        if (item->GetContent()->OnMouse(WM_LBUTTONUP, POINT{pt.x - r.left, pt.y - r.top}))
            return;
    }
    // A click needs the press and the release on the same item.
    if (item && item == m_pPressed)
        Notify(PCN_ITEMCLICK, reinterpret_cast<LPARAM>(item));
    m_pPressed = nullptr;
}

// When another window takes the capture, the drag ends where it is.
void PopupControl::OnCaptureChanged(Wnd* other) {
    if (other != this)
        m_bDragging = false;
}

} // namespace wk
