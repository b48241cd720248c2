/*
 * Runs a nested message loop that lets the user pick a colour from the screen. The window takes
 * the mouse capture, a message filter watches for the left button's release or Escape, and the
 * loop ends on either of these, on a new quit request or when the capture moves elsewhere. The
 * filter writes the result directly, so it must be removed before the function's locals go out of
 * scope.
 */
#include "ui/uihelpers/Eyedropper.h"

#include "platform/window/core/App.h"
#include "ui/cursors/CursorSet.h"

namespace qc::ui {

COLORREF GetScreenPixel(POINT screen) {
    return wk::GetScreenPixel(screen) & 0x00FFFFFFu;
}

PickResult PickScreenColor(wk::Wnd* capturingWindow, bool swallowClicks) {
    PickResult result;
    wk::App* app = wk::App::Get();
    if (!app || !app->GetBackend() || !capturingWindow || !capturingWindow->m_hWnd)
        return result;
    const wk::HWND h = capturingWindow->m_hWnd;
    app->SetCapture(h);

    // The picker cursor while the loop runs; the previous one (or the arrow) at every exit.
    const CursorSet* set = GetCursorSet();
    const wk::HCURSOR previous = wk::GetCursor();
    const wk::HCURSOR picker =
        set && set->m_hCursor9111 ? set->m_hCursor9111 : wk::LoadCursor(wk::IDC_HAND);
    wk::SetCursor(picker);
    struct Restore {
        wk::HCURSOR cursor;
        ~Restore() { wk::SetCursor(cursor); }
    } restore{previous ? previous
                       : (set && set->m_hArrow ? set->m_hArrow : wk::LoadCursor(wk::IDC_ARROW))};

    bool ended = false;
    // A quit already pending on entry does not end the pick and is not posted again.
    const bool quitBefore = app->QuitRequested();
    app->PushMessageFilter([&](wk::MSG& m) {
        if (m.message == wk::WM_LBUTTONUP) {
            ended = true;
            // Another window may have taken the capture meanwhile; it is released only while it is
            // still ours.
            if (app->GetCapture() == h)
                app->ReleaseCapture();
            POINT at{};
            wk::GetCursorPos(&at);
            result.picked = true;
            result.color = GetScreenPixel(at);
            return true;
        }
        if (m.message == wk::WM_KEYDOWN && m.wParam == WPARAM(wk::VK_ESCAPE)) {
            ended = true;
            if (app->GetCapture() == h)
                app->ReleaseCapture();
            return true;
        }
        // The button messages of the loop go nowhere when asked; the wheel still scrolls.
        return swallowClicks && m.message > wk::WM_MOUSEMOVE && m.message < 0x20E &&
               m.message != wk::WM_MOUSEWHEEL;
    });
    bool quit = false;
    app->GetBackend()->RunLoopUntil([&] {
        quit = !quitBefore && app->QuitRequested();
        return ended || quit || app->GetCapture() != h;
    });
    app->PopMessageFilter();
    if (quit) {
        int code = 0;
        app->QuitRequested(&code);
        app->PostQuitMessage(code); // the application still ends
        // A click may have been recorded in the same turn as the quit; the quit wins.
        result = PickResult{};
    }
    // Reached with the capture still held when a quit ended the loop.
    if (!ended && app->GetCapture() == h)
        app->ReleaseCapture();
    return result;
}

} // namespace qc::ui
