#include "platform/window/core/TaskPanel.h"

namespace wk {

BOOL TaskPanel::Create(DWORD style, const RECT& r, Wnd* parent, UINT id) {
    return Wnd::Create("QcTaskPanel", "", style, r, parent, id);
}

TaskPanel::Group* TaskPanel::AddGroup(UINT id, const std::string& caption, Wnd* item) {
    Group g;
    g.id = id;
    g.caption = caption;
    g.item = item;
    if (item && item->GetSafeHwnd()) {
        RECT rc;
        item->GetWindowRect(&rc);
        g.itemHeight = rc.Height();
    }
    m_Groups.push_back(g);
    Reposition();
    return &m_Groups.back();
}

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

} // namespace wk
