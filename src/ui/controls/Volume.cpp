/*
 * Draws a wedge-shaped level slider and turns pixels into values in a range, and values back into
 * pixels. A press inside the track takes the capture and starts a drag; from then on moves set the
 * level wherever the pointer goes, until the release or the loss of the capture. Values reach
 * TakeDraggedValue of the base class already clamped, while the end of a drag or a rest during it
 * goes to the parent as WM_CONTROL_FINAL. The setters change state and invalidate, leaving the
 * drawing to OnPaint.
 */
#include "ui/controls/Volume.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/ColorShades.h"

namespace qc::ui {

namespace {

constexpr double kDisabledMix = 0.7;

} // namespace

WK_BEGIN_MESSAGE_MAP(CVolume, CDragControl)
WK_ON_WM_PAINT()
WK_ON_WM_TIMER()
WK_ON_WM_MOUSELEAVE()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_CAPTURECHANGED()
WK_END_MESSAGE_MAP()

void CVolume::SetRange(int a, int b) {
    m_nMin = std::min(a, b);
    m_nMax = std::max(a, b);
    m_nPos = std::max(m_nMin, std::min(m_nMax, m_nPos));
    Invalidate(TRUE);
}

void CVolume::SetPos(int pos) {
    m_nPos = std::max(m_nMin, std::min(m_nMax, pos));
    Invalidate(TRUE);
}

void CVolume::SetTrackHeight(int pixels) {
    m_nTrackHeight = pixels;
    Invalidate(TRUE);
}

void CVolume::SetLevelColor(COLORREF color) {
    m_clrLevel = color;
    Invalidate(TRUE);
}

void CVolume::SetEnabled(BOOL enabled) {
    m_bEnabled = enabled ? 1 : 0;
    Invalidate(TRUE);
}

RECT CVolume::GetTrackRect() const {
    RECT client{};
    GetClientRect(&client);
    // Centres the track vertically, an odd spare pixel going above it: 20 rows and a height of 6
    // give (20 - 6 + 1) / 2 = 7, so the track covers rows 7 to 12.
    const int top = (client.bottom - m_nTrackHeight + 1) / 2;
    return RECT{0, top, client.right, top + m_nTrackHeight};
}

int CVolume::GetLevelX() const {
    RECT client{};
    GetClientRect(&client);
    // The difference is taken in 64 bits because INT_MIN to INT_MAX does not fit an int; the lower
    // bound of 1 keeps an empty range from dividing by zero.
    const std::int64_t span = std::max<std::int64_t>(1, std::int64_t(m_nMax) - m_nMin);
    return int(client.right * (std::int64_t(m_nPos) - m_nMin) / span);
}

int CVolume::ValueFromPixel(int x) const {
    RECT client{};
    GetClientRect(&client);
    // The last column of pixels is the top of the range: a click at the right end gives the
    // maximum (with the width as divisor no pixel inside the control would reach it).
    const std::int64_t last = std::int64_t(client.right) - 1;
    // A control 0 or 1 pixel wide has no distance to divide by.
    if (last <= 0)
        return m_nMin;
    const std::int64_t span = std::max<std::int64_t>(1, std::int64_t(m_nMax) - m_nMin);
    // During a drag x can be negative or beyond the width, so the result may leave the range and
    // is cut here just to what an int holds. At width 100 and range 0 to 100, x = 33 gives 33 *
    // 100 / 99 = 33.
    return int(std::clamp<std::int64_t>(m_nMin + std::int64_t(x) * span / last, INT_MIN, INT_MAX));
}

void CVolume::TrackTo(POINT pt) {
    TakeDraggedValue(std::max(m_nMin, std::min(m_nMax, ValueFromPixel(pt.x))));
}

void CVolume::OnLButtonDown(UINT, POINT pt) {
    const RECT track = GetTrackRect();
    // The track is tested at the press but not during a drag, which may wander off it.
    if (m_bEnabled && PtInRect(&track, pt)) {
        SetCapture();
        m_bDragging = 1;
        wk::SetCursor(m_hCursor);
        TrackTo(pt);
        Invalidate(TRUE);
    }
    Default();
}

void CVolume::OnMouseMove(UINT, POINT pt) {
    if (m_bDragging) {
        wk::SetCursor(m_hCursor);
        TrackTo(pt);
    } else {
        const RECT track = GetTrackRect();
        if (m_bEnabled && PtInRect(&track, pt))
            wk::SetCursor(m_hCursor);
    }
    Invalidate(TRUE);
    Default();
}

void CVolume::OnLButtonUp(UINT, POINT) {
    if (m_bDragging) {
        m_Settle.Stop(*this);
        // Cleared before the capture is released, so that OnCaptureChanged finds no drag and does
        // not notify the parent a second time.
        m_bDragging = 0;
        wk::ReleaseCapture();
        wk::SetCursor(m_hCursor);
        NotifyControlParent(*this, WM_CONTROL_FINAL);
        m_bChanged = 0;
        Invalidate(TRUE);
    }
    Default();
}

void CVolume::OnCaptureChanged(wk::Wnd* other) {
    // The capture went elsewhere (or the toolkit took it away): the drag ends as at a release.
    if (m_bDragging && (!other || other->m_hWnd != m_hWnd)) {
        m_bDragging = 0;
        m_Settle.Stop(*this);
        m_bChanged = 0;
        NotifyControlParent(*this, WM_CONTROL_FINAL);
    }
    Default();
}

void CVolume::OnTimer(UINT_PTR id) {
    if (id != CSettleCountdown::kTimerId) {
        Default();
        return;
    }
    // A rest reports the level but leaves the drag running, so the later release sends
    // WM_CONTROL_FINAL again.
    if (m_Settle.OnTick(*this) && m_bDragging)
        NotifyControlParent(*this, WM_CONTROL_FINAL);
}

void CVolume::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    const COLORREF background = FillParentBackground(*this, dc, client);
    const int w = client.right;
    const int h = client.bottom;
    auto shade = [this](COLORREF c) {
        return m_bEnabled ? c : Blend(c, kDisabledGrey, kDisabledMix);
    };
    const RECT track = GetTrackRect();
    const int bottom = track.bottom;

    const COLORREF shadow = shade(wk::GetSysColor(wk::COLOR_BTNSHADOW));
    dc.SelectPen(gfx::Pen::Solid(shadow));
    dc.SelectBrush(gfx::Brush::Solid(shadow));
    const POINT wedge[3] = {{0, bottom}, {w, bottom}, {w, track.top}};
    dc.Polygon(wedge, 3);

    if (w > 0) {
        const int x = GetLevelX();
        // Keeps the filled part on the slope of the background wedge: with a height of 6 and x at
        // half the width, the tip is 3 pixels above the bottom.
        const int y = bottom - m_nTrackHeight * x / w;
        const COLORREF level = shade(m_clrLevel);
        dc.SelectPen(gfx::Pen::Solid(level));
        dc.SelectBrush(gfx::Brush::Solid(level));
        const POINT filled[3] = {{0, bottom}, {x, bottom}, {x, y}};
        dc.Polygon(filled, 3);
        const COLORREF light = shade(Lighten(50, m_clrLevel));
        const COLORREF dark = shade(Darken(50, m_clrLevel));
        const COLORREF mix = Blend(light, m_clrLevel, 0.3);
        DrawLineBy(dc, 1, bottom, x - 1, y - bottom + 1, mix);
        DrawLineBy(dc, 0, bottom, x, y - bottom, light);
        DrawLineBy(dc, 3, bottom, x - 3, 0, dark);
    }

    // Gaps of the background colour every 4 pixels cut the wedges into bars.
    const int t = (h - m_nTrackHeight + 1) / 2;
    // Reaches two rows below the track, because the outlines and edge lines are drawn on row
    // bottom, just outside it.
    const int b = t + m_nTrackHeight + 2;
    dc.FillSolidRect(RECT{-4, t, 4, b}, background);
    for (int c = 4; c <= w; c += 4)
        dc.FillSolidRect(RECT{c, t, c + 1, b}, background);
}

} // namespace qc::ui
