#include "platform/window/core/PaintCanvas.h"

#include <array>
#include <mutex>

#include "platform/window/core/WindowData.h"

namespace wk {

namespace {

gfx::Image& BufferFor(HWND h) {
    static gfx::Image none;
    WindowData* d = FindWindowData(h);
    if (!d)
        return none;
    RECT client;
    Wnd::FromHandle(h)->GetClientRect(&client);
    const int w = std::max<LONG>(1, client.right), hgt = std::max<LONG>(1, client.bottom);
    if (d->backBuffer.Width() != w || d->backBuffer.Height() != hgt) {
        if (!d->backBuffer.Create(w, hgt))
            return none;
        d->backBuffer.Fill(0xFF000000u | GetSysColor(COLOR_BTNFACE));
    }
    return d->backBuffer;
}

std::mutex g_ColorMutex;
std::array<COLORREF, 31> g_Colors = [] {
    std::array<COLORREF, 31> c{};
    c.fill(RGB(240, 240, 240));
    c[COLOR_WINDOW] = RGB(255, 255, 255);
    c[COLOR_WINDOWTEXT] = RGB(0, 0, 0);
    c[COLOR_HIGHLIGHT] = RGB(0, 120, 215);
    c[COLOR_HIGHLIGHTTEXT] = RGB(255, 255, 255);
    c[COLOR_BTNFACE] = RGB(240, 240, 240);
    c[COLOR_BTNSHADOW] = RGB(160, 160, 160);
    c[COLOR_GRAYTEXT] = RGB(109, 109, 109);
    c[COLOR_BTNTEXT] = RGB(0, 0, 0);
    c[COLOR_BTNHIGHLIGHT] = RGB(255, 255, 255);
    c[COLOR_3DDKSHADOW] = RGB(105, 105, 105);
    c[COLOR_3DLIGHT] = RGB(227, 227, 227);
    return c;
}();

} // namespace

COLORREF GetSysColor(int index) {
    std::lock_guard lock(g_ColorMutex);
    return index >= 0 && index < int(g_Colors.size()) ? g_Colors[size_t(index)] : 0;
}

void SetSysColor(int index, COLORREF color) {
    std::lock_guard lock(g_ColorMutex);
    if (index >= 0 && index < int(g_Colors.size()))
        g_Colors[size_t(index)] = color;
}

namespace {

// What a window's device context starts with: the window's font and, for a right-to-left window,
// mirrored drawing as on the platform.
void PrepareCanvas(gfx::Canvas& canvas, const WindowData* d) {
    if (d->hasFont)
        canvas.SelectFont(d->font);
    if (d->exStyle & WS_EX_LAYOUTRTL)
        canvas.SetLayoutRTL(true);
}

void PresentBuffer(HWND h) {
    if (WindowData* d = FindWindowData(h); d && d->peer)
        d->peer->Present();
}

} // namespace

PaintCanvas::PaintCanvas(Wnd* wnd)
    : gfx::Canvas(BufferFor(wnd ? wnd->m_hWnd : 0)), m_hWnd(wnd ? wnd->m_hWnd : 0) {
    if (WindowData* d = FindWindowData(m_hWnd)) {
        RECT client;
        Wnd::FromHandle(m_hWnd)->GetClientRect(&client);
        m_rcPaint = d->needsPaint ? d->invalid : client;
        d->needsPaint = false;
        PrepareCanvas(*this, d);
    }
}

PaintCanvas::~PaintCanvas() {
    PresentBuffer(m_hWnd);
}

ClientCanvas::ClientCanvas(Wnd* wnd)
    : gfx::Canvas(BufferFor(wnd ? wnd->m_hWnd : 0)), m_hWnd(wnd ? wnd->m_hWnd : 0) {
    if (WindowData* d = FindWindowData(m_hWnd))
        PrepareCanvas(*this, d);
}

ClientCanvas::~ClientCanvas() {
    PresentBuffer(m_hWnd);
}

} // namespace wk
