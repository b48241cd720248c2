/*
 * Draws a colour ring with a closed curve around it and lets the user add, drag and delete the
 * curve's control points by mouse. Points are held as angle and value (-50 to 50 across the band),
 * sorted by angle, and RadialMapping converts them to and from pixels. A change of size, radii or
 * background colour renders the ring into m_Background; Compose then copies it and draws curve and
 * markers on top. Compose also refreshes m_CurveSpline, which the next click is tested against.
 * The hot point is a raw pointer into the point vector, so code that inserts, erases or reorders
 * must renew it.
 */
#include "ui/colorpages/RadialControl.h"

#include <agg_conv_adaptor_vcgen.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/colour/HueFunctions.h"
#include "platform/win/Log.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Messages.h"
#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/DrawnControl.h"

namespace qc::ui::nsRadialControl {

// 256 MiB at 4 bytes per pixel: 8192 x 8192 just fits, and Resize refuses anything larger.
std::size_t CRadialControl::s_MaxBufferBytes = std::size_t(256) << 20;

namespace {

constexpr double kPi = std::numbers::pi;

using PixFmt = agg::pixfmt_bgra32_plain;
using BaseRen = agg::renderer_base<PixFmt>;

// Red sits in the low byte here, while RingColor returns it in bits 16 to 23, so the result of one
// must not be unpacked with the shifts of the other.
agg::rgba8 Rgba(std::uint32_t c) { // 0xAABBGGRR
    return agg::rgba8(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, (c >> 24) & 0xFF);
}

// The polar transform of the converters: (angle, value) to screen pixels.
struct PolarTransform {
    const RadialMapping* mapping;
    // Converts a vertex in place, so paths can be laid out in angle and value. It has to come
    // before the stroke in a converter chain, otherwise the line width would be measured in
    // degrees and value units and not in pixels.
    void transform(double* x, double* y) const { mapping->PolarToScreen(*x, *y); }
};

// The ring's span generator: the colour of every pixel from its polar position.
struct RingSpan {
    const RadialMapping* mapping = nullptr;
    double level = 0.5;
    bool hsv = false;
    void prepare() {}
    void generate(agg::rgba8* span, int x, int y, unsigned len) {
        for (unsigned i = 0; i < len; ++i) {
            double a = 0, v = 0;
            mapping->ScreenToPolar(x + int(i), y, a, v);
            const std::uint32_t c = RingColor(a, v, level, hsv);
            span[i] = agg::rgba8((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255);
        }
    }
};

// Rounds to the nearest step and clamps before the cast, so an overshoot cannot wrap: 0.5 gives
// 128, and 1.2 gives 306, held at 255.
std::uint8_t Channel(double c) {
    return std::uint8_t(std::clamp(std::trunc(c * 255 + 0.5), 0.0, 255.0));
}

// Angle and value have separate weights so that BuildCurve can move along the angle faster than
// along the value. The result is a plain curve vertex, not a control point.
void Lerp(const RadialPoint& a, const RadialPoint& b, double ta, double tv, RadialPoint& out) {
    out.angle = a.angle + (b.angle - a.angle) * ta;
    out.value = a.value + (b.value - a.value) * tv;
    out.control = 0;
    out.visible = out.enabled = 1;
    out.selected = 0;
}

} // namespace

// The value becomes the saturation: -50 is 0, the middle circle 0.5, and 50 is 1. Level is the V
// of HSV or the L of HSL. With hsv, angle 120, value 50 and level 1 give sector 2 with f = 0, so
// green is 1, p and t are 0, and the result is 0xFF00FF00.
std::uint32_t RingColor(double angle, double value, double level, bool hsv) {
    const double s = std::clamp(value * 0.01 + 0.5, 0.0, 1.0);
    double r = 0, g = 0, b = 0;
    if (hsv) {
        double h = angle >= 360 ? 0 : angle;
        h = std::fmod(h, 360.0) / 60.0;
        const int i = int(std::floor(h)) % 6;
        const double f = h - std::floor(h);
        const double p = level * (1 - s), q = level * (1 - s * f), t = level * (1 - s * (1 - f));
        switch (i) {
        case 0:
            r = level, g = t, b = p;
            break;
        case 1:
            r = q, g = level, b = p;
            break;
        case 2:
            r = p, g = level, b = t;
            break;
        case 3:
            r = p, g = q, b = level;
            break;
        case 4:
            r = t, g = p, b = level;
            break;
        default:
            r = level, g = p, b = q;
            break;
        }
    } else {
        const colour::RgbaD c = colour::HslDegreesToRgb(angle, s, level);
        r = c.r, g = c.g, b = c.b;
    }
    return 0xFF000000u | std::uint32_t(Channel(r)) << 16 | std::uint32_t(Channel(g)) << 8 |
           Channel(b);
}

void RadialMapping::ScreenToPolar(double x, double y, double& angle, double& value) const {
    const double dx = x - centerX, dy = y - centerY;
    // The swapped atan2 arguments measure from the vertical, and adding pi puts the 0/360 seam at
    // the top. Angles grow counter-clockwise on screen: 90 is left, 180 bottom, 270 right.
    angle = (std::atan2(dx, dy) + kPi) / angleScale;
    value = (std::sqrt(dx * dx + dy * dy) - middleRadius) * valueScale;
}

// The inverse of ScreenToPolar, overwriting its arguments: callers pass copies of a point's angle
// and value. With transformOn off the pair passes through unchanged.
void RadialMapping::PolarToScreen(double& x, double& y) const {
    if (!transformOn)
        return;
    const double phi = x * angleScale + kPi;
    const double r = y / valueScale + middleRadius;
    x = centerX + r * std::sin(phi);
    y = centerY + r * std::cos(phi);
}

WK_BEGIN_MESSAGE_MAP(CRadialControl, wk::Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_ERASEBKGND()
WK_ON_WM_SIZE()
WK_ON_WM_GETDLGCODE()
WK_ON_WM_KEYDOWN()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_LBUTTONDBLCLK()
WK_ON_WM_RBUTTONDOWN()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_MOUSELEAVE()
WK_END_MESSAGE_MAP()

CRadialControl::CRadialControl() {
    m_dMarkerCorner = wk::ScaleX(2);
    m_dMarkerInnerCorner = wk::ScaleX(1);
}

CRadialControl::~CRadialControl() = default;

// Picks the brightness for RingColor: 0.5 is the HSL lightness of the purest colours, as 1.0 is
// for the HSV value. It only stores the level; the ring shows it once the background is rendered
// again.
void CRadialControl::SetRingDimmed(bool dimmed, bool hsl) {
    m_dRingLevel = hsl ? (dimmed ? 0.3 : 0.5) : (dimmed ? 0.5 : 1.0);
}

void CRadialControl::SetSquarePoints(bool square) {
    if (square) {
        m_dMarkerCorner = wk::ScaleX(2);
        m_dMarkerInnerCorner = wk::ScaleX(1);
    } else {
        // A corner radius equal to the marker's half size turns the rounded rectangle into a
        // circle.
        m_dMarkerCorner = m_dMarkerInnerCorner = wk::ScaleX(int(m_dMarkerRadius));
    }
}

// Derives the geometry from the shorter side. With SetRadii(45, 35) on 200 x 300 pixels the band
// is 20 wide, its outer edge at 90 and its middle at 80; valueScale is 100 / 20 = 5, so the edge
// 10 pixels out has the value 50.
void CRadialControl::UpdateMapping() {
    const double m = std::min(m_nWidth, m_nHeight);
    m_Mapping.centerX = m_nWidth / 2.0;
    m_Mapping.centerY = m_nHeight / 2.0;
    m_dBandWidth = m * m_dBandFraction;
    m_dHalfBand = m_dBandWidth / 2;
    m_Mapping.bandWidth = m_dBandWidth;
    m_Mapping.halfBand = m_dHalfBand;
    const double outer = m * m_dOuterFraction;
    m_Mapping.middleRadius = outer - m_dBandWidth / 2;
    // The fallback avoids a division by zero here for an empty band and keeps valueScale nonzero,
    // because PolarToScreen divides by it.
    m_Mapping.valueScale = m_dBandWidth > 0 ? 100.0 / m_dBandWidth : 1.0;
}

void CRadialControl::SetRadii(double outerPercent, double innerPercent) {
    m_dOuterFraction = outerPercent / 100;
    m_dBandFraction = (outerPercent - innerPercent) / 100;
    UpdateMapping();
    Rebuild();
}

void CRadialControl::SetPoints(const std::vector<RadialPoint>& points) {
    m_Mapping.points = points;
    // The drag limits, the insertion search in SetPoint and BuildCurve rely on ascending angles.
    // The stable sort keeps points of equal angle in the caller's order.
    std::stable_sort(m_Mapping.points.begin(), m_Mapping.points.end(),
                     [](const RadialPoint& a, const RadialPoint& b) { return a.angle < b.angle; });
    // The assignment replaced the elements, so the old pointer and index no longer mean the same
    // point. There is no redraw here.
    m_pHotPoint = nullptr;
    m_Mapping.selectedIndex = -1;
}

int CRadialControl::IndexOf(const RadialPoint* p) const {
    if (!p || m_Mapping.points.empty())
        return -1;
    const std::ptrdiff_t i = p - m_Mapping.points.data();
    return i >= 0 && i < std::ptrdiff_t(m_Mapping.points.size()) ? int(i) : -1;
}

POINT CRadialControl::CursorInClient() const {
    POINT pt{};
    wk::GetCursorPos(&pt);
    if (GetSafeHwnd())
        ScreenToClient(&pt);
    return pt;
}

// Searches from the last point to the first because Compose draws in ascending order, so where
// markers overlap the topmost wins. The radius is given squared, in pixels. The search also resets
// selectedIndex, even if nothing is hit.
RadialPoint* CRadialControl::FindPointAt(POINT pt, int* index, double radiusSq) {
    m_Mapping.selectedIndex = -1;
    for (int i = int(m_Mapping.points.size()) - 1; i >= 0; --i) {
        RadialPoint& p = m_Mapping.points[std::size_t(i)];
        if (!p.visible || !p.enabled)
            continue;
        double x = p.angle, y = p.value;
        m_Mapping.PolarToScreen(x, y);
        const double dx = x - pt.x, dy = y - pt.y;
        if (dx * dx + dy * dy <= radiusSq) {
            m_Mapping.selectedIndex = i;
            if (index)
                *index = i;
            return &p;
        }
    }
    if (index)
        *index = -1;
    return nullptr;
}

// Keeps the order by angle: a point with exactly this angle gets the new value, otherwise one is
// inserted before the first larger angle. The eventor is told just before the change, and not at
// all when the value is already the same. An insertion can move the vector's storage, so callers
// must look up the hot point again.
bool CRadialControl::SetPoint(double angle, double value, CRadialControlEventor* eventor) {
    value = std::clamp(value, -50.0, 50.0);
    auto& pts = m_Mapping.points;
    auto it = std::find_if(pts.begin(), pts.end(),
                           [&](const RadialPoint& p) { return !(p.angle < angle); });
    RadialPoint fresh;
    fresh.angle = angle;
    fresh.value = value;
    if (it == pts.end()) {
        if (eventor)
            eventor->OnPointsChanging();
        pts.push_back(fresh);
        return true;
    }
    if (it->angle == angle) {
        if (it->value == value)
            return false;
        if (eventor)
            eventor->OnPointsChanging();
        it->value = value;
        return true;
    }
    const std::ptrdiff_t at = it - pts.begin();
    if (eventor)
        eventor->OnPointsChanging();
    pts.insert(pts.begin() + at, fresh);
    return true;
}

// Takes pixels, or angle and value when polar is set. The hot pointer is cleared before the
// insertion can invalidate it and is then found again under the real cursor, within 4 pixels (16
// squared). The caller does the redraw.
bool CRadialControl::AddPoint(double a, double b, bool polar) {
    double angle = a, value = b;
    if (!polar)
        m_Mapping.ScreenToPolar(a, b, angle, value);
    else
        angle = std::clamp(angle, 0.0, 360.0);
    m_pHotPoint = nullptr;
    const bool changed = SetPoint(angle, value, m_pEventor);
    int hot = -1;
    m_pHotPoint = FindPointAt(CursorInClient(), &hot, 16.0);
    for (RadialPoint& p : m_Mapping.points)
        if (&p != m_pHotPoint)
            p.selected = 0;
    if (changed && m_pEventor) {
        m_pEventor->OnPointsChanged();
        m_pEventor->OnPointSelected(hot);
    }
    return changed;
}

void CRadialControl::ClearPoints() {
    if (!m_Mapping.points.empty()) {
        if (m_pEventor)
            m_pEventor->OnPointsChanging();
        m_Mapping.points.clear();
        m_pHotPoint = nullptr;
        m_Mapping.selectedIndex = -1;
        if (m_pEventor) {
            m_pEventor->OnPointSelected(-1);
            m_pEventor->OnPointsChanged();
        }
    }
    Recompose();
}

int CRadialControl::GetFirstSelected(RadialPoint** out) {
    for (std::size_t i = 0; i < m_Mapping.points.size(); ++i)
        if (m_Mapping.points[i].selected) {
            // The pointer handed out is valid until points are next inserted, erased or reordered.
            if (out)
                *out = &m_Mapping.points[i];
            return int(i);
        }
    if (out)
        *out = nullptr;
    return -1;
}

bool CRadialControl::GetSelectedPoint(double& angle, double& value) const {
    for (const RadialPoint& p : m_Mapping.points)
        if (p.selected) {
            angle = p.angle;
            value = p.value;
            return true;
        }
    return false;
}

// Returns the index the point had before it was erased, or -1 if none was selected. The points
// behind it move down one place, so the hot point is looked up again from the cursor.
int CRadialControl::DeleteSelected() {
    const int i = GetFirstSelected();
    if (i < 0)
        return -1;
    if (m_pEventor)
        m_pEventor->OnPointsChanging();
    m_Mapping.points.erase(m_Mapping.points.begin() + i);
    m_pHotPoint = nullptr;
    m_pHotPoint = FindPointAt(CursorInClient(), nullptr, m_dHitRadiusSq);
    if (m_pEventor) {
        m_pEventor->OnPointsChanged();
        m_pEventor->OnPointSelected(-1);
    }
    return i;
}

// An insertion sort by swaps, so the index of the given point can be followed to its new place.
// With angles 50, 20, 40 and the first point tracked, the index goes 0, 1, 2. The pointer is
// passed by reference and renewed, as its old address now holds another point.
void CRadialControl::SortPoints(RadialPoint*& point) {
    auto& pts = m_Mapping.points;
    int tracked = IndexOf(point);
    const bool hotTracked = point && point == m_pHotPoint;
    for (std::size_t i = 1; i < pts.size(); ++i)
        for (std::size_t j = i; j > 0 && pts[j].angle < pts[j - 1].angle; --j) {
            std::swap(pts[j], pts[j - 1]);
            if (tracked == int(j))
                tracked = int(j - 1);
            else if (tracked == int(j - 1))
                tracked = int(j);
        }
    point = tracked >= 0 ? &pts[std::size_t(tracked)] : nullptr;
    if (hotTracked)
        m_pHotPoint = point;
    if (tracked >= 0 && m_Mapping.selectedIndex >= 0)
        m_Mapping.selectedIndex = tracked;
}

// Keeps a moved point between its neighbours and lets it cross the 0/360 seam. Returns false if
// the point was held back, which tells OnMouseMove to recompute its value. A negative prevAngle
// means there is no earlier angle, so no crossing is assumed.
bool CRadialControl::ConstrainMove(double& prevAngle, RadialPoint*& point) {
    auto& pts = m_Mapping.points;
    const int n = int(pts.size());
    if (!point || n < 2)
        return true;
    int i = IndexOf(point);
    const double p = prevAngle < 0 ? point->angle : prevAngle;
    double c = point->angle;
    bool free = true;
    // A step of more than half a turn is read as a seam crossing: from 358 to 2 the difference is
    // -356, which means 4 degrees forward and not 356 back.
    if (std::abs(c - p) > 180) {
        if (c < p) { // forward across 360
            if (i == n - 1) {
                if (pts[0].angle > 0) {
                    // The last point becomes the first, stopping just short of the old first one:
                    // with that at 10 an angle of 2 is kept, with it at 1 the point stops at
                    // 0.99999999. The rotation keeps the vector sorted.
                    point->angle = std::max(0.0, std::min(pts[0].angle - 1e-8, c));
                    std::rotate(pts.begin(), pts.end() - 1, pts.end());
                    i = 0;
                    point = &pts[0];
                } else {
                    point->angle = 359.99999999;
                    free = false;
                }
            } else {
                // Another point lies between this one and the seam, so it goes back to its
                // previous angle.
                point->angle = p;
                free = false;
            }
        } else { // backward across 0
            if (i == 0) {
                if (pts[std::size_t(n - 1)].angle < 360) {
                    point->angle =
                        std::min(360.0, std::max(c, pts[std::size_t(n - 1)].angle + 1e-8));
                    std::rotate(pts.begin(), pts.begin() + 1, pts.end());
                    i = n - 1;
                    point = &pts[std::size_t(n - 1)];
                } else {
                    point->angle = 1e-8;
                    free = false;
                }
            } else {
                point->angle = p;
                free = false;
            }
        }
        // After a rotation the old address holds a different point, so the hot pointer has to
        // follow the moved one.
        if (m_pHotPoint)
            m_pHotPoint = point;
    } else {
        // The gap of 1e-8 keeps neighbouring angles distinct. With a neighbour at 100, a point
        // dragged back from 105 to 95 stops at 100.00000001.
        if (i > 0 && point->angle <= pts[std::size_t(i - 1)].angle) {
            point->angle = pts[std::size_t(i - 1)].angle + 1e-8;
            free = false;
        }
        if (i < n - 1 && point->angle >= pts[std::size_t(i + 1)].angle) {
            point->angle = pts[std::size_t(i + 1)].angle - 1e-8;
            free = false;
        }
    }
    // Stores the corrected angle and not the one asked for, so the next step is compared with
    // where the point really is.
    prevAngle = point->angle;
    SortPoints(point);
    return free;
}

// Turns the selected point by delta degrees, wrapping once: 350 + 20 = 370 becomes 10.
// ConstrainMove may stop it at a neighbour or move it to the other end of the vector. The notify
// flag governs just the event before the change; OnPointsChanged follows whenever the angle
// changed.
bool CRadialControl::RotateSelected(double delta, bool notify) {
    bool any = false;
    for (std::size_t i = 0; i < m_Mapping.points.size(); ++i) {
        if (!m_Mapping.points[i].selected)
            continue;
        RadialPoint* p = &m_Mapping.points[i];
        const double old = p->angle;
        const RadialPoint before = *p;
        double a = old + delta;
        if (a < 0)
            a += 360;
        else if (a > 360)
            a -= 360;
        p->angle = a;
        double prev = old;
        ConstrainMove(prev, p);
        if (p && p->angle != old) {
            if (notify && m_pEventor && !any) {
                // Reported while the point still shows its old angle.
                const RadialPoint moved = *p;
                *p = before;
                m_pEventor->OnPointsChanging();
                *p = moved;
            }
            any = true;
        }
        break; // at most one point is selected
    }
    if (any && m_pEventor)
        m_pEventor->OnPointsChanged();
    return any;
}

bool CRadialControl::ShiftSelected(double delta, bool notify) {
    bool any = false;
    for (RadialPoint& p : m_Mapping.points) {
        if (!p.selected)
            continue;
        const double v = std::clamp(p.value + delta, -50.0, 50.0);
        // A point already at the limit does not count as a change: 50 moved by +5 is clamped back
        // to 50, and no event is sent.
        if (v != p.value) {
            if (notify && m_pEventor && !any)
                m_pEventor->OnPointsChanging();
            p.value = v;
            any = true;
        }
    }
    if (any && m_pEventor)
        m_pEventor->OnPointsChanged();
    return any;
}

void CRadialControl::ExportCurveSpline(LinearSpline& spline) const {
    spline = m_CurveSpline;
}

// Reads the spline kept by the last Compose, so a change of the points shows here after the next
// Recompose.
double CRadialControl::CurveValueAt(double angle) const {
    return m_CurveSpline.Get(angle);
}

// Turns the points into the vertices of one closed turn from 0 to 360. Long gaps are filled with
// interpolated vertices and control points get extra ones around them. Without points, five
// vertices on the zero circle give a neutral curve.
void CRadialControl::BuildCurve() {
    auto& curve = m_Mapping.curve;
    curve.clear();
    const auto& pts = m_Mapping.points;
    constexpr double kStep = 60;
    auto vertex = [](double a, double v, int control) {
        RadialPoint p;
        p.angle = a;
        p.value = v;
        p.control = control;
        return p;
    };
    if (pts.empty()) {
        for (double a : {0.0, 72.0, 144.0, 216.0, 288.0})
            curve.push_back(vertex(a, 0, 0));
        return;
    }
    const RadialPoint& first = pts.front();
    const RadialPoint& last = pts.back();
    // The gap from the last point through the seam to the first. It is 0 when they sit at 360 and
    // 0, and then 1 avoids the division by zero.
    double d = 360 - last.angle + first.angle;
    if (d == 0)
        d = 1;
    // The value at the seam, interpolated across that gap. With the first point at (30, 10) and
    // the last at (330, -20), d is 60 and z = 10 - 0.5 * 30 = -5.
    const double z = first.value - (first.angle / d) * (first.value - last.value);
    if (first.angle > 0)
        curve.push_back(vertex(0, z, 0));
    auto gap = [&](double a0, double v0, double a1, double v1) {
        const double g = a1 - a0;
        if (g > kStep) {
            // One piece more than the whole steps that fit keeps the pieces below 60 degrees: a
            // gap of 150 gives k = 3 and new vertices 50 and 100 degrees along.
            const int k = int(std::trunc(g / kStep)) + 1;
            for (int j = 1; j < k; ++j)
                curve.push_back(vertex(a0 + g * j / k, v0 + (v1 - v0) * j / k, 0));
        }
    };
    double prevA = 0, prevV = z;
    for (const RadialPoint& p : pts) {
        gap(prevA, prevV, p.angle, p.value);
        curve.push_back(vertex(p.angle, p.value, 1));
        prevA = p.angle;
        prevV = p.value;
    }
    const double tail = 360 - last.angle;
    gap(last.angle, last.value, 360, z);
    // Closes the turn at 360 with the value the curve has at 0. A last point exactly at 360
    // already does that, so nothing is added for it.
    if (tail <= kStep && tail != 0)
        curve.push_back(vertex(360 + curve.front().angle, curve.front().value, 0));
    else if (tail > kStep)
        curve.push_back(vertex(360, z, 0));
    // Peak shaping around every inner control vertex.
    std::vector<RadialPoint> shaped;
    shaped.reserve(curve.size() * 5);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const RadialPoint& c = curve[i];
        if (c.control && i > 0 && i + 1 < curve.size()) {
            const RadialPoint& p = curve[i - 1];
            const RadialPoint& n = curve[i + 1];
            RadialPoint v;
            Lerp(c, p, 0.5, 0.5, v);
            shaped.push_back(v);
            // A tenth of the way in angle but a twentieth in value makes the curve leave the point
            // gently. From (100, 40) towards (60, 0) this gives (96, 38), after the midpoint (80,
            // 20).
            Lerp(c, p, 0.1, 0.05, v);
            shaped.push_back(v);
            shaped.push_back(c);
            Lerp(c, n, 0.1, 0.05, v);
            shaped.push_back(v);
            Lerp(c, n, 0.5, 0.5, v);
            shaped.push_back(v);
        } else {
            shaped.push_back(c);
        }
    }
    curve = std::move(shaped);
}

// Drops both buffers first, so after a refused or failed allocation they stay empty and
// RenderBackground and Compose return early. The mapping is updated before Rebuild, which draws
// with it.
void CRadialControl::Resize(int width, int height) {
    m_nWidth = std::max(0, width);
    m_nHeight = std::max(0, height);
    m_nBufferSize = std::size_t(m_nWidth) * std::size_t(m_nHeight) * 4;
    m_Bitmap = gfx::Image();
    m_Background.clear();
    if (m_nBufferSize > s_MaxBufferBytes) {
        QC_LOG_ERROR("Realloc failed");
        m_nBufferSize = 0;
    } else if (m_nBufferSize > 0) {
        if (!m_Bitmap.Create(m_nWidth, m_nHeight))
            QC_LOG_ERROR("Realloc failed");
        else
            m_Background.assign(m_nBufferSize, 0);
    }
    UpdateMapping();
    Rebuild();
}

void CRadialControl::OnSize(UINT, int cx, int cy) {
    Resize(cx, cy);
}

void CRadialControl::RenderBackground() {
    if (m_Background.empty() || m_nWidth <= 0 || m_nHeight <= 0)
        return;
    agg::rendering_buffer buffer(m_Background.data(), unsigned(m_nWidth), unsigned(m_nHeight),
                                 m_nWidth * 4);
    PixFmt pixf(buffer);
    BaseRen base(pixf);
    base.clip_box(0, 0, m_nWidth - 1, m_nHeight - 1);
    base.clear(agg::rgba8(GetRValue(m_clrBackground), GetGValue(m_clrBackground),
                          GetBValue(m_clrBackground), 255));
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_u8 sl;
    PolarTransform polar{&m_Mapping};
    // The ring: the zero circle's stroke as wide as the band, painted by position.
    {
        agg::path_storage path;
        path.move_to(0, 0);
        for (double a : {72.0, 144.0, 216.0, 288.0, 360.0})
            path.line_to(a, 0);
        path.end_poly(agg::path_flags_close);
        agg::conv_adaptor_vcgen<agg::path_storage, AngularSplineGenerator> spline(path);
        spline.generator().interpolation_step(0.05);
        agg::conv_transform<decltype(spline), PolarTransform> screen(spline, polar);
        agg::conv_stroke<decltype(screen)> stroke(screen);
        // The path runs along value 0, so a stroke as wide as the band covers the values from -50
        // to 50.
        stroke.width(m_dBandWidth);
        stroke.line_join(agg::bevel_join);
        ras.add_path(stroke);
        RingSpan span{&m_Mapping, m_dRingLevel, m_bHsv};
        agg::span_allocator<agg::rgba8> alloc;
        agg::render_scanlines_aa(ras, sl, base, alloc, span);
    }
    // The ticks: every 5 degrees, longer every 30, with a gap along the middle circle.
    {
        ras.reset();
        agg::path_storage path;
        // Pixel lengths times valueScale give value units. With a scale of 2 and a curve 2 wide,
        // the gap reaches 6, short ticks end at 12 and long ones at 26, on both sides of the
        // middle circle.
        const double g = (m_dCurveWidth + 1) * m_Mapping.valueScale;
        for (int a = 0; a < 360; a += 5) {
            const double l = g + (a % 30 == 0 ? 10 : 3) * m_Mapping.valueScale;
            path.move_to(a, -l);
            path.line_to(a, -g);
            path.move_to(a, g);
            path.line_to(a, l);
        }
        agg::conv_adaptor_vcgen<agg::path_storage, AngularSplineGenerator> spline(path);
        agg::conv_transform<decltype(spline), PolarTransform> screen(spline, polar);
        agg::conv_stroke<decltype(screen)> stroke(screen);
        stroke.width(1.0);
        stroke.line_join(agg::bevel_join);
        ras.add_path(stroke);
        agg::render_scanlines_aa_solid(ras, sl, base, Rgba(m_clrTicks));
    }
}

void CRadialControl::Compose() {
    // Skips drawing when there is no bitmap or when the two buffers differ in size, as the row
    // copy below would otherwise run past the smaller one.
    if (m_Bitmap.IsNull() || m_Background.size() != m_Bitmap.ByteSize())
        return;
    for (int y = 0; y < m_nHeight; ++y)
        std::copy_n(m_Background.data() + std::size_t(y) * std::size_t(m_nWidth) * 4,
                    std::size_t(m_nWidth) * 4, m_Bitmap.Row(y));
    agg::rendering_buffer buffer(m_Bitmap.Row(0), unsigned(m_nWidth), unsigned(m_nHeight),
                                 m_Bitmap.Stride());
    PixFmt pixf(buffer);
    BaseRen base(pixf);
    base.clip_box(0, 0, m_nWidth - 1, m_nHeight - 1);
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_u8 sl;
    BuildCurve();
    {
        agg::path_storage path;
        const auto& curve = m_Mapping.curve;
        for (std::size_t i = 0; i < curve.size(); ++i) {
            if (i == 0)
                path.move_to(curve[i].angle, curve[i].value);
            else
                path.line_to(curve[i].angle, curve[i].value);
        }
        path.end_poly(agg::path_flags_close);
        agg::conv_adaptor_vcgen<agg::path_storage, AngularSplineGenerator> spline(path);
        spline.generator().interpolation_step(0.05);
        PolarTransform polar{&m_Mapping};
        agg::conv_transform<decltype(spline), PolarTransform> screen(spline, polar);
        agg::conv_stroke<decltype(screen)> stroke(screen);
        stroke.width(m_dCurveWidth);
        stroke.line_join(agg::bevel_join);
        ras.add_path(stroke);
        agg::render_scanlines_aa_solid(ras, sl, base, Rgba(m_clrCurve));
        // Taken after the path has been pulled through the generator, so it matches the curve just
        // drawn. The press handler compares the pointer with it.
        m_CurveSpline = spline.generator().Spline();
    }
    const double rx = wk::ScaleX(int(m_dMarkerRadius)), ry = wk::ScaleY(int(m_dMarkerRadius));
    const double inset = wk::ScaleX(1);
    for (const RadialPoint& p : m_Mapping.points) {
        if (!p.visible)
            continue;
        double x = p.angle, y = p.value;
        m_Mapping.PolarToScreen(x, y);
        // Whole pixels keep the markers' edges equally sharp wherever the point lies.
        x = std::trunc(x);
        y = std::trunc(y);
        ras.reset();
        agg::rounded_rect outer(x - rx, y - ry, x + rx, y + ry, m_dMarkerCorner);
        outer.normalize_radius();
        ras.add_path(outer);
        agg::render_scanlines_aa_solid(ras, sl, base, Rgba(m_clrPointBorder));
        ras.reset();
        agg::rounded_rect inner(x - rx + inset, y - ry + inset, x + rx - inset, y + ry - inset,
                                m_dMarkerInnerCorner);
        inner.normalize_radius();
        ras.add_path(inner);
        // The order sets the priority: disabled beats hot, and hot beats selected. Disabled points
        // are still drawn here, though FindPointAt skips them.
        const std::uint32_t fill = !p.enabled          ? 0xFF808080u
                                   : &p == m_pHotPoint ? m_clrPointHot
                                   : !p.selected       ? m_clrPoint
                                                       : m_clrPointSelected;
        agg::render_scanlines_aa_solid(ras, sl, base, Rgba(fill));
    }
}

void CRadialControl::Rebuild() {
    RenderBackground();
    Compose();
    if (GetSafeHwnd()) {
        Invalidate(TRUE);
        UpdateWindow();
    }
}

// Redraws the curve and markers over the stored ring, which is enough when just points or their
// state changed. A change of geometry or ring colours needs Rebuild.
void CRadialControl::Recompose() {
    Compose();
    if (GetSafeHwnd()) {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

void CRadialControl::OnPaint() {
    wk::PaintCanvas dc(this);
    const COLORREF bg = GetParentStaticColors(*this).background & 0xFFFFFFu;
    // The parent's colour is compared at paint time, and on a change the ring and bitmap are
    // rendered anew before the bitmap is drawn, so this same paint shows the new colour.
    if (bg != m_clrBackground) {
        m_clrBackground = bg;
        RenderBackground();
        Compose();
    }
    if (!m_Bitmap.IsNull())
        dc.DrawImage(0, 0, m_Bitmap);
}

void CRadialControl::UpdateCursor() {
    wk::SetCursor(wk::LoadCursor(m_pHotPoint ? wk::IDC_HAND : wk::IDC_ARROW));
}

void CRadialControl::OnKeyDown(UINT key, UINT, UINT flags) {
    if (m_pEventor)
        m_pEventor->OnKeyDown(key, flags);
}

// A press on a point makes it hot and ready to drag; a press near the curve adds a point and makes
// that one ready. OnPointsChanging for a drag waits for the first move, so a plain click on a
// point does not report a change.
void CRadialControl::OnLButtonDown(UINT, POINT pt) {
    SetFocus();
    m_bPointAdded = false;
    SetCapture();
    m_bCaptured = true;
    int hotIndex = -1;
    m_pHotPoint = FindPointAt(pt, &hotIndex, m_dHitRadiusSq);
    if (m_pHotPoint) {
        m_bDragStart = true;
        for (RadialPoint& p : m_Mapping.points)
            if (&p != m_pHotPoint)
                p.selected = 0;
        if (m_bClickSelect && m_pEventor) {
            m_pHotPoint->selected = 1;
            m_pEventor->OnPointSelected(GetFirstSelected());
        }
        Recompose();
    } else {
        double a = 0, v = 0;
        m_Mapping.ScreenToPolar(pt.x, pt.y, a, v);
        // The tolerance is in value units, not pixels: with a valueScale of 2 it is just under 2
        // pixels to either side of the curve.
        if (std::abs(v - CurveValueAt(a)) < 4) {
            m_bPointAdded = AddPoint(a, v, true);
            // AddPoint searched at the real cursor with its own radius. The drag needs the point
            // under this message's position, so the search is repeated with the normal hit radius.
            m_pHotPoint = FindPointAt(pt, &hotIndex, m_dHitRadiusSq);
            if (m_pHotPoint)
                m_bDragStart = true;
        }
        Recompose();
        if (m_bClickSelect && m_pEventor && !m_pHotPoint)
            m_pEventor->OnPointSelected(-1);
    }
    m_dDragPrevAngle = -1;
    UpdateCursor();
}

void CRadialControl::OnMouseMove(UINT flags, POINT pt) {
    if ((flags & wk::MK_LBUTTON) && m_bCaptured && m_pHotPoint) {
        if (m_bDragStart) {
            m_bDragStart = false;
            if (m_pEventor)
                m_pEventor->OnPointsChanging();
            // The angle before the drag overwrites it. ConstrainMove needs it to tell a seam
            // crossing from a move against a neighbour.
            m_dDragPrevAngle = m_pHotPoint->angle;
        }
        double a = 0, v = 0;
        m_Mapping.ScreenToPolar(pt.x, pt.y, a, v);
        m_pHotPoint->angle = a;
        m_pHotPoint->value = v;
        RadialPoint* point = m_pHotPoint;
        // With Ctrl the point may pass its neighbours: the points are sorted again and the hot
        // pointer follows, where ConstrainMove would stop it.
        if (flags & wk::MK_CONTROL) {
            SortPoints(point);
            m_pHotPoint = point;
            m_dDragPrevAngle = point ? point->angle : -1;
        } else if (!ConstrainMove(m_dDragPrevAngle, point) && point) {
            m_pHotPoint = point;
            // Keep the point on its ray: the ray's crossing with the pointer's horizontal or
            // vertical line, whichever is nearer the pointer.
            double rx = point->angle, ry = 100;
            m_Mapping.PolarToScreen(rx, ry);
            const double cx = m_Mapping.centerX, cy = m_Mapping.centerY;
            const double dx = rx - cx, dy = ry - cy;
            double best = -1, bx = cx, by = cy;
            if (std::abs(dy) > 1e-12) {
                // Clamping t at 0 keeps the crossing on the point's own side of the centre;
                // without it a pointer on the far side would land on the opposite ray.
                const double t = std::max(0.0, (pt.y - cy) / dy);
                const double x = cx + dx * t, y = cy + dy * t;
                best = std::abs(x - pt.x);
                bx = x, by = y;
            }
            if (std::abs(dx) > 1e-12) {
                const double t = std::max(0.0, (pt.x - cx) / dx);
                const double x = cx + dx * t, y = cy + dy * t;
                const double dist = std::abs(y - pt.y);
                if (best < 0 || dist < best)
                    bx = x, by = y;
            }
            double ang = 0, val = 0;
            m_Mapping.ScreenToPolar(bx, by, ang, val);
            point->value = std::clamp(val, -50.0, 50.0);
        }
        if (m_pHotPoint)
            m_pHotPoint->value = std::clamp(m_pHotPoint->value, -50.0, 50.0);
        if (m_pEventor) {
            m_pEventor->OnPointsChanged();
            if (m_bClickSelect) {
                const int sel = GetFirstSelected();
                m_pEventor->OnPointSelected(sel >= 0 ? sel : IndexOf(m_pHotPoint));
            }
        }
        Recompose();
        return;
    }
    RadialPoint* before = m_pHotPoint;
    int index = -1;
    m_pHotPoint = FindPointAt(pt, &index, m_dHitRadiusSq);
    UpdateCursor();
    if (m_pEventor) {
        // Without click selection the pointer position is reported while the hot point stays the
        // same, and for truncated values from 0 to 100, so -0.7 still passes as 0. In that mode a
        // new hot point is reported as the selection instead.
        if (m_pHotPoint == before || m_bClickSelect) {
            double a = 0, v = 0;
            m_Mapping.ScreenToPolar(pt.x, pt.y, a, v);
            const int tv = int(std::trunc(v));
            if (m_bClickSelect || (tv >= 0 && tv <= 100))
                m_pEventor->OnHover(a, v);
        }
        if (m_pHotPoint != before && !m_bClickSelect)
            m_pEventor->OnPointSelected(index);
    }
    if (m_pHotPoint != before)
        Recompose();
}

void CRadialControl::OnLButtonUp(UINT, POINT) {
    if (m_bCaptured) {
        // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED
        // at once, and OnCaptureChanged would then drop the hot point that is to be selected
        // below.
        m_bCaptured = false;
        if (wk::GetCapture() == m_hWnd)
            wk::ReleaseCapture();
    }
    for (RadialPoint& p : m_Mapping.points)
        p.selected = &p == m_pHotPoint ? 1 : 0;
    Recompose();
    m_bDragStart = false;
    UpdateCursor();
}

void CRadialControl::OnLButtonDblClk(UINT, POINT pt) {
    SetFocus();
    // The first press of this double click has already added a point on the curve. Without this
    // exit the second click would find that point and delete it.
    if (m_bPointAdded) {
        m_bPointAdded = false;
        return;
    }
    bool changed = false;
    int index = -1;
    if (FindPointAt(pt, &index, m_dHitRadiusSq)) {
        if (m_pEventor)
            m_pEventor->OnPointsChanging();
        m_Mapping.points.erase(m_Mapping.points.begin() + index);
        m_Mapping.selectedIndex = -1;
        m_pHotPoint = nullptr;
        changed = true;
    } else {
        double a = 0, v = 0;
        m_Mapping.ScreenToPolar(pt.x, pt.y, a, v);
        // Adds a point wherever the pointer is, not just near the curve, with the value clamped by
        // SetPoint. SetPoint sends OnPointsChanging itself, so this branch does not.
        changed = SetPoint(a, v, m_pEventor);
    }
    int hot = -1;
    m_pHotPoint = FindPointAt(pt, &hot, m_dHitRadiusSq);
    if (changed && m_pEventor) {
        m_pEventor->OnPointsChanged();
        m_pEventor->OnPointSelected(hot);
    }
    m_dDragPrevAngle = -1;
    Recompose();
}

void CRadialControl::OnRButtonDown(UINT, POINT pt) {
    SetFocus();
    if (!m_pEventor)
        return;
    double a = 0, v = 0;
    m_Mapping.ScreenToPolar(pt.x, pt.y, a, v);
    m_pEventor->OnContextMenu(int(std::trunc(a)), int(std::trunc(v)), pt.x, pt.y);
}

void CRadialControl::OnCaptureChanged(wk::Wnd* other) {
    // Does nothing after a normal release, where OnLButtonUp has already cleared the flag. If the
    // capture is taken away during a drag, the drag ends and the selection is cleared, but the
    // point stays where it was moved to.
    if (!m_bCaptured || other == this)
        return;
    m_bCaptured = false;
    if (m_pHotPoint)
        m_pHotPoint->selected = 0;
    m_pHotPoint = nullptr;
    for (RadialPoint& p : m_Mapping.points)
        p.selected = 0;
    Recompose();
    m_bDragStart = false;
}

void CRadialControl::OnMouseLeave() {
    m_pHotPoint = nullptr;
}

} // namespace qc::ui::nsRadialControl
