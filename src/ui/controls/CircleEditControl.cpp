/*
 * Lays out, paints and drives a round colour control whose state is a few numbers: a puck
 * position, a ring value and two arc values. Layout turns the client size into the wheel
 * rectangle, centre and arc offset; painting, hit testing and dragging take their geometry from
 * these, so it has to run first. A press picks a part through HitTest, moves work out a value from
 * the drag start plus the accumulated travel, and Send reports it. Release, lost capture and
 * leaving the window meet in EndDrag, which gives the cursor back.
 */
#include "ui/controls/CircleEditControl.h"

#include <algorithm>
#include <cmath>

#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/GradientSlider.h"

namespace qc::ui {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Scales up with the DPI but never down: 7 stays 7 at 96 and becomes 10.5 at 144.
double Px(double n) {
    const int dpi = wk::Dpi().x;
    return dpi > 96 ? n * dpi / 96.0 : n;
}

COLORREF Lerp(COLORREF a, COLORREF b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto c = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return RGB(c(GetRValue(a), GetRValue(b)), c(GetGValue(a), GetGValue(b)),
               c(GetBValue(a), GetBValue(b)));
}

// Drops the alpha byte and reverses the order, since a COLORREF keeps red in its low byte.
COLORREF FromArgb(std::uint32_t v) {
    return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
}

// An arc as a stroked polyline, angles in degrees clockwise from the positive x axis.
void StrokeArc(gfx::Canvas& dc, double cx, double cy, double radius, double startDeg,
               double sweepDeg, gfx::Pen pen) {
    if (sweepDeg == 0 || radius <= 0)
        return;
    dc.SelectPen(pen);
    // About 3 degrees a segment: 90 degrees give 30, a full circle 120. The minimum of 2 also
    // keeps the division by steps away from zero.
    const int steps = std::max(2, int(std::fabs(sweepDeg) / 3));
    dc.BeginPath();
    for (int i = 0; i <= steps; ++i) {
        const double a = (startDeg + sweepDeg * i / steps) * kPi / 180;
        const double x = cx + radius * std::cos(a), y = cy + radius * std::sin(a);
        if (i == 0)
            dc.PathMoveTo(x, y);
        else
            dc.PathLineTo(x, y);
    }
    dc.EndPath();
    dc.StrokePath();
}

void Knob(gfx::Canvas& dc, POINT c, double size, COLORREF fill) {
    // The far edges are measured from the near ones, so the box stays round(size) wide: a size of
    // 5 gives h = 3 and a box from -3 to +2.
    const int h = int(std::lround(size / 2));
    dc.SelectBrush(gfx::Brush::Solid(fill));
    dc.SelectPen(gfx::Pen::Solid(RGB(144, 144, 144)));
    dc.Ellipse(
        RECT{c.x - h, c.y - h, c.x - h + int(std::lround(size)), c.y - h + int(std::lround(size))});
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CCircleEditControl, wk::Wnd)
WK_ON_WM_ERASEBKGND()
WK_ON_WM_PAINT()
WK_ON_WM_SIZE()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_LBUTTONDBLCLK()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_MOUSELEAVE()
WK_END_MESSAGE_MAP()

CCircleEditControl::CCircleEditControl()
    : m_dThickness(Px(7)), m_dHalfWidth(m_dThickness / 2),
      m_dRingPen(std::max(Px(1), m_dThickness / 2 - Px(1))), m_nGap(wk::ScaleX(1)) {}

// A control destroyed in mid-drag has still pushed the cursor's display count below zero, so the
// count is raised until the cursor shows again.
CCircleEditControl::~CCircleEditControl() {
    if (m_bCursorHidden)
        while (wk::ShowCursor(TRUE) < 0) {
        }
}

BOOL CCircleEditControl::SubclassWindow(wk::HWND placeholder) {
    if (!ReplaceWindow(placeholder, "CCircleEditControl"))
        return FALSE;
    RECT c{};
    GetClientRect(&c);
    // Sets the geometry at once, so that hit tests and painting do not depend on a size message
    // arriving first.
    Layout(c.right, c.bottom);
    return TRUE;
}

// Only stores the flags, without a repaint. Linked arcs limit each other in OnMouseMove; an arc
// that is off is neither drawn nor hit.
void CCircleEditControl::SetArcs(bool linked, bool leftOn, bool rightOn) {
    m_bArcsLinked = linked;
    m_bArcOn[0] = leftOn;
    m_bArcOn[1] = rightOn;
}

// Arcs take room from the wheel, so the layout is redone. Before the window exists the flag just
// waits for the Layout call in SubclassWindow.
void CCircleEditControl::SetArcsAllowed(bool allowed) {
    m_bArcsAllowed = allowed;
    if (!allowed)
        m_bArcsShown = false;
    if (m_hWnd) {
        RECT c{};
        GetClientRect(&c);
        Layout(c.right, c.bottom);
    }
}

// An empty side keeps its value. Values are stored unclamped and nothing is redrawn or sent.
void CCircleEditControl::SetArcValues(std::optional<double> left, std::optional<double> right) {
    if (left)
        m_dArc[0] = *left;
    if (right)
        m_dArc[1] = *right;
}

// GetPuckPoint divides by the scale, so zero and negative values are raised to a tiny positive
// one; a value that is not finite falls back to 0.3.
void CCircleEditControl::SetScale(double s) {
    m_dScale = std::max(0.000001, std::isfinite(s) ? s : 0.3);
}

void CCircleEditControl::SetRingValue(double v, bool redraw) {
    const bool changed = v != m_dRingValue;
    m_dRingValue = v;
    if (redraw && changed && m_hWnd)
        Invalidate(FALSE);
}

void CCircleEditControl::SetKeepLumaStyle(bool on, bool redraw) {
    const bool changed = on != m_bKeepLuma;
    m_bKeepLuma = on;
    if (redraw && changed && m_hWnd)
        Invalidate(FALSE);
}

// Stores the position as given, even outside the ring; GetPuckPoint limits only where it is drawn.
// No event is sent.
void CCircleEditControl::SetPuckPosition(double x, double y, bool redraw) {
    m_dPuck[0] = x;
    m_dPuck[1] = y;
    if (redraw && m_hWnd)
        Invalidate(FALSE);
}

// The three channels pull along axes 120 degrees apart: blue to (1, 0), red to (-0.5, -0.866),
// green to (-0.5, 0.866). Equal amounts cancel out, so a grey offset lands at the centre, within
// float rounding.
void CCircleEditControl::RgbToWheel(double r, double g, double b, double& x, double& y) {
    const float s = std::sin(60.0f * 3.1415927f / 180.0f);
    const float c = std::cos(30.0f * 3.1415927f / 180.0f);
    x = b - 0.5 * r - 0.5 * g;
    y = double(s) * g - double(c) * r;
}

void CCircleEditControl::WheelDeltaToRgb(double& r, double& g, double& b) const {
    const double u = m_dPuck[0] - m_dDragStart[0], v = m_dPuck[1] - m_dDragStart[1];
    r = std::clamp(-v, -1.0, 1.0);
    b = std::clamp(u, -1.0, 1.0);
    // Solves the luma equation for green. With u = 0.1 and v = 0 that is (1 - 0.2126 - 0.07942) /
    // 0.7152 - 1, about -0.0101. It uses the unclamped u and v, so the luma holds as long as no
    // channel is clamped.
    g = std::clamp((1 - (1 - v) * 0.2126 - (1 + u) * 0.0722) / 0.7152 - 1, -1.0, 1.0);
}

// Centres a square in the client area and shrinks it when the side arcs need room. A 200 x 200
// client at 96 DPI starts with side 198 at (1, 1); the arc offset is 10 + 7 = 17 and shrink is
// (228 - 198) / 2 = 15, which leaves side 168 at (16, 16). The centre stays at 100, because both
// edges move by the same amount. With a side of 50 or less there are no arcs and the offset stays
// 0.
void CCircleEditControl::Layout(int cx, int cy) {
    const int d = wk::ScaleX(2);
    int side = std::max(0, std::min(cx - d, cy - d));
    int x = (cx - side) / 2, y = (cy - side) / 2;
    m_nArcOffset = 0;
    m_bArcsShown = false;
    if (m_bArcsAllowed && side > 50) {
        m_nArcOffset = wk::ScaleX(10) + int(std::lround(m_dThickness));
        m_bArcsShown = m_nArcOffset < side / 2 + x;
        const int shrink = std::max(0, (side / 2 - d + m_nArcOffset) * 2 - (cx - d)) / 2;
        x += shrink;
        y += shrink;
        side = std::max(0, side - 2 * shrink);
    }
    m_rcWheel = RECT{x, y, x + side, y + side};
    m_dCentre[0] = x + side / 2.0;
    m_dCentre[1] = y + side / 2.0;
}

void CCircleEditControl::OnSize(UINT, int cx, int cy) {
    Layout(cx, cy);
    Invalidate(FALSE);
}

// For a wheel 168 wide and 7 thick: 80.5 - 1 - 3.5 = 76. A tiny wheel gives zero or less, so code
// that divides by the result or draws with it has to check first.
double CCircleEditControl::GetPuckRadius() const {
    const double width = m_rcWheel.right - m_rcWheel.left;
    return (width - m_dThickness) / 2 - m_nGap - m_dHalfWidth;
}

double CCircleEditControl::GetKnobSize() const {
    return std::max(1.0, Px(2) / 2) + m_dThickness;
}

// Dividing by the scale maps the position to a unit disc, so at scale 0.3 a position of (0.3, 0)
// sits on the ring. Anything farther out is drawn on the rim while m_dPuck keeps its real value.
POINT CCircleEditControl::GetPuckPoint() const {
    double px = std::clamp(m_dPuck[0] / m_dScale, -1.0, 1.0);
    double py = std::clamp(m_dPuck[1] / m_dScale, -1.0, 1.0);
    const double len = std::hypot(px, py);
    if (len > 1)
        px /= len, py /= len;
    const double r = std::max(0.0, GetPuckRadius());
    return POINT{int(std::lround(m_dCentre[0] + r * px)), int(std::lround(m_dCentre[1] + r * py))};
}

// Values -1..1 span 45 degrees below to 45 above the horizontal. The angle is negated because y
// grows downwards, and the left arc mirrors x, so +1 is the upper end on both sides.
POINT CCircleEditControl::GetArcKnobPoint(int arc) const {
    const double R = GetPuckRadius() + m_nArcOffset;
    const double t = -m_dArc[arc] * 45 * kPi / 180;
    const double dx = R * std::cos(t), dy = R * std::sin(t);
    return POINT{int(std::lround(m_dCentre[0] + (arc == kRightArc ? dx : -dx))),
                 int(std::lround(m_dCentre[1] + dy))};
}

// The puck's own box is tested first, since near the rim its corners can stick out past the disc.
// After that the whole disc counts as the puck, so a press anywhere inside starts a puck drag.
int CCircleEditControl::HitTest(POINT pt) const {
    const POINT puck = GetPuckPoint();
    const double s = GetKnobSize();
    if (std::fabs(pt.x - puck.x) <= s / 2 && std::fabs(pt.y - puck.y) <= s / 2)
        return kPuck;
    const double dx = pt.x - m_dCentre[0], dy = pt.y - m_dCentre[1];
    const double dist = std::hypot(dx, dy);
    const double width = m_rcWheel.right - m_rcWheel.left;
    if (dist < (width - m_dThickness) / 2)
        return kPuck;
    if (m_bArcsShown) {
        const double R = GetPuckRadius() + m_nArcOffset;
        // Absolute values fold both sides into one quadrant, so one limit serves both arcs. That
        // limit, about 49.5 degrees, goes a little past the 45 degree ends to leave room for a
        // knob resting there.
        const double off = std::atan2(std::fabs(dy), std::fabs(dx));
        if (std::fabs(dist - R) <= 0.6 * m_dThickness && off <= 0.8639380037784578) {
            const int arc = dx > 0 ? kRightArc : kLeftArc;
            if (m_bArcOn[arc])
                return arc;
        }
    }
    return kNone;
}

// Moves the cursor back to the middle and makes that the reference for the next move. In a puck
// drag m_ptLast is therefore in screen coordinates, while an arc drag keeps it in client
// coordinates.
void CCircleEditControl::CentreCursor() {
    m_ptWarp =
        POINT{wk::GetSystemMetrics(wk::SM_CXSCREEN) / 2, wk::GetSystemMetrics(wk::SM_CYSCREEN) / 2};
    wk::SetCursorPos(m_ptWarp.x, m_ptWarp.y);
    m_bIgnoreNextMove = true;
    m_ptLast = m_ptWarp;
}

void CCircleEditControl::OnLButtonDown(UINT, POINT pt) {
    m_bIgnoreNextMove = false;
    m_nDragPart = HitTest(pt);
    if (m_nDragPart == kNone)
        return;
    m_nHotPart = m_nDragPart;
    m_nAccum[0] = m_nAccum[1] = 0;
    if (m_nDragPart == kPuck) {
        // Shift is read once, at the press, and the speed then holds for the whole drag.
        m_dDragSpeed = (wk::GetKeyState(wk::VK_SHIFT) & 0x8000) ? 0.1 : 1.0;
        CentreCursor();
        // Goes out before the start position is copied, so a slot that sets the puck in response
        // also sets where the drag starts from.
        Send(kWheelPuckDragBegins);
        m_dDragStart[0] = m_dPuck[0];
        m_dDragStart[1] = m_dPuck[1];
    } else {
        m_ptLast = pt;
        m_dDragStart[0] = m_dArc[0];
        m_dDragStart[1] = m_dArc[1];
    }
    SetCapture();
    if (!m_bCursorHidden) {
        m_bCursorHidden = true;
        // ShowCursor only counts up and down, and the cursor disappears once the count is below
        // zero, hence the loop. The limit keeps it from running forever if the count does not
        // move.
        for (int i = 0; i < 10000 && wk::ShowCursor(FALSE) >= 0; ++i) {
        }
    }
    // A press alone is not a change: kWheelChangeStarted waits for the first move that alters a
    // value.
    m_bChangeStarted = false;
}

void CCircleEditControl::OnMouseMove(UINT, POINT pt) {
    if (m_nDragPart == kNone) {
        const int hot = HitTest(pt);
        if (hot != m_nHotPart) {
            m_nHotPart = hot;
            Invalidate(FALSE);
        }
        return;
    }
    if (m_nDragPart == kPuck) {
        POINT screen = pt;
        ClientToScreen(&screen);
        // The move the re-centring itself causes only clears the flag.
        if (m_bIgnoreNextMove && screen.x == m_ptWarp.x && screen.y == m_ptWarp.y) {
            m_bIgnoreNextMove = false;
            return;
        }
        m_bIgnoreNextMove = false;
        // Adds up the whole travel and works from the drag start, so rounding does not build up
        // from move to move. With r = 76 and scale 0.3, 10 pixels to the right give 10 * 0.3 / 76,
        // about 0.039.
        m_nAccum[0] += screen.x - m_ptLast.x;
        m_nAccum[1] += screen.y - m_ptLast.y;
        const double r = GetPuckRadius();
        if (r > 0) {
            const double nx = m_dDragStart[0] + m_nAccum[0] * m_dScale / r * m_dDragSpeed;
            const double ny = m_dDragStart[1] + m_nAccum[1] * m_dScale / r * m_dDragSpeed;
            if (nx != m_dPuck[0] || ny != m_dPuck[1]) {
                // Sent once per drag and before the new position is stored, so its slots can still
                // read the old one.
                if (!m_bChangeStarted) {
                    m_bChangeStarted = true;
                    Send(kWheelChangeStarted);
                }
                m_dPuck[0] = nx;
                m_dPuck[1] = ny;
                Send(kWheelPuckMoved);
            }
        }
        Invalidate(FALSE);
        // Has to follow the accumulation above, as it resets m_ptLast to the centre for the next
        // difference.
        CentreCursor();
        return;
    }
    // An arc: the distance moved, upwards raising the value.
    const int arc = m_nDragPart;
    const int dx = pt.x - m_ptLast.x, dy = pt.y - m_ptLast.y;
    m_ptLast = pt;
    // The full length of the step counts, but only its vertical direction gives the sign: a step
    // of (3, -4) adds 5, and a purely horizontal one adds nothing.
    const int k = int(std::lround(std::sqrt(double(dx) * dx + double(dy) * dy)));
    const int sign = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    const int candidate = m_nAccum[0] - sign * k;
    const double v = m_dArc[arc];
    // At an end only movement back inwards is taken. The rest is dropped without being added up,
    // so reversing responds at once.
    const bool free = std::fabs(v) < 1 || (v >= 1 && sign > 0) || (v <= -1 && sign < 0);
    if (!free)
        return;
    double lo = -1, hi = 1;
    if (m_bArcsLinked) {
        if (arc == kLeftArc)
            hi = m_dArc[kRightArc];
        else
            lo = m_dArc[kLeftArc];
    }
    // The pixels for one unit of value: 45 degrees of a circle with the puck radius, so r = 76
    // gives 60. At least 1, to keep the division valid.
    const double quarter = std::max(1.0, double(std::lround(GetPuckRadius() * 3.1415927 / 4)));
    // The other arc's value is not range checked, so min keeps the lower bound from passing the
    // upper one, which std::clamp requires.
    const double nv = std::clamp(candidate / quarter + m_dDragStart[arc], std::min(lo, hi), hi);
    if (nv == v)
        return;
    // Travel is kept only once it has changed the value; a step that returns above leaves no trace
    // in the sum.
    m_nAccum[0] = candidate;
    if (!m_bChangeStarted) {
        m_bChangeStarted = true;
        Send(kWheelChangeStarted);
    }
    m_dArc[arc] = nv;
    Send(kWheelArcMoved);
    Invalidate(FALSE);
}

void CCircleEditControl::OnLButtonUp(UINT, POINT) {
    if (m_nDragPart == kNone)
        return;
    m_bRestoreCursor = true;
    // Releasing the capture makes Windows send WM_CAPTURECHANGED at once, and OnCaptureChanged may
    // already have ended the drag. That is why the part is checked again before EndDrag.
    if (wk::GetCapture() == m_hWnd)
        wk::ReleaseCapture();
    if (m_nDragPart != kNone)
        EndDrag(true);
}

void CCircleEditControl::OnCaptureChanged(wk::Wnd*) {
    if (m_nDragPart == kNone)
        return;
    EndDrag(true);
    m_bRestoreCursor = false;
}

// During a puck drag the cursor sits at the screen centre, often outside the window, so a leave
// ends the drag only if the capture is gone too.
void CCircleEditControl::OnMouseLeave() {
    if (m_nDragPart != kNone && wk::GetCapture() != m_hWnd)
        EndDrag(false);
}

// With restore the cursor is placed on the knob just dragged, and that knob stays hot; without it
// the cursor stays put and the hot part is looked up under it. The cursor is shown last, after any
// move.
void CCircleEditControl::EndDrag(bool restore) {
    const int part = m_nDragPart;
    // Cleared before the capture is released, so that the nested OnCaptureChanged finds no drag
    // and returns.
    m_nDragPart = kNone;
    if (wk::GetCapture() == m_hWnd)
        wk::ReleaseCapture();
    if (restore && part != kNone) {
        POINT at = part == kPuck ? GetPuckPoint() : GetArcKnobPoint(part);
        m_nHotPart = part;
        ClientToScreen(&at);
        wk::SetCursorPos(at.x, at.y);
    } else {
        POINT at{};
        wk::GetCursorPos(&at);
        ScreenToClient(&at);
        m_nHotPart = HitTest(at);
    }
    m_bIgnoreNextMove = false;
    m_bRestoreCursor = false;
    if (m_bCursorHidden) {
        m_bCursorHidden = false;
        for (int i = 0; i < 10000 && wk::ShowCursor(TRUE) < 0; ++i) {
        }
    }
    Invalidate(FALSE);
}

// Neutral is the puck at (0, 0), the left arc at -1 and the right arc at +1; arcs that are off are
// ignored. The control only asks for the reset and changes none of its values.
void CCircleEditControl::OnLButtonDblClk(UINT, POINT) {
    const bool offNeutral = m_dPuck[0] != 0 || m_dPuck[1] != 0 ||
                            (m_bArcOn[0] && m_dArc[0] != -1) || (m_bArcOn[1] && m_dArc[1] != 1);
    if (offNeutral)
        Send(kWheelResetRequest);
}

void CCircleEditControl::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT c{};
    GetClientRect(&c);
    Paint(dc, c);
}

// Covers the whole client area itself, since OnEraseBkgnd leaves the background alone. Later
// layers lie over earlier ones: disc and hue ring, crosshair, value ring, side arcs, and the puck
// on top.
void CCircleEditControl::Paint(gfx::Canvas& dc, const RECT& client) {
    const GradientSliderTheme& theme = GetGradientSliderTheme();
    const bool enabled = IsWindowEnabled();
    const COLORREF bg = theme.dark ? theme.background : wk::GetSysColor(wk::COLOR_BACKGROUND);
    const COLORREF line = theme.dark ? theme.grayText : wk::GetSysColor(wk::COLOR_GRAYTEXT);
    dc.FillSolidRect(client, bg);
    const double cx = m_dCentre[0], cy = m_dCentre[1];
    const double side = m_rcWheel.right - m_rcWheel.left;
    if (side <= 0)
        return;
    const double r = GetPuckRadius();
    const bool hotPuck = m_nHotPart == kPuck || m_nDragPart == kPuck;

    // The shading disc, and the hue ring as a polar gradient from grey at the centre to the hue
    // colours on the octagon around the wheel.
    const int lum = (GetRValue(bg) * 299 + GetGValue(bg) * 587 + GetBValue(bg) * 114) / 1000;
    COLORREF shade;
    // The disc is darker than a light background and lighter than a dark one, more so while the
    // puck is hot. A channel of 200 becomes 200 * 195 / 255 = 152, one of 40 becomes 40 + 21 = 61.
    if (lum >= 128) {
        const int n = hotPuck ? 70 : 60;
        shade = RGB(GetRValue(bg) * (255 - n) / 255, GetGValue(bg) * (255 - n) / 255,
                    GetBValue(bg) * (255 - n) / 255);
    } else {
        const int n = hotPuck ? 35 : 25;
        auto up = [n](int ch) { return ch + (255 - ch) * n / 255; };
        shade = RGB(up(GetRValue(bg)), up(GetGValue(bg)), up(GetBValue(bg)));
    }
    const double discR = side / 2 + Px(10);
    const double ringInner = r - m_dThickness / 2, ringOuter = r + m_dThickness / 2;
    const BYTE hueAlpha = enabled ? 0xFF : 0x50;
    gfx::Image& target = dc.Target();
    const POINT org = dc.GetViewportOrg();
    for (int y = int(cy - discR); y <= int(cy + discR); ++y) {
        for (int x = int(cx - discR); x <= int(cx + discR); ++x) {
            // Pixels are written straight to the image, so the viewport origin has to be added and
            // the bounds checked by hand.
            const int tx = x + org.x, ty = y + org.y;
            if (tx < 0 || ty < 0 || tx >= target.Width() || ty >= target.Height())
                continue;
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, dist = std::hypot(dx, dy);
            if (dist > discR)
                continue;
            COLORREF px = Lerp(shade, bg, dist / discR);
            if (dist >= ringInner && dist <= ringOuter && r > 0) {
                // Angle clockwise from the top, in eighths.
                double a = std::atan2(dx, -dy) / (2 * kPi) * 8;
                if (a < 0)
                    a += 8;
                // Straight right is a = 2 and takes kHue[2]; a = 0.5 lies midway between entries 0
                // and 1. The remainder covers an angle just left of the top that rounds up to
                // exactly 8.
                const int i = int(a) % 8;
                const COLORREF hue =
                    Lerp(FromArgb(kHue[i]), FromArgb(kHue[(i + 1) % 8]), a - int(a));
                const COLORREF ring = Lerp(RGB(128, 128, 128), hue, dist / discR);
                px = Lerp(px, ring, hueAlpha / 255.0);
            }
            target.SetPixel(
                tx, ty, 0xFF000000u | (GetRValue(px) << 16) | (GetGValue(px) << 8) | GetBValue(px));
        }
    }

    dc.SetSmoothing(true);
    // Crosshair.
    const double arm = r - m_dThickness / 2;
    if (arm > 0) {
        dc.SelectPen(gfx::Pen::Solid(line));
        dc.BeginPath();
        dc.PathMoveTo(cx, cy - arm);
        dc.PathLineTo(cx, cy + arm);
        dc.PathMoveTo(cx - arm, cy);
        dc.PathLineTo(cx + arm, cy);
        dc.EndPath();
        dc.StrokePath();
    }
    // Ring track and value, on the circle inset by round(thickness / 2) / 2.
    const double trackR = side / 2 - double(int(std::lround(m_dThickness / 2)) / 2);
    StrokeArc(dc, cx, cy, trackR, 0, 360,
              gfx::Pen{gfx::PS_SOLID, m_dHalfWidth, gfx::Color(0xFF303030u)});
    const COLORREF ringColour = enabled ? RGB(208, 208, 208) : RGB(112, 112, 112);
    // In this style the arc starts at the top and runs clockwise for positive values,
    // anticlockwise for negative ones, and zero draws nothing. The grey rises with the value: 0.5
    // sweeps 90 degrees at level 105.
    if (m_bKeepLuma) {
        int L = int(m_dRingValue * 100 + 55.5);
        if (!enabled)
            L /= 2;
        L = std::clamp(L, 0, 255);
        StrokeArc(dc, cx, cy, trackR, -90, m_dRingValue * 180,
                  gfx::Pen{gfx::PS_SOLID, std::max(2.0, m_dRingPen / 2),
                           gfx::Color(255, BYTE(L), BYTE(L), BYTE(L))});
    } else {
        // Here -1 is empty and +1 a full circle. The first half runs dotted from the top down the
        // right side, the second solid from the bottom up the left: 0.5 gives a = 270, so 180
        // dotted and 90 solid.
        const double a = (m_dRingValue + 1) * 180;
        StrokeArc(dc, cx, cy, trackR, -90, std::min(180.0, a),
                  gfx::Pen{gfx::PS_DOT, m_dRingPen, gfx::Color::FromCOLORREF(ringColour)});
        if (a > 180)
            StrokeArc(dc, cx, cy, trackR, 90, std::min(270.0, a - 180),
                      gfx::Pen{gfx::PS_SOLID, m_dRingPen, gfx::Color::FromCOLORREF(ringColour)});
    }
    // Side arcs.
    const COLORREF knobColour = enabled ? RGB(224, 224, 224) : RGB(112, 112, 112);
    if (m_bArcsShown && (m_bArcOn[0] || m_bArcOn[1])) {
        const double R = r + m_nArcOffset;
        for (int arc = 0; arc < 2; ++arc) {
            if (!m_bArcOn[arc])
                continue;
            // The value line brightens as it grows: level 55 at -1, 155 at 0 and 255 at +1.
            int L = int((m_dArc[arc] + 1) * 100 + 55.5);
            if (!enabled)
                L /= 2;
            L = std::clamp(L, 0, 255);
            const gfx::Pen track{gfx::PS_SOLID, m_dThickness, gfx::Color(0xFF303030u)};
            const gfx::Pen value{gfx::PS_SOLID, std::max(1.0, m_dThickness / 4),
                                 gfx::Color(255, BYTE(L), BYTE(L), BYTE(L))};
            if (arc == kRightArc) {
                StrokeArc(dc, cx, cy, R, -45, 90, track);
                // Starts at the lower end and runs up to the angle GetArcKnobPoint uses: 45 - (v +
                // 1) * 45 = -45 * v. The left arc mirrors this from 135 degrees.
                StrokeArc(dc, cx, cy, R, 45, -(m_dArc[arc] + 1) * 45, value);
            } else {
                StrokeArc(dc, cx, cy, R, -135, -90, track);
                StrokeArc(dc, cx, cy, R, 135, (m_dArc[arc] + 1) * 45, value);
            }
            Knob(dc, GetArcKnobPoint(arc), 0.75 * GetKnobSize(),
                 m_nHotPart == arc && enabled ? RGB(255, 255, 0) : knobColour);
        }
    }
    if (r > 0)
        Knob(dc, GetPuckPoint(), GetKnobSize(),
             m_nHotPart == kPuck && enabled ? RGB(255, 255, 0) : knobColour);
    dc.SetSmoothing(false);
}

} // namespace qc::ui
