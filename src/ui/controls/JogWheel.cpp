/*
 * Draws two small controls and turns a mouse drag into a stream of relative changes. In
 * CWheelControl a press captures the mouse, hides the cursor and stores the start point. Moves are
 * measured from that point and reported through the event hub, then the cursor goes back there, so
 * a screen edge cannot stop the drag. Release and loss of capture both finish in OnCaptureChanged,
 * which shows the cursor again. CGradientLine stores colour stops and works out their positions at
 * each paint.
 */
#include "ui/controls/JogWheel.h"

#include <cmath>

#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/GradientSlider.h"

namespace qc::ui {

// ======================================================================================
// CWheelControl

WK_BEGIN_MESSAGE_MAP(CWheelControl, wk::Wnd)
WK_ON_WM_ERASEBKGND()
WK_ON_WM_PAINT()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_CAPTURECHANGED()
WK_END_MESSAGE_MAP()

CWheelControl::~CWheelControl() {
    // The display count outlives the wheel, so a wheel destroyed in mid-drag has to raise it again
    // or the pointer stays hidden.
    if (m_bCursorHidden)
        while (wk::ShowCursor(TRUE) < 0) {
        }
}

BOOL CWheelControl::SubclassWindow(wk::HWND placeholder) {
    return ReplaceWindow(placeholder, "CWheelControl");
}

void CWheelControl::OnLButtonDown(UINT, POINT pt) {
    SetCapture();
    if (!m_bCursorHidden) {
        m_bCursorHidden = true;
        // ShowCursor changes a counter, and the pointer is visible while it is 0 or more: from 0,
        // one call gives -1 and the loop ends. The cap ends the loop if the count never turns
        // negative.
        for (int i = 0; i < 10000 && wk::ShowCursor(FALSE) >= 0; ++i) {
        }
    }
    m_ptStart = pt;
    m_ptStartScreen = pt;
    ClientToScreen(&m_ptStartScreen);
    m_bDragging = true;
    m_dPendingDelta = 0;
    m_bChangeStarted = false;
    m_bIgnoreNextMove = false;
}

// Measures from the start point, not from the last move, so the cursor must go back after each
// move or the same pixels would count again. Ten pixels to the right give d = 0.1: the stripes
// shift by 0.1 and the record carries 0.001.
void CWheelControl::Apply(int x) {
    const double d = (x - m_ptStart.x) * 0.01;
    if (std::fabs(d) <= 0.0000000001)
        return;
    m_dStripeOffset += d;
    m_dPendingDelta += d * 0.01;
    JogWheelDelta record{this, m_dPendingDelta};
    SendColorPageEvent(m_pSignal, &record, kJogWheelDelta);
    m_dPendingDelta = 0;
}

void CWheelControl::PutCursorBack() {
    wk::SetCursorPos(m_ptStartScreen.x, m_ptStartScreen.y);
}

void CWheelControl::OnMouseMove(UINT, POINT pt) {
    if (!m_bDragging || m_bIgnoreNextMove) {
        m_bIgnoreNextMove = false;
        return;
    }
    if (pt.x == m_ptStart.x && pt.y == m_ptStart.y)
        return; // the move putting the cursor back causes, or none at all
    // Only a press clears this flag, so a drag of many moves announces its start once.
    if (!m_bChangeStarted) {
        m_bChangeStarted = true;
        SendColorPageEvent(m_pSignal, this, kWheelChangeStarted);
    }
    Apply(pt.x);
    Invalidate(FALSE);
    PutCursorBack();
}

void CWheelControl::OnLButtonUp(UINT, POINT pt) {
    if (!m_bDragging)
        return;
    if (pt.x != m_ptStart.x)
        Apply(pt.x);
    // Releasing the capture triggers the capture-changed message, which ends the drag. If the
    // capture is already elsewhere, no such message will come and the handler is called directly.
    if (wk::GetCapture() == m_hWnd)
        wk::ReleaseCapture();
    else
        OnCaptureChanged(nullptr);
}

void CWheelControl::OnCaptureChanged(wk::Wnd*) {
    if (!m_bDragging)
        return;
    // Cleared first, so that the move PutCursorBack causes, or a second call, finds no drag to act
    // on.
    m_bDragging = false;
    PutCursorBack();
    if (m_bCursorHidden) {
        m_bCursorHidden = false;
        for (int i = 0; i < 10000 && wk::ShowCursor(TRUE) < 0; ++i) {
        }
    }
    Invalidate(FALSE);
}

void CWheelControl::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT c{};
    GetClientRect(&c);
    const GradientSliderTheme& theme = GetGradientSliderTheme();
    const COLORREF bg = theme.dark ? theme.background : wk::GetSysColor(wk::COLOR_BACKGROUND);
    // OnEraseBkgnd paints nothing, so the whole client area is filled here, including the 2-pixel
    // margin.
    dc.FillSolidRect(c, bg);
    const int w = c.right - c.left;
    if (w <= 4 || c.bottom - c.top <= 4)
        return;
    // Stripes of 3 px every 6 px, shifted by the offset (whole pixels of it, the fraction as
    // coverage of the edge pixels).
    RECT inner{c.left + 2, c.top + 2, c.right - 2, c.bottom - 2};
    gfx::Image& target = dc.Target();
    const POINT org = dc.GetViewportOrg();
    for (int x = inner.left; x < inner.right; ++x) {
        double cover = 0;
        // Four samples per pixel give stripe edges in quarter steps. With an offset of 0.5, pixel
        // 0 samples -0.375, -0.125, 0.125 and 0.375; the last two fall in a stripe, so cover is
        // 0.5.
        for (int k = 0; k < 4; ++k) {
            const double sx = x + (k + 0.5) / 4 - m_dStripeOffset;
            // fmod keeps the sign of its input, hence the second round: -0.375 becomes 5.625,
            // which lies in the gap.
            const double m = std::fmod(std::fmod(sx, 6.0) + 6.0, 6.0);
            cover += m < 3 ? 0.25 : 0;
        }
        // The cylinder look: the stripes fade into the background at both ends.
        const double t = double(x - c.left) / std::max(1, w);
        // In a wheel 160 pixels wide, column 80 has t = 0.5 and full strength, and column 40 has t
        // = 0.25 and about 0.44.
        double fade;
        if (t < 0.05 || t > 0.95)
            fade = 0;
        else if (t < 0.5)
            fade = (t - 0.05) / 0.45;
        else
            fade = (0.95 - t) / 0.45;
        const double a = cover * fade;
        auto mix = [a](int from, int to) { return int(std::lround(from + (to - from) * a)); };
        const COLORREF px =
            RGB(mix(GetRValue(bg), 164), mix(GetGValue(bg), 164), mix(GetBValue(bg), 164));
        for (int y = inner.top; y < inner.bottom; ++y) {
            // Pixels go straight into the target image, so the viewport origin is added and the
            // bounds are checked by hand.
            const int tx = x + org.x, ty = y + org.y;
            if (tx >= 0 && ty >= 0 && tx < target.Width() && ty < target.Height())
                target.SetPixel(tx, ty,
                                0xFF000000u | (GetRValue(px) << 16) | (GetGValue(px) << 8) |
                                    GetBValue(px));
        }
    }
    if (!IsWindowEnabled())
        dc.FillRectArgb(RECT{inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1},
                        gfx::Color::FromCOLORREF(bg, 0x70));
}

// ======================================================================================
// CGradientLine

WK_BEGIN_MESSAGE_MAP(CGradientLine, wk::Wnd)
WK_ON_WM_ERASEBKGND()
WK_ON_WM_PAINT()
WK_END_MESSAGE_MAP()

BOOL CGradientLine::SubclassWindow(wk::HWND placeholder) {
    return ReplaceWindow(placeholder, "CGradientLine");
}

void CGradientLine::AddColor(BYTE red, BYTE green, BYTE blue, bool clear) {
    if (clear)
        m_Stops.clear();
    // Each channel moves to the high byte, 255 becoming 0xFF00. Positions stay 0 until OnPaint,
    // which knows the width.
    m_Stops.push_back(gfx::TRIVERTEX{0, 0, WORD(red << 8), WORD(green << 8), WORD(blue << 8), 0});
    if (m_hWnd)
        Invalidate(FALSE);
}

void CGradientLine::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT c{};
    GetClientRect(&c);
    const int w = c.right - c.left, h = c.bottom - c.top;
    const int n = int(m_Stops.size());
    // A segment needs two stops; with one, the division by n - 1 below would be by zero.
    if (n < 2 || w <= 0 || h <= 0) {
        dc.FillSolidRect(c, wk::GetSysColor(wk::COLOR_3DFACE));
        return;
    }
    // The stops' alpha of 0 means "no alpha" to the fill, which the canvas takes as opaque.
    std::vector<gfx::TRIVERTEX> v = m_Stops;
    for (gfx::TRIVERTEX& s : v)
        s.Alpha = 0xFF00;
    if (!IsWindowEnabled())
        for (gfx::TRIVERTEX& s : v) {
            // Only the copy is darkened, so the full colours return when the window is enabled.
            s.Red = WORD(s.Red / 2);
            s.Green = WORD(s.Green / 2);
            s.Blue = WORD(s.Blue / 2);
        }
    const int segment = w / (n - 1);
    bool low = true;
    for (int i = 1; i < n; ++i) {
        // The last stop is pinned to w and takes up the rounding: six stops on 103 pixels give
        // four segments of 20 and a final one of 23.
        v[i].x = i == n - 1 ? w : i * segment;
        // Alternating between h and 0 makes neighbouring stops opposite corners of a full-height
        // rectangle, so one vertex can serve the segments on both its sides.
        v[i].y = low ? h : 0;
        low = !low;
    }
    v[0].x = 0;
    v[0].y = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const RECT mesh{i, i + 1, 0, 0};
        dc.GradientFill(v.data(), ULONG(n), &mesh, 1, gfx::GRADIENT_FILL_RECT_H);
    }
}

} // namespace qc::ui
