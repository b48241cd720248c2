/*
 * Turns mouse input into a position and a selection and paints both as a horizontal slider. The
 * geometry methods derive their rectangles from the client size and the current values, so
 * painting and hit testing agree. A press sets drag flags and captures the mouse, moves change the
 * values and notify the parent, and EndDrag clears the flags and sends the closing message on
 * release or lost capture. OnPaint keeps the thumb's area with and without the thumb, and the fade
 * timer mixes those two images between paints.
 */
#include "ui/controls/SliderEx3.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/ColorShades.h"

namespace qc::ui {

namespace {

constexpr COLORREF kFill1 = RGB(127, 201, 250);
constexpr COLORREF kFill2 = RGB(1, 76, 182);
constexpr COLORREF kFill3 = RGB(97, 159, 242);
constexpr COLORREF kGlow1 = RGB(194, 245, 251);
constexpr COLORREF kGlow2 = RGB(88, 180, 240);
constexpr COLORREF kGlow3 = RGB(159, 212, 248);
constexpr COLORREF kThumbLight = RGB(127, 201, 250);
constexpr COLORREF kThumbDark = RGB(1, 76, 182);
constexpr double kDisabledMix = 0.7;

// max(a, min(b, v)): capped at b first, then raised to a (a reversed pair gives a).
int Clamp(std::int64_t v, int a, int b) {
    return int(std::max<std::int64_t>(a, std::min<std::int64_t>(b, v)));
}

// Brings a 64-bit result back into int without wrapping. On the range INT_MIN..INT_MAX with a 260
// pixel channel, x = 5000 maps to about 8 * 10^10, which becomes INT_MAX here.
int Saturate(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// Gives an empty image for an empty rectangle or a failed Create; ShowThumbArea relies on that to
// draw nothing when no part of the thumb is inside the client area.
gfx::Image CopyArea(const gfx::Image& src, const RECT& r) {
    gfx::Image out;
    if (r.right <= r.left || r.bottom <= r.top || !out.Create(r.Width(), r.Height()))
        return {};
    gfx::Canvas dc(out);
    dc.DrawImage(0, 0, src, &r);
    return out;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CSliderEx3, CDragControl)
WK_ON_WM_ERASEBKGND()
WK_ON_WM_PAINT()
WK_ON_WM_DESTROY()
WK_ON_WM_TIMER()
WK_ON_WM_MOUSELEAVE()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_CAPTURECHANGED()
WK_END_MESSAGE_MAP()

CSliderEx3::~CSliderEx3() {
    if (m_hWnd)
        KillTimer(kFadeTimerId);
}

// The timer is stopped before the base class handles the message, and the cleared flag lets a
// later OnPaint start a new fade.
void CSliderEx3::OnDestroy() {
    KillTimer(kFadeTimerId);
    m_bFadeRunning = false;
    CDragControl::OnDestroy();
}

// ---- state ----

int CSliderEx3::ClampToLimit(int v) const {
    // Limited to a reversed selection such as 200..100, any value ends up at the start, 200.
    return m_bLimitToSelection ? Clamp(v, m_nSelStart, m_nSelEnd) : Clamp(v, m_nMin, m_nMax);
}

void CSliderEx3::ClampPos() {
    m_nPos = ClampToLimit(m_nPos);
}

void CSliderEx3::Redraw() {
    Invalidate(TRUE);
    UpdateWindow();
}

void CSliderEx3::SetRange(int a, int b) {
    m_nMin = std::min(a, b);
    m_nMax = std::max(a, b);
    // The selection is cut before ClampPos because the position may be clamped to it. Cutting
    // 0..100 to a new range 200..300 leaves it reversed as 200..100.
    m_nSelStart = std::max(m_nSelStart, m_nMin);
    m_nSelEnd = std::min(m_nSelEnd, m_nMax);
    ClampPos();
    Redraw();
}

void CSliderEx3::SetSelection(int a, int b) {
    m_nSelStart = std::max(std::min(a, b), m_nMin);
    m_nSelEnd = std::min(std::max(a, b), m_nMax);
    ClampPos();
    Redraw();
}

void CSliderEx3::SetPos(int pos) {
    m_nPos = ClampToLimit(pos);
    Redraw();
}

void CSliderEx3::SetLimitToSelection(BOOL limit) {
    m_bLimitToSelection = limit ? 1 : 0;
    ClampPos();
    Redraw();
}

void CSliderEx3::SetFillToPos(BOOL fill) {
    m_bFillToPos = fill ? 1 : 0;
    Redraw();
}

void CSliderEx3::SetChannelHeight(int pixels) {
    m_nChannelHeight = pixels;
    Redraw();
}

void CSliderEx3::SetThumbWidth(int pixels) {
    m_nThumbWidth = pixels;
    Redraw();
}

void CSliderEx3::SetThumbHeight(int pixels) {
    m_nThumbHeight = pixels;
    Redraw();
}

void CSliderEx3::SetMarkersVisible(BOOL visible) {
    m_bMarkersShown = visible ? 1 : 0;
    Redraw();
}

void CSliderEx3::SetEnabled(BOOL enabled) {
    m_bEnabled = enabled ? 1 : 0;
    Redraw();
}

void CSliderEx3::SetSettleNotify(BOOL notify) {
    m_bSettleNotify = notify ? 1 : 0;
    if (!notify)
        m_Settle.Reset(*this);
}

// ---- geometry ----

CSliderEx3::Layout CSliderEx3::GetLayout() const {
    RECT client{};
    GetClientRect(&client);
    Layout l;
    l.width = client.right;
    l.height = client.bottom;
    // Keeps 8 pixels free at either end: the room comes off the width and the shift moves
    // everything right by half of it. A marker reaches 7 pixels to each side of its value, so it
    // still fits with a very narrow thumb.
    l.markerRoom = m_bMarkersShown ? 16 : 0;
    l.shift = m_bMarkersShown ? 8 : 0;
    return l;
}

RECT CSliderEx3::GetChannelRect() const {
    const Layout l = GetLayout();
    RECT r;
    // The channel stops half a thumb short of each end so that the thumb's middle can reach both
    // extremes. A 300 x 30 client with markers, a 24 pixel thumb and a 6 pixel channel gives left
    // 20, right 280, top 12 and bottom 18.
    r.left = m_nThumbWidth / 2 + l.shift;
    r.top = (l.height - m_nChannelHeight + 1) / 2;
    r.right = l.width - l.markerRoom - m_nThumbWidth / 2 + l.shift;
    r.bottom = r.top + m_nChannelHeight;
    return r;
}

int CSliderEx3::ValueToPixel(int value) const {
    const Layout l = GetLayout();
    // The span counts as at least 1, so equal limits do not divide by zero. Value 50 of 0..100 at
    // width 300 gives 260 * 50 / 100 + 12 = 142, and the shift makes it 150.
    const double span = double(std::max<std::int64_t>(1, std::int64_t(m_nMax) - m_nMin));
    const double x = double(l.width - l.markerRoom - m_nThumbWidth) *
                         double(std::int64_t(value) - m_nMin) / span +
                     m_nThumbWidth / 2;
    return Saturate(std::int64_t(std::trunc(x))) + l.shift;
}

int CSliderEx3::ValueFromPixel(int x) const {
    const RECT channel = GetChannelRect();
    const std::int64_t width = std::int64_t(channel.right) - channel.left;
    // A client narrower than the thumb plus the marker room leaves no channel to divide by, so
    // every x then means the minimum.
    if (width <= 0)
        return m_nMin;
    const std::int64_t span = std::max<std::int64_t>(1, std::int64_t(m_nMax) - m_nMin);
    // Rounds toward zero and so is no exact inverse of ValueToPixel: on 0..100 value 1 lies at x =
    // 22, yet 22 gives 2 * 100 / 260 = 0 and only 23 gives 1. An x beyond the channel gives a
    // value outside the range, so callers clamp.
    return Saturate(m_nMin + (std::int64_t(x) - channel.left) * span / width);
}

RECT CSliderEx3::GetThumbRect() const {
    const Layout l = GetLayout();
    const double span = double(std::max<std::int64_t>(1, std::int64_t(m_nMax) - m_nMin));
    const double left = double(l.width - l.markerRoom - m_nThumbWidth) *
                        double(std::int64_t(m_nPos) - m_nMin) / span;
    RECT r;
    r.left = Saturate(std::int64_t(std::trunc(left))) + l.shift;
    r.right = r.left + m_nThumbWidth;
    const int middle = (l.height - m_nThumbHeight + 1) / 2;
    // One row is added above and below the set height: height 8 in 30 rows gives middle 11 and
    // covers rows 10 to 19.
    r.top = middle - 1;
    r.bottom = middle + 1 + m_nThumbHeight;
    return r;
}

RECT CSliderEx3::GetSpanRect() const {
    const RECT channel = GetChannelRect();
    RECT r = channel;
    if (m_bFillToPos) {
        r.left = ValueToPixel(m_nMin);
        r.right = ValueToPixel(m_nPos);
    } else {
        // A reversed selection makes right smaller than left; DrawSpan then paints nothing.
        r.left = ValueToPixel(m_nSelStart);
        r.right = ValueToPixel(m_nSelEnd);
    }
    return r;
}

RECT CSliderEx3::GetStartMarkerRect() const {
    const RECT span = GetSpanRect();
    const int top = GetChannelRect().top;
    return RECT{span.left - 7, top - 7, span.left + 7, top};
}

RECT CSliderEx3::GetEndMarkerRect() const {
    const RECT span = GetSpanRect();
    const int top = GetChannelRect().top;
    return RECT{span.right - 7, top - 7, span.right + 7, top};
}

bool CSliderEx3::OverThumbOrChannel(POINT pt) const {
    const RECT channel = GetChannelRect();
    const RECT thumb = GetThumbRect();
    return PtInRect(&channel, pt) || PtInRect(&thumb, pt);
}

bool CSliderEx3::OverMovableMarker(POINT pt) const {
    if (!m_bMarkersShown || !m_bMarkersMovable)
        return false;
    const RECT start = GetStartMarkerRect();
    const RECT end = GetEndMarkerRect();
    return PtInRect(&start, pt) || PtInRect(&end, pt);
}

bool CSliderEx3::CursorIn(const RECT& r) const {
    POINT pt{};
    wk::GetCursorPos(&pt);
    ScreenToClient(&pt);
    return PtInRect(&r, pt) != FALSE;
}

// ---- mouse ----

void CSliderEx3::MoveThumbTo(POINT pt) {
    TakeDraggedValue(ClampToLimit(ValueFromPixel(pt.x)));
}

void CSliderEx3::OnLButtonDown(UINT, POINT pt) {
    // Thumb and channel are tried first, so the thumb wins where it overlaps a marker's hit area.
    // A disabled slider falls through to the markers, which can still be dragged.
    if (m_bEnabled && OverThumbOrChannel(pt)) {
        wk::SetCursor(m_hCursor);
        SetCapture();
        m_bDraggingThumb = 1;
        m_bPressed = 1;
        MoveThumbTo(pt);
        Invalidate();
    } else if (m_bMarkersShown && m_bMarkersMovable) {
        const RECT start = GetStartMarkerRect();
        const RECT end = GetEndMarkerRect();
        // Markers that lie close together can both be hit by one press. Both flags are then set,
        // the capture is taken once, and OnMouseMove settles which marker moves.
        if (PtInRect(&start, pt)) {
            if (!m_bDraggingEnd) {
                SetCapture();
                wk::SetCursor(m_hCursor);
            }
            m_bDraggingStart = 1;
        }
        if (PtInRect(&end, pt)) {
            if (!m_bDraggingStart) {
                SetCapture();
                wk::SetCursor(m_hCursor);
            }
            m_bDraggingEnd = 1;
        }
        Invalidate();
    }
    Default();
}

void CSliderEx3::OnMouseMove(UINT, POINT pt) {
    if (!m_bDraggingThumb && !m_bDraggingStart && !m_bDraggingEnd) {
        if ((m_bEnabled && OverThumbOrChannel(pt)) || OverMovableMarker(pt))
            wk::SetCursor(m_hCursor);
    } else {
        m_bPressed = 1;
        wk::SetCursor(m_hCursor);
        if (m_bDraggingThumb)
            MoveThumbTo(pt);
        // Clamped to the range and not to the selection, since a marker drag may widen the
        // selection.
        const int under = Clamp(ValueFromPixel(pt.x), m_nMin, m_nMax);
        // Carries the position along when a marker passes it. The parent hears of this as a final
        // position, not as a change during a drag.
        auto pushPos = [this] {
            const int before = m_nPos;
            ClampPos();
            if (m_nPos != before) {
                m_bChanged = 1;
                NotifyControlParent(*this, WM_CONTROL_FINAL);
            }
        };
        if (m_bDraggingStart) {
            const int n = std::min(m_nSelEnd, under);
            // With both flags set, only a move to the left of the start picks the start marker,
            // and only a move to the right of the end picks the end marker. For 50..52, a pointer
            // at 38 moves the start and clears the end flag, 69 does the reverse, and 51 leaves
            // both undecided.
            if (n < m_nSelStart || (n > m_nSelStart && !m_bDraggingEnd)) {
                m_bDraggingEnd = 0;
                m_nSelStart = n;
                NotifyControlParent(*this, WM_CONTROL_SEL_START);
            }
            pushPos();
        }
        if (m_bDraggingEnd) {
            const int n = std::max(m_nSelStart, under);
            if (n > m_nSelEnd || (n < m_nSelEnd && !m_bDraggingStart)) {
                m_bDraggingStart = 0;
                m_nSelEnd = n;
                NotifyControlParent(*this, WM_CONTROL_SEL_END);
            }
            pushPos();
        }
    }
    RECT client{};
    GetClientRect(&client);
    // The capture delivers moves from outside the window too, so hovering is worked out from the
    // client rectangle.
    const int inside = PtInRect(&client, pt) ? 1 : 0;
    if (inside != m_bHover) {
        m_bHover = inside;
        Redraw();
        if (inside)
            wk::TrackMouseEvent(m_hWnd, wk::TME_LEAVE);
    } else {
        // Repaints on moves without a hover change as well, because DrawThumb and DrawMarkers read
        // the cursor position while painting to choose their highlight.
        Invalidate(TRUE);
    }
    Default();
}

void CSliderEx3::EndDrag(bool buttonUp) {
    if (!m_bDraggingThumb && !m_bDraggingStart && !m_bDraggingEnd)
        return;
    const bool thumb = m_bDraggingThumb != 0;
    const bool marker = m_bDraggingStart || m_bDraggingEnd;
    m_Settle.Stop(*this);
    // The flags are cleared before ReleaseCapture, which itself triggers OnCaptureChanged. The
    // nested EndDrag(false) then returns at its first check, so the parent gets the closing
    // message once. The kind of drag is saved above for the same reason.
    m_bDraggingThumb = m_bDraggingStart = m_bDraggingEnd = 0;
    m_bChanged = 0;
    m_bPressed = 0;
    if (buttonUp) {
        wk::ReleaseCapture();
        wk::SetCursor(m_hCursor);
    }
    if (thumb)
        NotifyControlParent(*this, WM_CONTROL_FINAL);
    if (marker)
        NotifyControlParent(*this, WM_CONTROL_MARKERS_DONE);
    if (buttonUp)
        Invalidate();
}

void CSliderEx3::OnLButtonUp(UINT, POINT) {
    EndDrag(true);
    Default();
}

void CSliderEx3::OnCaptureChanged(wk::Wnd* other) {
    // The capture went elsewhere (or the toolkit took it away): the drag ends as at a release.
    if (!other || other->m_hWnd != m_hWnd)
        EndDrag(false);
    Default();
}

void CSliderEx3::OnMouseLeave() {
    m_bHover = 0;
    Redraw();
}

void CSliderEx3::OnTimer(UINT_PTR id) {
    if (id == CSettleCountdown::kTimerId) {
        // The countdown reports a rest of the mouse; the position is announced as final while the
        // thumb is still held, and the drag goes on.
        if (m_Settle.OnTick(*this) && m_bDraggingThumb)
            NotifyControlParent(*this, WM_CONTROL_FINAL);
        return;
    }
    if (id == kFadeTimerId) {
        const int target = m_bThumbShown ? kFadeSteps : 0;
        // Moves one step toward the target per tick. If the target flips halfway, the running
        // timer simply turns back from the current level.
        m_nFadeLevel += target > m_nFadeLevel ? 1 : target < m_nFadeLevel ? -1 : 0;
        if (m_nFadeLevel == target) {
            KillTimer(kFadeTimerId);
            m_bFadeRunning = false;
        }
        // Draws straight to the window from the two kept images, so a fade step needs no full
        // repaint.
        wk::ClientCanvas dc(this);
        ShowThumbArea(dc);
        return;
    }
    Default();
}

// ---- painting ----

void CSliderEx3::DrawChannel(gfx::Canvas& dc) const {
    const RECT c = GetChannelRect();
    const COLORREF shadow = wk::GetSysColor(wk::COLOR_BTNSHADOW);
    const COLORREF light = Lighten(50, shadow);
    // The upper half of the outline is dark and the lower half light, which makes the channel look
    // sunken. The inside is left as background.
    const int h = (c.bottom - c.top) / 2;
    DrawLineBy(dc, c.left, c.top + h, 0, -h, shadow);
    DrawLineBy(dc, c.left, c.top, c.right - c.left, 0, shadow);
    DrawLineBy(dc, c.right - 1, c.top, 0, h + 1, shadow);
    DrawLineBy(dc, c.left, c.top + h + 1, 0, h, light);
    DrawLineBy(dc, c.left, c.bottom - 1, c.right - c.left, 0, light);
    DrawLineBy(dc, c.right - 1, c.bottom - 1, 0, -h, light);
}

void CSliderEx3::DrawSpan(gfx::Canvas& dc) const {
    const RECT s = GetSpanRect();
    auto shade = [this](COLORREF c) {
        return m_bEnabled ? c : Blend(c, kDisabledGrey, kDisabledMix);
    };
    const COLORREF rows[3] = {shade(kFill1), shade(kFill2), shade(kFill3)};
    const COLORREF glows[3] = {shade(kGlow1), shade(kGlow2), shade(kGlow3)};
    // The fill stays one pixel inside each end of the span, and a span of two pixels or less shows
    // nothing.
    const int e = s.right - s.left - 2;
    if (e <= 0)
        return;
    for (int i = 0; i < 3; ++i)
        DrawLineBy(dc, s.left + 1, s.top + 2 + i, e, 0, rows[i]);
    // The last 16 pixels, or the whole fill if it is shorter, run from the row colour to its glow
    // at the right end. For a span of 72..228 that is x = 211 to 226.
    const int g = std::min(e, 16);
    for (int i = 0; i < 3; ++i)
        FillHorizontalGradient(dc, RECT{s.right - g - 1, s.top + 2 + i, s.right - 1, s.top + 3 + i},
                               rows[i], glows[i]);
}

void CSliderEx3::DrawMarkers(gfx::Canvas& dc) const {
    const RECT s = GetSpanRect();
    const RECT channel = GetChannelRect();
    const COLORREF shadow = wk::GetSysColor(wk::COLOR_BTNSHADOW);
    COLORREF startColor = Darken(80, shadow);
    COLORREF endColor = startColor;
    if (m_bMarkersMovable) {
        if (m_bDraggingStart || CursorIn(GetStartMarkerRect()))
            startColor = Darken(60, shadow);
        if (m_bDraggingEnd || CursorIn(GetEndMarkerRect()))
            endColor = Darken(60, shadow);
    } else {
        startColor = Blend(startColor, kDisabledGrey, kDisabledMix);
        endColor = Blend(endColor, kDisabledGrey, kDisabledMix);
    }
    const int left = s.left;
    const int right = s.right - 1;
    DrawLineBy(dc, left, channel.bottom, 0, 4, startColor);
    DrawLineBy(dc, right, channel.bottom, 0, 4, startColor);
    auto triangle = [&dc, &channel](int x, COLORREF color) {
        for (int k = 7; k >= 0; --k) {
            // The tip climbs one row per pass while the arms get one shorter, so the top edge
            // stays at channel.top - 8. The nested triangles shrink from 15 pixels wide to 1 and
            // get lighter inward.
            const int y = channel.top - 1 - (7 - k);
            DrawLineBy(dc, x, y, -k, -k, color);
            DrawLineBy(dc, x, y, k, -k, color);
            DrawLineBy(dc, x - k, y - k, 2 * k + 1, 0, color);
            color = Lighten(20, color);
        }
    };
    triangle(left, startColor);
    triangle(right, endColor);
}

void CSliderEx3::DrawThumb(gfx::Canvas& dc, const RECT& t) const {
    COLORREF light = kThumbLight;
    COLORREF dark = kThumbDark;
    if (!m_bEnabled) {
        light = Blend(light, kDisabledGrey, kDisabledMix);
        dark = Blend(dark, kDisabledGrey, kDisabledMix);
    } else if (m_bPressed) {
        light = Darken(40, light);
        dark = Darken(40, dark);
    } else if (CursorIn(t)) {
        light = Lighten(40, light);
        dark = Lighten(40, dark);
    }
    const int width = t.right - t.left;
    // Dark edges and a plain light middle third: a 24 pixel thumb changes at 8 and 16.
    const int third = t.left + width / 3;
    const int twoThirds = t.left + 2 * width / 3;
    FillHorizontalGradient(dc, RECT{t.left, t.top, third, t.bottom}, dark, light);
    dc.FillSolidRect(RECT{third, t.top, twoThirds, t.bottom}, light);
    FillHorizontalGradient(dc, RECT{twoThirds, t.top, t.right, t.bottom}, light, dark);
    dc.FrameRect(t, gfx::Brush::Solid(dark));
}

void CSliderEx3::ShowThumbArea(gfx::Canvas& dc) const {
    if (m_Under.IsNull())
        return;
    // The bare area goes down first, which wipes the previous fade step; the thumb image is then
    // mixed over it, at level 5 with alpha 127.
    dc.DrawImage(m_rcFade.left, m_rcFade.top, m_Under);
    if (m_nFadeLevel > 0)
        dc.DrawImage(m_rcFade.left, m_rcFade.top, m_WithThumb, nullptr, true,
                     BYTE(255 * m_nFadeLevel / kFadeSteps));
}

void CSliderEx3::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    // OnEraseBkgnd draws nothing, so the background has to be laid down here before the rest.
    FillParentBackground(*this, dc, client);
    DrawChannel(dc);
    DrawSpan(dc);
    if (m_bMarkersShown)
        DrawMarkers(dc);

    // The thumb goes into its own layer so that it can fade in and out over what lies under it.
    const RECT thumb = GetThumbRect();
    IntersectRect(&m_rcFade, &thumb, &client);
    // The order matters: this copy must be taken before DrawThumb and the next one after it.
    // ShowThumbArea then replaces the fully drawn thumb with the mix for the current level.
    m_Under = CopyArea(dc.Target(), m_rcFade);
    DrawThumb(dc, thumb);
    m_WithThumb = CopyArea(dc.Target(), m_rcFade);

    // When the slider is filled to the position, the thumb shows only while hovered or pressed;
    // otherwise it stays visible. A change sets the new target and starts the timer only if none
    // is running.
    const bool visible = m_bHover || m_bPressed || !m_bFillToPos;
    if (visible != (m_bThumbShown != 0)) {
        m_bThumbShown = visible ? 1 : 0;
        if (!m_bFadeRunning) {
            SetTimer(kFadeTimerId, kFadeStepMs);
            m_bFadeRunning = true;
        }
    }
    ShowThumbArea(dc);
}

} // namespace qc::ui
