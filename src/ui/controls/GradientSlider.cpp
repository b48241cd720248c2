/*
 * Draws and drives sliders laid over a gradient picture: a horizontal one with one thumb, a
 * one-thumb one for either axis, and a two-thumb one whose band between the thumbs can be dragged
 * too and may run round a cyclic range. A press takes the capture and stores the anchor point and
 * the start value; moves add the pointer's distance from the anchor, in value units, to an
 * accumulator and put the cursor back on the anchor. Whole-unit changes go to the parent as
 * messages, and EndDrag gives back capture and cursor. The derived sliders reuse the base's
 * notification, cursor and capture helpers but keep their own drag steps. Colours come from one
 * theme shared by the sliders and read at each paint.
 */
#include "ui/controls/GradientSlider.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/log/Logging.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"

namespace qc::ui {

namespace {

// One theme for the sliders here, read anew at each paint. Replacing it repaints nothing by
// itself, so windows already on screen keep the old colours until they are next invalidated.
GradientSliderTheme g_Theme;

// Takes 64 bits so that a start value plus a drag distance can be formed without overflow before
// it is limited. lo must not be greater than hi.
int ClampInt(std::int64_t v, int lo, int hi) {
    return int(std::clamp<std::int64_t>(v, lo, hi));
}

gfx::Color Argb(std::uint32_t v) {
    return gfx::Color(v);
}

// An ellipse (or rectangle) filled and outlined with one-pixel smoothed edges.
void FillAndFrameEllipse(gfx::Canvas& dc, const RECT& r, gfx::Color fill, gfx::Color frame) {
    // Smoothing is switched on for the ellipse alone and off again, because the frames and
    // rectangles drawn later on the same canvas rely on hard pixel edges.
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
    // An empty picture would make the index limit below -1, and an empty target leaves nothing to
    // draw.
    if (w <= 0 || h <= 0 || picture.Width() <= 0 || picture.Height() <= 0)
        return;
    gfx::Image out(w, h);
    for (int y = 0; y < h; ++y) {
        // The product is taken in 64 bits before dividing. A picture one pixel high gives row 0
        // for every y; one 256 high on a target of 100 gives row 253 for y = 99.
        const int sy = std::min(picture.Height() - 1, int(std::int64_t(y) * picture.Height() / h));
        for (int x = 0; x < w; ++x) {
            const int sx =
                std::min(picture.Width() - 1, int(std::int64_t(x) * picture.Width() / w));
            // The alpha bits are forced on, so the stretched copy is opaque whatever the picture
            // holds there.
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

// Starts from the default theme and changes four fields. The result takes effect once it is handed
// to SetGradientSliderTheme.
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

// Callers divide by this, so an empty range such as 5..5 counts as 1 instead of 0.
int CSliderBackgroundCtrl::Range() const {
    return int(std::max<std::int64_t>(1, std::int64_t(m_nMax) - m_nMin));
}

// The ends may come in either order. They are sorted first because the clamp of the position needs
// the minimum not to exceed the maximum.
void CSliderBackgroundCtrl::SetRange(int a, int b) {
    m_nMin = std::min(a, b);
    m_nMax = std::max(a, b);
    m_nPos = std::clamp(m_nPos, m_nMin, m_nMax);
    if (m_hWnd)
        Invalidate(TRUE);
}

// Repaints at once but sends the parent no message, so a parent can call it from its own handler
// without starting a loop. Fractions left over from dragging are dropped.
void CSliderBackgroundCtrl::SetPos(int v) {
    m_nPos = std::clamp(v, m_nMin, m_nMax);
    m_dDragAccum = 0;
    if (m_hWnd) {
        Invalidate(TRUE);
        UpdateWindow();
    }
}

// n is half the thumb's size before DPI scaling: 3 gives a thumb six units across.
void CSliderBackgroundCtrl::SetThumbSize(int n) {
    m_nThumbHalfWidth = wk::ScaleX(n);
    m_nThumbHalfHeight = wk::ScaleY(n);
}

// Zero stands for the default of 1.0. A negative, infinite or NaN factor is refused and the
// previous one stays in force.
void CSliderBackgroundCtrl::SetDragFactor(double f) {
    if (f == 0) {
        m_dDragFactor = 1.0;
        return;
    }
    if (!std::isfinite(f) || f < 0) {
        // Local static, so the message is logged once per process for the sliders together,
        // however often a caller repeats the bad value.
        static bool logged = false;
        if (!logged) {
            logged = true;
            logging::WriteLogInto("gradient slider: drag factor refused (negative or not a number)",
                                  __FILE__, __LINE__, __func__);
        }
        return;
    }
    m_dDragFactor = f;
}

int CSliderBackgroundCtrl::GetClampedDragDelta() const {
    return std::clamp(GetDragDelta(), m_nMin, m_nMax);
}

// Scales pointer travel into value change. A held Ctrl key, where that is in use, comes before
// both the automatic and the set factor and gives plain 1.0.
double CSliderBackgroundCtrl::GetDragFactor() const {
    if (UsesCtrlForFineDrag() && (wk::GetKeyState(wk::VK_CONTROL) & 0x8000))
        return 1.0;
    if (!m_bAutoDragFactor)
        return m_dDragFactor;
    RECT client{};
    // Without a window the length stays 0, and the automatic factor is then 0 as well.
    if (m_hWnd)
        GetClientRect(&client);
    const int length = m_bVerticalAxis ? client.bottom - client.top : client.right - client.left;
    const int s1 = m_bVerticalAxis ? wk::ScaleY(1) : wk::ScaleX(1);
    // Aims at about ten pixels of travel per unit on long ranges: 200 pixels with a range of 1000
    // give 200 * 0.1 / 1000 = 0.02, and a pixel worth 5 units then moves the value by 0.1. Short
    // ranges are capped at 1: a range of 10 would give 2.
    return std::min(1.0, length * 0.1 / Range() / std::max(1, s1));
}

RECT CSliderBackgroundCtrl::GetTrackRect() const {
    RECT client{};
    GetClientRect(&client);
    // The margin is held to half the width, so that in a very narrow window the track shrinks to
    // nothing instead of turning inside out.
    const int inset = std::min(GetTrackMargin(), (client.right - client.left) / 2);
    return RECT{client.left + inset, client.top, client.right - inset, client.bottom};
}

RECT CSliderBackgroundCtrl::GetThumbRect() const {
    RECT client{};
    GetClientRect(&client);
    const RECT track = GetTrackRect();
    const int trackWidth = track.right - track.left;
    // Centres the thumb on the value's place in the track. With range 0..100, position 50, a track
    // 200 wide starting at 10 and half width 3, left is 10 + 100 - 3 = 107. The product is 64-bit
    // because wide ranges would overflow an int.
    const int left =
        track.left + int(std::int64_t(m_nPos - m_nMin) * trackWidth / Range()) - m_nThumbHalfWidth;
    const int top = (client.top + client.bottom) / 2 - m_nThumbHalfHeight;
    return RECT{left, top, left + 2 * m_nThumbHalfWidth, top + 2 * m_nThumbHalfHeight};
}

// The window handle travels in LPARAM for drag begin and range reset, but in WPARAM for the other
// messages, so a parent must read the one that fits. SendMessage returns after the parent has
// handled the message, which means the parent may already have changed this slider when the caller
// goes on.
void CSliderBackgroundCtrl::Notify(UINT message) {
    wk::Wnd* parent = GetParent();
    if (!parent)
        return;
    if (message == WM_SLIDER_DRAGBEGIN || message == WM_SLIDER_RANGERESET)
        parent->SendMessage(message, 0, LPARAM(m_hWnd));
    else
        parent->SendMessage(message, WPARAM(m_hWnd), 0);
}

// ShowCursor works on a counter, so hiding must be paired with showing. The flag makes a second
// call harmless to that balance.
void CSliderBackgroundCtrl::HideCursorForDrag() {
    if (m_bCursorHidden)
        return;
    m_bCursorHidden = true;
    // The cursor is visible while the counter is 0 or more; from 0 a single call gives -1 and ends
    // the loop. The limit keeps it from running forever if the counter does not fall.
    for (int i = 0; i < 10000 && wk::ShowCursor(FALSE) >= 0; ++i) {
    }
}

// pt is in client coordinates. The cursor is moved before it is shown, so it does not flash up at
// the anchor. The move happens even if the cursor was not hidden, so a plain click also puts the
// pointer there.
void CSliderBackgroundCtrl::ShowCursorAfterDrag(POINT pt) {
    ClientToScreen(&pt);
    wk::SetCursorPos(pt.x, pt.y);
    if (!m_bCursorHidden)
        return;
    m_bCursorHidden = false;
    for (int i = 0; i < 10000 && wk::ShowCursor(TRUE) < 0; ++i) {
    }
}

// Returning the pointer after each move lets a drag go on past the screen's edge. It also means
// the next move's offset from the anchor is new travel; the move caused by this call has offset
// zero and adds nothing.
void CSliderBackgroundCtrl::PinCursorToAnchor() {
    POINT pt = m_ptDragAnchor;
    ClientToScreen(&pt);
    wk::SetCursorPos(pt.x, pt.y);
}

void CSliderBackgroundCtrl::ReleaseOwnCapture() {
    if (wk::GetCapture() == m_hWnd) {
        // Set before the release, because the capture change it causes reaches OnCaptureChanged,
        // which would otherwise enter EndDrag a second time.
        m_bOwnRelease = true;
        wk::ReleaseCapture();
    }
}

void CSliderBackgroundCtrl::OnDestroy() {
    // The cursor counter outlives the window, so a slider destroyed in mid-drag must show the
    // cursor again. This comes before the default handling, while client coordinates can still be
    // converted.
    if (m_bDragging)
        ShowCursorAfterDrag(m_ptDragAnchor);
    m_bDragging = 0;
    Default();
}

// The derived sliders have no paint entry in their message maps, so this handler serves their
// windows too.
void CSliderBackgroundCtrl::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(client, wk::GetSysColor(wk::COLOR_3DFACE));
    Paint(dc, client);
}

// Both disabled cases return before the thumb is drawn, so a disabled slider shows its picture or
// a flat fill without a thumb.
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

// A press beside the thumb moves the value there at once and sends a change; a press on the thumb
// just starts the drag. This slider marks the start of a drag with no message of its own.
void CSliderBackgroundCtrl::OnLButtonDown(UINT, POINT pt) {
    const RECT thumb = GetThumbRect();
    RECT client{};
    GetClientRect(&client);
    // Cleared ahead of the checks, so a refused press leaves no half-started drag behind.
    m_nMoveCount = 0;
    m_bDragging = 0;
    if (!IsWindowEnabled() || !PtInRect(&client, pt))
        return;
    // A flag left set would make OnCaptureChanged skip EndDrag when this drag loses the capture.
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
    // With range 0..100 and a track 200 wide starting at 10, a press at x = 60 gives 50 * 100 /
    // 200 = 25. Presses in the margins fall outside the track, hence the clamp.
    const int value =
        ClampInt(m_nMin + std::int64_t(pt.x - track.left) * Range() / trackWidth, m_nMin, m_nMax);
    // Grabbing the thumb off its centre must not make the value jump, so presses inside it are
    // left out.
    if (!PtInRect(&thumb, pt) && value != m_nPos) {
        if (!m_bDeferredDrag) {
            m_nPos = value;
            // The drag counts from this start, so without the update the first move would jump
            // back to the old value.
            m_nDragStartValue = value;
        }
        // In deferred mode this is sent although the position has not changed.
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
            // Repaints on entering or leaving the thumb, not on each move.
            if (hot != m_bHot) {
                m_bHot = hot;
                Invalidate(FALSE);
                UpdateWindow();
            }
        }
        return;
    }
    ++m_nMoveCount;
    // The cursor goes away with the first move and not at the press, so a click without movement
    // does not hide it.
    if (m_nMoveCount == 1)
        HideCursorForDrag();
    m_bHot = 1;
    const RECT track = GetTrackRect();
    const int trackWidth = std::max<int>(1, track.right - track.left);
    // Kept as a double because one move is often worth less than a unit: with range 100, track 200
    // and factor 0.1, a pixel adds 0.05 and it takes twenty to change the value by one.
    m_dDragAccum += double(pt.x - m_ptDragAnchor.x) * Range() / trackWidth * GetDragFactor();
    PinCursorToAnchor();
    // This is the whole distance since the drag's start value, cut toward zero, not the step made
    // by this one move.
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
        // After the restart delta equals the last one, which would suppress the report. If the
        // position was 95 and the drag reached 105 with a maximum of 100, the step to 100 must
        // still be stored and sent.
        reanchored = c != m_nPos;
    }
    // Deferred mode reports its first move even when it is not yet worth a whole unit.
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

// Losing the capture to another window ends the drag just as releasing the button does. The
// slider's own release merely resets the flag.
void CSliderBackgroundCtrl::OnCaptureChanged(wk::Wnd*) {
    if (!m_bOwnRelease)
        EndDrag();
    m_bOwnRelease = false;
}

// Reached from the button release and from a lost capture; the dragging flag makes a second call
// do nothing.
void CSliderBackgroundCtrl::EndDrag() {
    m_nMoveCount = 0;
    if (!m_bDragging)
        return;
    ReleaseOwnCapture();
    Notify(WM_SLIDER_DRAGEND);
    // Measured after the parent has handled the end of the drag, so that a position set there
    // decides where the cursor reappears.
    const RECT thumb = GetThumbRect();
    ShowCursorAfterDrag(POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
    m_bDragging = 0;
    m_bHot = 1;
    Invalidate(FALSE);
    UpdateWindow();
}

void CSliderBackgroundCtrl::OnMouseLeave() {
    // While the slider holds the capture the drag goes on outside the window, and the thumb stays
    // highlighted.
    if (wk::GetCapture() == m_hWnd)
        return;
    m_bHot = 0;
    Invalidate(FALSE);
    UpdateWindow();
}

// Returns 1 if the state was already right, else the result of EnableWindow. rebuild tells the
// caller that the picture was greyed and must be made anew; the repaint is then left to the
// caller, since painting now would show the grey picture once more.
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

// Overwrites the picture itself, so the old colours cannot be brought back from it. One row is
// read and written down each column, which suits pictures whose colour changes along x alone.
void CSliderBackgroundCtrl::GreyBackground() {
    if (m_imgBackground.IsNull())
        return;
    const int w = m_imgBackground.Width(), h = m_imgBackground.Height();
    for (int x = 0; x < w; ++x) {
        const std::uint32_t p = m_imgBackground.GetPixel(x, 0);
        // Squeezes each channel into 32..159: 0 becomes 32 and 255 becomes 127 + 32 = 159. The
        // mask is needed because the shifted pixel still carries the higher channels.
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
    // Differs from the base in its defaults: the value follows the pointer during the drag, and
    // the thumb is narrower.
    m_bDeferredDrag = 0;
    m_nThumbHalfHeight = wk::ScaleY(3);
    m_nThumbHalfWidth = wk::ScaleX(2);
}

// In contrast to the base, the position is not pulled into the new range here; a following SetPos
// does that.
void CSliderBackgroundCtrlVertTop::SetRange(int a, int b) {
    m_nMin = std::min(a, b);
    m_nMax = std::max(a, b);
    if (m_hWnd)
        Invalidate(TRUE);
}

// Neither repaints nor notifies; the new position shows with the next paint.
void CSliderBackgroundCtrlVertTop::SetPos(int v) {
    m_nPos = std::clamp(v, m_nMin, m_nMax);
    m_dDragAccum = 0;
}

void CSliderBackgroundCtrlVertTop::SetSolidBackground(bool on, COLORREF colour) {
    m_bSolidBackground = on;
    m_clrSolidBackground = colour;
}

// This and the two setters below store opaque colours and take effect at the next paint.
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
    const int inset =
        std::min(m_nThumbHalfHeight + wk::ScaleX(1), (client.right - client.left) / 2);
    return RECT{client.left + inset, client.top, client.right - inset, client.bottom};
}

RECT CSliderBackgroundCtrlVertTop::GetBandThumbRect() const {
    RECT client{};
    GetClientRect(&client);
    const RECT track = GetBandTrackRect();
    if (m_bVertical) {
        const int length = track.bottom - track.top;
        // The minimum lies at the bottom. On a track from 4 to 96, position 25 of 0..100 gives d =
        // 23, and with half height 3 the thumb starts at 96 - 23 - 3 = 70.
        const int d = int(std::int64_t(m_nPos - m_nMin) * length / Range());
        const int top = track.bottom - d - m_nThumbHalfHeight;
        return RECT{client.left, top, client.right - wk::ScaleX(1), top + 2 * m_nThumbHalfHeight};
    }
    const int length = track.right - track.left;
    const int d = int(std::int64_t(m_nPos - m_nMin) * length / Range());
    const int left = track.left + d - m_nThumbHalfWidth;
    return RECT{left, client.top, left + 2 * m_nThumbHalfWidth, client.bottom - wk::ScaleY(1)};
}

// Gives 1 on the thumb and -1 elsewhere, the same values the drag and hover fields hold. The area
// is widened by a scaled pixel at both sides along the axis, to make a thin thumb easier to grab.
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
            // The parent is asked for its colours through a pointer to this local, which holds
            // because SendMessage does not return before the parent is done. A parent that does
            // not answer leaves the button colours set beforehand.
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
        // A picture one pixel across is a mere colour strip and is stretched to the client; others
        // are drawn unscaled from the corner.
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
    // Mark, frame and thumb follow the cover, which would otherwise paint over them. The mark
    // takes the middle half: from 5 to 15 in a client 20 across.
    if (m_bCenterMark) {
        const int w = client.right - client.left, h = client.bottom - client.top;
        if (m_bVertical) {
            const int y = client.top + h / 2;
            dc.FillSolidRect(
                RECT{client.left + w / 4, y, client.left + w * 3 / 4, y + wk::ScaleY(1)}, border);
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

// Starts a drag from the thumb alone; a press elsewhere changes nothing. The parent is told last,
// when the drag's fields are complete, since its handler may read or set the value.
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
        // Movement below three scaled pixels counts as a click. The cursor is not pinned yet, so
        // small moves add up from the press point: 2 across and 1 down are enough. The travel made
        // so far then enters the drag.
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
    // Value units per pixel: a range of 1000 over 200 pixels with factor 1 gives 5.
    const double step = double(Range()) / length * GetDragFactor();
    // Screen y grows downward while the value grows upward, hence the minus for the vertical case.
    if (m_bVertical)
        m_dDragAccum -= dy * step;
    else
        m_dDragAccum += dx * step;
    PinCursorToAnchor();
    std::int64_t v = std::int64_t(m_nDragStartValue) + std::int64_t(m_dDragAccum);
    const int c = ClampInt(v, m_nMin, m_nMax);
    // Start 90, accumulator 15.4 and maximum 100 give v = 105; the excess of 5 is taken off and
    // leaves 10.4. In contrast to the base slider the start value stays as it is.
    if (v != c)
        m_dDragAccum -= double(v - c); // the thumb follows back at once
    const int delta = int(m_dDragAccum);
    // Moves that do not add up to another whole unit cause neither a message nor a repaint.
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
    // The drag part is still set while the parent handles this, and the thumb is measured
    // afterwards for the cursor's return.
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

// ======================================================================================
// CSliderBackgroundCtrlVert

WK_BEGIN_MESSAGE_MAP(CSliderBackgroundCtrlVert, CSliderBackgroundCtrl)
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_LBUTTONDBLCLK()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_MOUSELEAVE()
WK_ON_WM_TIMER()
WK_ON_WM_DESTROY()
WK_END_MESSAGE_MAP()

CSliderBackgroundCtrlVert::CSliderBackgroundCtrlVert() {
    m_bDeferredDrag = 0;
    m_nThumbHalfHeight = wk::ScaleY(3);
    m_nThumbHalfWidth = wk::ScaleX(2);
    // Makes the base's automatic drag factor measure the client's height. Drawing and hit testing
    // go by m_bVertical instead.
    m_bVerticalAxis = true;
}

CSliderBackgroundCtrlVert::~CSliderBackgroundCtrlVert() {
    m_Tip.Destroy();
}

// The two values are left alone; SetValues brings them into the new range.
void CSliderBackgroundCtrlVert::SetRange(int a, int b) {
    m_nMin = std::min(a, b);
    m_nMax = std::max(a, b);
    if (m_hWnd)
        Invalidate(TRUE);
}

// Undoes one turn and no more: on 0..360, 370 becomes 10 and -10 becomes 350. Both ends stay what
// they are, so 360 does not turn into 0.
int CSliderBackgroundCtrlVert::WrapValue(int v) const {
    if (v > m_nMax)
        return m_nMin + v - m_nMax;
    if (v < m_nMin)
        return v + m_nMax - m_nMin;
    return v;
}

// In a cyclic range low may end up above high, which means that the band runs through the end of
// the range. Otherwise high wins: 80 and 50 become 50 and 50. The parent is not told and nothing
// is repainted.
void CSliderBackgroundCtrlVert::SetValues(int low, int high) {
    if (m_bCyclic) {
        // Far outside values are first brought within one turn, so that one wrap lands inside.
        auto wrap = [this](int v) {
            const std::int64_t r = Range();
            std::int64_t w = v;
            // Values inside stay untouched, so the maximum is not folded onto the minimum. The
            // double remainder also handles values below: on 0..360, 800 becomes 80 and -30
            // becomes 330.
            if (w > m_nMax || w < m_nMin)
                w = m_nMin + ((w - m_nMin) % r + r) % r;
            return WrapValue(int(w));
        };
        m_nLow = wrap(low);
        m_nHigh = wrap(high);
        return;
    }
    const int l = std::clamp(low, m_nMin, m_nMax), h = std::clamp(high, m_nMin, m_nMax);
    m_nLow = std::min(l, h);
    m_nHigh = h;
}

void CSliderBackgroundCtrlVert::SetLowHotColor(BYTE r, BYTE g, BYTE b) {
    m_clrLowHot = gfx::Color(255, r, g, b).argb;
}
void CSliderBackgroundCtrlVert::SetHighHotColor(BYTE r, BYTE g, BYTE b) {
    m_clrHighHot = gfx::Color(255, r, g, b).argb;
}
void CSliderBackgroundCtrlVert::SetLowColor(BYTE r, BYTE g, BYTE b) {
    m_clrLow = gfx::Color(255, r, g, b).argb;
}
void CSliderBackgroundCtrlVert::SetHighColor(BYTE r, BYTE g, BYTE b) {
    m_clrHigh = gfx::Color(255, r, g, b).argb;
}
void CSliderBackgroundCtrlVert::SetLowBorderColor(BYTE r, BYTE g, BYTE b) {
    m_clrLowBorder = gfx::Color(255, r, g, b).argb;
}
void CSliderBackgroundCtrlVert::SetHighBorderColor(BYTE r, BYTE g, BYTE b) {
    m_clrHighBorder = gfx::Color(255, r, g, b).argb;
}

int CSliderBackgroundCtrlVert::GetTrackMarginX() const {
    return m_nThumbHalfWidth / 2 + wk::ScaleX(1);
}

int CSliderBackgroundCtrlVert::GetTrackMarginY() const {
    return m_nThumbHalfHeight + wk::ScaleY(1);
}

// Maps a value to the full client length, not the inset drag track, with the minimum at the bottom
// when vertical: 25 of 0..100 in a height of 200 gives 150. It stays a double so that each caller
// rounds for itself.
double CSliderBackgroundCtrlVert::AxisPos(int v) const {
    RECT c{};
    GetClientRect(&c);
    if (m_bVertical)
        return c.bottom - double(std::int64_t(v) - m_nMin) * (c.bottom - c.top) / Range();
    return c.left + double(std::int64_t(v) - m_nMin) * (c.right - c.left) / Range();
}

// The low thumb starts at its value line and reaches toward higher values, while the high thumb
// reaches toward lower ones, so both lie inside the band. With half height 3 and the line at 150
// it covers 144 to 150.
RECT CSliderBackgroundCtrlVert::GetLowThumbRect() const {
    RECT c{};
    GetClientRect(&c);
    const double p = AxisPos(m_nLow);
    if (m_bVertical)
        return RECT{c.left, int(p - 2 * m_nThumbHalfHeight), c.right - wk::ScaleX(1),
                    int(std::lround(p))};
    return RECT{int(p), c.top, int(std::lround(p + 2 * m_nThumbHalfWidth)),
                c.bottom - wk::ScaleY(1)};
}

RECT CSliderBackgroundCtrlVert::GetHighThumbRect() const {
    RECT c{};
    GetClientRect(&c);
    const double p = AxisPos(m_nHigh);
    if (m_bVertical)
        return RECT{c.left, int(p), c.right - wk::ScaleX(1),
                    int(std::lround(p + 2 * m_nThumbHalfHeight))};
    return RECT{int(p - 2 * m_nThumbHalfWidth), c.top, int(std::lround(p)),
                c.bottom - wk::ScaleY(1)};
}

RECT CSliderBackgroundCtrlVert::GetDragTrackRect() const {
    RECT c{};
    GetClientRect(&c);
    if (m_bVertical) {
        const int inset = std::min(GetTrackMarginY(), (c.bottom - c.top) / 2);
        return RECT{c.left, c.top + inset, c.right, c.bottom - inset};
    }
    const int inset = std::min(GetTrackMarginX(), (c.right - c.left) / 2);
    return RECT{c.left + inset, c.top, c.right - inset, c.bottom};
}

// True when the high line lies on the low side of the low line. Horizontally the thumb's width is
// taken off because the high rectangle ends at its line: with thumbs 4 wide, lines at 50 and 80
// give 46 < 76. Equal values do not count as wrapped.
bool CSliderBackgroundCtrlVert::IsWrapped() const {
    const RECT lo = GetLowThumbRect(), hi = GetHighThumbRect();
    if (m_bVertical)
        return hi.top > lo.bottom;
    return hi.left < lo.left - (lo.right - lo.left);
}

// In a cyclic range the first softness is the total and the second tells how it is split: 0.2 and
// 0.25 give 0.15 below and 0.05 above. Otherwise each side has its own share.
void CSliderBackgroundCtrlVert::GetWedgeFractions(double& below, double& above) const {
    if (m_bCyclic) {
        below = (1 - m_dSoftness[1]) * m_dSoftness[0];
        above = m_dSoftness[1] * m_dSoftness[0];
    } else {
        below = m_dSoftness[0];
        above = m_dSoftness[1];
    }
}

int CSliderBackgroundCtrlVert::HitTest(POINT pt) const {
    // The high thumb is tested first and so wins where the two overlap.
    const RECT lo = GetLowThumbRect(), hi = GetHighThumbRect();
    if (PtInRect(&hi, pt))
        return kHigh;
    if (PtInRect(&lo, pt))
        return kLow;
    RECT c{};
    GetClientRect(&c);
    if (!PtInRect(&c, pt))
        return kNone;
    const bool wrapped = IsWrapped();
    // With a vertical high thumb at 50..56 and a low one at 144..150, the band is 56..143. Once
    // wrapped, the band is what lies beyond the two thumbs, and the gap between them belongs to no
    // part.
    const int a = m_bVertical ? pt.y : pt.x;
    if (!wrapped || !m_bCyclic) {
        if (m_bVertical ? (a >= hi.bottom && a < lo.top) : (a >= lo.left && a < hi.left))
            return kBand;
        return kNone;
    }
    if (m_bVertical ? (a < lo.top || a >= hi.bottom) : (a < hi.left || a >= lo.right))
        return kBand;
    return kNone;
}

wk::HCURSOR CSliderBackgroundCtrlVert::CursorFor(int part) const {
    return wk::LoadCursor(part == kBand ? wk::IDC_HAND
                                        : (m_bVertical ? wk::IDC_SIZENS : wk::IDC_SIZEWE));
}

// Shows the soft edges as triangles that run outward from each value line. The clip cuts off what
// passes the client's edge, and the saved state removes that clip again.
void CSliderBackgroundCtrlVert::DrawWedges(gfx::Canvas& dc, const RECT& c, COLORREF) {
    double below = 0, above = 0;
    GetWedgeFractions(below, above);
    const RECT track = GetDragTrackRect();
    const double scale = m_bVertical ? double(c.bottom - c.top) : double(track.right - track.left);
    const double length = m_bVertical ? c.bottom - c.top : c.right - c.left;
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(c);
    dc.SetSmoothing(true);
    dc.SelectBrush(gfx::Brush::Solid(RGB(255, 255, 255)));
    dc.SelectPen(gfx::Pen{gfx::PS_SOLID, 1.0, gfx::Color(m_clrLowBorder)});
    auto wedge = [&](double line, double tip) {
        // A right triangle: one side along the value line across the thumb, the tip at the edge.
        for (int k = 0; k < 2; ++k) {
            double shift = 0;
            // The second pass repeats a triangle whose tip passed an edge, one length further, so
            // its rest enters at the opposite side. In a client 0..200, a line at 190 with its tip
            // at 210 is drawn again from -10 to 10, of which 0 to 10 shows.
            if (k == 1) {
                const double lo = m_bVertical ? c.top : c.left,
                             hi = m_bVertical ? c.bottom : c.right;
                if (tip < lo)
                    shift = length;
                else if (tip > hi)
                    shift = -length;
                else
                    break;
            }
            dc.BeginPath();
            if (m_bVertical) {
                dc.PathMoveTo(c.left, line + shift);
                dc.PathLineTo(c.right - 1, line + shift);
                dc.PathLineTo(c.left, tip + shift);
            } else {
                dc.PathMoveTo(line + shift, c.top);
                dc.PathLineTo(line + shift, c.bottom - 1);
                dc.PathLineTo(tip + shift, c.bottom - 1);
            }
            dc.PathClose();
            dc.EndPath();
            dc.StrokeAndFillPath();
        }
    };
    if (below > 0) {
        const double line = AxisPos(m_nLow);
        wedge(line, m_bVertical ? line + below * scale : line - below * scale);
    }
    if (above > 0) {
        const double line = AxisPos(m_nHigh);
        wedge(line, m_bVertical ? line - above * scale : line + above * scale);
    }
    dc.SetSmoothing(false);
    dc.RestoreDC(saved);
}

void CSliderBackgroundCtrlVert::Paint(gfx::Canvas& dc, const RECT& c) {
    const GradientSliderTheme& theme = g_Theme;
    if (m_imgBackground.IsNull())
        dc.FillSolidRect(c, wk::GetSysColor(wk::COLOR_3DFACE));
    else if ((m_bVertical ? m_imgBackground.Width() : m_imgBackground.Height()) == 1)
        StretchPicture(dc, m_imgBackground, c);
    else
        dc.DrawImage(c.left, c.top, m_imgBackground);

    const COLORREF cover = theme.dark ? theme.background : wk::GetSysColor(wk::COLOR_BACKGROUND);
    const RECT lo = GetLowThumbRect(), hi = GetHighThumbRect();
    // Covers what lies outside the band: two end pieces normally, one middle piece when the band
    // wraps. The wedges come after it, since they lie on the covered part.
    if (!IsWrapped()) {
        if (m_bVertical) {
            dc.FillSolidRect(RECT{c.left, lo.bottom, c.right, c.bottom}, cover);
            dc.FillSolidRect(RECT{c.left, c.top, c.right, hi.top}, cover);
        } else {
            dc.FillSolidRect(RECT{c.left, c.top, lo.left, c.bottom}, cover);
            dc.FillSolidRect(RECT{hi.right, c.top, c.right, c.bottom}, cover);
        }
    } else if (m_bVertical) {
        dc.FillSolidRect(RECT{c.left, lo.bottom, c.right, hi.top}, cover);
    } else {
        dc.FillSolidRect(RECT{hi.right, c.top, lo.left, c.bottom}, cover);
    }
    DrawWedges(dc, c, cover);
    FrameClient(dc, c, theme.dark ? theme.grayText : wk::GetSysColor(wk::COLOR_INACTIVEBORDER));
    FillAndFrameRect(dc, lo, Argb(m_nHotPart == kLow ? m_clrLowHot : m_clrLow),
                     Argb(m_clrLowBorder));
    FillAndFrameRect(dc, hi, Argb(m_nHotPart == kHigh ? m_clrHighHot : m_clrHigh),
                     Argb(m_clrHighBorder));
    bool disabled = !IsWindowEnabled();
    // A horizontal slider also looks disabled when its parent is; a vertical one goes by its own
    // state.
    if (!m_bVertical && GetParent() && !GetParent()->IsWindowEnabled())
        disabled = true;
    // Laid over the finished drawing, thumbs and frame included, so it has to stay the last step.
    if (disabled)
        dc.FillRectArgb(c, gfx::Color::FromCOLORREF(cover, 0xA0));
}

// First settles which part is meant, then starts the drag as long as that part can move.
void CSliderBackgroundCtrlVert::OnLButtonDown(UINT, POINT pt) {
    m_nDragPart = -1;
    m_nMoveCount = 0;
    m_bDragStarted = false;
    const RECT lo = GetLowThumbRect(), hi = GetHighThumbRect();
    const bool onLow = PtInRect(&lo, pt), onHigh = PtInRect(&hi, pt);
    int part;
    // On overlapping thumbs the one grabbed last is taken again. Without one, low is chosen when
    // high sits at the maximum, because a low thumb there can still move down, while high may not
    // pass below low.
    if (onLow && onHigh)
        part = m_nLastGrabbed >= 0 ? m_nLastGrabbed : (m_nHigh == m_nMax ? kLow : kHigh);
    else if (onLow)
        part = kLow;
    else if (onHigh)
        part = kHigh;
    else
        part = HitTest(pt);
    if (!m_bVertical && !m_bCyclic && (part == kLow || part == kHigh)) {
        // Thumbs squeezed against an end can be pulled apart.
        const RECT track = GetDragTrackRect();
        const int trackWidth = std::max<int>(1, track.right - track.left);
        // Half a thumb's width in value units: 4 pixels on a track of 196 with a range of 1000
        // give 10.
        const int s = int(std::lround(double(lo.right - lo.left) * 0.5 / trackWidth * Range()));
        // Negative when the thumbs stand apart, which then fails the test for a big overlap.
        const int overlap = std::min(lo.right, hi.right) - std::max(lo.left, hi.left);
        const bool bigOverlap = overlap > (lo.right - lo.left) / 2;
        // At the left end the low thumb has no room, so the high one is taken, and at the right
        // end the other way round. The second test hangs on an else, so a swap is not undone at
        // once.
        if (part == kLow &&
            ((onLow && onHigh) || (bigOverlap && hi.left <= track.left) || m_nHigh < s))
            part = kHigh;
        else if (part == kHigh &&
                 ((bigOverlap && hi.right >= track.right) || m_nLow > (m_nMax - m_nMin) - s))
            part = kLow;
    }
    // Stored even if the press is refused below, and used for the next press that hits both
    // thumbs.
    if (part == kLow || part == kHigh)
        m_nLastGrabbed = part;
    // A band that already fills the range has nowhere to go.
    if (part == kNone || !IsWindowEnabled() || (part == kBand && CoversWholeRange()))
        return;
    m_bOwnRelease = false;
    SetCapture();
    wk::SetCursor(CursorFor(part));
    m_ptDragAnchor = pt;
    // For the band the high value is the dragged one and low follows: from 20 and 60, a distance
    // of 5 gives 25 and 65.
    m_nDragStartValue = part == kLow ? m_nLow : m_nHigh;
    m_nDragOtherValue = part == kLow ? m_nHigh : m_nLow;
    // The distance from the low thumb's edge lets EndDrag put the cursor back on the same spot of
    // the moved band.
    m_nGrabOffset = m_bVertical ? pt.y - lo.top : pt.x - lo.left;
    m_nDragPart = m_nHotPart = part;
    m_bDragging = 1;
    m_dDragAccum = 0;
    m_nLastDragDelta = 0;
    Invalidate(TRUE);
    Notify(WM_SLIDER_DRAGBEGIN);
}

void CSliderBackgroundCtrlVert::OnMouseMove(UINT, POINT pt) {
    if (m_nDragPart == -1) {
        const int part = HitTest(pt);
        m_nMoveCount = 0;
        const int hot = IsWindowEnabled() ? part : -1;
        if (hot != m_nHotPart) {
            m_nHotPart = hot;
            ShowValueTip(part, true);
            Invalidate(FALSE);
            UpdateWindow();
        }
        if (part != kNone && !(part == kBand && CoversWholeRange()))
            wk::SetCursor(CursorFor(part));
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
    const int part = m_nDragPart;
    if (part == kBand && CoversWholeRange()) {
        PinCursorToAnchor();
        return;
    }
    const RECT track = GetDragTrackRect();
    const int length =
        std::max<int>(1, m_bVertical ? track.bottom - track.top : track.right - track.left);
    const int range = Range();
    // Upward travel makes the accumulator grow, and so does travel to the left. The lambda D turns
    // the sign for the horizontal case: 10 pixels to the right, with range 100 and length 200,
    // give -5 here and a distance of 5.
    m_dDragAccum -= double(m_bVertical ? dy : dx) * range / length * GetDragFactor();
    // Keeps the distance below one turn, so that a start value inside the range ends at most one
    // turn outside and WrapValue can bring it back. On a range of 360, 370 becomes 10.
    if (m_bCyclic)
        m_dDragAccum -= std::trunc(m_dDragAccum / range) * range;
    PinCursorToAnchor();
    auto D = [this] { return m_bVertical ? int(m_dDragAccum) : int(-m_dDragAccum); };
    // A correction of the dragged value is fed back so that it follows as soon as the pointer
    // turns back.
    auto feed = [this](int change) {
        if (m_bVertical)
            m_dDragAccum += change;
        else
            m_dDragAccum -= change;
    };
    int delta = D();
    int dragged = m_nDragStartValue + delta, other = m_nDragOtherValue + delta;
    // Only the grabbed thumb's value takes the distance; the other is read fresh from its field.
    // For the band both move.
    int L = part == kLow ? dragged : (part == kHigh ? m_nLow : other);
    int H = part == kLow ? m_nHigh : dragged;
    if (!m_bCyclic) {
        // Softness in value units: 0.1 of a range of 100 keeps the thumb 10 away from the end,
        // leaving room for its wedge.
        const int s0 = int(std::lround(range * m_dSoftness[0]));
        const int s1 = int(std::lround(range * m_dSoftness[1]));
        const bool movingHigh = part == kHigh || part == kBand;
        const bool movingLow = part == kLow || part == kBand;
        const int oldL = L, oldH = H;
        // With maximum 100 and s1 = 10, a high value of 97 is set back to 90. For the band low is
        // shifted by the same -7, which keeps its width.
        if (movingHigh && H + s1 > m_nMax) {
            H = m_nMax - s1;
            if (part == kBand)
                L += H - oldH;
        } else if (movingLow && L - s0 < m_nMin) {
            L = m_nMin + s0;
            if (part == kBand)
                H += L - oldL;
        } else {
            L = std::clamp(L, m_nMin, m_nMax);
            H = std::clamp(H, m_nMin, m_nMax);
            if (part == kBand) {
                const int width = m_nDragStartValue - m_nDragOtherValue;
                if (H != oldH)
                    L = H - width;
                else if (L != oldL)
                    H = L + width;
            }
        }
        // Comes before the thumbs are kept from crossing, so that later correction is not fed
        // back: if high is 50 and low is pulled to 70, the pointer must return by 20 units before
        // low leaves 50. The band gets no feedback either.
        if (part == kLow)
            feed(L - oldL);
        else if (part == kHigh)
            feed(H - oldH);
        if (part == kLow)
            L = std::min(L, m_nHigh);
        else if (part == kHigh)
            H = std::max(H, m_nLow);
    } else {
        // Keeps the gap outside the band at least as wide as both wedges together. The softness
        // must not exceed 1, or the bounds of the clamps below would cross.
        if (part != kBand && m_dSoftness[0] != 0) {
            const int s = int(std::lround(range * m_dSoftness[0]));
            if (part == kLow) {
                const int old = L;
                // Low may lie a turn below high here. With range 360, s = 36 and high at 200, the
                // lowest allowed is 200 + 36 - 360 = -124, which wraps to 236, just 36 above high.
                if (L < m_nHigh)
                    L = std::max(L, m_nHigh + s - range);
                else
                    L = std::clamp(L, m_nHigh + s, m_nHigh + range);
                feed(L - old);
            } else {
                const int old = H;
                // The mirror case: with low at 100, high may rise to 100 + 360 - 36 = 424, which
                // wraps to 64.
                if (H <= m_nLow)
                    H = std::clamp(H, m_nLow - range, m_nLow - s);
                else
                    H = std::min(H, m_nLow + range - s);
                feed(H - old);
            }
            // The feedback may have carried the accumulator past a full turn again.
            m_dDragAccum -= std::trunc(m_dDragAccum / range) * range;
        }
        // Wrapping waits until the limits are applied, since those compare positions that may lie
        // a turn apart.
        L = WrapValue(L);
        H = WrapValue(H);
    }
    // Taken again because the feedback changed the accumulator. A thumb held at its limit then
    // gives the same distance as before and is not reported anew.
    delta = D();
    const bool firstDeferred = m_bDeferredDrag && m_nMoveCount == 1;
    if (delta == m_nLastDragDelta && !firstDeferred)
        return;
    m_nLastDragDelta = delta;
    if (!m_bDeferredDrag)
        SetValues(L, H);
    Notify(WM_SLIDER_CHANGED);
    ShowValueTip(part, false);
    Invalidate(FALSE);
    UpdateWindow();
}

void CSliderBackgroundCtrlVert::OnLButtonUp(UINT, POINT) {
    EndDrag();
}

void CSliderBackgroundCtrlVert::OnCaptureChanged(wk::Wnd*) {
    if (!m_bOwnRelease)
        EndDrag();
    m_bOwnRelease = false;
}

void CSliderBackgroundCtrlVert::EndDrag() {
    m_nMoveCount = 0;
    if (m_nDragPart == -1)
        return;
    ReleaseOwnCapture();
    Notify(WM_SLIDER_DRAGEND);
    RECT c{};
    GetClientRect(&c);
    POINT at{};
    // After a band drag the cursor returns to the grabbed spot. In a cyclic range that spot may
    // lie past an edge and is moved by one client length: with a height of 200, -30 becomes 170.
    if (m_nDragPart == kBand) {
        const RECT lo = GetLowThumbRect();
        if (m_bVertical) {
            at = POINT{(c.left + c.right) / 2, lo.top + m_nGrabOffset};
            if (m_bCyclic && at.y >= c.bottom)
                at.y -= c.bottom - c.top;
            else if (m_bCyclic && at.y < c.top)
                at.y += c.bottom - c.top;
        } else {
            at = POINT{lo.left + m_nGrabOffset, (c.top + c.bottom) / 2};
            if (m_bCyclic && at.x >= c.right)
                at.x -= c.right - c.left;
            else if (m_bCyclic && at.x < c.left)
                at.x += c.right - c.left;
        }
    } else {
        const RECT t = m_nDragPart == kLow ? GetLowThumbRect() : GetHighThumbRect();
        at = POINT{(t.left + t.right) / 2, (t.top + t.bottom) / 2};
    }
    ShowCursorAfterDrag(at);
    m_nDragPart = m_nHotPart = -1;
    m_bDragging = 0;
    m_bDragStarted = false;
    Invalidate(FALSE);
    UpdateWindow();
}

// Opens the band to the whole range and removes the soft edges. The parent gets the reset message
// in place of a change. No capture is taken, so the button release that follows finds no drag to
// end.
void CSliderBackgroundCtrlVert::OnLButtonDblClk(UINT, POINT) {
    if (CoversWholeRange())
        return;
    m_nMoveCount = 0;
    m_dSoftness[0] = 0;
    // In a cyclic range this is the split between the two sides, so 0.5 means even shares.
    m_dSoftness[1] = m_bCyclic ? 0.5 : 0;
    m_nLow = m_nMin;
    m_nHigh = m_nMax;
    Notify(WM_SLIDER_RANGERESET);
    Invalidate(TRUE);
    UpdateWindow();
}

void CSliderBackgroundCtrlVert::OnMouseLeave() {
    if (wk::GetCapture() != m_hWnd) {
        m_nHotPart = -1;
        Invalidate(FALSE);
        UpdateWindow();
    }
    // The tip goes even while the slider holds the capture.
    HideValueTip();
}

void CSliderBackgroundCtrlVert::OnDestroy() {
    // Comes first, because the timer can be stopped only while the window exists.
    HideValueTip();
    m_Tip.Destroy();
    CSliderBackgroundCtrl::OnDestroy();
}

bool CSliderBackgroundCtrlVert::CreateValueTip() {
    if (!m_Tip.Create(this))
        return false;
    m_Tip.SetText("100.0%");
    // Reserves the width of a long reading, so the tip does not change size as the digits change.
    m_Tip.SetMinTextWidth(m_Tip.MeasureText("100.0%"));
    return true;
}

void CSliderBackgroundCtrlVert::SetTipCaption(const std::string& caption) {
    m_strCaption = caption;
    m_Tip.SetMinTextWidth(std::max(m_Tip.MeasureText(caption), m_Tip.MeasureText("100.0%")));
}

// Does nothing until CreateValueTip has succeeded. The band has no single value to show, so it
// hides the tip.
void CSliderBackgroundCtrlVert::ShowValueTip(int part, bool activate) {
    if (!m_Tip.IsCreated())
        return;
    if (part == kNone || part == kBand) {
        HideValueTip();
        return;
    }
    const int value = part == kLow ? m_nLow : m_nHigh;
    char line[64];
    // Values are in tenths: 437 reads as 43.7.
    std::snprintf(line, sizeof line, "%.1f", value * 0.1);
    m_Tip.SetText(std::string(line) + m_strSuffix + "\n" + m_strCaption);
    // Without activate a hidden tip gets its new text but stays hidden; a visible one moves along
    // with the thumb.
    if (activate || m_bTipShown) {
        const RECT t = part == kLow ? GetLowThumbRect() : GetHighThumbRect();
        const SIZE size = m_Tip.GetSize();
        POINT at{t.left - wk::ScaleX(1) - size.cx, (t.top + t.bottom) / 2 - size.cy / 2};
        ClientToScreen(&at);
        m_Tip.ShowAt(at);
        m_bTipShown = true;
    }
    // Restarted at each call, so the next check comes a full interval after the latest change.
    KillTimer(kTipTimerId);
    m_nTipTimer = SetTimer(kTipTimerId, kTipTimerMs);
}

void CSliderBackgroundCtrlVert::HideValueTip() {
    // A timer belongs to its window, so without a window there is nothing to stop.
    if (m_hWnd && m_nTipTimer)
        KillTimer(kTipTimerId);
    m_nTipTimer = 0;
    m_Tip.Hide();
    m_bTipShown = false;
}

// The timer repeats until HideValueTip stops it. The tip stays during a drag or while the pointer
// is over a part; it goes when the pointer is elsewhere or the parent is not visible.
void CSliderBackgroundCtrlVert::OnTimer(UINT_PTR id) {
    if (id != kTipTimerId)
        return;
    wk::Wnd* parent = GetParent();
    if (m_bTipShown && parent && parent->IsWindowVisible()) {
        POINT pt{};
        wk::GetCursorPos(&pt);
        ScreenToClient(&pt);
        const bool dragging = m_nDragPart != -1;
        if (dragging || HitTest(pt) != kNone)
            return;
        HideValueTip();
        m_nHotPart = -1;
        Invalidate(FALSE);
        UpdateWindow();
        return;
    }
    HideValueTip();
}

} // namespace qc::ui
