// The video area: the video page the player presents into, with the volume text over it, and the
// page that holds it beside the play list slot.

#include "platform/window/core/PaintCanvas.h"
#include "settings/params/AppParams.h"
#include "ui/player/PlayerWindow.h"

namespace qc::ui {

namespace {

// Both page templates start here: a child window with an id and a size but no items, so the caller
// adds what it needs.
wk::DialogTemplate EmptyPage(UINT id, SIZE size) {
    wk::DialogTemplate t;
    t.id = id;
    t.size = size;
    t.style = wk::WS_CHILD;
    return t;
}

// Converts a length meant for 96 dots per inch to the display's vertical resolution. At 144 dpi,
// 220 becomes 220 * 144 / 96 = 330.
int Scaled(int pixels) {
    return wk::MulDiv(pixels, wk::Dpi().y, 96);
}

} // namespace

// ---- the video page

const wk::DialogTemplate& CVideoView::Template() {
    // Built once, on the first call; the reference handed to the base class stays valid because
    // the object is static.
    static const wk::DialogTemplate t = [] {
        wk::DialogTemplate t = EmptyPage(IDD, SIZE{396, 160});
        // The item spans 148 to 248 on a page 396 wide, so its middle, 198, is also the page's.
        t.items = {{IDC_OVERLAY, wk::kStaticClass, "Volume: 100%", RECT{148, 0, 248, 16},
                    wk::WS_CHILD | wk::SS_CENTER, 0}};
        return t;
    }();
    return t;
}

CVideoView::CVideoView() : wk::Page(Template()) {}

WK_BEGIN_MESSAGE_MAP(CVideoView, wk::Page)
WK_ON_WM_PAINT()
WK_ON_WM_ERASEBKGND()
WK_ON_WM_SIZE()
WK_ON_MESSAGE(wk::WM_MOVE, OnMoved)
WK_ON_MESSAGE(WM_VIDEO_SIZED, OnSized)
WK_ON_MESSAGE(WM_CANVAS_PRESENTED, OnPresented)
WK_ON_WM_LBUTTONDBLCLK()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_MBUTTONUP()
WK_ON_WM_RBUTTONUP()
WK_ON_WM_MOUSEWHEEL()
WK_END_MESSAGE_MAP()

void CVideoView::DoDataExchange(wk::DDX* dx) {
    wk::Page::DoDataExchange(dx);
    wk::DDX_Control(dx, IDC_OVERLAY, m_Overlay);
}

BOOL CVideoView::OnInitDialog() {
    wk::Page::OnInitDialog();
    // The presenter needs the window handle, so it is made here and not in the constructor. Until
    // then the pointer is null, which is why OnPaint and OnSize test it.
    m_Presenter = media::MakeRef<CCanvasPresenter>(m_hWnd);
    RECT client{};
    GetClientRect(&client);
    // A size message handled before this point found no presenter, so the current client size is
    // passed on now.
    m_Presenter->SetTargetSize(client.right, client.bottom);
    m_Overlay.SetFont("Tahoma", -Scaled(18), 700);
    m_Overlay.SetColors(RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128));
    m_Overlay.SetBorder(0, 0);
    m_Overlay.SetTextFormat(gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    m_Overlay.SetText("Volume: 100%");
    m_Overlay.ShowWindow(wk::SW_HIDE);
    SetResize(IDC_OVERLAY, 0.5, 0, 0.5, 0);
    return TRUE;
}

void CVideoView::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    // The fill comes before the picture: it gives the black around it, or the whole page when
    // nothing is drawn.
    dc.FillSolidRect(client, RGB(0, 0, 0));
    const bool drawn = m_Presenter && m_Presenter->Draw(dc);
    // Without a picture of its own the player is asked to show its last frame again; with one,
    // the picture already is that frame (asking again would only repaint in a loop).
    if (!drawn && m_pCollection)
        m_pCollection->WindowNotice(media::kNoticeRepaint);
}

void CVideoView::OnSize(UINT type, int cx, int cy) {
    // The player follows the new size once the page has laid itself out.
    OnPlayerPageSize(*this, type, cx, cy, [&] {
        wk::Page::OnSize(type, cx, cy);
        if (m_Presenter)
            m_Presenter->SetTargetSize(cx, cy);
    });
}

LRESULT CVideoView::OnMoved(WPARAM w, LPARAM l) {
    // The default handling runs first, so the player hears of the move only after the window has
    // dealt with it.
    Default();
    if (m_pCollection)
        m_pCollection->WindowNotice(media::kNoticeMove, std::int64_t(w), std::int64_t(l));
    return 0;
}

LRESULT CVideoView::OnSized(WPARAM w, LPARAM l) {
    if (m_pCollection)
        m_pCollection->WindowNotice(media::kNoticeSize, std::int64_t(w), std::int64_t(l));
    return 0;
}

LRESULT CVideoView::OnPresented(WPARAM, LPARAM) {
    // No erase is asked for, since OnPaint covers the whole client area itself and erasing first
    // could only flicker.
    Invalidate(FALSE);
    return 0;
}

void CVideoView::OnLButtonDblClk(UINT, POINT) {
    // Clicks act only while the player counts as started. OnRButtonUp clears the same flag while
    // its menu is up.
    if (m_pWindow && m_pWindow->m_bStarted) {
        // Read at each click, so a changed setting counts from the next one. Values other than 0
        // and 1 do nothing. Windows also sends button-up messages around a double click, so
        // OnLButtonUp runs its own action as well.
        const int action = settings::GetAppParams().DLeftButton;
        if (action == 0)
            m_pWindow->m_TransportBar.PlayPause();
        else if (action == 1)
            m_pWindow->m_TransportBar.ToggleFullScreen();
    }
    Default();
}

void CVideoView::OnLButtonUp(UINT, POINT) {
    if (m_pWindow && m_pWindow->m_bStarted) {
        const int action = settings::GetAppParams().LeftButton;
        if (action == 0)
            m_pWindow->m_TransportBar.PlayPause();
        else if (action == 1)
            m_pWindow->m_TransportBar.ToggleMute();
    }
    Default();
}

void CVideoView::OnMButtonUp(UINT, POINT) {
    if (m_pWindow && m_pWindow->m_bStarted) {
        // The numbers differ from the left button's: here 0 switches full screen and 1 minimizes
        // the player window.
        const int action = settings::GetAppParams().MiddleButton;
        if (action == 0)
            m_pWindow->m_TransportBar.ToggleFullScreen();
        else if (action == 1)
            m_pWindow->SendMessage(wk::WM_SYSCOMMAND, kSysMinimize, 0);
    }
    Default();
}

void CVideoView::OnRButtonUp(UINT, POINT pt) {
    if (!m_pWindow)
        return;
    // Converts the point in place, from this page's coordinates to the screen's, before the menu
    // gets it.
    ClientToScreen(&pt);
    // The click that closes the menu acts on nothing.
    const bool started = m_pWindow->m_bStarted;
    // The old value is put back afterwards instead of true, so a player that had not started stays
    // that way. This works only if ShowContextMenu returns after the menu has closed.
    m_pWindow->m_bStarted = false;
    m_pWindow->m_TransportBar.ShowContextMenu(pt);
    m_pWindow->m_bStarted = started;
}

BOOL CVideoView::OnMouseWheel(UINT, short delta, POINT) {
    if (m_pWindow)
        m_pWindow->OnWheel(delta);
    return TRUE;
}

// ---- the play list slot

// ---- the video area

const wk::DialogTemplate& CVideoViewControl::Template() {
    // The template has no items: the video page and the play list are created as child pages at
    // run time.
    static const wk::DialogTemplate t = EmptyPage(IDD, SIZE{396, 160});
    return t;
}

CVideoViewControl::CVideoViewControl() : wk::Page(Template()) {}

WK_BEGIN_MESSAGE_MAP(CVideoViewControl, wk::Page)
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

BOOL CVideoViewControl::OnInitDialog() {
    wk::Page::OnInitDialog();
    RECT client{};
    GetClientRect(&client);
    m_View.CreatePage(this, client);
    m_View.ShowWindow(wk::SW_SHOW);
    return TRUE;
}

void CVideoViewControl::Setup(CMediaPlayerDlg* window, CFileCollection* collection) {
    m_pWindow = window;
    m_pCollection = collection;
    // The pointers go to both child pages before the play list is created, so they are already
    // there while it initializes.
    m_View.m_pWindow = window;
    m_View.m_pCollection = collection;
    m_PlayList.m_pWindow = window;
    m_PlayList.m_pCollection = collection;
    // Only a starting size; Layout places the list when the pane opens.
    RECT pane{0, 0, Scaled(220), Scaled(120)};
    m_PlayList.CreatePage(this, pane);
    m_PlayList.ShowWindow(wk::SW_HIDE);
    m_bPaneOpen = false;
    m_bPlayListShown = false;
    ShowWindow(wk::SW_SHOW);
    Layout();
}

// Opens or closes the pane from two flags. m_bPlayListShown is the wish and m_bPaneOpen the
// present state; hidden controls close the pane but leave the wish, so a later call can open it
// again.
void CVideoViewControl::ApplyPlayList() {
    m_bApplying = true;
    const bool hidden = m_pWindow && m_pWindow->m_bControlsHidden;
    const bool open = !hidden && m_bPlayListShown;
    // Without a list window m_bPaneOpen keeps its value, so a later call still sees the
    // difference.
    if (open != m_bPaneOpen && m_PlayList.m_hWnd) {
        m_bPaneOpen = open;
        m_PlayList.ShowWindow(open ? wk::SW_SHOW : wk::SW_HIDE);
        Layout();
    }
    m_bApplying = false;
}

void CVideoViewControl::OnSize(UINT type, int cx, int cy) {
    wk::Page::OnSize(type, cx, cy);
    Layout();
}

void CVideoViewControl::Layout() {
    // A size message can arrive before OnInitDialog has created the video page.
    if (!m_View.m_hWnd)
        return;
    RECT client{};
    GetClientRect(&client);
    int right = client.right;
    if (m_bPaneOpen && m_PlayList.m_hWnd) {
        const int width = std::clamp<int>(Scaled(220), Scaled(100), Scaled(800));
        // At 96 dpi a client 900 wide gives the video 680 and the list 220. One only 150 wide
        // gives right = 0, and the list takes all 150.
        right = std::max<int>(0, client.right - width);
        m_PlayList.SetWindowPos(0, right, 0, client.right - right, client.bottom,
                                wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
    }
    // The video ends where the list begins, or at the client's edge when the pane is closed.
    m_View.SetWindowPos(0, 0, 0, right, client.bottom, wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
}

} // namespace qc::ui
