// Painting of the spline editor: frame, margins, grid, reference lines, value labels, markers, the
// shown curves, the active curve with its keys and Bezier handles, the colour strip and level
// column of colour parameters, boolean squares and the cursor line. A parent background of at
// most 0x808080 is a dark theme: the drawing colours are inverted then.

#include <algorithm>
#include <cmath>

#include "model/objectbase/BaseObject.h"
#include "model/params/KeyView.h"
#include "platform/gfx/Canvas.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/DrawnControl.h"
#include "ui/splineeditor/SplineEditor.h"

namespace qc::ui {
namespace {

// Colours are 0xAARRGGBB, unlike COLORREF. The theme inversion flips the low 24 bits and keeps the
// alpha, so this faint grid blue becomes 0x10FFFF00 in the dark theme.
constexpr std::uint32_t kGrid = 0x100000FF;
constexpr std::uint32_t kCentre = 0xFFA0A0A0;
// Used without the theme inversion, so the cursor line is red on both backgrounds.
constexpr std::uint32_t kCursor = 0xFFFF0000;
constexpr std::uint32_t kActiveCurve = 0xFF000000;
constexpr std::uint32_t kShownCurve = 0x80000000;
constexpr std::uint32_t kKeyFlagClear = 0xFFA00000;
constexpr std::uint32_t kKeyFlagSet = 0xFF0000A0;
constexpr std::uint32_t kSelected = 0xFF00FF00;
constexpr std::uint32_t kSecondHandle = 0xFF00A000;
constexpr std::uint32_t kSquareOutline = 0xFF000000;
constexpr std::uint32_t kLabel = 0xFF404040;
// Up to this many points a curve is drawn in full. Above it, lines and dots are thinned per pixel
// column, because many points then share a column.
constexpr int kThinFrom = 1024;

// COLORREF (red low) to ARGB.
std::uint32_t Argb(COLORREF c) {
    // Red and blue change places: the COLORREF 0x0000FF, pure red, becomes 0xFFFF0000. The alpha
    // is set to opaque.
    return 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
           GetBValue(c);
}

// wa is the share of a and the rest comes from b, per channel and truncated. White with 0.7 and
// 0x808080 gives 255 * 0.7 + 128 * 0.3 = 216.9, stored as 216.
COLORREF Mix(COLORREF a, double wa, COLORREF b) {
    auto ch = [&](int shift) {
        const double v = ((a >> shift) & 0xFF) * wa + ((b >> shift) & 0xFF) * (1 - wa);
        return COLORREF(std::clamp(int(v), 0, 255)) << shift;
    };
    return ch(0) | ch(8) | ch(16);
}

gfx::Pen PenOf(std::uint32_t argb, double width = 1.0) {
    return gfx::Pen{gfx::PS_SOLID, width, gfx::Color(argb)};
}

// The pen stays selected afterwards, so drawing code that follows has to select its own.
void Line(gfx::Canvas& dc, int x1, int y1, int x2, int y2, std::uint32_t argb, double width = 1) {
    dc.SelectPen(PenOf(argb, width));
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

void Dot(gfx::Canvas& dc, POINT p, double r, std::uint32_t argb) {
    // Without an outline the dot keeps exactly the radius r, which may be fractional, such as 2.5.
    dc.SelectPen(gfx::Pen::Null());
    dc.SelectBrush(gfx::Brush::SolidArgb(gfx::Color(argb)));
    dc.BeginPath();
    // Four Bezier arcs form the circle; k is the usual control point distance that makes one cubic
    // curve follow a quarter circle.
    const double k = 0.5522847498 * r, cx = p.x, cy = p.y;
    dc.PathMoveTo(cx + r, cy);
    dc.PathCurveTo(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    dc.PathCurveTo(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    dc.PathCurveTo(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    dc.PathCurveTo(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    dc.PathClose();
    dc.EndPath();
    dc.FillPath();
}

} // namespace

// Long curves are reduced to one vertical stroke per pixel column plus the joins between columns.
// The caller passes the same fast flag to all curves of a paint, so smoothing is switched off once
// and stays off for the curves after it. The number of segments drawn is left in
// m_LastPolylineSegments.
void CSplineEditor::DrawCurvePolyline(gfx::Canvas& dc, const SplineDrawArea& a,
                                      const SplinePoints& points, std::uint32_t argb, double width,
                                      bool& fast) {
    if (points.size() < 2)
        return;
    dc.SelectPen(PenOf(argb, width));
    if (points.size() <= size_t(kThinFrom)) {
        dc.Polyline(points.data(), int(points.size()));
        m_LastPolylineSegments = int(points.size()) - 1;
        return;
    }
    if (m_bFastDense && !fast) {
        dc.SetSmoothing(false);
        fast = true;
    }
    int segments = 0;
    POINT prev = points[0];
    bool inRun = false;
    int runLow = 0, runHigh = 0, runX = 0;
    // Ends the current column. The points (10,50), (10,20), (10,80), (11,60) give one stroke from
    // y 20 to 81 and then a join from (10,80) to (11,60), two segments. A run with a single y
    // needs no stroke, and the + 1 carries the line through the lowest row.
    auto flush = [&] {
        if (inRun && runLow != runHigh) {
            dc.MoveTo(runX, runLow);
            dc.LineTo(runX, runHigh + 1);
            ++segments;
        }
        inRun = false;
    };
    for (size_t i = 1; i < points.size(); ++i) {
        const POINT q = points[i];
        if (q.x < a.plot.left || q.x > a.plot.right) {
            flush();
            // The point outside still becomes prev, so the next point inside is joined to it and
            // the curve comes in from the plot's edge.
            prev = q;
            continue;
        }
        if (q.x == prev.x) {
            if (!inRun) {
                inRun = true;
                runX = q.x;
                // prev is the first point of this column, so its y has to start the range before q
                // widens it.
                runLow = runHigh = prev.y;
            }
            runLow = std::min<int>(runLow, q.y);
            runHigh = std::max<int>(runHigh, q.y);
            prev = q;
            continue;
        }
        flush();
        dc.MoveTo(prev.x, prev.y);
        dc.LineTo(q.x, q.y);
        ++segments;
        prev = q;
    }
    // A run that reaches the last point has no following column to end it.
    flush();
    m_LastPolylineSegments = segments;
}

// colorOf receives the index into points, also when dots are left out, so colours stay tied to
// their points. In a long list each column inside the plot keeps its topmost and lowest dot, and
// the number drawn goes to m_LastDots.
void CSplineEditor::DrawCurveDots(gfx::Canvas& dc, const SplineDrawArea& a,
                                  const SplinePoints& points, double radius,
                                  const std::function<std::uint32_t(int)>& colorOf, bool& fast) {
    const int n = int(points.size());
    if (n <= kThinFrom) {
        for (int i = 0; i < n; ++i)
            Dot(dc, points[size_t(i)], radius, colorOf(i));
        m_LastDots = n;
        return;
    }
    if (m_bFastDense && !fast) {
        dc.SetSmoothing(false);
        fast = true;
    }
    int dots = 0;
    auto draw = [&](int i) {
        Dot(dc, points[size_t(i)], radius, colorOf(i));
        ++dots;
    };
    // The first and last points are drawn outside the loop, whatever their column and even if they
    // lie beyond the plot.
    draw(0);
    int i = 1;
    while (i < n - 1) {
        const POINT p = points[size_t(i)];
        if (p.x < a.plot.left || p.x > a.plot.right) {
            ++i;
            continue;
        }
        int j = i, low = i, high = i;
        // Collects neighbours in the same pixel column. Stopping before n - 1 leaves the last
        // point to the final draw, so it is not drawn twice.
        while (j + 1 < n - 1 && points[size_t(j + 1)].x == p.x) {
            ++j;
            if (points[size_t(j)].y < points[size_t(low)].y)
                low = j;
            if (points[size_t(j)].y > points[size_t(high)].y)
                high = j;
        }
        draw(low);
        // In fast mode the lowest dot is dropped if it lies within one radius of the column's
        // first point. With radius 3.5 and a first y of 50, a lowest y of 53 is skipped and 54 is
        // drawn.
        if (high != low && (!m_bFastDense || std::abs(points[size_t(high)].y - p.y) > radius))
            draw(high);
        i = j + 1;
    }
    draw(n - 1);
    m_LastDots = dots;
}

// Squares are not thinned; a long list only loses its smoothing. The selected one is outlined in
// m_SelectedOutline, which OnPaint sets for the current theme before it gets here.
void CSplineEditor::DrawSquares(gfx::Canvas& dc, const SplineDrawArea&, const SplinePoints& points,
                                const std::function<std::uint32_t(int)>& fillOf,
                                std::uint32_t outline, bool& fast) {
    if (points.size() > size_t(kThinFrom) && m_bFastDense && !fast) {
        dc.SetSmoothing(false);
        fast = true;
    }
    const int hx = wk::ScaleX(5), hy = wk::ScaleY(5);
    for (size_t i = 0; i < points.size(); ++i) {
        const POINT p = points[i];
        const RECT r{p.x - hx, p.y - hy, p.x + hx, p.y + hy};
        dc.FillRectArgb(r, gfx::Color(fillOf(int(i))));
        const std::uint32_t edge = int(i) == m_InternalSelectedPoint ? m_SelectedOutline : outline;
        dc.SelectPen(PenOf(edge, wk::ScaleX(1)));
        // The null brush leaves the fill just painted visible inside the outline.
        dc.SelectBrush(gfx::Brush::Null());
        dc.Rectangle(r);
    }
}

// Paints the strip below the plot, then the level column while a key is being dragged, then the
// key squares on top of both. It needs points for the strip's left and right ends, so it returns
// early without any.
void CSplineEditor::DrawColorCurve(gfx::Canvas& dc, const SplineDrawArea& a, bool dark) {
    CKeyView k(m_pActiveParameter);
    SplinePoints points;
    BuildCurvePoints(a, m_pActiveParameter, points, nullptr, false, false);
    if (points.empty())
        return;
    const int duration = m_pObject ? m_pObject->GetDuration() : m_nSteps + 1;
    // One strip column per pixel from the first to the last point, both included.
    const int n = int(points.back().x - points.front().x + 1);
    for (int i = 0; i < n && a.stripHeight > 0; ++i) {
        // Maps the column to a frame, rounding down. With 401 columns and 100 steps, column 200
        // gives frame 49 and the last column gives 99, so the result stays below m_nSteps.
        const int frame = m_nSteps > 0 ? int(std::trunc(double(i) * m_nSteps / n)) : 0;
        const std::uint32_t c = GetColorParamValueAt(m_pActiveParameter, frame, duration);
        dc.FillSolidRect(RECT{points.front().x + i, a.plot.bottom, points.front().x + i + 1,
                              a.plot.bottom + a.stripHeight},
                         c & 0xFFFFFF);
    }
    // The column shows which colours a vertical drag can reach, so it is left out while a handle
    // is dragged.
    if (m_bMovingPoint && m_InternalSelectedPoint >= 0 && m_SelectedHandle < 0 && k.Count() > 0) {
        const int mode = m_pActiveParameter->GetChangingMode();
        // Below mode 2 the points stand for the first and the last key, so any index other than 0
        // means the last key. From mode 2 on the index is the key itself, limited to the existing
        // keys.
        const int key = mode >= 2 ? std::min(m_InternalSelectedPoint, k.Count() - 1)
                                  : (m_InternalSelectedPoint == 0 ? 0 : k.Count() - 1);
        const std::uint32_t level = std::uint32_t(k.Value(key));
        const int x =
            points[size_t(std::min<int>(m_InternalSelectedPoint, int(points.size()) - 1))].x;
        const double divider = k.Divider();
        // Each pixel row is turned back into a value. With a maximum and range of 100, a virtual
        // height of 200 and no scrolling, the row 50 px below the top stands for 75, which the
        // divider then brings to stored units.
        for (int y = a.plot.top; y < a.plot.bottom; ++y) {
            const double v =
                (a.maxValue - (y - a.plot.top + m_ScrollY) * a.range / a.virtualHeight) * divider;
            // Bits 16 to 23 come from the row and the low 16 bits from the key: a key of 0x402010
            // on a row with 0x800000 shows 0x802010.
            const std::uint32_t l = (level & 0xFFFFu) | (ClampColorValue(v) & 0xFF0000u);
            dc.FillSolidRect(RECT{x - wk::ScaleX(1), y, x + wk::ScaleX(2), y + 1},
                             KeyLevelColor(l) & 0xFFFFFF);
        }
    }
    const std::uint32_t outline = dark ? kSquareOutline ^ 0xFFFFFFu : kSquareOutline;
    bool fast = false;
    DrawSquares(
        dc, a, points,
        [&](int i) {
            // The same mapping from point to key as for the level column: below mode 2 the second
            // point shows the last key's colour.
            const int key = m_pActiveParameter->GetChangingMode() < 2 && i > 0 ? k.Count() - 1 : i;
            const std::uint32_t c = k.Color()->GetKeyPoint(key)->m_Value;
            return Argb(c & 0xFFFFFF);
        },
        outline, fast);
}

// Layers are painted back to front, so moving a block changes what covers what. All blocks take
// their geometry from one GetDrawArea result, and the curve blocks refill the same points buffer
// before each use.
void CSplineEditor::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    // The frame takes one pixel on each side, so nothing would be left to paint inside it.
    if (client.right <= 2 || client.bottom <= 2)
        return;
    const wk::CtlColor colors = GetParentStaticColors(*this);
    const COLORREF background = colors.background & 0xFFFFFF;
    const bool dark = background <= 0x808080u;
    // The exclusive or touches the colour bits and leaves the alpha alone, so translucent colours
    // stay as translucent in the dark theme.
    auto themed = [dark](std::uint32_t argb) { return dark ? argb ^ 0xFFFFFFu : argb; };
    // A parameter's own colour; its black and dark grey turn light in the dark theme.
    auto own = [dark](const CBaseParameter* p) {
        const std::uint32_t c = p->GetCurveColor();
        return dark && (c == 0xFF000000u || c == 0xFF404040u) ? c ^ 0xFFFFFFu : c;
    };
    // Kept in a member because DrawSquares reads it from there and is not told the theme.
    m_SelectedOutline = themed(kSelected);

    // Frame; the rest is painted inside it, left to right also in a mirrored window.
    const COLORREF frame = wk::GetSysColor(wk::COLOR_ACTIVEBORDER);
    dc.Draw3dRect(client, frame, frame);
    // Read before the layout is switched, since the labels further down still need to know whether
    // the window is mirrored.
    const bool rtl = (GetExStyle() & wk::WS_EX_LAYOUTRTL) != 0;
    const bool oldRtl = dc.SetLayoutRTL(false);
    const RECT inner{1, 1, client.right - 1, client.bottom - 1};
    // Keeps what runs into the margins, such as the centre line, from painting over the frame.
    dc.IntersectClipRect(inner);
    // Negative numbers darken and positive ones lighten, in 255ths and not in hundredths despite
    // the parameter's name. A channel of 128 becomes 122 with -10 and 132 with 10.
    auto shade = [&](int percent) {
        auto ch = [&](int shift) {
            const int c = (background >> shift) & 0xFF;
            const int v = percent < 0 ? c * (255 + percent) / 255 : c + (255 - c) * percent / 255;
            return COLORREF(v) << shift;
        };
        return ch(0) | ch(8) | ch(16);
    };
    const COLORREF margin = shade(-10), plotColor = shade(10);
    dc.FillSolidRect(RECT{inner.left, inner.top, inner.left + wk::ScaleX(6), inner.bottom}, margin);
    dc.FillSolidRect(RECT{inner.right - wk::ScaleX(5), inner.top, inner.right, inner.bottom},
                     margin);
    dc.FillSolidRect(GetPlotRect(false), plotColor);

    const SplineDrawArea a = GetDrawArea();
    const RECT& plot = a.plot;

    // Movement bands: the progress of a movement effect drawn as steps up to each of its points.
    if (m_pActiveParameter && (m_pActiveParameter->GetFlags() & kParamFlagProgress) && m_pObject &&
        m_pObject->IsClassId(kClassMoveEffectEx) && m_nSteps > 0) {
        std::vector<int> frames;
        for (const CBaseObject* child : m_pObject->GetChildren().GetObjects())
            if (child && child->IsClassId(kClassMovePointEffect) && child->IsVisible())
                frames.push_back(child->GetStartTime());
        // Each band starts where the one before ended, so the start times must ascend, whatever
        // order the children are stored in.
        std::stable_sort(frames.begin(), frames.end());
        if (!frames.empty()) {
            const COLORREF band = Mix(background, 0.7, 0x808080);
            // The corners are sorted because y falls as the value rises: q lies right of p but
            // above it.
            auto fill = [&](POINT p, POINT q) {
                dc.FillSolidRect(RECT{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x),
                                      std::max(p.y, q.y)},
                                 band);
            };
            POINT p = ValueToPoint(a, 0, 0);
            for (int g : frames) {
                // The corner for a point lies on the diagonal. With 100 steps and points at 25 and
                // 75 the bands span 0 to 25, 25 to 75 and, from the last fill, 75 to 100, both
                // across and in value.
                const double f = double(g) / m_nSteps;
                const POINT q = ValueToPoint(a, f, 100 * f);
                fill(p, q);
                p = q;
            }
            fill(p, ValueToPoint(a, 1, 100));
        }
    }

    // Grid every 16 px from the left edge and from the middle row.
    const int gx = wk::ScaleX(16), gy = wk::ScaleY(16);
    // The test of gx comes first in the condition so that a zero spacing is never divided by.
    for (int k = 0; gx > 0 && k <= a.width / gx; ++k)
        Line(dc, plot.left + k * gx, plot.top, plot.left + k * gx, plot.bottom, themed(kGrid));
    const int mid = plot.top + a.height / 2;
    // Rows go out from the middle in pairs, and k = 0 puts both on the middle row. A height of 200
    // with a spacing of 16 gives 12 / 2 = 6 rows on each side, which end 96 px out and stay inside
    // the plot.
    for (int k = 0; gy > 0 && k <= (a.height / gy) / 2; ++k) {
        Line(dc, plot.left, mid - k * gy, plot.right, mid - k * gy, themed(kGrid));
        Line(dc, plot.left, mid + k * gy, plot.right, mid + k * gy, themed(kGrid));
    }
    if (m_bCentreLine)
        Line(dc, plot.left - wk::ScaleX(6), mid, plot.right + wk::ScaleX(5), mid, themed(kCentre));
    if (m_bDiagonal)
        Line(dc, plot.left, plot.top + a.height, plot.right, plot.top, themed(kCentre));
    // On from here for labels and curves; a dense curve may switch it off again further down.
    dc.SetSmoothing(true);

    // Value labels at the top, the middle and the bottom.
    if (m_pActiveParameter) {
        CKeyView k(m_pActiveParameter);
        const double divider = k.Divider();
        // Values at the visible edges, not at the ends of the whole range. With a maximum and
        // range of 100, a virtual height of 400, a plot height of 200 and a scroll of 100, the top
        // reads 75 and the bottom 25 before the divider is applied.
        const double vTop = (a.maxValue - m_ScrollY * a.range / a.virtualHeight) * divider;
        const double vBottom =
            (a.maxValue - (a.height + m_ScrollY) * a.range / a.virtualHeight) * divider;
        std::string texts[3];
        switch (k.Kind()) {
        case 6:
            texts[0] = m_pActiveParameter->FormatLongValue(int(std::lround(vTop)));
            texts[1] = m_pActiveParameter->FormatLongValue(int(std::lround((vTop + vBottom) / 2)));
            texts[2] = m_pActiveParameter->FormatLongValue(int(std::lround(vBottom)));
            break;
        case 7: {
            const double s = 10.0;
            // Rounds to one decimal before formatting, so 33.333 is passed on as 33.3.
            auto round = [&](double v) { return std::round(v * s) / s; };
            texts[0] = m_pActiveParameter->FormatDoubleValue(round(vTop));
            texts[1] = m_pActiveParameter->FormatDoubleValue(round((vTop + vBottom) / 2));
            texts[2] = m_pActiveParameter->FormatDoubleValue(round(vBottom));
            break;
        }
        case 16:
            // The edge value is reduced to 0 or 1 at the threshold of 0.5. The middle text stays
            // empty, and the drawing loop skips empty texts.
            texts[0] = m_pActiveParameter->FormatIntValue(vTop >= 0.5);
            texts[2] = m_pActiveParameter->FormatIntValue(vBottom >= 0.5);
            break;
        default:
            break;
        }
        dc.SelectFont(gfx::Font{m_LabelFont, -wk::ScaleY(10)});
        const COLORREF label = themed(kLabel);
        // label holds an ARGB number in spite of its type, so red is taken from bits 16 to 23 and
        // RGB puts it in COLORREF order.
        dc.SetTextColor(RGB((label >> 16) & 0xFF, (label >> 8) & 0xFF, label & 0xFF));
        dc.SetBkMode(gfx::TRANSPARENT);
        const int lh = wk::ScaleX(14);
        // The middle label stands on the middle row with its lower edge, which keeps it clear of
        // the centre line.
        const RECT rects[3] = {{plot.left, plot.top, plot.right, plot.top + lh},
                               {plot.left, mid - lh, plot.right, mid},
                               {plot.left, plot.bottom - lh, plot.right, plot.bottom}};
        for (int i = 0; i < 3; ++i) {
            if (texts[i].empty())
                continue;
            RECT r = rects[i];
            // Mirrored windows read their labels from the right edge.
            const UINT align = rtl ? gfx::DT_RIGHT : gfx::DT_LEFT;
            dc.DrawText(texts[i], r,
                        align | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
        }
    }

    // Markers.
    if (!m_Markers.empty() && m_nSteps > 0) {
        const std::uint32_t pen = Argb(Mix(background, 0.4, 0x808080));
        for (int m : m_Markers) {
            // A marker is a frame number: 25 of 100 steps is position 0.25. The check for m_nSteps
            // above keeps this from dividing by zero.
            const int x = ValueToPoint(a, double(m) / m_nSteps, 0).x;
            Line(dc, x, plot.bottom, x, plot.top, pen);
        }
    }

    // Shared by the shown and the active curve, so once a dense curve has switched smoothing off,
    // the later ones are drawn without it too.
    bool fast = false;
    SplinePoints points;
    SplineKeyFlags flags;
    // The shown curves behind the active one.
    for (CBaseParameter* p : m_Parameters) {
        if (p == m_pActiveParameter || !IsParameterShown(p))
            continue;
        CKeyView k(p);
        if (k.Numeric()) {
            BuildCurvePoints(a, p, points, nullptr, true, true);
            DrawCurvePolyline(dc, a, points, m_bParameterColors ? own(p) : themed(kShownCurve), 1,
                              fast);
        }
        // The line and the dots need separate lists. The line uses points built for drawing, while
        // the dots are matched by index with the selection and the key flags.
        BuildCurvePoints(a, p, points, nullptr, false, false);
        DrawCurveDots(
            dc, a, points, 2.5, [&](int) { return themed(kShownCurve); }, fast);
    }

    if (m_pActiveParameter) {
        CKeyView k(m_pActiveParameter);
        if (k.Numeric()) {
            BuildCurvePoints(a, m_pActiveParameter, points, nullptr, true, true);
            // With parameter colours on, the active curve has its own colour and width 1;
            // otherwise it stands out from the shown ones by width 2 and full opacity.
            if (m_bParameterColors)
                DrawCurvePolyline(dc, a, points, own(m_pActiveParameter), 1, fast);
            else
                DrawCurvePolyline(dc, a, points, themed(kActiveCurve), 2, fast);
            BuildCurvePoints(a, m_pActiveParameter, points, &flags, false, false);
            DrawCurveDots(
                dc, a, points, 3.5,
                [&](int i) {
                    // Selection is tested first, so the selected key is green whatever its flag
                    // says.
                    if (i == m_InternalSelectedPoint)
                        return themed(kSelected);
                    // flags may be shorter than points; a point without a flag takes the colour
                    // for a clear one.
                    return themed(size_t(i) < flags.size() && flags[size_t(i)] ? kKeyFlagSet
                                                                               : kKeyFlagClear);
                },
                fast);
        }
        // Bezier handles of the selected key.
        if (m_pActiveParameter->GetChangingMode() == 4 && k.Kind() != 16) {
            // Built again because the block above may have been skipped, which would leave another
            // curve's points in the buffer. GetVisibleHandles also needs these flags.
            BuildCurvePoints(a, m_pActiveParameter, points, &flags, false, false);
            const int s = m_InternalSelectedPoint;
            // The selection can be -1 for none, or lie past the points of the current list.
            if (s >= 0 && s < int(points.size())) {
                const auto [first, second] = GetVisibleHandles(m_pActiveParameter, &flags);
                // Half sizes: at a scale of 1, 7 / 2 gives 3, and 3 + 1 + 3 makes a square of 7 px
                // centred on the handle's end.
                const int hx = wk::ScaleX(7) / 2, hy = wk::ScaleY(7) / 2;
                auto handle = [&](int which, std::uint32_t color) {
                    const POINT h =
                        HandlePoint(a, m_pActiveParameter, s, which, a.minValue, a.maxValue);
                    dc.FillRectArgb(RECT{h.x - hx, h.y - hy, h.x + hx + 1, h.y + hy + 1},
                                    gfx::Color(color));
                    Line(dc, points[size_t(s)].x, points[size_t(s)].y, h.x, h.y, color);
                };
                // The second handle goes first, so where the two overlap the first one is on top.
                if (second)
                    handle(2, themed(kSecondHandle));
                if (first)
                    handle(1, themed(kKeyFlagClear));
            }
        }
        if (k.Kind() == 15) {
            DrawColorCurve(dc, a, dark);
        } else if (k.Kind() == 16) {
            BuildCurvePoints(a, m_pActiveParameter, points, nullptr, false, false);
            DrawSquares(
                dc, a, points,
                [&](int i) {
                    const int key =
                        m_pActiveParameter->GetChangingMode() < 2 && i > 0 ? k.Count() - 1 : i;
                    // Green stands for a non-zero value and red for zero, the same in both themes.
                    return k.Value(key) != 0 ? 0xFF00FF00u : 0xFFFF0000u;
                },
                themed(kSquareOutline), fast);
        }
    }

    if (m_bCursorLine) {
        // width - 1 puts position 1 on the last column: with a width of 401 and no scrolling, 0.5
        // lands 200 px from the left edge.
        const int x = plot.left + int(std::trunc((m_CursorPos - m_ScrollX) * (a.width - 1)));
        Line(dc, x, plot.top - wk::ScaleY(2), x, plot.bottom + wk::ScaleY(2), kCursor);
    }
    // Matches the SetLayoutRTL(false) near the top. The one early return comes before that call,
    // so no path leaves the layout changed.
    dc.SetLayoutRTL(oldRtl);
}

} // namespace qc::ui
