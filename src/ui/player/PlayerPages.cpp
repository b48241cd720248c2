/*
 * Gives player pages their shared handling of size changes, keys and player events, with posted
 * messages carrying the follow-up work to the page's own thread.
 */
#include "ui/player/PlayerPages.h"

namespace qc::ui {

void OnPlayerPageSize(wk::Wnd& page, UINT type, int cx, int cy,
                      const std::function<void()>& resize) {
    if (resize)
        resize();
    if (page.m_hWnd)
        page.PostMessage(WM_PLAYER_UPDATE_WINDOW, WPARAM(type), wk::MAKELPARAM(cx, cy));
}

BOOL TranslatePageKeys(wk::Page& page, wk::MSG* msg) {
    // FALSE reports the key as not consumed; WM_SYSKEYDOWN is tested too, so Alt+Enter also gets
    // past the page.
    if (msg && (msg->message == wk::WM_KEYDOWN || msg->message == wk::WM_SYSKEYDOWN) &&
        (msg->wParam == WPARAM(wk::VK_ESCAPE) || msg->wParam == WPARAM(wk::VK_RETURN)))
        return FALSE;
    return page.wk::Page::PreTranslateMessage(msg);
}

long PostPlayerRefresh(wk::HWND page, WPARAM code) {
    // The queue takes it only for a window that exists.
    if (page)
        wk::PostMessage(page, WM_PLAYER_REFRESH, code, 0);
    return 0;
}

} // namespace qc::ui
