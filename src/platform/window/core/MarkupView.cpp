#include "platform/window/core/MarkupView.h"

#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/WindowData.h"

namespace wk {

WK_BEGIN_MESSAGE_MAP(MarkupView, Static)
WK_ON_WM_PAINT()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_MOUSELEAVE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_SETCURSOR()
WK_ON_WM_MOUSEWHEEL()
WK_END_MESSAGE_MAP()

MarkupView::MarkupView() {
    m_Context.dpi = Dpi().y;
}

MarkupView::~MarkupView() = default;

void MarkupView::PreSubclassWindow() {
    UseDrawnPeer(m_hWnd);
    m_Context.dpi = Dpi().y;
}

bool MarkupView::SetMarkup(std::string_view text, std::string* error) {
    SetDocument(markup::Document::Parse(text, error));
    return m_Document != nullptr;
}

void MarkupView::SetDocument(std::unique_ptr<markup::Document> document) {
    m_Document = std::move(document);
    m_pLaidOut = nullptr;
    ApplyContext();
    if (m_hWnd)
        Invalidate();
}

void MarkupView::ApplyContext() {
    if (m_Document)
        m_Document->SetContext(m_Context);
}

void MarkupView::LayoutPage(bool force) {
    if (!m_Document)
        return;
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    if (!force && m_pLaidOut == m_Document.get() && EqualRect(&client, &m_rcLaidOut))
        return;
    m_Document->Layout(client);
    m_pLaidOut = m_Document.get();
    m_rcLaidOut = client;
}

void MarkupView::OnPaint() {
    PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    CtlColor colors;
    colors.text = GetSysColor(COLOR_BTNTEXT);
    colors.background = colors.brush = GetSysColor(COLOR_BTNFACE);
    if (const HWND to = NotifyTargetOf(m_hWnd))
        ::wk::SendMessage(to, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&colors), LPARAM(m_hWnd));
    if (!colors.transparent)
        dc.FillSolidRect(client, colors.brush);
    if (m_Document)
        DrawPage(dc, client);
}

void MarkupView::DrawPage(gfx::Canvas& dc, const RECT&) {
    // Hover styles may change sizes: every paint lays the page out again.
    LayoutPage(true);
    m_Document->Render(dc);
}

void MarkupView::OnMouseMove(UINT, POINT pt) {
    if (!m_Tracking) {
        m_Tracking = TrackMouseEvent(m_hWnd, TME_LEAVE) != FALSE;
    }
    if (m_Document) {
        LayoutPage();
        if (m_Document->MouseMove(pt))
            Invalidate(FALSE);
    }
}

void MarkupView::OnMouseLeave() {
    m_Tracking = false;
    if (m_Document && m_Document->MouseMove(std::nullopt))
        Invalidate(FALSE);
}

void MarkupView::OnLButtonDown(UINT, POINT pt) {
    if (m_Document) {
        LayoutPage();
        m_Document->RaiseMouseEvent("MouseLeftButtonDown", pt);
    }
}

void MarkupView::OnLButtonUp(UINT, POINT pt) {
    if (m_Document) {
        LayoutPage();
        m_Document->MouseMove(pt);
        m_Document->RaiseMouseEvent("MouseLeftButtonUp", pt);
    }
}

BOOL MarkupView::OnSetCursor(Wnd*, UINT hitTest, UINT) {
    if (hitTest == HTCLIENT && m_Document && m_Document->WantsHandCursor()) {
        ::wk::SetCursor(LoadCursor(IDC_HAND));
        return TRUE;
    }
    return BOOL(Default());
}

BOOL MarkupView::OnMouseWheel(UINT, short delta, POINT screen) {
    if (!m_Document)
        return FALSE;
    POINT pt = screen;
    ScreenToClient(&pt);
    LayoutPage();
    if (m_Document->MouseWheel(pt, delta)) {
        Invalidate(FALSE);
        return TRUE;
    }
    return FALSE;
}

} // namespace wk
