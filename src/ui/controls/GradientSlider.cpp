#include "ui/controls/GradientSlider.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/log/Logging.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"

namespace qc::ui {

namespace {

GradientSliderTheme g_Theme;

int ClampInt(std::int64_t v, int lo, int hi) {
    return int(std::clamp<std::int64_t>(v, lo, hi));
}

gfx::Color Argb(std::uint32_t v) {
    return gfx::Color(v);
}

// An ellipse (or rectangle) filled and outlined with one-pixel smoothed edges.
void FillAndFrameEllipse(gfx::Canvas& dc, const RECT& r, gfx::Color fill, gfx::Color frame) {
    dc.SetSmoothing(true);
    dc.SelectBrush(gfx::Brush::SolidArgb(fill));
    dc.SelectPen(gfx::Pen{gfx::PS_SOLID, 1.0, frame});
    dc.Ellipse(r);
    dc.SetSmoothing(false);
}

void FillAndFrameRect(gfx::Canvas& dc, const RECT& r, gfx::Color fill, gfx::Color frame) {
    dc.SelectBrush(gfx::Brush::SolidArgb(fill));
    dc.SelectPen(gfx::Pen{gfx::PS_SOLID, 1.0, frame});
    dc.Rectangle(r);
}

void FrameClient(gfx::Canvas& dc, const RECT& client, COLORREF c) {
    dc.FrameRect(client, gfx::Brush::Solid(c));
}

// A picture one pixel across its long axis (or thin), stretched over the rectangle by sampling;
// never read past its end.
void StretchPicture(gfx::Canvas& dc, const gfx::Image& picture, const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0 || picture.Width() <= 0 || picture.Height() <= 0)
        return;
    gfx::Image out(w, h);
    for (int y = 0; y < h; ++y) {
        const int sy = std::min(picture.Height() - 1, int(std::int64_t(y) * picture.Height() / h));
        for (int x = 0; x < w; ++x) {
            const int sx = std::min(picture.Width() - 1, int(std::int64_t(x) * picture.Width() / w));
            out.SetPixel(x, y, picture.GetPixel(sx, sy) | 0xFF000000u);
        }
    }
    dc.DrawImage(r.left, r.top, out);
}

} // namespace

void SetGradientSliderTheme(const GradientSliderTheme& theme) {
    g_Theme = theme;
}

const GradientSliderTheme& GetGradientSliderTheme() {
    return g_Theme;
}

GradientSliderTheme DarkGradientSliderTheme() {
    GradientSliderTheme t;
    t.dark = true;
    t.grayText = RGB(128, 128, 128);
    t.background = RGB(45, 45, 48);
    t.accent = RGB(0, 122, 204);
    return t;
}

// ======================================================================================
// CSliderBackgroundCtrl

WK_BEGIN_MESSAGE_MAP(CSliderBackgroundCtrl, wk::Wnd)
WK_ON_WM_ERASEBKGND()
WK_ON_WM_PAINT()
WK_ON_WM_DESTROY()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_MOUSELEAVE()
WK_END_MESSAGE_MAP()

CSliderBackgroundCtrl::CSliderBackgroundCtrl()
    : m_nThumbHalfWidth(wk::ScaleX(3)), m_nThumbHalfHeight(wk::ScaleY(3)) {}

CSliderBackgroundCtrl::~CSliderBackgroundCtrl() = default;

BOOL CSliderBackgroundCtrl::SubclassWindow(wk::HWND placeholder) {
    return ReplaceWindow(placeholder, "CSliderBackgroundCtrl");
}

int CSliderBackgroundCtrl::Range() const {
    return int(std::max<std::int64_t>(1, std::int64_t(m_nMax) - m_nMin));
}

void CSliderBackgroundCtrl::SetRange(int a, int b) {
    m_nMin = std::min(a, b);
    m_nMax = std::max(a, b);
    m_nPos = std::clamp(m_nPos, m_nMin, m_nMax);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CSliderBackgroundCtrl::SetPos(int v) {
    m_nPos = std::clamp(v, m_nMin, m_nMax);
    m_dDragAccum = 0;
    if (m_hWnd) {
        Invalidate(TRUE);
        UpdateWindow();
    }
}

void CSliderBackgroundCtrl::SetThumbSize(int n) {
    m_nThumbHalfWidth = wk::ScaleX(n);
    m_nThumbHalfHeight = wk::ScaleY(n);
}

void CSliderBackgroundCtrl::SetDragFactor(double f) {
    if (f == 0) {
        m_dDragFactor = 1.0;
        return;
    }
    if (!std::isfinite(f) || f < 0) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            logging::WriteLogInto("gradient slider: drag factor refused (negative or not a number)", __FILE__,
                         __LINE__, __func__);
        }
        return;
    }
    m_dDragFactor = f;
}

int CSliderBackgroundCtrl::GetClampedDragDelta() const {
    return std::clamp(GetDragDelta(), m_nMin, m_nMax);
}

double CSliderBackgroundCtrl::GetDragFactor() const {
    if (UsesCtrlForFineDrag() && (wk::GetKeyState(wk::VK_CONTROL) & 0x8000))
        return 1.0;
    if (!m_bAutoDragFactor)
        return m_dDragFactor;
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    const int length = m_bVerticalAxis ? client.bottom - client.top : client.right - client.left;
    const int s1 = m_bVerticalAxis ? wk::ScaleY(1) : wk::ScaleX(1);
    return std::min(1.0, length * 0.1 / Range() / std::max(1, s1));
}

RECT CSliderBackgroundCtrl::GetTrackRect() const {
    RECT client{};
    GetClientRect(&client);
    const int inset = std::min(GetTrackMargin(), (client.right - client.left) / 2);
    return RECT{client.left + inset, client.top, client.right - inset, client.bottom};
}

RECT CSliderBackgroundCtrl::GetThumbRect() const {
    RECT client{};
    GetClientRect(&client);
    const RECT track = GetTrackRect();
    const int trackWidth = track.right - track.left;
    const int left = track.left +
                     int(std::int64_t(m_nPos - m_nMin) * trackWidth / Range()) - m_nThumbHalfWidth;
    const int top = (client.top + client.bottom) / 2 - m_nThumbHalfHeight;
    return RECT{left, top, left + 2 * m_nThumbHalfWidth, top + 2 * m_nThumbHalfHeight};
}

void CSliderBackgroundCtrl::Notify(UINT message) {
    wk::Wnd* parent = GetParent();
    if (!parent)
        return;
    if (message == WM_SLIDER_DRAGBEGIN || message == WM_SLIDER_RANGERESET)
        parent->SendMessage(message, 0, LPARAM(m_hWnd));
    else
        parent->SendMessage(message, WPARAM(m_hWnd), 0);
}

void CSliderBackgroundCtrl::HideCursorForDrag() {
    if (m_bCursorHidden)
        return;
    m_bCursorHidden = true;
    for (int i = 0; i < 10000 && wk::ShowCursor(FALSE) >= 0; ++i) {
    }
}

void CSliderBackgroundCtrl::ShowCursorAfterDrag(POINT pt) {
    ClientToScreen(&pt);
    wk::SetCursorPos(pt.x, pt.y);
    if (!m_bCursorHidden)
        return;
    m_bCursorHidden = false;
    for (int i = 0; i < 10000 && wk::ShowCursor(TRUE) < 0; ++i) {
    }
}

void CSliderBackgroundCtrl::PinCursorToAnchor() {
    POINT pt = m_ptDragAnchor;
    ClientToScreen(&pt);
    wk::SetCursorPos(pt.x, pt.y);
}

void CSliderBackgroundCtrl::ReleaseOwnCapture() {
    if (wk::GetCapture() == m_hWnd) {
        m_bOwnRelease = true;
        wk::ReleaseCapture();
    }
}

void CSliderBackgroundCtrl::OnDestroy() {
    if (m_bDragging)
        ShowCursorAfterDrag(m_ptDragAnchor);
    m_bDragging = 0;
    Default();
}

void CSliderBackgroundCtrl::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(client, wk::GetSysColor(wk::COLOR_3DFACE));
    Paint(dc, client);
}

void CSliderBackgroundCtrl::Paint(gfx::Canvas& dc, const RECT& client) {
    const GradientSliderTheme& theme = g_Theme;
    const bool enabled = IsWindowEnabled();
    if (!m_imgBackground.IsNull()) {
        dc.DrawImage(client.left, client.top, m_imgBackground);
        if (!enabled) {
            FrameClient(dc, client,
                        theme.dark ? theme.grayText : wk::GetSysColor(wk::COLOR_INACTIVEBORDER));
            return;
        }
    } else if (!enabled) {
        dc.FillSolidRect(client, theme.dark ? theme.grayText : RGB(0xA8, 0xA8, 0xA8));
        return;
    } else {
        dc.FillSolidRect(client, wk::GetSysColor(wk::COLOR_3DFACE));
    }
    FrameClient(dc, client, theme.dark ? theme.accent : wk::GetSysColor(wk::COLOR_ACTIVEBORDER));
    FillAndFrameEllipse(dc, GetThumbRect(), Argb(m_bHot ? m_clrThumbHot : m_clrThumb),
                        gfx::Color(0xFF000000u));
}

void CSliderBackgroundCtrl::OnLButtonDown(UINT, POINT pt) {
    const RECT thumb = GetThumbRect();
    RECT client{};
    GetClientRect(&client);
    m_nMoveCount = 0;
    m_bDragging = 0;
    if (!IsWindowEnabled() || !PtInRect(&client, pt))
        return;
    m_bOwnRelease = false;
    SetCapture();
    m_ptDragAnchor = pt;
    m_nDragStartValue = m_nPos;
    m_bDragging = 1;
    m_bHot = 1;
    m_dDragAccum = 0;
    m_nLastDragDelta = 0;
    const RECT track = GetTrackRect();
    const int trackWidth = std::max<int>(1, track.right - track.left);
    const int value = ClampInt(m_nMin + std::int64_t(pt.x - track.left) * Range() / trackWidth,
                               m_nMin, m_nMax);
    if (!PtInRect(&thumb, pt) && value != m_nPos) {
        if (!m_bDeferredDrag) {
            m_nPos = value;
            m_nDragStartValue = value;
        }
        Notify(WM_SLIDER_CHANGED);
    }
    Invalidate(TRUE);
}

void CSliderBackgroundCtrl::OnMouseMove(UINT, POINT pt) {
    RECT client{};
    GetClientRect(&client);
    if (!m_bDragging) {
        if (IsWindowEnabled() && PtInRect(&client, pt)) {
            const RECT thumb = GetThumbRect();
            const int hot = PtInRect(&thumb, pt) ? 1 : 0;
            if (hot != m_bHot) {
                m_bHot = hot;
                Invalidate(FALSE);
                UpdateWindow();
            }
        }
        return;
    }
    ++m_nMoveCount;
    if (m_nMoveCount == 1)
        HideCursorForDrag();
    m_bHot = 1;
    const RECT track = GetTrackRect();
    const int trackWidth = std::max<int>(1, track.right - track.left);
    m_dDragAccum += double(pt.x - m_ptDragAnchor.x) * Range() / trackWidth * GetDragFactor();
    PinCursorToAnchor();
    int delta = int(m_dDragAccum);
    const std::int64_t v = std::int64_t(m_nDragStartValue) + delta;
    const int c = ClampInt(v, m_nMin, m_nMax);
    bool reanchored = false;
    if (v != c && !m_bDeferredDrag) {
        // The value stops at the end; the drag starts again from there, so that the thumb follows
        // as soon as the pointer turns back.
        m_nDragStartValue = c;
        m_dDragAccum = 0;
        delta = 0;
        m_nLastDragDelta = 0;
        reanchored = c != m_nPos;
    }
    const bool firstDeferred = m_bDeferredDrag && m_nMoveCount == 1;
    if (delta == m_nLastDragDelta && !firstDeferred && !reanchored)
        return;
    m_nLastDragDelta = delta;
    if (!m_bDeferredDrag)
        m_nPos = c;
    Notify(WM_SLIDER_CHANGED);
    Invalidate(FALSE);
    UpdateWindow();
}

void CSliderBackgroundCtrl::OnLButtonUp(UINT, POINT) {
    EndDrag();
}

void CSliderBackgroundCtrl::OnCaptureChanged(wk::Wnd*) {
    if (!m_bOwnRelease)
        EndDrag();
    m_bOwnRelease = false;
}

void CSliderBackgroundCtrl::EndDrag() {
    m_nMoveCount = 0;
    if (!m_bDragging)
        return;
    ReleaseOwnCapture();
    Notify(WM_SLIDER_DRAGEND);
    const RECT thumb = GetThumbRect();
    ShowCursorAfterDrag(POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
    m_bDragging = 0;
    m_bHot = 1;
    Invalidate(FALSE);
    UpdateWindow();
}

void CSliderBackgroundCtrl::OnMouseLeave() {
    if (wk::GetCapture() == m_hWnd)
        return;
    m_bHot = 0;
    Invalidate(FALSE);
    UpdateWindow();
}

BOOL CSliderBackgroundCtrl::EnableSlider(bool enable, int& rebuild) {
    rebuild = 0;
    if ((IsWindowEnabled() != FALSE) == enable)
        return 1;
    const BOOL result = EnableWindow(enable ? TRUE : FALSE);
    if (enable && m_bBackgroundGreyed)
        rebuild = 1;
    if (!enable && !m_bBackgroundGreyed)
        GreyBackground();
    if (!rebuild) {
        Invalidate(TRUE);
        UpdateWindow();
    }
    return result;
}

void CSliderBackgroundCtrl::GreyBackground() {
    if (m_imgBackground.IsNull())
        return;
    const int w = m_imgBackground.Width(), h = m_imgBackground.Height();
    for (int x = 0; x < w; ++x) {
        const std::uint32_t p = m_imgBackground.GetPixel(x, 0);
        auto grey = [](std::uint32_t c) { return (c & 0xFF) / 2 + 32; };
        const std::uint32_t q = 0xFF000000u | (grey(p >> 16) << 16) | (grey(p >> 8) << 8) | grey(p);
        for (int y = 0; y < h; ++y)
            m_imgBackground.SetPixel(x, y, q);
    }
    m_bBackgroundGreyed = 1;
}

// ======================================================================================
// CSliderBackgroundCtrlVertTop

WK_BEGIN_MESSAGE_MAP(CSliderBackgroundCtrlVertTop, CSliderBackgroundCtrl)
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_MOUSELEAVE()
WK_END_MESSAGE_MAP()

CSliderBackgroundCtrlVertTop::CSliderBackgroundCtrlVertTop() {
    m_bDeferredDrag = 0;
    m_nThumbHalfHeight = wk::ScaleY(3);
    m_nThumbHalfWidth = wk::ScaleX(2);
}

void CSliderBackgroundCtrlVertTop::SetRange(int a, int b) {
    m_nMin = std::min(a, b);
    m_nMax = std::max(a, b);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CSliderBackgroundCtrlVertTop::SetPos(int v) {
    m_nPos = std::clamp(v, m_nMin, m_nMax);
    m_dDragAccum = 0;
}

void CSliderBackgroundCtrlVertTop::SetSolidBackground(bool on, COLORREF colour) {
    m_bSolidBackground = on;
    m_clrSolidBackground = colour;
}

void CSliderBackgroundCtrlVertTop::SetThumbHotColor(BYTE r, BYTE g, BYTE b) {
    m_clrThumbHot = gfx::Color(255, r, g, b).argb;
}

void CSliderBackgroundCtrlVertTop::SetThumbColor(BYTE r, BYTE g, BYTE b) {
    m_clrThumb = gfx::Color(255, r, g, b).argb;
}

void CSliderBackgroundCtrlVertTop::SetThumbBorderColor(BYTE r, BYTE g, BYTE b) {
    m_clrThumbBorder = gfx::Color(255, r, g, b).argb;
}

RECT CSliderBackgroundCtrlVertTop::GetBandTrackRect() const {
    RECT client{};
    GetClientRect(&client);
    if (m_bVertical) {
        const int inset =
            std::min(m_nThumbHalfHeight + wk::ScaleY(1), (client.bottom - client.top) / 2);
        return RECT{client.left, client.top + inset, client.right, client.bottom - inset};
    }
    const int inset = std::min(m_nThumbHalfHeight + wk::ScaleX(1), (client.right - client.left) / 2);
    return RECT{client.left + inset, client.top, client.right - inset, client.bottom};
}

RECT CSliderBackgroundCtrlVertTop::GetBandThumbRect() const {
    RECT client{};
    GetClientRect(&client);
    const RECT track = GetBandTrackRect();
    if (m_bVertical) {
        const int length = track.bottom - track.top;
        const int d = int(std::int64_t(m_nPos - m_nMin) * length / Range());
        const int top = track.bottom - d - m_nThumbHalfHeight;
        return RECT{client.left, top, client.right - wk::ScaleX(1), top + 2 * m_nThumbHalfHeight};
    }
    const int length = track.right - track.left;
    const int d = int(std::int64_t(m_nPos - m_nMin) * length / Range());
    const int left = track.left + d - m_nThumbHalfWidth;
    return RECT{left, client.top, left + 2 * m_nThumbHalfWidth, client.bottom - wk::ScaleY(1)};
}

int CSliderBackgroundCtrlVertTop::HitTest(POINT pt) const {
    RECT r = GetBandThumbRect();
    if (m_bVertical) {
        r.top -= wk::ScaleY(1);
        r.bottom += wk::ScaleY(1);
    } else {
        r.left -= wk::ScaleX(1);
        r.right += wk::ScaleX(1);
    }
    return PtInRect(&r, pt) ? 1 : -1;
}

void CSliderBackgroundCtrlVertTop::Paint(gfx::Canvas& dc, const RECT& client) {
    const GradientSliderTheme& theme = g_Theme;
    const RECT thumb = GetBandThumbRect();
    if (m_bSolidBackground || m_imgBackground.IsNull()) {
        COLORREF fill = m_clrSolidBackground;
        if (!m_bSolidBackground) {
            wk::CtlColor colors;
            colors.text = wk::GetSysColor(wk::COLOR_BTNTEXT);
            colors.background = colors.brush = wk::GetSysColor(wk::COLOR_BTNFACE);
            if (wk::Wnd* parent = GetParent())
                parent->SendMessage(wk::WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&colors),
                                    LPARAM(m_hWnd));
            fill = colors.brush;
        }
        dc.FillSolidRect(client, fill);
    } else if ((m_bVertical ? m_imgBackground.Width() : m_imgBackground.Height()) == 1) {
        StretchPicture(dc, m_imgBackground, client);
    } else {
        dc.DrawImage(client.left, client.top, m_imgBackground);
    }

    // What lies above the value is covered.
    const COLORREF cover = theme.dark ? theme.background : wk::GetSysColor(wk::COLOR_BACKGROUND);
    if (m_bVertical)
        dc.FillSolidRect(RECT{thumb.left, client.top, thumb.right + 1, thumb.top}, cover);
    else
        dc.FillSolidRect(RECT{thumb.left, thumb.top, client.right, thumb.bottom + 1}, cover);

    const COLORREF border = theme.dark ? theme.grayText : wk::GetSysColor(wk::COLOR_INACTIVEBORDER);
    if (m_bCenterMark) {
        const int w = client.right - client.left, h = client.bottom - client.top;
        if (m_bVertical) {
            const int y = client.top + h / 2;
            dc.FillSolidRect(RECT{client.left + w / 4, y, client.left + w * 3 / 4, y + wk::ScaleY(1)},
                             border);
        } else {
            const int x = client.left + w / 2;
            dc.FillSolidRect(RECT{x, client.top + h / 4, x + wk::ScaleX(1), client.top + h * 3 / 4},
                             border);
        }
    }
    FrameClient(dc, client, border);
    FillAndFrameRect(dc, thumb, Argb(m_nHotPart == 1 ? m_clrThumbHot : m_clrThumb),
                     Argb(m_clrThumbBorder));
}

void CSliderBackgroundCtrlVertTop::OnLButtonDown(UINT, POINT pt) {
    m_nDragPart = -1;
    m_nMoveCount = 0;
    m_bDragStarted = false;
    if (!IsWindowEnabled() || HitTest(pt) != 1)
        return;
    m_bOwnRelease = false;
    SetCapture();
    wk::SetCursor(wk::LoadCursor(m_bVertical ? wk::IDC_SIZENS : wk::IDC_SIZEWE));
    m_ptDragAnchor = pt;
    m_nDragStartValue = m_nPos;
    m_nDragPart = m_nHotPart = 1;
    m_bDragging = 1;
    m_dDragAccum = 0;
    m_nLastDragDelta = 0;
    Invalidate(TRUE);
    Notify(WM_SLIDER_DRAGBEGIN);
}

void CSliderBackgroundCtrlVertTop::OnMouseMove(UINT, POINT pt) {
    if (m_nDragPart == -1) {
        m_nHotPart = -1;
        m_nMoveCount = 0;
        if (HitTest(pt) == 1) {
            if (IsWindowEnabled())
                m_nHotPart = 1;
            wk::SetCursor(wk::LoadCursor(m_bVertical ? wk::IDC_SIZENS : wk::IDC_SIZEWE));
        }
        return;
    }
    const int dx = pt.x - m_ptDragAnchor.x, dy = pt.y - m_ptDragAnchor.y;
    if (!m_bDragStarted) {
        if (std::abs(dx) + std::abs(dy) < wk::ScaleX(3))
            return;
        m_bDragStarted = true;
        HideCursorForDrag();
    }
    ++m_nMoveCount;
    if (m_bDeferredDrag) { // deferred mode neither moves nor reports here
        PinCursorToAnchor();
        return;
    }
    const RECT track = GetBandTrackRect();
    const int length =
        std::max<int>(1, m_bVertical ? track.bottom - track.top : track.right - track.left);
    const double step = double(Range()) / length * GetDragFactor();
    if (m_bVertical)
        m_dDragAccum -= dy * step;
    else
        m_dDragAccum += dx * step;
    PinCursorToAnchor();
    std::int64_t v = std::int64_t(m_nDragStartValue) + std::int64_t(m_dDragAccum);
    const int c = ClampInt(v, m_nMin, m_nMax);
    if (v != c)
        m_dDragAccum -= double(v - c); // the thumb follows back at once
    const int delta = int(m_dDragAccum);
    if (delta == m_nLastDragDelta)
        return;
    m_nLastDragDelta = delta;
    m_nPos = c;
    Notify(WM_SLIDER_CHANGED);
    Invalidate(FALSE);
    UpdateWindow();
}

void CSliderBackgroundCtrlVertTop::OnLButtonUp(UINT, POINT) {
    EndDrag();
}

void CSliderBackgroundCtrlVertTop::OnCaptureChanged(wk::Wnd*) {
    if (!m_bOwnRelease)
        EndDrag();
    m_bOwnRelease = false;
}

void CSliderBackgroundCtrlVertTop::EndDrag() {
    m_nMoveCount = 0;
    if (m_nDragPart == -1)
        return;
    ReleaseOwnCapture();
    Notify(WM_SLIDER_DRAGEND);
    const RECT thumb = GetBandThumbRect();
    ShowCursorAfterDrag(POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
    m_nDragPart = -1;
    m_bDragging = 0;
    m_bDragStarted = false;
    Invalidate(FALSE);
    UpdateWindow();
}

void CSliderBackgroundCtrlVertTop::OnMouseLeave() {
    if (wk::GetCapture() == m_hWnd)
        return;
    m_nHotPart = -1;
    Invalidate(FALSE);
    UpdateWindow();
}

} // namespace qc::ui
