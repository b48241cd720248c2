/*
 * Maps a point in a list control's client area to the zero-based row under it, or -1. A toolkit
 * peer is asked first. Without one, or when it gives no answer, the row follows from fixed row
 * heights or a grid of picture cells.
 */
#include "platform/window/core/ListHitTest.h"

#include <algorithm>
#include <cstdint>

#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/WindowData.h"

namespace wk {

int ListItemAtPoint(HWND list, POINT pt) {
    WindowData* d = FindWindowData(list);
    auto* s = GetControlState<ListCtrlState>(list);
    if (!d || !s)
        return -1;
    const int count = int(s->items.size());
    if (d->peer) {
        std::uintptr_t item = 0;
        UINT flags = 0;
        // The peer counts rows from 1, so 1 becomes row 0; 0, or a number above count, gives -1.
        if (d->peer->ItemAtPoint(pt, &item, &flags))
            return item > 0 && int(item) <= count ? int(item) - 1 : -1;
    }
    RECT client{};
    GetClientRect(list, &client);
    if (pt.x < 0 || pt.y < 0 || pt.x >= client.right || pt.y >= client.bottom)
        return -1;
    if (s->view == LV_VIEW_DETAILS || s->view == LV_VIEW_LIST) {
        // Rows one under another (in the details view below the column headers).
        const int top = s->view == LV_VIEW_DETAILS ? kListHeaderHeight : 0;
        const int index = pt.y < top ? -1 : (pt.y - top) / kListRowHeight;
        return index < count ? index : -1;
    }
    constexpr int kCaption = 20, kGap = 8;
    const int w = (s->normal.empty() ? 32 : s->normal.front().Width()) + 2 * kGap;
    const int h = (s->normal.empty() ? 32 : s->normal.front().Height()) + kCaption + kGap;
    const int perRow = std::max(1, int(client.right) / w);
    if (pt.x >= perRow * w)
        return -1;
    const int index = (pt.y / h) * perRow + pt.x / w;
    return index < count ? index : -1;
}

} // namespace wk
