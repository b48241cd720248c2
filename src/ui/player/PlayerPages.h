#pragma once
// What the player pages (the embedded players of the wizards, the converter and the downloader)
// share: their size handler, which posts WM_PLAYER_UPDATE_WINDOW to the page once the page has
// laid itself out, so the video follows the new size after the layout settled; and the player
// event handler, which only posts WM_PLAYER_REFRESH to the page, from whatever thread the
// player calls it on, while the page is a window.

#include <functional>

#include "platform/window/core/Dialog.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

constexpr UINT WM_PLAYER_UPDATE_WINDOW = wk::WM_USER + 177; // 1201
constexpr UINT WM_PLAYER_REFRESH = wk::WM_USER + 180;       // 1204

// The page's own resizing (`resize`), then WM_PLAYER_UPDATE_WINDOW posted to it with the size
// message's parameters (wParam the type, lParam the width and height).
void OnPlayerPageSize(wk::Wnd& page, UINT type, int cx, int cy,
                      const std::function<void()>& resize);
// A page's key translation that leaves Esc and Enter to the window the page sits in: a page that
// took them as its own dialog keys would end like a dialog, that is hide itself (the video with
// it), and the window would never see them. Other keys go through the page's own translation.
BOOL TranslatePageKeys(wk::Page& page, wk::MSG* msg);

// WM_PLAYER_REFRESH (wParam: the event's code) posted to the page when it is a window; 0.
long PostPlayerRefresh(wk::HWND page, WPARAM code = 0);

} // namespace qc::ui
