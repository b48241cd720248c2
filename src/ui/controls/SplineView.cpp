/*
 * Draws ten band gains as a smooth coloured curve and lets the mouse change them. OnPaint measures
 * the label text and stores the margins; until then they are −1 and the mouse handlers leave the
 * bands alone. GetBandPoint turns a band or row into pixels for painting, hit testing and dragging
 * alike, so these agree. A move picks the hot band, a press makes it the drag band, and
 * SetBandFromPoint turns the pointer height back into a gain, stores it and reports it.
 */
#include "ui/controls/SplineView.h"

#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_curves.h>
#include <agg_path_storage.h>
#include <agg_renderer_scanline.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/valueformat/ValueFormat.h"
#include "pixel/agg_ext/GradientFunctions.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/ColorShades.h"
#include "ui/controls/DrawnControl.h"

namespace qc::ui {

namespace agx = qc::pixel::agg_ext;

namespace {

constexpr const char* kBandLabels[10] = {"70", "180", "320", "600", "1K",
                                         "3K", "6K",  "12K", "14K", "16K"};

double Round(double v) {
    return std::round(v);
} // halves away from zero

bool PointInRect(const RECT& r, POINT pt) {
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

agg::rgba8 Opaque(COLORREF c, unsigned alpha = 255) {
    return agg::rgba8(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
}

// Paints what the filler adds with red at (x0, y0) through yellow to green at (x1, y1).
void FillLevelGradient(double x0, double y0, double x1, double y1,
                       const agx::PathRasterFiller& filler, agg::rendering_buffer& target) {
    using agx::GradientStop;
    static const std::vector<GradientStop> colours{
        {0, 0xFF0000FF, 1}, {5000, 0xFF00FFFF, 0}, {10000, 0xFF00FF00, 2}};
    static const std::vector<GradientStop> opacities{
        {0, 0xFFFFFFFF, 1}, {5000, 0xFFFFFFFF, 0}, {10000, 0xFFFFFFFF, 2}};
    agx::CGradientStopsPainter painter;
    if (!painter.Prepare(colours, opacities, 0xFF0000FF, 0xFF00FF00, 0, 0, true)) {
        return;
    }
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    // If both ends coincide, the floor of 1/16 and the direction (1, 0) keep zero lengths away
    // from the painter.
    const double length = std::max(1.0 / 16, std::sqrt(dx * dx + dy * dy));
    const bool empty = dx == 0 && dy == 0;
    painter.Render(target, x0, y0, empty ? 1.0 : dx, empty ? 0.0 : dy, length, filler);
}

// A dashed line, dash and gap d, 0.999 pixels wide, opaque.
void DashedLine(agg::rendering_buffer& target, double x0, double y0, double x1, double y1, double d,
                COLORREF colour) {
    agg::path_storage path;
    path.move_to(x0, y0);
    path.line_to(x1, y1);
    agg::conv_dash<agg::path_storage> dash(path);
    // m_dDash is 0 for a left margin under 12, and dashes of zero length would never advance along
    // the line, hence the floor.
    dash.add_dash(std::max(d, 0.5), std::max(d, 0.5));
    agg::conv_stroke<agg::conv_dash<agg::path_storage>> stroke(dash);
    stroke.width(0.999);
    agx::PixfmtBgra32Plain pixels(target);
    agx::ShapeRenderer base(pixels);
    agx::ShapeRasterizer rasterizer;
    agg::scanline_p8 scanline;
    rasterizer.add_path(stroke);
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, Opaque(colour));
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CSplineView, wk::Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_MOUSELEAVE()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONDBLCLK()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_CAPTURECHANGED()
WK_END_MESSAGE_MAP()

CSplineView::CSplineView() : m_hHandCursor(wk::LoadCursor(wk::IDC_HAND)) {
    m_font.face = "Tahoma";
    m_font.height = -wk::ScaleY(10);
    m_font.weight = gfx::FW_NORMAL;
}

// Spreads the bands evenly from a to w − a/3: with w 300 and a 45, band 0 is at 45.5, band 1 at
// 72.5 and band 9 at 285.5. Heights use m_nVertMargin, so OnPaint must have run first.
double CSplineView::GetBandPoint(int index, int a, double& x, double& y) const {
    RECT client{};
    GetClientRect(&client);
    const double w = client.right;
    const double h = client.bottom;
    const double mid = h * 0.5;
    const double span = h - 2.0 * m_nVertMargin;
    if (index >= 0 && index < 10) {
        double gain = m_dValues[index + 1];
        // NaN needs its own test, as std::clamp would hand it back unchanged.
        gain = std::isnan(gain) ? 0.0 : std::clamp(gain, -12.0, 12.0);
        x = a + Round((w - 2.0 * a + 2.0 * a / 3.0) * index / 9.0) + 0.5;
        // With h 150 and a vertical margin of 16 the span is 118, so +6 dB gives 75 − 29.5 = 45.5,
        // rounded to 46, and y is 46.5. The added half centres one-pixel lines on a pixel, which
        // keeps them sharp.
        y = Round(mid - span * gain / 24.0) + 0.5;
        return gain;
    }
    x = 0;
    if (index == -1) {
        y = Round(mid - span * 0.5) + 0.5;
    } else if (index == -2) {
        y = Round(mid) + 0.5;
    } else {
        y = Round(mid + span * 0.5) + 0.5;
    }
    return 0.0;
}

int CSplineView::HitTestBand(int height, POINT pt) const {
    double x0 = 0;
    double x1 = 0;
    double y = 0;
    GetBandPoint(0, m_nLeftMargin, x0, y);
    GetBandPoint(1, m_nLeftMargin, x1, y);
    // Columns overlap slightly so that no gap is left between them. With bands at 45.5 and 72.5,
    // half is 14, band 0 ends before 61 and band 1 starts at 58; the lower band is tested first
    // and gets 58 to 60.
    const double half = Round((x1 - x0) * 0.5);
    for (int i = 0; i < 10; ++i) {
        double x = 0;
        GetBandPoint(i, m_nLeftMargin, x, y);
        const int left = int(i == 0 ? Round(x0 - m_dDash) : Round(x - half - 1));
        const RECT column{left, 0, int(Round(x + half + 1)), height};
        if (PointInRect(column, pt)) {
            return i;
        }
    }
    return -1;
}

RECT CSplineView::GetResetRect() const {
    double x = 0;
    double y = 0;
    GetBandPoint(-2, m_nLeftMargin, x, y);
    const int half = m_nVertMargin / 2;
    return RECT{0, int(Round(y - half)), m_nLeftMargin, int(Round(y + half))};
}

void CSplineView::SetHandCursorIn(const RECT& r, POINT pt) const {
    if (PointInRect(r, pt)) {
        wk::SetCursor(m_hHandCursor);
    }
}

// Undoes GetBandPoint's mapping for the band being dragged. The gain is stored before the event
// goes out, so a listener reading m_dValues sees the new value.
void CSplineView::SetBandFromPoint(POINT pt) {
    if (m_nDragBand < 0 || m_nDragBand > 9) {
        return;
    }
    double x = 0;
    double top = 0;
    double bottom = 0;
    GetBandPoint(-1, m_nLeftMargin, x, top);
    GetBandPoint(-3, m_nLeftMargin, x, bottom);
    const double c = std::clamp(double(pt.y), top, bottom);
    // Works in tenths of a decibel, so rounding gives 0.1 dB steps. With rows at 16.5 and 134.5, a
    // pointer at 46 gives (1 − 59/118) × 120 = 60, or +6.0 dB. Rows that coincide give 0 instead
    // of a division by zero.
    double value = bottom > top ? (1.0 - 2.0 * (c - top) / (bottom - top)) * 120.0 : 0.0;
    value = std::clamp(value, -120.0, 120.0);
    const double gain = Round(value) / 10.0;
    m_dValues[m_nDragBand + 1] = gain;
    if (m_pEvents != nullptr) {
        m_pEvents->OnBandGainChanged(m_nDragBand, gain);
    }
}

// Drags the band that the last move made hot; the press does no hit test of its own. The gain
// jumps to the pointer at once, so a plain click sets it too.
void CSplineView::OnLButtonDown(UINT, POINT pt) {
    Default();
    SetFocus();
    if (m_nLeftMargin == -1) {
        return; // nothing laid out yet
    }
    if (m_nHotBand != -1) {
        wk::SetCursor(m_hHandCursor);
        m_nDragBand = m_nHotBand;
        SetBandFromPoint(pt);
        SetCapture();
        Invalidate(FALSE);
    } else {
        SetHandCursorIn(GetResetRect(), pt);
    }
}

// Without a drag, repaints only when the hot band changes. During a drag no hit test is made, so
// straying into another column keeps editing the same band.
void CSplineView::OnMouseMove(UINT, POINT pt) {
    if (m_nLeftMargin == -1) {
        return;
    }
    if (m_nDragBand == -1) {
        RECT client{};
        GetClientRect(&client);
        const int b = HitTestBand(client.bottom, pt);
        if (b == -1) {
            SetHandCursorIn(GetResetRect(), pt);
        } else {
            // A leave request is spent once the leave message arrives, so OnMouseLeave clears the
            // flag and the next visit asks again.
            if (!m_bTrackingLeave) {
                wk::TrackMouseEvent(m_hWnd, wk::TME_LEAVE);
                m_bTrackingLeave = TRUE;
            }
            wk::SetCursor(m_hHandCursor);
        }
        if (b == m_nHotBand) {
            Default();
            return;
        }
        m_nHotBand = b;
    } else {
        wk::SetCursor(m_hHandCursor);
        SetBandFromPoint(pt);
    }
    Invalidate(FALSE);
    Default();
}

// Keeps the gain from the last press or move and only ends the drag. The hot band stood still
// during the drag, hence the new hit test.
void CSplineView::OnLButtonUp(UINT, POINT pt) {
    SetFocus();
    if (m_nLeftMargin == -1) {
        return;
    }
    if (m_nDragBand != -1) {
        m_nDragBand = -1;
        wk::ReleaseCapture();
        RECT client{};
        GetClientRect(&client);
        const int b = HitTestBand(client.bottom, pt);
        if (b != -1) {
            wk::SetCursor(m_hHandCursor);
        }
        if (b != m_nHotBand) {
            m_nHotBand = b;
            Invalidate(FALSE);
        }
    } else if (m_nHotBand == -1) {
        SetHandCursorIn(GetResetRect(), pt);
    }
}

void CSplineView::OnMouseLeave() {
    // A dragged band stays hot outside the window, so its bar and gain remain visible until
    // OnLButtonUp tests again.
    if (m_nDragBand == -1) {
        m_nHotBand = -1;
    }
    m_bTrackingLeave = FALSE;
    Invalidate(FALSE);
}

// Ends the drag when the capture goes elsewhere; otherwise later moves would go on changing the
// band with no button held.
void CSplineView::OnCaptureChanged(wk::Wnd*) {
    m_nDragBand = -1;
    Default();
}

void CSplineView::OnLButtonDblClk(UINT, POINT pt) {
    // Band 0's column reaches into the label column by the dash length; there the band wins and no
    // reset happens.
    if (m_nLeftMargin == -1 || m_nHotBand != -1 || !PointInRect(GetResetRect(), pt)) {
        return;
    }
    wk::SetCursor(m_hHandCursor);
    // Starts at 1, so the preamp in m_dValues[0] is kept.
    for (int i = 1; i <= 10; ++i) {
        m_dValues[i] = 0.0;
    }
    if (m_pEvents != nullptr) {
        m_pEvents->OnBandGainChanged(-1, 0.0);
    }
    Invalidate(FALSE);
}

// Composes everything in an off-screen image and copies it in one go, which avoids flicker. The
// margins are set nowhere else, so a new font reaches the hit tests only after the next paint.
// Order matters, as later shapes cover earlier ones.
void CSplineView::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    const int w = client.right;
    const int h = client.bottom;
    if (w <= 0 || h <= 0) {
        return;
    }
    gfx::Image image;
    if (!image.Create(w, h)) {
        return;
    }
    gfx::Canvas mem(image);
    const COLORREF bg = GetParentStaticColors(*this).background & 0xFFFFFFu;
    mem.SelectFont(m_font);
    mem.SetTextColor(m_clrText);
    mem.SetBkMode(gfx::TRANSPARENT);

    RECT measure{0, 0, 10, 10};
    mem.DrawText("+12 dB", measure, gfx::DT_CALCRECT | gfx::DT_SINGLELINE);
    const int tw = measure.right - measure.left;
    const int th = measure.bottom - measure.top;
    // Text 30 wide and 12 high gives margins of 45 and 16. The dash comes from an integer
    // division, so 45 gives 3, not 3.75.
    m_nLeftMargin = tw + tw / 2;
    m_nVertMargin = th + th / 3;
    m_dDash = m_nLeftMargin / 12;
    const int a = m_nLeftMargin;
    const int v = m_nVertMargin;

    // Mixes the text colour with mid grey, so the grid is less stark than the labels: black
    // becomes 40 per channel, white 215.
    auto gridChannel = [](BYTE c) { return BYTE(int(c * 0.6875 + 0x80 * 0.3125)); };
    const COLORREF grid = RGB(gridChannel(GetRValue(m_clrText)), gridChannel(GetGValue(m_clrText)),
                              gridChannel(GetBValue(m_clrText)));
    const COLORREF barOutline = Darken(100, bg);
    const COLORREF top = Lighten(80, bg);
    const COLORREF bottom = Darken(20, bg);

    const gfx::TRIVERTEX vertices[2] = {{0, 0, WORD(GetRValue(top) << 8), WORD(GetGValue(top) << 8),
                                         WORD(GetBValue(top) << 8), 0xFF00},
                                        {w, h, WORD(GetRValue(bottom) << 8),
                                         WORD(GetGValue(bottom) << 8), WORD(GetBValue(bottom) << 8),
                                         0xFF00}};
    const RECT pair{0, 1, 0, 0};
    mem.GradientFill(vertices, 2, &pair, 1, gfx::GRADIENT_FILL_RECT_V);

    // AGG draws into the image's own memory, so its shapes and the text from mem build up on the
    // same pixels.
    agg::rendering_buffer target(image.Row(0), unsigned(w), unsigned(h), image.Stride());
    double x = 0;
    double yTop = 0;
    double yZero = 0;
    double yBottom = 0;
    GetBandPoint(-1, a, x, yTop);
    GetBandPoint(-2, a, x, yZero);
    GetBandPoint(-3, a, x, yBottom);
    for (double y : {yTop, yZero, yBottom}) {
        DashedLine(target, a - m_dDash, y, w, y, m_dDash, grid);
    }
    double bx[10];
    double by[10];
    for (int i = 0; i < 10; ++i) {
        GetBandPoint(i, a, bx[i], by[i]);
        DashedLine(target, bx[i], yTop, bx[i], yBottom, m_dDash, grid);
    }

    // The curve: cubic pieces with horizontal tangents at the band points.
    agg::path_storage curve;
    curve.move_to(bx[0], by[0]);
    for (int j = 0; j + 1 < 10; ++j) {
        // Control points halfway across, at the heights of the two ends, keep each piece between
        // its two gains, so the curve cannot overshoot a band.
        const double cx = (bx[j] + bx[j + 1]) / 2;
        agg::curve4_div piece;
        piece.approximation_scale(0.1);
        piece.angle_tolerance(std::numbers::pi / 12);
        piece.cusp_limit(0);
        piece.init(bx[j], by[j], cx, by[j], cx, by[j + 1], bx[j + 1], by[j + 1]);
        double px = 0;
        double py = 0;
        bool first = true;
        piece.rewind(0);
        for (unsigned cmd = piece.vertex(&px, &py); !agg::is_stop(cmd);
             cmd = piece.vertex(&px, &py)) {
            if (first) {
                first = false;
                // A piece starts where the previous one ended; the repeated point is dropped to
                // spare the stroker a zero-length segment.
                if (std::fabs(px - curve.last_x()) < 1e-14 &&
                    std::fabs(py - curve.last_y()) < 1e-14) {
                    continue;
                }
            }
            curve.line_to(px, py);
        }
    }
    // The gradient spans the rows, not the curve, so colour shows level: a flat curve at 0 dB is
    // yellow throughout.
    FillLevelGradient(
        0, yTop, 0, yBottom,
        [&](agx::ShapeRasterizer& rasterizer) {
            agg::conv_stroke<agg::path_storage> stroke(curve);
            stroke.width(2.0);
            rasterizer.add_path(stroke);
        },
        target);

    auto label = [&](const std::string& text, double y) {
        RECT r{0, int(Round(y - v / 2)), a, int(Round(y + v / 2))};
        mem.DrawText(text, r, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    };
    if (m_nHotBand >= 0 && m_nHotBand <= 9) {
        const double s = (bx[1] - bx[0]) / 10;
        const double hx = bx[m_nHotBand];
        auto bar = [&](agx::ShapeRasterizer& rasterizer) {
            rasterizer.move_to_d(hx - s, yTop);
            rasterizer.line_to_d(hx + s, yTop);
            rasterizer.line_to_d(hx + s, yBottom);
            rasterizer.line_to_d(hx - s, yBottom);
            rasterizer.close_polygon();
        };
        FillLevelGradient(0, yTop, 0, yBottom, bar, target);
        {
            agg::path_storage outline;
            outline.move_to(hx - s, yTop);
            outline.line_to(hx + s, yTop);
            outline.line_to(hx + s, yBottom);
            outline.line_to(hx - s, yBottom);
            outline.close_polygon();
            agg::conv_stroke<agg::path_storage> stroke(outline);
            stroke.width(0.999);
            agx::PixfmtBgra32Plain pixels(target);
            agx::ShapeRenderer base(pixels);
            agx::ShapeRasterizer rasterizer;
            agg::scanline_p8 scanline;
            rasterizer.add_path(stroke);
            agg::render_scanlines_aa_solid(rasterizer, scanline, base, Opaque(barOutline, 128));
        }
        double gx = 0;
        double gy = 0;
        // This is the clamped gain, so the text matches the line: a stored 40 is labelled as 12.
        const double gain = GetBandPoint(m_nHotBand, a, gx, gy);
        DashedLine(target, a - m_dDash, gy, w, gy, m_dDash, grid);
        label(FormatNumber(gain, 1, false) + " dB", gy);
    }
    for (int i = 0; i < 10; ++i) {
        RECT r{0, 0, 10, 10};
        mem.DrawText(kBandLabels[i], r,
                     gfx::DT_CALCRECT | gfx::DT_SINGLELINE | gfx::DT_BOTTOM | gfx::DT_CENTER);
        const int lw = r.right - r.left;
        RECT cell{int(Round(bx[i] - lw)), 0, int(Round(bx[i] + lw)), h};
        mem.DrawText(kBandLabels[i], cell, gfx::DT_CENTER | gfx::DT_SINGLELINE);
        cell = RECT{int(Round(bx[i] - lw)), 0, int(Round(bx[i] + lw)), h};
        mem.DrawText(kBandLabels[i], cell, gfx::DT_CENTER | gfx::DT_BOTTOM | gfx::DT_SINGLELINE);
    }
    // The hot band's gain can land at any height in this column, so the fixed labels give way to
    // it.
    if (m_nHotBand == -1) {
        label("+12 dB", yTop);
        label("+0 dB", yZero);
        label("-12 dB", yBottom);
    }
    gfx::Brush frame = gfx::Brush::Solid(wk::GetSysColor(wk::COLOR_ACTIVEBORDER));
    mem.FrameRect(client, frame);
    dc.DrawImage(0, 0, image);
}

} // namespace qc::ui
