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
// The classic light palette until the theme sets its own.
std::array<COLORREF, 31> g_Colors = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
    RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
    RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),
    RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
    RGB(215, 228, 242), RGB(51, 153, 255),  RGB(240, 240, 240)};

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
