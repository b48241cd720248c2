/*
 * Stacks captioned groups in a column and places each group's hosted window under its caption.
 * Reposition is the one place that computes rectangles; adding, expanding, collapsing and resizing
 * all end there. Painting and clicks then use the stored caption rectangles. The panel keeps plain
 * pointers to the hosted windows and does not delete them, so they must stay valid while it uses
 * them.
 */
#include "platform/window/core/TaskPanel.h"

#include "platform/window/core/PaintCanvas.h"

namespace wk {

WK_BEGIN_MESSAGE_MAP(TaskPanel, Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_SIZE()
WK_ON_WM_LBUTTONDOWN()
WK_END_MESSAGE_MAP()

BOOL TaskPanel::Create(DWORD style, const RECT& r, Wnd* parent, UINT id) {
    return Wnd::Create("QcTaskPanel", "", style, r, parent, id);
}

// The returned pointer leads into the vector, and a later AddGroup may move the groups and make it
// invalid.
TaskPanel::Group* TaskPanel::AddGroup(UINT id, const std::string& caption, Wnd* item) {
    Group g;
    g.id = id;
    g.caption = caption;
    g.item = item;
    // The height is read once, here. An item whose window does not exist yet keeps height 0, so it
    // should be created first.
    if (item && item->GetSafeHwnd()) {
        RECT rc;
        item->GetWindowRect(&rc);
        g.itemHeight = rc.Height();
    }
    m_Groups.push_back(g);
    Reposition();
    return &m_Groups.back();
}

// Returns the first match, so ids must be unique for SetExpanded to reach the right group.
TaskPanel::Group* TaskPanel::FindGroup(UINT id) {
    for (Group& g : m_Groups)
        if (g.id == id)
            return &g;
    return nullptr;
}

void TaskPanel::SetExpanded(UINT id, bool expanded) {
    if (Group* g = FindGroup(id)) {
        g->expanded = expanded;
        Reposition();
    }
}

void TaskPanel::Reposition() {
    RECT client{};
    if (GetSafeHwnd())
        GetClientRect(&client);
    LONG y = client.top + kGap;
    for (Group& g : m_Groups) {
        g.captionRect = RECT{client.left + kGap, y, client.right - kGap, y + kCaptionHeight};
        y += kCaptionHeight;
        if (g.expanded) {
            g.itemRect = RECT{g.captionRect.left, y, g.captionRect.right, y + g.itemHeight};
            y += g.itemHeight;
        } else {
            g.itemRect = RECT{};
        }
        y += kGap;
        if (g.item && g.item->GetSafeHwnd()) {
            // Moving comes before showing, so the window appears at its new place. A collapsed
            // window is just hidden and keeps its last position.
            if (g.expanded)
                g.item->MoveWindow(g.itemRect);
            g.item->ShowWindow(g.expanded ? SW_SHOW : SW_HIDE);
        }
    }
    if (GetSafeHwnd())
        Invalidate();
}

void TaskPanel::RepaintChildren() {
    for (Group& g : m_Groups)
        if (g.item && g.item->GetSafeHwnd() && g.expanded)
            g.item->Invalidate();
}

void TaskPanel::OnPaint() {
    PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(client, GetSysColor(COLOR_WINDOW));
    dc.SelectFont(GetFont());
    dc.SetBkMode(gfx::TRANSPARENT);
    const bool modern = m_nTheme == kThemeModern;
    for (const Group& g : m_Groups) {
        dc.FillSolidRect(g.captionRect, GetSysColor(modern ? COLOR_ACTIVECAPTION : COLOR_3DFACE));
        dc.FillSolidRect(RECT{g.captionRect.left, g.captionRect.bottom - 1, g.captionRect.right,
                              g.captionRect.bottom},
                         GetSysColor(COLOR_3DSHADOW));
        RECT text = g.captionRect;
        text.left += 8;
        dc.SetTextColor(GetSysColor(modern ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT));
        dc.DrawText(g.caption, text, gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
        RECT sign = g.captionRect;
        sign.left = sign.right - 20;
        dc.DrawText(g.expanded ? "-" : "+", sign,
                    gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    }
}

void TaskPanel::SetTheme(int theme) {
    // Any value other than the modern one selects the classic look.
    m_nTheme = theme == kThemeModern ? kThemeModern : kThemeClassic;
    if (m_hWnd)
        Invalidate();
}

void TaskPanel::OnSize(UINT, int, int) {
    Default();
    Reposition();
}

void TaskPanel::OnLButtonDown(UINT, POINT pt) {
    for (const Group& g : m_Groups)
        if (pt.x >= g.captionRect.left && pt.x < g.captionRect.right && pt.y >= g.captionRect.top &&
            pt.y < g.captionRect.bottom) {
            // SetExpanded lays the column out again and moves the captions, so the loop ends here
            // rather than test the same point against new rectangles.
            SetExpanded(g.id, !g.expanded);
            return;
        }
}

} // namespace wk
