#include "ui/uihelpers/ThemedWindows.h"

#include <vector>

#include "platform/window/core/WindowData.h"

namespace qc::ui {

void SendToDescendants(wk::HWND h, UINT msg, WPARAM w, LPARAM l) {
    wk::WindowData* d = wk::FindWindowData(h);
    if (!d)
        return;
    const std::vector<wk::HWND> children = d->children;
    for (wk::HWND c : children) {
        if (!wk::IsWindow(c))
            continue;
        wk::SendMessage(c, msg, w, l);
        SendToDescendants(c, msg, w, l);
    }
}

} // namespace qc::ui
