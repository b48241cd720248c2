/*
 * Lays out two child panes around a gap and lets the mouse move that gap. Create adopts the panes
 * and makes the first layout from the profile; later positions from SetSplitPosition, a drag or a
 * resize all end in LayoutVertical or LayoutHorizontal, which take the middle of the bar and move
 * the panes. A drag starts in OnLButtonDown, follows OnMouseMove and ends in FinishDrag, or in
 * CancelDrag on Escape. m_nLeftWidth and m_nBottomHeight hold the chosen size, from which OnSize
 * works out the layout again.
 */
#include "ui/controls/SSplitter.h"

#include <algorithm>
#include <cstdio>

#include "platform/window/core/App.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/WindowData.h"

namespace qc::ui {

namespace {

// Reads an entry from a section made of the prefix and the id, such as "splt\init_v7" for id 7;
// without an application object the default is used.
int ProfileInt(const char* prefix, int id, const char* entry, int def) {
    char section[64];
    std::snprintf(section, sizeof section, "%s%d", prefix, id);
    wk::App* app = wk::AfxGetApp();
    return app ? int(app->GetProfileInt(section, entry, def)) : def;
}

// Inverts a rectangle given in the splitter's client coordinates on one window below it (itself or
// a pane), with the button-face pattern. Toolkit widgets paint themselves and are left alone.
void InvertOn(wk::Wnd* window, POINT origin, const RECT& r) {
    if (!window || !window->IsWindow())
        return;
    if (const wk::WindowData* d = wk::FindWindowData(window->m_hWnd);
        d && d->isNative && !d->drawnPeer)
        return;
    RECT local = r;
    OffsetRect(&local, -origin.x, -origin.y);
    wk::ClientCanvas dc(window);
    dc.PatInvert(local, wk::GetSysColor(wk::COLOR_BTNFACE));
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CSSplitter, wk::Static)
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

BOOL CSSplitter::Create(DWORD style, wk::Wnd* parent, wk::Wnd* pane1, wk::Wnd* pane2, UINT id,
                        const RECT& rect, int min1, int min2) {
    // The id is stored before the Init calls below, which build the profile section from it.
    m_nID = int(id);
    // A static takes mouse input only with SS_NOTIFY.
    wk::Static::Create("", style | wk::SS_NOTIFY, rect, parent, id);
    // The panes become children before any layout, because their rectangles are in the splitter's
    // client coordinates.
    if (pane1)
        pane1->SetParent(this);
    if (pane2)
        pane2->SetParent(this);
    m_nLeftMin = m_nTopMin = min1;
    m_nRightMin = m_nBottomMin = min2;
    if (style & kVertical) {
        m_pLeft = pane1;
        m_pRight = pane2;
        InitVertical();
    }
    // With both style bits set this runs second and clears m_bVertical, which is how the
    // horizontal layout wins.
    if (style & kHorizontal) {
        m_pTop = pane1;
        m_pBottom = pane2;
        InitHorizontal();
    }
    return TRUE;
}

RECT CSSplitter::Client() const {
    RECT c{};
    GetClientRect(&c);
    return c;
}

// Gives one pane the whole client area and hides the other; either may be null.
void CSSplitter::FillWith(wk::Wnd* shown, wk::Wnd* hidden) {
    if (hidden)
        hidden->ShowWindow(wk::SW_HIDE);
    if (shown)
        shown->MoveWindow(Client());
}

void CSSplitter::InitVertical() {
    m_bVertical = 1;
    m_bHorizontal = 0;
    const RECT c = Client();
    const int x = ProfileInt("splt\\init_v", m_nID, "VertSplitPos", 2 * m_nLeftMin);
    m_rcLeft = RECT{c.left, c.top, x, c.bottom};
    if (!m_bLeftMaximized) {
        // The position is the left pane's width, and half a bar is added to reach the middle. With
        // a bar width of 3, half is 1: position 100 gives middle 101, a left pane from 0 to 100
        // and a right pane from 103.
        LayoutVertical(x + int(m_nBarWidth / 2));
        m_nLeftWidth = m_rcLeft.Width();
    } else {
        FillWith(m_pLeft, m_pRight);
    }
    if (m_bRightMaximized)
        FillWith(m_pRight, m_pLeft);
}

void CSSplitter::InitHorizontal() {
    m_bHorizontal = 1;
    m_bVertical = 0;
    const RECT c = Client();
    const int h = ProfileInt("splt\\init_h", m_nID, "HorizSplitPos", 2 * m_nBottomMin);
    m_nBottomHeight = h;
    // Subtracting half a bar makes the bottom pane exactly h high: with a client height of 200 and
    // h 60, the middle is 139 and the pane runs from 140 to 200.
    if (!m_bTopMaximized)
        LayoutHorizontal(c.bottom - int(m_nBarWidth / 2) - h);
    else
        FillWith(m_pTop, m_pBottom);
}

void CSSplitter::LayoutVertical(int x) {
    const RECT c = Client();
    const int w = int(m_nBarWidth);
    // The bar's rectangle reaches a full bar width to each side of x, so it is 6 wide at width 3
    // while the gap between the panes is 3. It is used for hit tests and for placing the tracking
    // line.
    m_rcVertBar = RECT{x - w, c.top, x + w, c.bottom};
    if (m_pLeft) {
        m_rcLeft = RECT{c.left, c.top, x - int(m_nBarWidth / 2), c.bottom};
        m_pLeft->MoveWindow(m_rcLeft, TRUE);
    }
    if (m_pRight) {
        // The right pane starts from m_rcLeft, so the left rectangle has to be worked out first.
        m_rcRight = RECT{m_rcLeft.right + w, c.top, c.right, c.bottom};
        m_pRight->MoveWindow(m_rcRight, TRUE);
    }
}

void CSSplitter::LayoutHorizontal(int y) {
    const RECT c = Client();
    const int w = int(m_nBarWidth);
    m_rcHorzBar = RECT{0, y - w, c.right, y + w};
    // Here the bottom pane is set first and the top pane ends one bar width above it: y 139 gives
    // a bottom pane from 140 and a top pane down to 137.
    m_rcBottom = RECT{c.left, y + int(m_nBarWidth / 2), c.right, c.bottom};
    if (m_pBottom)
        m_pBottom->MoveWindow(m_rcBottom, TRUE);
    if (m_pTop) {
        m_rcTop = RECT{c.left, c.top, c.right, m_rcBottom.top - w};
        m_pTop->MoveWindow(m_rcTop, TRUE);
    }
}

// The right minimum caps first, then the left one raises: when both cannot be met, the left (or
// top) pane keeps its minimum.
int CSSplitter::ClampX(int x) const {
    const RECT c = Client();
    // In a client 300 wide with minimums 50 and 80, x 280 becomes 220. In one 100 wide, x 60 is
    // first cut to 20 and then raised to 50.
    x = std::min(x, int(c.right) - m_nRightMin);
    return std::max(x, int(c.left) + m_nLeftMin);
}

int CSSplitter::ClampY(int y) const {
    const RECT c = Client();
    y = std::min(y, int(c.bottom) - m_nBottomMin);
    return std::max(y, int(c.top) + m_nTopMin);
}

// Places the bar from code; m_pCallback is not told, unlike after a drag.
void CSSplitter::SetSplitPosition(int pos) {
    const RECT c = Client();
    if (m_bVertical) {
        m_rcLeft = RECT{c.left, c.top, pos, c.bottom};
        if (!m_bLeftMaximized) {
            LayoutVertical(pos + int(m_nBarWidth / 2));
            m_nLeftWidth = m_rcLeft.Width();
        } else {
            FillWith(m_pLeft, m_pRight);
        }
    } else if (m_bHorizontal) {
        m_rcBottom = RECT{c.left, pos, c.right, c.bottom};
        // The height is stored even while the top pane is maximized, so a later layout can use it.
        m_nBottomHeight = c.bottom - pos;
        if (!m_bTopMaximized)
            LayoutHorizontal(pos - int(m_nBarWidth / 2));
        else
            FillWith(m_pTop, m_pBottom);
    }
}

// ---- dragging ----

void CSSplitter::InvertTrackingLine(bool vertical) {
    // The drag rectangle starts as the splitter's own and is shifted with the pointer, while the
    // bar's rectangle stays as last laid out. With the splitter at 10, bar.left 98 and width 3,
    // the line starts at 111 in the parent, which is 101 in the splitter; a shift of 20 makes that
    // 121.
    const int w = int(m_nBarWidth);
    RECT line;
    if (vertical) {
        const int x = m_rcVertDrag.left + m_rcVertBar.left + w;
        line = RECT{x, m_rcVertDrag.top, x + w, m_rcVertDrag.bottom};
    } else {
        const int y = m_rcHorzDrag.top + m_rcHorzBar.top + int(m_nBarWidth / 2);
        line = RECT{m_rcHorzDrag.left, y, m_rcHorzDrag.right, y + w};
    }
    // The parent's canvas lies under the splitter and its panes: the line goes on them instead, in
    // the splitter's client coordinates.
    const RECT self = GetRectInParent();
    OffsetRect(&line, -self.left, -self.top);
    InvertOn(this, POINT{0, 0}, line);
    for (wk::Wnd* pane : {vertical ? m_pLeft : m_pTop, vertical ? m_pRight : m_pBottom}) {
        if (!pane || !pane->IsWindow() || !pane->IsWindowVisible())
            continue;
        // A pane's parent is the splitter, so this rectangle is already in the line's coordinates
        // and its corner is the offset to take off.
        const RECT at = pane->GetRectInParent();
        InvertOn(pane, POINT{at.left, at.top}, line);
    }
}

void CSSplitter::OnLButtonDown(UINT, POINT pt) {
    const bool vertical = m_bVertical && PtInRect(&m_rcVertBar, pt);
    const bool horizontal = !vertical && m_bHorizontal && PtInRect(&m_rcHorzBar, pt);
    if (vertical || horizontal) {
        // What is due to be painted is painted first, so the inverted line lands on what shows.
        UpdateWindow();
        for (wk::Wnd* pane : {m_pLeft, m_pRight, m_pTop, m_pBottom})
            if (pane && pane->IsWindow())
                pane->UpdateWindow();
    }
    if (vertical) {
        m_rcVertDrag = GetRectInParent();
        m_bVertDragging = 1;
        m_ptVertStart = m_ptVertLast = POINT{pt.x, 0};
        if (!m_bLive)
            InvertTrackingLine(true);
        SetCapture();
        // The focus moves here so that the Escape key reaches PreTranslateMessage; the previous
        // window is kept for CancelDrag to give it back.
        m_hPrevFocusVert = wk::SetFocus(m_hWnd);
        wk::SetCursor(wk::LoadCursor(wk::IDC_SIZEWE));
        m_bVertCaptured = 1;
    } else if (horizontal) {
        m_rcHorzDrag = GetRectInParent();
        m_bHorzDragging = 1;
        m_ptHorzStart = m_ptHorzLast = POINT{0, pt.y};
        if (!m_bLive)
            InvertTrackingLine(false);
        SetCapture();
        m_hPrevFocusHorz = wk::SetFocus(m_hWnd);
        wk::SetCursor(wk::LoadCursor(wk::IDC_SIZENS));
        m_bHorzCaptured = 1;
    }
    Default();
}

void CSSplitter::OnMouseMove(UINT, POINT pt) {
    // With only one layout set up, the other bar's rectangle is still empty and contains no point.
    if (PtInRect(&m_rcVertBar, pt))
        wk::SetCursor(wk::LoadCursor(wk::IDC_SIZEWE));
    else if (PtInRect(&m_rcHorzBar, pt))
        wk::SetCursor(wk::LoadCursor(wk::IDC_SIZENS));
    if (m_bVertDragging) {
        const int x = ClampX(pt.x);
        if (!m_bLive) {
            // The first call removes the line at its old place, so the shift must come between the
            // two calls. From a last x of 120 to 135 the rectangle moves by 15.
            InvertTrackingLine(true);
            OffsetRect(&m_rcVertDrag, x - m_ptVertLast.x, 0);
            InvertTrackingLine(true);
            // The clamped value is kept, so a pointer that runs past a limit does not move the
            // line any further.
            m_ptVertLast.x = x;
        } else {
            LayoutVertical(x);
            m_nLeftWidth = m_rcLeft.Width();
        }
    } else if (m_bHorzDragging) {
        const int y = ClampY(pt.y);
        if (!m_bLive) {
            InvertTrackingLine(false);
            OffsetRect(&m_rcHorzDrag, 0, y - m_ptHorzLast.y);
            InvertTrackingLine(false);
            m_ptHorzLast.y = y;
        } else {
            LayoutHorizontal(y);
            m_nBottomHeight = m_rcBottom.Height();
        }
    }
    Default();
}

// Ends a drag at pt, given in client coordinates, with the same clamping as while moving.
// OnLButtonUp and OnCaptureChanged both come here.
void CSSplitter::FinishDrag(bool vertical, POINT pt) {
    if (vertical) {
        const int x = ClampX(pt.x);
        // The line is removed before LayoutVertical changes the bar's rectangle; afterwards it
        // would be inverted at another place and the old one would stay.
        if (!m_bLive)
            InvertTrackingLine(true);
        m_bVertDragging = 0;
        LayoutVertical(x);
        m_nLeftWidth = m_rcLeft.Width();
        m_bVertCaptured = 0;
    } else {
        const int y = ClampY(pt.y);
        if (!m_bLive)
            InvertTrackingLine(false);
        m_bHorzDragging = 0;
        LayoutHorizontal(y);
        m_nBottomHeight = m_rcBottom.Height();
        m_bHorzCaptured = 0;
    }
    // The dragging flags are already clear, so the capture change this causes does not finish the
    // drag a second time. The test leaves the capture alone when another window has taken it.
    if (wk::GetCapture() == m_hWnd)
        wk::ReleaseCapture();
    // Told last, when the panes and the stored size are final.
    if (m_pCallback)
        m_pCallback->OnSplitterMoved();
}

void CSSplitter::OnLButtonUp(UINT, POINT pt) {
    if (m_bVertDragging && m_bVertCaptured)
        FinishDrag(true, pt);
    else if (m_bHorzDragging && m_bHorzCaptured)
        FinishDrag(false, pt);
    Default();
}

void CSSplitter::OnCaptureChanged(wk::Wnd* other) {
    // The capture went elsewhere (or the toolkit took it away): the drag ends as at a release,
    // where the pointer is.
    if ((!other || other->m_hWnd != m_hWnd) && (m_bVertDragging || m_bHorzDragging)) {
        // The message carries no position, so the pointer is read in screen coordinates and
        // converted to the client ones FinishDrag expects.
        POINT pt{};
        wk::GetCursorPos(&pt);
        ScreenToClient(&pt);
        FinishDrag(m_bVertDragging != 0, pt);
    }
    Default();
}

void CSSplitter::CancelDrag() {
    // Read before the flags are cleared, since both the line and the focus to restore depend on
    // it. The callback is not called for a cancelled drag.
    const bool vertical = m_bVertDragging != 0;
    if (!m_bLive)
        InvertTrackingLine(vertical);
    // The flags go first: the capture's release below must not finish the drag.
    m_bVertDragging = m_bHorzDragging = 0;
    m_bVertCaptured = m_bHorzCaptured = 0;
    if (wk::GetCapture() == m_hWnd)
        wk::ReleaseCapture();
    wk::SetFocus(vertical ? m_hPrevFocusVert : m_hPrevFocusHorz);
}

BOOL CSSplitter::PreTranslateMessage(wk::MSG* msg) {
    // Escape is taken only during a drag; at other times it goes on to the base class.
    if (msg && msg->message == wk::WM_KEYDOWN && msg->wParam == WPARAM(wk::VK_ESCAPE) &&
        (m_bVertDragging || m_bHorzDragging)) {
        CancelDrag();
        return TRUE; // the dialog must not take the Escape that cancelled the drag
    }
    return wk::Static::PreTranslateMessage(msg);
}

void CSSplitter::OnSize(UINT, int, int cy) {
    Default();
    const RECT c = Client();
    const int half = int(m_nBarWidth / 2);
    const bool noneMaximized = !m_bLeftMaximized && !m_bRightMaximized;
    if (m_bVertical) {
        // The left pane keeps its width and the right one takes the change.
        if (noneMaximized)
            LayoutVertical(m_nLeftWidth + half);
        else if (m_bLeftMaximized && m_pLeft)
            m_pLeft->MoveWindow(c);
        else if (m_bRightMaximized && m_pRight)
            m_pRight->MoveWindow(c);
    }
    if (m_bHorizontal) {
        if (m_bTopMaximized) {
            if (m_pTop)
                m_pTop->MoveWindow(c);
            return;
        }
        // Normally the bottom pane keeps its height and the top one takes the change; with
        // m_bKeepTop the bottom pane's top edge stays instead. With cy 200 and height 60, y is 139
        // and the bottom pane starts at 140.
        const int y = (m_bKeepTop ? int(m_rcBottom.top) : cy - m_nBottomHeight) - half;
        LayoutHorizontal(ClampY(y));
    }
    if (m_bVertical && noneMaximized)
        LayoutVertical(ClampX(m_nLeftWidth + half));
}

} // namespace qc::ui
