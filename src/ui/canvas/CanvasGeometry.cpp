/*
 * Does the arithmetic behind the canvas: zoom and scroll ranges, snapping, keeping objects on the
 * paper, resizing, rotation and auto-scroll direction. The free functions keep no state and work
 * from their arguments alone, while Extent and AxisBest gather a result over repeated calls.
 * OutlineResize is the one longer path: it picks the moved sides, has MoveSides rebuild the
 * outline through IntersectLines, and lets the caller's callbacks convert and judge each attempt.
 * Y grows downwards throughout.
 */
#include "ui/canvas/CanvasGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace qc::ui::canvas {

namespace {
// A quarter of the int range leaves room to add up to four rounded results without overflow.
constexpr double kIntLimit = double(INT_MAX / 4);
constexpr double kPiF = 3.1415927410125732;  // pi in single precision
constexpr double kPi2F = 1.5707963705062866; // pi / 2 in single precision
constexpr double kPi = 3.14159265358979323846;

// Negative sizes count as degenerate too. ProportionalResize checks this before it divides by a
// side.
bool Degenerate(double size) {
    return size <= 0.01;
}
} // namespace

int RoundToInt(double v) {
    // A NaN would pass through the clamp, and converting it to int is undefined. Infinities need
    // no such test, as the clamp brings them to the limit.
    if (std::isnan(v))
        return 0;
    return int(std::round(std::clamp(v, -kIntLimit, kIntLimit)));
}

double ClampZoom(double requested, double current, double minZoom, double maxZoom, bool locked) {
    // The current zoom is returned as it is, even if it lies outside the range.
    if (locked || !std::isfinite(requested))
        return current;
    if (requested <= minZoom)
        return minZoom;
    return std::min(requested, maxZoom);
}

void Extent::Add(double x, double y) {
    // One bad coordinate drops the whole point, so a stray object cannot stretch the scroll range.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kMaxCanvasCoord ||
        std::fabs(y) > kMaxCanvasCoord)
        return;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    counted = true;
}

// Works out one scroll axis. The margin is 2% of the paper, widened equally on both sides when
// content reaches beyond it. With size 1000, zoom 1 and client 500, the margin is 20 and the total
// 1040, so positions run from 0 to 540. Content starting at -100 raises the margin to 120 and the
// total to 1240.
ScrollAxisResult ComputeScrollAxis(const ScrollAxisInput& in) {
    const double z = in.zoom;
    const int client = std::max(0, in.client);
    const int paper = RoundToInt(in.virtualSize * z);
    const int margin0 = RoundToInt(in.virtualSize * 0.02 * z);
    int margin = margin0;
    if (in.hasExtent) {
        const int x1 = RoundToInt(z * in.extentMin);
        const int x2 = RoundToInt(z * in.extentMax);
        if (x1 <= 0)
            margin = std::max(margin, margin0 - x1);
        // Content ending at 1050 on a paper of 1000 with margin0 20 needs a margin of 70.
        if (x2 + margin0 > paper)
            margin = std::max(margin, x2 + margin0 - paper);
    }
    ScrollAxisResult r;
    r.margin = margin;
    const int total = paper + 2 * margin;
    if (client < total) {
        r.info = {0, total, client, in.old.pos};
        r.origin = margin;
        if (!in.zooming) {
            // A wider margin pushes the paper along, so the position moves by the same amount and
            // the view stays still: from 20 to 120 adds 100.
            if (margin != in.prevMargin)
                r.info.pos += margin - in.prevMargin;
        } else if (!in.atAnchor) {
            // Zooming without an anchor keeps the relative position. A position of 270 in a span
            // of 540 is 0.5, which becomes 790 when the new span is 1580. A zero span had nothing
            // to scroll, so the middle is used.
            const int span = in.old.max - in.old.page;
            double f = span == 0 ? 0.5 : double(in.old.pos) / double(span);
            f = std::clamp(f, 0.0, 1.0);
            r.info.pos = RoundToInt(double(total - client) * f);
        } else {
            // The anchor's client position moved from anchorOld to anchorNew at the old origin;
            // the origin change is compensated as well so that the canvas point stays put.
            r.info.pos = in.old.pos - in.anchorOld + in.anchorNew + (margin - in.oldOrigin);
        }
        r.info.pos = std::clamp(r.info.pos, 0, total - client);
        r.enable = true;
    } else {
        // Everything fits, so the scroll data is reset and the paper is centred: client 1200 and
        // paper 1000 give an origin of 100.
        r.info = {};
        r.origin = (client - paper) / 2;
        r.enable = false;
    }
    return r;
}

double SnapToGuide(double value, double guide, int snapSize) {
    // The comparison is strict: with snapSize 5 a distance of 4.9 snaps and 5 does not.
    return std::fabs(value - guide) < snapSize ? guide : value;
}

double SnapToGrid(double v, int grid) {
    // A grid below 1 turns snapping off and also keeps zero out of the division. Halves round away
    // from zero: on a grid of 10, 15 becomes 20 and -15 becomes -20.
    if (grid < 1)
        return v;
    return std::round(v / grid) * grid;
}

int SnapIntToGrid(int v, int grid) {
    if (grid < 1)
        return v;
    return grid * int(std::lround(double(v) / grid));
}

RestraintArea GetRestraintArea(int mode, double paperW, double paperH, const Margins& m) {
    RestraintArea a;
    if (mode == 1) {
        a = {true, 0, 0, paperW, paperH};
    } else if (mode == 2) {
        a = {true, double(m.left), double(m.top), paperW - m.right, paperH - m.bottom};
    }
    return a;
}

// Shifts the rectangle into the area without changing its size. The steps run in order and later
// ones win: in an area from 0 to 100, edges -10 and 140 first become 0 and 150, then -50 and 100,
// so an oversized rectangle ends flush right and bottom.
void RestrainRect(const RestraintArea& a, double& left, double& top, double& right,
                  double& bottom) {
    if (!a.active)
        return;
    const double width = std::fabs(right - left);
    const double height = std::fabs(bottom - top);
    if (left < a.left) {
        left = a.left;
        right = a.left + width;
    }
    if (top < a.top) {
        top = a.top;
        bottom = a.top + height;
    }
    // Reached only when right lies left of left, since the step above already brought an ordered
    // rectangle inside. The tests of left and top against the far edges below serve swapped edges
    // likewise.
    if (right < a.left) {
        right = a.left;
        left = a.left + width;
    }
    if (bottom < a.top) {
        bottom = a.top;
        top = a.top + height;
    }
    if (right > a.right) {
        right = a.right;
        left = right - width;
    }
    if (bottom > a.bottom) {
        bottom = a.bottom;
        top = bottom - height;
    }
    if (left > a.right) {
        left = a.right;
        right = left - width;
    }
    if (top > a.bottom) {
        top = a.bottom;
        bottom = top - height;
    }
}

void RestrainPoint(const RestraintArea& a, double& x, double& y) {
    if (!a.active)
        return;
    // std::clamp needs its lower bound not to exceed the upper one. Margins wider than the paper
    // would break that, so the point is then pinned to the left or top edge.
    x = std::clamp(x, a.left, std::max(a.left, a.right));
    y = std::clamp(y, a.top, std::max(a.top, a.bottom));
}

// Corrects the move rather than the boxes, so a group keeps its arrangement. A group starting at
// 10 and moved by -30 in an area starting at 0 would land at -20, so dx becomes -10.
void RestrainMoveDelta(const RestraintArea& a, const std::vector<CRectD>& boxes, double& dx,
                       double& dy) {
    if (!a.active || boxes.empty())
        return;
    double l = 4294967295.0, t = 4294967295.0, r = 0, b = 0;
    for (const CRectD& box : boxes) {
        l = std::min({l, box.left, box.right});
        t = std::min({t, box.top, box.bottom});
        r = std::max({r, box.left, box.right});
        b = std::max({b, box.top, box.bottom});
    }
    if (a.left > l + dx)
        dx += a.left - (l + dx);
    if (a.top > t + dy)
        dy += a.top - (t + dy);
    // Uses the dx already corrected above, so the right and bottom edges win when the group is
    // larger than the area.
    if (a.right < r + dx)
        dx -= (r + dx) - a.right;
    if (a.bottom < b + dy)
        dy -= (b + dy) - a.bottom;
}

// The snap size is meant for 96 dpi and is scaled to the screen, while the movement is in canvas
// units and is scaled by the zoom. Size 4 at 144 dpi gives 6 pixels, which a move of 3 at zoom 2
// just reaches. Either axis is enough.
bool DragThresholdReached(double zoom, double movedX, double movedY, int mouseSnapSize, int dpiX,
                          int dpiY) {
    const auto scaled = [&](int dpi) {
        return double(std::lround(double(mouseSnapSize) * dpi / 96.0));
    };
    return zoom * std::fabs(movedX) >= scaled(dpiX) || zoom * std::fabs(movedY) >= scaled(dpiY);
}

// Resizes while keeping the ratio of the start rectangle. A corner drag holds the opposite corner
// fixed; an edge drag holds the opposite edge and derives the other dimension around the old
// centre. The limits bound only that derived dimension. Other markers return start unchanged.
CRectD ProportionalResize(const CRectD& start, int marker, double x, double y,
                          const SizeLimits& lim) {
    const double w0 = start.right - start.left;
    const double h0 = start.bottom - start.top;
    CRectD r = start;
    // A negative bound means no limit. If the bounds contradict each other, the upper one wins.
    const auto limit = [](double v, double lo, double hi) {
        if (lo >= 0 && v < lo)
            v = lo;
        if (hi >= 0 && v > hi)
            v = hi;
        return v;
    };
    switch (marker) {
    case HitTopLeft:
    case HitTopRight:
    case HitBottomLeft:
    case HitBottomRight: {
        const bool movesRight = marker == HitTopRight || marker == HitBottomRight;
        const bool movesBottom = marker == HitBottomLeft || marker == HitBottomRight;
        const double sx = movesRight ? 1 : -1, sy = movesBottom ? 1 : -1;
        const double fx = movesRight ? start.left : start.right;
        const double fy = movesBottom ? start.top : start.bottom;
        double nx = x, ny = y;
        const bool dw = Degenerate(w0), dh = Degenerate(h0);
        if (!dw && !dh) {
            // Both distances from the fixed corner are expressed as widths and the larger one
            // wins. For a 100 x 50 rectangle at the origin, dragging the bottom-right corner to
            // (120, 80) compares 120 with 160, giving (160, 80).
            const double wFromX = sx * (x - fx);
            const double wFromY = sy * (y - fy) * w0 / h0;
            if (wFromX >= wFromY)
                ny = fy + sy * wFromX * h0 / w0;
            else
                nx = fx + sx * wFromY;
        } else if (dw && !dh) {
            nx = fx + sx * sy * (y - fy) * w0 / h0;
        } else if (dh && !dw) {
            ny = fy + sy * sx * (x - fx) * h0 / w0;
        }
        nx = std::round(nx);
        ny = std::round(ny);
        (movesRight ? r.right : r.left) = nx;
        (movesBottom ? r.bottom : r.top) = ny;
        break;
    }
    case HitTop:
    case HitBottom: {
        (marker == HitTop ? r.top : r.bottom) = y;
        // Without a usable ratio only the dragged edge moves.
        if (Degenerate(h0))
            break;
        // A height dragged from 50 to 80 on a width of 100 gives 160, which runs from -30 to 130
        // around the old centre of 50. The absolute value keeps the width positive when the edge
        // crosses the opposite one.
        const double w = limit(std::fabs(r.bottom - r.top) * w0 / h0, lim.minW, lim.maxW);
        const double centre = (start.left + start.right) / 2;
        r.left = std::round(centre - w / 2);
        r.right = std::round(centre - w / 2 + w);
        break;
    }
    case HitLeft:
    case HitRight: {
        (marker == HitLeft ? r.left : r.right) = x;
        if (Degenerate(w0))
            break;
        const double h = limit(std::fabs(r.right - r.left) * h0 / w0, lim.minH, lim.maxH);
        const double centre = (start.top + start.bottom) / 2;
        r.top = std::round(centre - h / 2);
        r.bottom = std::round(centre - h / 2 + h);
        break;
    }
    default:
        break;
    }
    return r;
}

// Intersects the line p1-p2 with the line through q that runs parallel to e-p2. With p1 (0, 0), p2
// (100, 0), e (100, 50) and q (120, 30), t is 1.2 and the result is (120, 0).
std::optional<CPointD> IntersectLines(CPointD p1, CPointD p2, CPointD e, CPointD q) {
    const double d1x = p2.x - p1.x, d1y = p2.y - p1.y;
    const double d2x = p2.x - e.x, d2y = p2.y - e.y;
    const double det = d2x * d1y - d1x * d2y;
    // Parallel lines, or two equal points defining a line, leave nothing to divide by.
    if (std::fabs(det) < 1e-8)
        return std::nullopt;
    const double rx = q.x - p1.x, ry = q.y - p1.y;
    const double t = (d2x * ry - rx * d2y) / det;
    return CPointD{p1.x + t * d1x, p1.y + t * d1y};
}

namespace {
// Corners 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left; sides 0 top (0-1), 1 right
// (1-2), 2 bottom (2-3), 3 left (3-0).
std::vector<int> MovedSides(int marker) {
    switch (marker) {
    case HitTopLeft:
        return {0, 3};
    case HitTop:
        return {0};
    case HitTopRight:
        return {0, 1};
    case HitBottomLeft:
        return {2, 3};
    case HitBottom:
        return {2};
    case HitBottomRight:
        return {2, 1};
    case HitLeft:
        return {3};
    case HitRight:
        return {1};
    default:
        return {};
    }
}

// Moves the given sides through target, each parallel to its old direction. A corner between two
// moved sides lands on target, one on a single moved side slides along its unmoved side, and the
// rest stay. Positions are read from c, never from out, so the order of corners does not matter.
std::optional<std::vector<CPointD>> MoveSides(const std::vector<CPointD>& c,
                                              const std::vector<int>& sides, CPointD target) {
    std::vector<CPointD> out = c;
    const auto onSide = [&](int corner, int side) {
        return corner == side || corner == (side + 1) % 4;
    };
    for (int corner = 0; corner < 4; ++corner) {
        std::vector<int> mine;
        for (int s : sides)
            if (onSide(corner, s))
                mine.push_back(s);
        if (mine.size() == 2) {
            out[size_t(corner)] = target;
        } else if (mine.size() == 1) {
            const int s = mine[0];
            const int other = s == corner ? (s + 1) % 4 : s; // the moved side's other corner
            // The unmoved side through this corner runs to the neighbour not on the moved side.
            const int n = (corner + 1) % 4 == other ? (corner + 3) % 4 : (corner + 1) % 4;
            auto p = IntersectLines(c[size_t(n)], c[size_t(corner)], c[size_t(other)], target);
            if (!p)
                return std::nullopt;
            out[size_t(corner)] = *p;
        }
    }
    for (CPointD& p : out)
        p = {std::round(p.x), std::round(p.y)};
    return out;
}
} // namespace

// Tries the mouse position first, then steps back towards the start one unit at a time until
// accept takes the rectangle. Returns nothing if no attempt is accepted, the marker moves no side
// or the outline has fewer than four points.
std::optional<CRectD>
OutlineResize(const std::vector<CPointD>& start, int marker, CPointD mouse,
              const std::function<CRectD(const std::vector<CPointD>&)>& toRect,
              const std::function<bool(const CRectD&)>& accept) {
    const std::vector<int> sides = MovedSides(marker);
    if (start.size() < 4 || sides.empty())
        return std::nullopt;
    CPointD from;
    // The drag starts at the corner shared by both sides, or at the middle of a single side.
    if (sides.size() == 2) {
        int corner = 0;
        for (int k = 0; k < 4; ++k)
            if ((k == sides[0] || k == (sides[0] + 1) % 4) &&
                (k == sides[1] || k == (sides[1] + 1) % 4))
                corner = k;
        from = start[size_t(corner)];
    } else {
        const CPointD a = start[size_t(sides[0])], b = start[size_t((sides[0] + 1) % 4)];
        from = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    }
    const double dist = std::hypot(mouse.x - from.x, mouse.y - from.y);
    if (!std::isfinite(dist))
        return std::nullopt;
    const double ux = dist > 0 ? (from.x - mouse.x) / dist : 0;
    const double uy = dist > 0 ? (from.y - mouse.y) / dist : 0;
    // A distance of 10 gives 11 attempts, the last at the starting point. The cap bounds the loop
    // for a far-off mouse.
    const int tries = int(std::min(dist, 1e6)) + 1;
    CPointD target = mouse;
    for (int i = 0; i < tries; ++i) {
        if (auto outline = MoveSides(start, sides, target)) {
            const CRectD r = toRect(*outline);
            if (accept(r))
                return r;
        }
        target = {target.x + ux, target.y + uy};
    }
    return std::nullopt;
}

// Adds each edge's change to the same edge of other, without scaling: if the right edge goes from
// 100 to 120, a rectangle from 10 to 60 becomes 10 to 80.
CRectD FollowEdges(const CRectD& before, const CRectD& after, const CRectD& other) {
    return {other.left + (after.left - before.left), other.top + (after.top - before.top),
            other.right + (after.right - before.right),
            other.bottom + (after.bottom - before.bottom)};
}

double PointAngle(double x, double y, double cx, double cy) {
    const double dx = x - cx, dy = y - cy;
    // A vertical line would divide by zero. The centre itself also ends here and yields +pi/2.
    if (std::fabs(dx) < 1e-10)
        return dy >= 0 ? kPi2F : -kPi2F;
    const double a = std::atan(dy / dx);
    if (dx > 0)
        return a;
    // The arctangent covers only the right half, so the left half is shifted by pi: an offset of
    // (-1, 1) gives -pi/4 + pi, or 3pi/4.
    return dy >= 0 ? a + kPiF : a - kPiF;
}

bool RotationClockwise(const std::vector<CPointD>& o, CPointD c) {
    if (o.size() < 2)
        return true;
    const CPointD p0 = o[0], p1 = o[1];
    // The sign of the cross product tells on which side of the first edge the centre lies. For (0,
    // 0), (100, 0) and centre (50, 25) it is -2500, so true; a mirrored outline gives a positive
    // value.
    return ((p1.y - p0.y) * (c.x - p1.x) - (p1.x - p0.x) * (c.y - p1.y)) < 0;
}

// Takes mouse angles in radians and works in degrees: from 30, a quarter turn gives 120, or -60
// when not clockwise. The result is not wrapped to one turn.
double RotatedAngle(double startAngle, double startMouseAngle, double mouseAngle, bool clockwise) {
    double change = (mouseAngle - startMouseAngle) * 180.0 / kPi;
    if (!clockwise)
        change = -change;
    return startAngle + change;
}

// Compares the pointer with the anchor using a band of 16 on each side. With the anchor at (100,
// 100), (120, 110) gives Right. The middle column has no neutral result: (110, 90) gives Up, and a
// pointer on the anchor gives Down.
ScrollDirection AutoScrollDirection(int px, int py, int ax, int ay) {
    if (px > ax + 16) {
        if (py > ay + 16)
            return ScrollDirection::DownRight;
        if (py < ay - 16)
            return ScrollDirection::UpRight;
        return ScrollDirection::Right;
    }
    if (px >= ax - 16)
        return py < ay ? ScrollDirection::Up : ScrollDirection::Down;
    if (py < ay - 16)
        return ScrollDirection::UpLeft;
    if (py <= ay + 16)
        return ScrollDirection::Left;
    return ScrollDirection::DownLeft;
}

void AxisBest::Test(double source, int k, double v, bool marginGuide) {
    const double d = std::fabs(source - v);
    // A NaN taken as the first candidate would stay, since no later distance compares as smaller.
    if (std::isnan(d))
        return;
    // The strict comparison keeps the earlier of two equally close candidates, so the order of
    // calls matters. A negative k leaves kind as it was.
    if (!any || d < distance) {
        any = true;
        value = v;
        distance = d;
        if (k >= 0)
            kind = k;
        margin = marginGuide;
    }
}

} // namespace qc::ui::canvas
