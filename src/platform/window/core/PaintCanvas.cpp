/*
 * Gives windows canvases over a back buffer kept in their window data, and holds the system colour
 * table. Both canvas classes get the buffer from BufferFor, apply the window's font and direction,
 * and present through the window's peer when destroyed; PaintCanvas also consumes the pending
 * paint area. The colours and the dark flag share one mutex, and switching the whole palette also
 * informs the backend.
 */
#include "platform/window/core/PaintCanvas.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "platform/window/core/App.h"
#include "platform/window/core/WindowData.h"

namespace wk {

namespace {

gfx::Image& BufferFor(HWND h) {
    // Shared stand-by image, returned when the window has no data or its buffer can't be created,
    // so the canvas base always has an image to refer to.
    static gfx::Image none;
    WindowData* d = FindWindowData(h);
    if (!d)
        return none;
    RECT client;
    Wnd::FromHandle(h)->GetClientRect(&client);
    // At least 1 by 1, so an empty client area still gets a buffer.
    const int w = std::max<LONG>(1, client.right), hgt = std::max<LONG>(1, client.bottom);
    // The buffer is replaced only when the size changes; otherwise the pixels of the last painting
    // stay, which ClientCanvas relies on.
    if (d->backBuffer.Width() != w || d->backBuffer.Height() != hgt) {
        if (!d->backBuffer.Create(w, hgt))
            return none;
        // GetSysColor locks g_ColorMutex, so BufferFor must not be called with that mutex held.
        d->backBuffer.Fill(0xFF000000u | GetSysColor(COLOR_BTNFACE));
    }
    return d->backBuffer;
}

std::mutex g_ColorMutex;
bool g_DarkColors = false;
// The classic light palette until the theme sets its own.
constexpr std::array<COLORREF, 31> kLightColors = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
    RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
    RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),
    RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
    RGB(215, 228, 242), RGB(51, 153, 255),  RGB(240, 240, 240)};
std::array<COLORREF, 31> g_Colors = kLightColors;

// A colour moved towards another by a fraction.
COLORREF Mix(COLORREF a, COLORREF b, double t) {
    // Adding 0.5 before the cut to int rounds to the nearest value: from 0 towards 255 by 0.06 is
    // 15.3, plus 0.5 is 15.8, giving 15.
    auto m = [t](int x, int y) { return BYTE(std::clamp(int(x + (y - x) * t + 0.5), 0, 255)); };
    return RGB(m(GetRValue(a), GetRValue(b)), m(GetGValue(a), GetGValue(b)),
               m(GetBValue(a), GetBValue(b)));
}

void TellBackend(bool dark) {
    // Colours can be set before an App or its backend exists; then only the table changes.
    if (App* app = App::Get(); app && app->GetBackend())
        app->GetBackend()->SetDarkWidgets(dark);
}

} // namespace

COLORREF GetSysColor(int index) {
    std::lock_guard lock(g_ColorMutex);
    // An index outside the table reads as 0, which is black; SetSysColor ignores such an index.
    return index >= 0 && index < int(g_Colors.size()) ? g_Colors[size_t(index)] : 0;
}

void SetSysColor(int index, COLORREF color) {
    std::lock_guard lock(g_ColorMutex);
    if (index >= 0 && index < int(g_Colors.size()))
        g_Colors[size_t(index)] = color;
}

void SetDarkSysColors(COLORREF back, COLORREF text) {
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    {
        std::lock_guard lock(g_ColorMutex);
        // Starting from the light palette gives the entries not set below, such as the highlight
        // colours, known values and drops earlier SetSysColor changes.
        g_Colors = kLightColors;
        // Writes the table directly, since SetSysColor would lock the mutex already held here.
        auto set = [](int index, COLORREF c) { g_Colors[size_t(index)] = c; };
        const COLORREF face = Mix(back, white, 0.06);
        for (int i : {COLOR_BTNFACE, COLOR_MENU, COLOR_MENUBAR})
            set(i, face);
        set(COLOR_WINDOW, back);
        for (int i :
             {COLOR_WINDOWTEXT, COLOR_BTNTEXT, COLOR_MENUTEXT, COLOR_CAPTIONTEXT, COLOR_INFOTEXT})
            set(i, text);
        set(COLOR_GRAYTEXT, Mix(text, back, 0.5));
        set(COLOR_INACTIVECAPTIONTEXT, Mix(text, back, 0.3));
        set(COLOR_INACTIVECAPTION, Mix(back, white, 0.14));
        set(COLOR_GRADIENTINACTIVECAPTION, Mix(back, white, 0.18));
        set(COLOR_BTNSHADOW, Mix(back, white, 0.25));
        set(COLOR_BTNHIGHLIGHT, Mix(back, white, 0.35));
        set(COLOR_3DLIGHT, Mix(back, white, 0.15));
        set(COLOR_3DDKSHADOW, Mix(back, black, 0.4));
        set(COLOR_WINDOWFRAME, Mix(back, white, 0.3));
        set(COLOR_ACTIVEBORDER, Mix(back, white, 0.2));
        set(COLOR_INACTIVEBORDER, Mix(back, white, 0.12));
        set(COLOR_APPWORKSPACE, Mix(back, black, 0.2));
        set(COLOR_SCROLLBAR, Mix(back, white, 0.1));
        set(COLOR_INFOBK, Mix(back, white, 0.12));
        set(COLOR_BACKGROUND, back);
        g_DarkColors = true;
    }
    // Called after the block has released the lock, so a backend that reads system colours in
    // response doesn't deadlock. ResetSysColors keeps the same order.
    TellBackend(true);
}

void ResetSysColors() {
    {
        std::lock_guard lock(g_ColorMutex);
        g_Colors = kLightColors;
        g_DarkColors = false;
    }
    TellBackend(false);
}

bool HasDarkSysColors() {
    std::lock_guard lock(g_ColorMutex);
    return g_DarkColors;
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
    // The window is looked up again by handle, and nothing is presented if it has no data or no
    // peer.
    if (WindowData* d = FindWindowData(h); d && d->peer)
        d->peer->Present();
}

} // namespace

// The base is initialised before m_hWnd, so the handle is worked out from wnd twice; m_hWnd has no
// value yet when BufferFor runs.
PaintCanvas::PaintCanvas(Wnd* wnd)
    : gfx::Canvas(BufferFor(wnd ? wnd->m_hWnd : 0)), m_hWnd(wnd ? wnd->m_hWnd : 0) {
    if (WindowData* d = FindWindowData(m_hWnd)) {
        RECT client;
        Wnd::FromHandle(m_hWnd)->GetClientRect(&client);
        // The invalid area has to be read before needsPaint is cleared. With nothing pending, the
        // whole client area counts as the area to paint.
        m_rcPaint = d->needsPaint ? d->invalid : client;
        d->needsPaint = false;
        PrepareCanvas(*this, d);
    }
}

PaintCanvas::~PaintCanvas() {
    // Runs before the gfx::Canvas base is destroyed.
    PresentBuffer(m_hWnd);
}

ClientCanvas::ClientCanvas(Wnd* wnd)
    : gfx::Canvas(BufferFor(wnd ? wnd->m_hWnd : 0)), m_hWnd(wnd ? wnd->m_hWnd : 0) {
    // Unlike PaintCanvas, this leaves needsPaint and the invalid area alone. If the client size
    // has changed since the last painting, BufferFor has just made a new buffer in the face
    // colour, so the earlier pixels are gone.
    if (WindowData* d = FindWindowData(m_hWnd))
        PrepareCanvas(*this, d);
}

ClientCanvas::~ClientCanvas() {
    PresentBuffer(m_hWnd);
}

} // namespace wk
