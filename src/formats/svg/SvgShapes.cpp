// Drawing elements into shapes: path data, arcs, basic shapes, `use` copies, clip paths, gradients
// and stops, and the final fitting of the picture to its view box and the requested size.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "formats/svg/SvgDocument.h"
#include "formats/svg/SvgLimits.h"
#include "formats/svg/SvgParser.h"

namespace qc::svg {

namespace {

constexpr float kPi = 3.1415927f;
// Equals 4/3 * (sqrt(2) - 1), the usual distance for one cubic per quarter circle. With radius 10
// the control point lies about 5.52 from the axis line.
constexpr float kKappa = 0.5522848f;    // circle and ellipse control distance
// This is 1 - kKappa, the same curve measured from the other end. The two constants must stay in
// step, or rounded corners and ellipses would bend differently.
constexpr float kCornerK = 0.44771522f; // rounded corner control distance from the corner

bool Is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

float EvalCubic(float t, float p0, float p1, float p2, float p3) {
    const float it = 1.0f - t;
    return it * it * it * p0 + 3.0f * it * it * t * p1 + 3.0f * it * t * t * p2 + t * t * t * p3;
}

// Boxes are stored as min x, min y, max x, max y. The box must already hold a real value, since
// zeros would count as a point at the origin. Passing both corners of another box merges the two.
void ExpandBounds(float b[4], float x, float y) {
    b[0] = std::min(b[0], x);
    b[1] = std::min(b[1], y);
    b[2] = std::max(b[2], x);
    b[3] = std::max(b[3], y);
}

// Exact bounds of one cubic given as four points, x and y in turn. It begins with the box of the
// end points and widens it at the inner extremes of each axis.
void CubicBounds(float b[4], const float* p) {
    b[0] = std::min(p[0], p[6]);
    b[1] = std::min(p[1], p[7]);
    b[2] = std::max(p[0], p[6]);
    b[3] = std::max(p[1], p[7]);
    // A cubic stays inside the hull of its four points. If both control points are within the box
    // of the end points, that box is already the answer and no roots are needed, which is the case
    // for straight segments apart from rounding.
    const bool inside = p[2] >= b[0] && p[2] <= b[2] && p[3] >= b[1] && p[3] <= b[3] &&
                        p[4] >= b[0] && p[4] <= b[2] && p[5] >= b[1] && p[5] <= b[3];
    if (inside)
        return;
    for (int axis = 0; axis < 2; ++axis) {
        const double v0 = p[axis], v1 = p[2 + axis], v2 = p[4 + axis], v3 = p[6 + axis];
        // Coefficients of the derivative, a t² + bb t + c. For the values 0, 10, 10, 0 they are 0,
        // -60 and 30, so the extreme is at t = 0.5 with the value 7.5, well below the control
        // points at 10.
        const double a = -3 * v0 + 9 * v1 - 9 * v2 + 3 * v3;
        const double bb = 6 * v0 - 12 * v1 + 6 * v2;
        const double c = 3 * v1 - 3 * v0;
        double roots[2];
        int count = 0;
        // With no square term the derivative is linear and the quadratic formula would divide by
        // zero.
        if (std::fabs(a) < 1e-12) {
            if (std::fabs(bb) > 1e-12)
                roots[count++] = -c / bb;
        } else {
            const double d = bb * bb - 4 * a * c;
            // A double root is a point where the derivative touches zero without changing sign, so
            // it is no extreme and can be left out.
            if (d > 1e-12) {
                roots[count++] = (-bb + std::sqrt(d)) / (2 * a);
                roots[count++] = (-bb - std::sqrt(d)) / (2 * a);
            }
        }
        for (int i = 0; i < count; ++i) {
            // Roots outside the open interval belong to the curve's extension, and the ends
            // themselves are already in the box.
            if (roots[i] > 1e-12 && roots[i] < 1 - 1e-12) {
                const float v =
                    EvalCubic(float(roots[i]), float(v0), float(v1), float(v2), float(v3));
                b[axis] = std::min(b[axis], v);
                b[2 + axis] = std::max(b[2 + axis], v);
            }
        }
    }
}

// Needs at least one point, because the first is read without a check. Points are a start followed
// by three for each cubic, so neighbouring segments share a point and the step is 6 floats: 14
// floats give segments at 0 and 6.
void PathBounds(SvgPath& path) {
    const std::vector<float>& pts = path.points;
    path.bounds[0] = path.bounds[2] = pts[0];
    path.bounds[1] = path.bounds[3] = pts[1];
    for (std::size_t i = 0; i + 7 < pts.size(); i += 6) {
        float b[4];
        CubicBounds(b, &pts[i]);
        path.bounds[0] = std::min(path.bounds[0], b[0]);
        path.bounds[1] = std::min(path.bounds[1], b[1]);
        path.bounds[2] = std::max(path.bounds[2], b[2]);
        path.bounds[3] = std::max(path.bounds[3], b[3]);
    }
}

// The first path is copied, not merged, so whatever was in the box before does not count. Without
// paths the box is left unchanged.
void UnionPathBounds(const std::vector<SvgPath>& paths, float b[4]) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const float* pb = paths[i].bounds;
        if (i == 0) {
            std::copy(pb, pb + 4, b);
        } else {
            b[0] = std::min(b[0], pb[0]);
            b[1] = std::min(b[1], pb[1]);
            b[2] = std::max(b[2], pb[2]);
            b[3] = std::max(b[3], pb[3]);
        }
    }
}

// The angle from u to v; negative when the turn is clockwise.
float VectorAngle(float ux, float uy, float vx, float vy) {
    // A vector of length zero gives 0 / 0 here. That is taken as a cosine of 1, thus angle 0, and
    // the clamp keeps rounding such as 1.0000001 from making acos return NaN.
    const float c =
        (ux * vx + uy * vy) / (std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy));
    float r = std::acos(std::clamp(std::isnan(c) ? 1.0f : c, -1.0f, 1.0f));
    if (ux * vy < uy * vx)
        r = -r;
    return r;
}

// One path-data item: a number (true) or a command letter (false); null at the end.
const char* NextPathItem(const char* s, char* item, bool& number) {
    // Commas and spaces are skipped alike and in any number, so "1,,2" reads as two numbers.
    while (*s && (IsSvgSpace(*s) || *s == ','))
        ++s;
    if (!*s)
        return nullptr;
    if (*s == '-' || *s == '+' || *s == '.' || IsSvgDigit(*s)) {
        number = true;
        return ScanSvgNumber(s, item);
    }
    // Whatever does not start a number is handed back as a command of one character, known or not.
    // PathArgumentCount sorts out the unknown ones.
    number = false;
    item[0] = *s;
    item[1] = '\0';
    return s + 1;
}

// How many numbers one round of a command takes. ParsePath skips numbers when the count is 0 or
// -1, so what follows Z or an unknown letter is ignored up to the next command.
int PathArgumentCount(char c) {
    switch (c) {
    case 'A':
    case 'a':
        return 7;
    case 'C':
    case 'c':
        return 6;
    case 'Q':
    case 'q':
    case 'S':
    case 's':
        return 4;
    case 'M':
    case 'm':
    case 'L':
    case 'l':
    case 'T':
    case 't':
        return 2;
    case 'H':
    case 'h':
    case 'V':
    case 'v':
        return 1;
    case 'Z':
    case 'z':
        return 0;
    default:
        return -1;
    }
}

// Reads the numbers of a `points` list in pairs.
template <typename F> void ForEachPointPair(const char* s, F&& f) {
    char buffer[kSvgNumberBuffer];
    float pair[2];
    int n = 0;
    // Characters that cannot start a number are stepped over one by one. A number without a
    // partner is dropped at the end: "1,2 3" calls f once, with 1 and 2.
    while (*s) {
        if (*s == '-' || *s == '+' || *s == '.' || IsSvgDigit(*s)) {
            s = ScanSvgNumber(s, buffer);
            pair[n++] = float(SvgNumberValue(buffer));
            if (n == 2) {
                f(pair[0], pair[1]);
                n = 0;
            }
        } else {
            ++s;
        }
    }
}

// Space to leave before the content: none for 0, half for 1, all of it for 2. Content of 50 in a
// container of 100 gives 0, 25 or 50; content larger than the container gives a negative offset.
float AlignOffset(float content, float container, int align) {
    if (align == 1)
        return (container - content) * 0.5f;
    if (align == 2)
        return container - content;
    return 0;
}

// The alpha is ORed into the top byte, so that byte must be zero on entry. The fraction is cut
// off, not rounded: 0.5 gives 127.
void ApplyOpacityAlpha(std::uint32_t& color, float opacity) {
    color |= std::uint32_t(std::uint8_t(std::clamp(opacity, 0.0f, 1.0f) * 255.0f)) << 24;
}

} // namespace

// One budget of points for finished paths and `use` copies together. Comparing with what is left,
// not with a sum, avoids overflow for a huge n, and as a refused request adds nothing, the amount
// held stays within the limit.
bool SvgParser::ReservePoints(std::size_t n) {
    if (n > kMaxSvgPoints - m_pointsHeld)
        return false;
    m_pointsHeld += n;
    return true;
}

// Must run before a new subpath is begun, since MoveTo on a list that is not empty replaces its
// last point instead of starting afresh.
void SvgParser::ResetPath() {
    m_points.clear();
    m_pointsOverflow = false;
}

void SvgParser::MoveTo(float x, float y) {
    if (!m_points.empty()) {
        m_points[m_points.size() - 2] = x;
        m_points[m_points.size() - 1] = y;
    } else {
        m_points.push_back(x);
        m_points.push_back(y);
    }
}

// A segment needs a start point, so without a MoveTo before it the call does nothing. Adding three
// points at a time keeps the list at 1 + 3k points, which AddPath checks.
void SvgParser::CubicTo(float cx1, float cy1, float cx2, float cy2, float x, float y) {
    // Collection stops where a whole picture could not hold the points any more.
    if (m_points.empty())
        return;
    if (m_points.size() / 2 + 3 > kMaxSvgPoints) {
        m_pointsOverflow = true;
        return;
    }
    m_points.insert(m_points.end(), {cx1, cy1, cx2, cy2, x, y});
}

// Lines are stored as cubics with control points at one and two thirds of the way, 3 and 6 for a
// line from 0 to 9. Mapping, bounds and copying then have just one kind of segment to deal with.
void SvgParser::LineTo(float x, float y) {
    if (m_points.empty())
        return;
    const float px = m_points[m_points.size() - 2], py = m_points[m_points.size() - 1];
    const float dx = x - px, dy = y - py;
    CubicTo(px + dx / 3.0f, py + dy / 3.0f, x - dx / 3.0f, y - dy / 3.0f, x, y);
}

// Turns the collected points into a path of the coming shape, mapped by the current transform. The
// point list is not cleared here; the caller resets it before the next subpath.
void SvgParser::AddPath(bool closed) {
    // A path cut short by the point limit is dropped whole.
    if (m_points.size() < 8 || m_pointsOverflow)
        return;
    // The closing line is added even when the last point already equals the first, where it has
    // length zero.
    if (closed)
        LineTo(m_points[0], m_points[1]);
    const std::size_t count = m_points.size() / 2;
    // A start and whole cubics make 1 + 3k points. The budget is asked last, so a list of the
    // wrong length takes nothing from it.
    if ((count - 1) % 3 != 0 || !ReservePoints(count))
        return;
    SvgPath path;
    path.points.resize(m_points.size());
    // From here on the points have the element's transform applied. Anything needed in the
    // element's own coordinates, as for gradient boxes in AddShape, has to be mapped back.
    const SvgTransform& t = GetAttr().transform;
    for (std::size_t i = 0; i < m_points.size(); i += 2)
        SvgMapPoint(t, m_points[i], m_points[i + 1], path.points[i], path.points[i + 1]);
    path.closed = closed;
    PathBounds(path);
    // Kept in creation order here; a shape takes them newest first.
    m_paths.push_back(std::move(path));
}

// The image owns the shapes; the id tables and clip paths hold plain pointers to them. The pointer
// is taken before the move because the unique_ptr is empty afterwards. A shape in a clip path that
// was not accepted is still kept and found by id, but joins no list.
void SvgParser::AppendShape(std::unique_ptr<SvgShape> shape) {
    if (m_inClip) {
        SvgShape* raw = shape.get();
        m_image->clipShapes.push_back(std::move(shape));
        if (!raw->id.empty())
            m_clipShapeById.emplace(raw->id, raw);
        if (m_clipIndex >= 0)
            m_image->clipPaths[std::size_t(m_clipIndex)].shapes.push_back(raw);
    } else {
        SvgShape* raw = shape.get();
        m_image->shapes.push_back(std::move(shape));
        if (!raw->id.empty())
            m_shapeById.emplace(raw->id, raw);
    }
}

// Bundles the paths gathered so far with the current attributes into one shape. Returns null if
// there is neither a path nor a font size, or at the shape limit. The returned pointer is not
// owned by the caller.
SvgShape* SvgParser::AddShape() {
    const SvgAttributes& a = GetAttr();
    if (m_paths.empty() && a.fontSize == 0)
        return nullptr;
    if (m_image->shapes.size() + m_image->clipShapes.size() >= kMaxSvgShapes) {
        // Without this the refused element's paths would stay behind and become part of the next
        // shape.
        m_paths.clear();
        return nullptr;
    }
    auto shape = std::make_unique<SvgShape>();
    shape->id = a.id;
    // The points are already transformed, so lengths such as stroke width and dashes have to
    // follow. One average factor is used, which means an uneven scale still gives a single stroke
    // width.
    const float s = SvgAverageScale(a.transform);
    shape->strokeWidth = a.strokeWidth * s;
    shape->strokeDashOffset = a.strokeDashOffset * s;
    shape->strokeDashCount = std::uint8_t(a.strokeDashCount);
    for (int i = 0; i < a.strokeDashCount; ++i)
        shape->strokeDashArray[i] = a.strokeDashArray[i] * s;
    shape->lineJoin = a.lineJoin;
    shape->lineCap = a.lineCap;
    shape->miterLimit = a.miterLimit;
    shape->fillRule = a.fillRule;
    shape->opacity = a.opacity;
    shape->fontSize = a.fontSize;
    shape->clipPath = a.clipPath;
    shape->kind = a.textKind;
    shape->transform = a.transform;
    shape->fontFamily = a.fontFamily;
    shape->paths.assign(std::make_move_iterator(m_paths.rbegin()),
                        std::make_move_iterator(m_paths.rend()));
    // The paths were moved out one by one, which leaves empty ones in the list, so it has to be
    // cleared for the next element.
    m_paths.clear();
    UnionPathBounds(shape->paths, shape->bounds);

    float local[4] = {0, 0, 0, 0};
    bool haveLocal = false;
    // The box in the element's own coordinates, found by undoing the transform on each path. It is
    // worked out on the first request and kept, so a gradient fill and a gradient stroke share the
    // work and plain colours skip it.
    auto localBounds = [&]() -> const float* {
        if (haveLocal)
            return local;
        haveLocal = true;
        const SvgTransform inverse = SvgInverse(a.transform);
        bool first = true;
        for (const SvgPath& path : shape->paths) {
            std::vector<float> pts(path.points.size());
            for (std::size_t i = 0; i < pts.size(); i += 2)
                SvgMapPoint(inverse, path.points[i], path.points[i + 1], pts[i], pts[i + 1]);
            SvgPath mapped;
            mapped.points = std::move(pts);
            PathBounds(mapped);
            // The first box is copied because the zeros in local would otherwise pull the origin
            // into it.
            if (first) {
                std::copy(mapped.bounds, mapped.bounds + 4, local);
                first = false;
            } else {
                ExpandBounds(local, mapped.bounds[0], mapped.bounds[1]);
                ExpandBounds(local, mapped.bounds[2], mapped.bounds[3]);
            }
        }
        return local;
    };
    // Kind 1 is a colour and 2 a gradient; with other kinds the paint keeps its initial state.
    auto makePaint = [&](SvgPaint& paint, std::uint8_t kind, std::uint32_t color, float opacity,
                         const std::string& gradientId) {
        if (kind == 1) {
            paint.kind = kSvgPaintColor;
            paint.color = color;
            ApplyOpacityAlpha(paint.color, opacity);
        } else if (kind == 2) {
            std::uint8_t found = kSvgPaintNone;
            paint.gradient = MakeGradient(gradientId, localBounds(), found);
            // A gradient that is unknown or has no stops paints nothing; the colour is not used as
            // a substitute.
            paint.kind = paint.gradient ? found : std::uint8_t(kSvgPaintNone);
        }
    };
    // Both paints are made before the shape is handed over, because localBounds reads the paths
    // through the local pointer, which the move empties.
    makePaint(shape->fill, a.fillKind, a.fillColor, a.fillOpacity, a.fillGradient);
    makePaint(shape->stroke, a.strokeKind, a.strokeColor, a.strokeOpacity, a.strokeGradient);
    shape->visible = a.visible;
    SvgShape* raw = shape.get();
    AppendShape(std::move(shape));
    return raw;
}

// Converts an arc given by its end points into centre, start angle and sweep, then adds it as up
// to five cubics. The arguments are both radii, rotation in degrees, the large-arc and sweep flags
// and the end point. The current point is updated through the references.
void SvgParser::ParseArc(float& cpx, float& cpy, const float* args, bool relative) {
    float rx = std::fabs(args[0]), ry = std::fabs(args[1]);
    const float rotation = args[2] / 180.0f * kPi;
    const bool largeArc = std::fabs(args[3]) > 1e-6f;
    const bool sweepFlag = std::fabs(args[4]) > 1e-6f;
    const float x1 = cpx, y1 = cpy;
    float x2 = args[5], y2 = args[6];
    if (relative) {
        x2 += cpx;
        y2 += cpy;
    }
    float dx = x1 - x2, dy = y1 - y2;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Without a distance to cover or with a radius of about zero there is no ellipse to follow and
    // the divisions below would fail, so a straight line is drawn.
    if (d < 1e-6f || rx < 1e-6f || ry < 1e-6f) {
        LineTo(x2, y2);
        cpx = x2;
        cpy = y2;
        return;
    }
    const float sinrx = std::sin(rotation), cosrx = std::cos(rotation);
    // Half the chord, turned into the axes of the ellipse. The formulas up to the centre work in
    // these axes.
    const float x1p = cosrx * dx / 2.0f + sinrx * dy / 2.0f;
    const float y1p = -sinrx * dx / 2.0f + cosrx * dy / 2.0f;
    const float lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // The radii are too small to reach both points, so both grow by the same factor until they
    // just do. With radii of 5 and points 20 apart lambda is 4, the factor 2, and the arc becomes
    // a half circle of radius 10.
    if (lambda > 1) {
        const float l = std::sqrt(lambda);
        rx *= l;
        ry *= l;
    }
    float sa = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const float sb = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // In that just-reaching case the exact value is 0 and rounding can push it below, which would
    // make the square root NaN.
    if (sa < 0)
        sa = 0;
    float s = sb > 0 ? std::sqrt(sa / sb) : 0.0f;
    // Two ellipses pass through both points, one on each side of the chord. Comparing the flags
    // picks the centre.
    if (largeArc == sweepFlag)
        s = -s;
    const float cxp = s * rx * y1p / ry;
    const float cyp = s * -ry * x1p / rx;
    const float cx = (x1 + x2) / 2.0f + cosrx * cxp - sinrx * cyp;
    const float cy = (y1 + y2) / 2.0f + sinrx * cxp + cosrx * cyp;
    // Directions from the centre to the start and end point, divided by the radii so that they lie
    // on the unit circle and their angles can be compared.
    const float ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const float vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const float a1 = VectorAngle(1.0f, 0.0f, ux, uy);
    float da = VectorAngle(ux, uy, vx, vy);
    // VectorAngle gives the shorter way round. When its sign disagrees with the sweep flag, a full
    // turn is added or taken off: a quarter turn forwards becomes three quarters backwards.
    if (!sweepFlag && da > 0)
        da -= 6.2831855f;
    else if (sweepFlag && da < 0)
        da += 6.2831855f;
    SvgTransform t = {cosrx, sinrx, -sinrx, cosrx, cx, cy};
    // One piece for each started quarter turn, so none spans more than 90 degrees, beyond which a
    // cubic fits a circle poorly. A sweep of 216 degrees gives 2.4 + 1 = 3.4 and thus 3 pieces of
    // 72 degrees.
    const float pieces = std::fabs(da) / (kPi * 0.5f) + 1.0f;
    // Has to come before the conversion to int, which is undefined for NaN or infinity. Such an
    // arc is replaced by a line to its end.
    if (!std::isfinite(pieces) || !std::isfinite(cx) || !std::isfinite(cy)) {
        LineTo(x2, y2);
        cpx = x2;
        cpy = y2;
        return;
    }
    const int n = std::clamp(int(std::min(pieces, 5.0f)), 1, 5);
    const float hda = (da / float(n)) / 2.0f;
    // Control distance for half a piece h is 4/3 * (1 - cos h) / sin h. For a quarter turn h is 45
    // degrees and the result 0.5523, the value of kKappa. Near zero the quotient would be 0 / 0,
    // so its limit h / 2 is used.
    float kappa = std::fabs(hda) < 0.001f ? hda * 0.5f : (1.0f - std::cos(hda)) / std::sin(hda);
    kappa = std::fabs(4.0f / 3.0f * kappa);
    // Running backwards, the tangents have to point the other way.
    if (da < 0)
        kappa = -kappa;
    float px = 0, py = 0, ptanx = 0, ptany = 0;
    // Visits n + 1 points for n pieces. The first round just records the start and its tangent;
    // each later one joins the previous point to the new one.
    for (int i = 0; i <= n; ++i) {
        const float a = a1 + da * (float(i) / float(n));
        dx = std::cos(a);
        dy = std::sin(a);
        float x, y, tanx, tany;
        SvgMapPoint(t, dx * rx, dy * ry, x, y);
        SvgMapVector(t, -dy * rx * kappa, dx * ry * kappa, tanx, tany);
        if (i > 0)
            CubicTo(px + ptanx, py + ptany, x - tanx, y - tany, x, y);
        px = x;
        py = y;
        ptanx = tanx;
        ptany = tany;
    }
    // Takes the given end, not the computed one, so rounding in the arc does not carry over into
    // the relative commands after it.
    cpx = x2;
    cpy = y2;
}

// All attributes are read before the path data is walked. AddPath maps points with the current
// transform, so a `transform` written after `d` still counts.
void SvgParser::ParsePath(const char** attr) {
    const char* d = nullptr;
    for (int i = 0; attr[i]; i += 2) {
        if (ParseAttribute(attr[i], attr[i + 1]))
            continue;
        if (Is(attr[i], "d"))
            d = attr[i + 1];
    }
    ResetPath();
    if (d) {
        char item[kSvgNumberBuffer];
        float args[10];
        // Starting at -1 makes numbers ahead of the first command fall through the check below and
        // be ignored.
        int nargs = 0, rargs = -1;
        char cmd = 0;
        bool started = false, number = false;
        float cpx = 0, cpy = 0, cpx2 = 0, cpy2 = 0;
        const char* s = d;
        while ((s = NextPathItem(s, item, number)) != nullptr) {
            if (!number) {
                cmd = item[0];
                rargs = PathArgumentCount(cmd);
                // A new letter discards an unfinished set of numbers: in "L 1 2 3 H 5" the 3 is
                // lost.
                nargs = 0;
                if (cmd == 'M' || cmd == 'm') {
                    started = true;
                    // A move ends the subpath before it, which is stored open. The current point
                    // is kept, so a relative move counts from where that subpath ended.
                    if (!m_points.empty())
                        AddPath(false);
                    ResetPath();
                } else if (!started) {
                    // Drawing commands before the first move have no start point; their numbers
                    // are skipped.
                    rargs = -1;
                } else if (cmd == 'Z' || cmd == 'z') {
                    if (!m_points.empty()) {
                        // Closing brings the current point back to the start of the subpath.
                        cpx = m_points[0];
                        cpy = m_points[1];
                        cpx2 = cpx;
                        cpy2 = cpy;
                        AddPath(true);
                    }
                    ResetPath();
                    // Commands may follow a close without a new move, so the next subpath is
                    // already given its start. In "M0 0 L8 0 Z L0 8" the last line starts at 0, 0.
                    // If nothing follows, the single point is dropped by AddPath.
                    MoveTo(cpx, cpy);
                }
                continue;
            }
            if (rargs <= 0)
                continue;
            if (nargs < 10)
                args[nargs++] = float(SvgNumberValue(item));
            if (nargs < rargs)
                continue;
            // The command stays in force, so further numbers repeat it: "L 1 2 3 4" draws two
            // lines.
            nargs = 0;
            // Lower-case letters come after upper-case ones in ASCII, so this one comparison tells
            // relative from absolute.
            const bool rel = cmd >= 'a';
            const float ox = rel ? cpx : 0, oy = rel ? cpy : 0;
            switch (cmd) {
            case 'M':
            case 'm':
                cpx = args[0] + ox;
                cpy = args[1] + oy;
                MoveTo(cpx, cpy);
                // Further pairs after a move are lines. The count of 2 still fits and needs no
                // change.
                cmd = rel ? 'l' : 'L';
                // cpx2 and cpy2 remember the last control point for the smooth commands. Setting
                // them to the current point makes a following S or T reflect to that same point,
                // as there is no curve to continue.
                cpx2 = cpx;
                cpy2 = cpy;
                break;
            case 'L':
            case 'l':
                cpx = args[0] + ox;
                cpy = args[1] + oy;
                LineTo(cpx, cpy);
                cpx2 = cpx;
                cpy2 = cpy;
                break;
            case 'H':
            case 'h':
                cpx = args[0] + ox;
                LineTo(cpx, cpy);
                cpx2 = cpx;
                cpy2 = cpy;
                break;
            case 'V':
            case 'v':
                cpy = args[0] + oy;
                LineTo(cpx, cpy);
                cpx2 = cpx;
                cpy2 = cpy;
                break;
            case 'C':
            case 'c':
                CubicTo(args[0] + ox, args[1] + oy, args[2] + ox, args[3] + oy, args[4] + ox,
                        args[5] + oy);
                cpx2 = args[2] + ox;
                cpy2 = args[3] + oy;
                cpx = args[4] + ox;
                cpy = args[5] + oy;
                break;
            case 'S':
            case 's': {
                // Mirrors the previous control point at the current point so that the curve goes
                // on without a kink: at (10, 0) with a control point of (8, 3) it becomes (12,
                // -3).
                const float cx1 = 2 * cpx - cpx2, cy1 = 2 * cpy - cpy2;
                CubicTo(cx1, cy1, args[0] + ox, args[1] + oy, args[2] + ox, args[3] + oy);
                cpx2 = args[0] + ox;
                cpy2 = args[1] + oy;
                cpx = args[2] + ox;
                cpy = args[3] + oy;
                break;
            }
            case 'Q':
            case 'q':
            case 'T':
            case 't': {
                float qx, qy, x, y;
                if (cmd == 'Q' || cmd == 'q') {
                    qx = args[0] + ox;
                    qy = args[1] + oy;
                    x = args[2] + ox;
                    y = args[3] + oy;
                } else {
                    qx = 2 * cpx - cpx2;
                    qy = 2 * cpy - cpy2;
                    x = args[0] + ox;
                    y = args[1] + oy;
                }
                // A quadratic becomes the same curve as a cubic when each control point lies two
                // thirds of the way from its end to the quadratic one. For 0, 6, 12 these are 4
                // and 8.
                constexpr float k = 0.6666667f;
                CubicTo(cpx + k * (qx - cpx), cpy + k * (qy - cpy), x + k * (qx - x),
                        y + k * (qy - y), x, y);
                // Keeps the quadratic control point, not the cubic ones derived from it, since T
                // mirrors that one.
                cpx2 = qx;
                cpy2 = qy;
                cpx = x;
                cpy = y;
                break;
            }
            case 'A':
            case 'a':
                ParseArc(cpx, cpy, args, rel);
                cpx2 = cpx;
                cpy2 = cpy;
                break;
            default:
                break;
            }
        }
        if (!m_points.empty())
            AddPath(false);
    }
    // All subpaths go into a single shape, so the fill rule sees them together and holes work.
    AddShape();
}

void SvgParser::ParseRect(const char** attr) {
    // A radius of -1 stands for one that was not given.
    float x = 0, y = 0, w = 0, h = 0, rx = -1, ry = -1;
    for (int i = 0; attr[i]; i += 2) {
        const char* n = attr[i];
        const char* v = attr[i + 1];
        if (ParseAttribute(n, v))
            continue;
        if (Is(n, "x"))
            x = ParseX(v);
        else if (Is(n, "y"))
            y = ParseY(v);
        else if (Is(n, "width"))
            w = ParseWidth(v);
        else if (Is(n, "height"))
            h = ParseHeight(v);
        else if (Is(n, "rx"))
            rx = std::fabs(ParseWidth(v));
        else if (Is(n, "ry"))
            ry = std::fabs(ParseHeight(v));
    }
    // A single given radius is used for both directions. This has to happen before the clamp,
    // which turns the -1 into 0 and so loses the difference.
    if (rx < 0 && ry > 0)
        rx = ry;
    if (ry < 0 && rx > 0)
        ry = rx;
    // A radius may reach at most half its side, so opposite corners meet but do not overlap: 15 on
    // a width of 20 becomes 10. The absolute value keeps the upper limit from falling below the
    // lower one.
    rx = std::clamp(rx, 0.0f, std::fabs(w) / 2.0f);
    ry = std::clamp(ry, 0.0f, std::fabs(h) / 2.0f);
    if (w == 0 || h == 0)
        return;
    ResetPath();
    if (rx < 1e-5f || ry < 1e-4f) {
        MoveTo(x, y);
        LineTo(x + w, y);
        LineTo(x + w, y + h);
        LineTo(x, y + h);
    } else {
        MoveTo(x + rx, y);
        LineTo(x + w - rx, y);
        // kCornerK is measured from the corner, so with a radius of 10 the control points lie
        // about 4.48 from it on either side.
        CubicTo(x + w - rx * kCornerK, y, x + w, y + ry * kCornerK, x + w, y + ry);
        LineTo(x + w, y + h - ry);
        CubicTo(x + w, y + h - ry * kCornerK, x + w - rx * kCornerK, y + h, x + w - rx, y + h);
        LineTo(x + rx, y + h);
        CubicTo(x + rx * kCornerK, y + h, x, y + h - ry * kCornerK, x, y + h - ry);
        LineTo(x, y + ry);
        CubicTo(x, y + ry * kCornerK, x + rx * kCornerK, y, x + rx, y);
    }
    // Closing supplies the left side of a plain rectangle; a rounded one is already back at its
    // start.
    AddPath(true);
    AddShape();
}

namespace {

struct EllipseArgs {
    float cx = 0, cy = 0, rx = 0, ry = 0;
};

} // namespace

void SvgParser::ParseCircle(const char** attr) {
    EllipseArgs e;
    for (int i = 0; attr[i]; i += 2) {
        const char* n = attr[i];
        const char* v = attr[i + 1];
        if (ParseAttribute(n, v))
            continue;
        if (Is(n, "cx"))
            e.cx = ParseX(v);
        else if (Is(n, "cy"))
            e.cy = ParseY(v);
        else if (Is(n, "r"))
            e.rx = e.ry = std::fabs(ParseLength(v));
    }
    // Written as a negation so that NaN is turned away together with zero.
    if (!(e.rx > 0))
        return;
    AddEllipse(e.cx, e.cy, e.rx, e.ry);
}

void SvgParser::ParseEllipse(const char** attr) {
    EllipseArgs e;
    for (int i = 0; attr[i]; i += 2) {
        const char* n = attr[i];
        const char* v = attr[i + 1];
        if (ParseAttribute(n, v))
            continue;
        if (Is(n, "cx"))
            e.cx = ParseX(v);
        else if (Is(n, "cy"))
            e.cy = ParseY(v);
        else if (Is(n, "rx"))
            e.rx = std::fabs(ParseWidth(v));
        else if (Is(n, "ry"))
            e.ry = std::fabs(ParseHeight(v));
    }
    if (!(e.rx > 0 && e.ry > 0))
        return;
    AddEllipse(e.cx, e.cy, e.rx, e.ry);
}

// Four quarter curves starting and ending at the rightmost point and going first towards larger y.
// Circles and ellipses share it.
void SvgParser::AddEllipse(float cx, float cy, float rx, float ry) {
    ResetPath();
    MoveTo(cx + rx, cy);
    CubicTo(cx + rx, cy + ry * kKappa, cx + rx * kKappa, cy + ry, cx, cy + ry);
    CubicTo(cx - rx * kKappa, cy + ry, cx - rx, cy + ry * kKappa, cx - rx, cy);
    CubicTo(cx - rx, cy - ry * kKappa, cx - rx * kKappa, cy - ry, cx, cy - ry);
    CubicTo(cx + rx * kKappa, cy - ry, cx + rx, cy - ry * kKappa, cx + rx, cy);
    AddPath(true);
    AddShape();
}

void SvgParser::ParseLine(const char** attr) {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (int i = 0; attr[i]; i += 2) {
        const char* n = attr[i];
        const char* v = attr[i + 1];
        if (ParseAttribute(n, v))
            continue;
        if (Is(n, "x1"))
            x1 = ParseX(v);
        else if (Is(n, "y1"))
            y1 = ParseY(v);
        else if (Is(n, "x2"))
            x2 = ParseX(v);
        else if (Is(n, "y2"))
            y2 = ParseY(v);
    }
    ResetPath();
    MoveTo(x1, y1);
    LineTo(x2, y2);
    // One line makes four points, eight floats, exactly the least that AddPath accepts.
    AddPath(false);
    AddShape();
}

void SvgParser::ParsePoly(const char** attr, bool closed) {
    // Without a `points` attribute the list must be empty here, or points left from an earlier
    // element would be stored again.
    ResetPath();
    for (int i = 0; attr[i]; i += 2) {
        const char* n = attr[i];
        const char* v = attr[i + 1];
        if (ParseAttribute(n, v))
            continue;
        if (Is(n, "points")) {
            ResetPath();
            bool first = true;
            ForEachPointPair(v, [&](float x, float y) {
                if (first)
                    MoveTo(x, y);
                else
                    LineTo(x, y);
                // The first pair starts the path and the rest are lines. They are mapped later, in
                // AddPath, so the order of the attributes does not matter.
                first = false;
            });
        }
    }
    AddPath(closed);
    AddShape();
}

// Looks up shapes stored so far, so a link to an element further down finds nothing and the
// element is dropped. Inside a clip path the shape found is listed again by pointer; elsewhere
// MakeUseCopy builds a new one.
void SvgParser::ParseUse(const char** attr) {
    if (m_inClip) {
        for (int i = 0; attr[i]; i += 2) {
            if (ParseAttribute(attr[i], attr[i + 1]) || !Is(attr[i], "xlink:href"))
                continue;
            const auto it = m_clipShapeById.find(ParseSvgHref(attr[i + 1]));
            if (it != m_clipShapeById.end() && m_clipIndex >= 0)
                m_image->clipPaths[std::size_t(m_clipIndex)].shapes.push_back(it->second);
        }
        return;
    }
    const SvgShape* source = nullptr;
    float x = 0, y = 0;
    bool haveX = false, haveY = false;
    for (int i = 0; attr[i]; i += 2) {
        const char* n = attr[i];
        const char* v = attr[i + 1];
        if (ParseAttribute(n, v))
            continue;
        if (Is(n, "xlink:href")) {
            const auto it = m_shapeById.find(ParseSvgHref(v));
            if (it != m_shapeById.end())
                source = it->second;
        } else if (Is(n, "x")) {
            x = ParseX(v);
            haveX = true;
        } else if (Is(n, "y")) {
            y = ParseY(v);
            haveY = true;
        }
    }
    if (!source)
        return;
    SvgAttributes& a = GetAttr();
    if (haveX || haveY)
        a.transform = SvgTranslation(x, y);
    MakeUseCopy(*source, haveX || haveY || a.transform != kSvgIdentity);
}

// Builds an independent shape from the source and lets the attributes of the `use` element
// override parts of it. The copy goes straight into the image and is not entered in the id table.
void SvgParser::MakeUseCopy(const SvgShape& source, bool moved) {
    if (m_image->shapes.size() + m_image->clipShapes.size() >= kMaxSvgShapes)
        return;
    std::size_t points = 0;
    // The points of all paths are counted and reserved before anything is built, so a copy is made
    // whole or not at all.
    for (const SvgPath& path : source.paths)
        points += path.PointCount();
    if (!ReservePoints(points))
        return;
    const SvgAttributes& a = GetAttr();
    auto copy = std::make_unique<SvgShape>();
    copy->fill.kind = source.fill.kind;
    copy->fill.color = source.fill.color;
    copy->stroke.kind = source.stroke.kind;
    copy->stroke.color = source.stroke.color;
    copy->opacity = source.opacity;
    copy->strokeWidth = source.strokeWidth;
    copy->strokeDashOffset = source.strokeDashOffset;
    std::copy(std::begin(source.strokeDashArray), std::end(source.strokeDashArray),
              copy->strokeDashArray);
    copy->strokeDashCount = source.strokeDashCount;
    copy->lineJoin = source.lineJoin;
    copy->lineCap = source.lineCap;
    copy->miterLimit = source.miterLimit;
    copy->fillRule = source.fillRule;
    copy->visible = source.visible;
    copy->fontSize = source.fontSize;
    copy->kind = source.kind;
    copy->transform = source.transform;
    copy->fontFamily = source.fontFamily;
    copy->text = source.text;
    copy->yGiven = source.yGiven;
    copy->anchor = source.anchor;
    copy->rotate = source.rotate;
    // The source's clip path is not taken over; -1 means none, and one given on the `use` element
    // is set further down.
    copy->clipPath = -1;
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count() /
                       100;
    // The id comes from the clock, cut to steps of 100 ns: 12345678 becomes "12345600". It
    // therefore changes from run to run.
    copy->id = std::to_string(static_cast<unsigned long long>(ticks) * 100ull);

    const float s = SvgAverageScale(a.transform);
    if (s != 1.0f) {
        if (a.strokeWidth != 0)
            copy->strokeWidth = a.strokeWidth * s;
        if (a.strokeDashOffset != 0)
            copy->strokeDashOffset = a.strokeDashOffset * s;
        if (a.strokeDashCount > 0) {
            copy->strokeDashCount = std::uint8_t(a.strokeDashCount);
            for (int i = 0; i < a.strokeDashCount; ++i)
                copy->strokeDashArray[i] = a.strokeDashArray[i] * s;
        }
    }
    // In these fields 0 counts as not given, so the value copied from the source stays. For the
    // clip path that mark is -1.
    if (a.lineJoin != 0)
        copy->lineJoin = a.lineJoin;
    if (a.lineCap != 0)
        copy->lineCap = a.lineCap;
    if (a.fillRule != 0)
        copy->fillRule = a.fillRule;
    if (a.miterLimit != 0)
        copy->miterLimit = a.miterLimit;
    if (a.opacity != 0)
        copy->opacity = a.opacity;
    if (a.fontSize != 0)
        copy->fontSize = a.fontSize;
    if (a.textKind != 0)
        copy->kind = a.textKind;
    if (a.clipPath != -1)
        copy->clipPath = a.clipPath;
    copy->visible = a.visible;
    if (moved)
        copy->transform = a.transform;
    for (const SvgPath& path : source.paths) {
        SvgPath p;
        p.points.resize(path.points.size());
        for (std::size_t i = 0; i < p.points.size(); i += 2)
            SvgMapPoint(copy->transform, path.points[i], path.points[i + 1], p.points[i],
                        p.points[i + 1]);
        p.closed = path.closed;
        // The box is computed again from the mapped points, because mapping the corners of the old
        // box would not give a tight one under a rotation.
        PathBounds(p);
        copy->paths.push_back(std::move(p));
    }
    UnionPathBounds(copy->paths, copy->bounds);
    if (!a.fontFamily.empty())
        copy->fontFamily = a.fontFamily;
    auto copyGradient = [&](const SvgPaint& from, SvgPaint& to) {
        if (!from.gradient)
            return;
        // Each copy needs a gradient of its own: its transform may change on the next line, and
        // FitToViewBox later inverts the transform of each shape's gradient in place.
        to.gradient = std::make_unique<SvgGradient>(*from.gradient);
        if (moved)
            SvgMultiply(to.gradient->transform, copy->transform);
    };
    copyGradient(source.fill, copy->fill);
    copyGradient(source.stroke, copy->stroke);
    m_image->shapes.push_back(std::move(copy));
}

void SvgParser::OpenClipPath(const char** attr) {
    SvgClipPath clip;
    for (int i = 0; attr[i]; i += 2) {
        if (Is(attr[i], "id")) {
            clip.id = SvgCopyLimited(attr[i + 1], 63);
        } else if (Is(attr[i], "clip-path")) {
            // Finds clip paths opened earlier and not this one, which is entered after the loop. A
            // link thus leads to a lower index, and chains of clip paths must end.
            const auto it = m_clipPathById.find(ParseSvgUrl(attr[i + 1]));
            clip.clipPath = it == m_clipPathById.end() ? -1 : it->second;
        }
    }
    // Cleared first, so that after a refusal the shapes inside do not end up in the clip path
    // opened before.
    m_clipIndex = -1;
    if (clip.id.empty() || m_image->clipPaths.size() >= kMaxSvgClipPaths)
        return;
    // The index is the position the entry is about to get, so it must be read before the push. An
    // index also stays good when the list grows.
    m_clipIndex = std::int32_t(m_image->clipPaths.size());
    m_clipPathById[clip.id] = m_clipIndex;
    m_image->clipPaths.push_back(std::move(clip));
}

// Records a gradient as written, with lengths still in their units. They become pixels in
// MakeGradient, once the shape that uses them is known.
void SvgParser::ParseGradient(const char** attr, std::uint8_t kind) {
    if (m_gradients.size() >= kMaxSvgGradients)
        return;
    SvgGradientData g;
    g.kind = kind;
    g.stops = std::make_shared<std::vector<SvgGradientStop>>();
    // Defaults in percent: a linear gradient runs from left to right, a radial one is centred with
    // half the size as its radius.
    if (kind == kSvgPaintLinear) {
        g.x1 = {0, kSvgUnitPercent};
        g.y1 = {0, kSvgUnitPercent};
        g.x2 = {100, kSvgUnitPercent};
        g.y2 = {0, kSvgUnitPercent};
    } else {
        g.cx = {50, kSvgUnitPercent};
        g.cy = {50, kSvgUnitPercent};
        g.r = {50, kSvgUnitPercent};
    }
    for (int i = 0; attr[i]; i += 2) {
        const char* n = attr[i];
        const char* v = attr[i + 1];
        if (Is(n, "id")) {
            g.id = SvgCopyLimited(v, 63);
        } else if (ParseAttribute(n, v)) {
            continue;
        } else if (Is(n, "gradientUnits")) {
            g.units = Is(v, "objectBoundingBox") ? 1 : 0;
        } else if (Is(n, "gradientTransform")) {
            g.transform = ParseSvgTransformList(v);
        } else if (Is(n, "cx")) {
            g.cx = ParseSvgCoordinate(v);
        } else if (Is(n, "cy")) {
            g.cy = ParseSvgCoordinate(v);
        } else if (Is(n, "r")) {
            g.r = ParseSvgCoordinate(v);
        } else if (Is(n, "fx")) {
            g.fx = ParseSvgCoordinate(v);
        } else if (Is(n, "fy")) {
            g.fy = ParseSvgCoordinate(v);
        } else if (Is(n, "x1")) {
            g.x1 = ParseSvgCoordinate(v);
        } else if (Is(n, "y1")) {
            g.y1 = ParseSvgCoordinate(v);
        } else if (Is(n, "x2")) {
            g.x2 = ParseSvgCoordinate(v);
        } else if (Is(n, "y2")) {
            g.y2 = ParseSvgCoordinate(v);
        } else if (Is(n, "spreadMethod")) {
            // An unknown word leaves the spread as it was.
            if (Is(v, "pad"))
                g.spread = 0;
            else if (Is(v, "reflect"))
                g.spread = 1;
            else if (Is(v, "repeat"))
                g.spread = 2;
        } else if (Is(n, "xlink:href")) {
            // Drops the first character, the # of a local link, without looking at it: "#base"
            // becomes "base". An empty value stays empty.
            g.ref = SvgCopyLimited(v[0] ? v + 1 : v, 62);
        }
    }
    // The newest definition of an id is the one found.
    m_gradientById[g.id] = m_gradients.size();
    // Comes after the index and the id were used, as the move empties the record.
    m_gradients.push_back(std::move(g));
}

void SvgParser::ParseStop(const char** attr) {
    SvgAttributes& a = GetAttr();
    // The fields are reset first, so that a stop which leaves something out gets black, opaque and
    // offset 0, not a value inherited from outside.
    a.stopColor = 0;
    a.stopOpacity = 1;
    a.stopOffset = 0;
    for (int i = 0; attr[i]; i += 2)
        ParseAttribute(attr[i], attr[i + 1]);
    if (m_gradients.empty())
        return;
    // A stop belongs to the gradient recorded last, so stops have to be read before the next
    // gradient begins.
    std::vector<SvgGradientStop>& stops = *m_gradients.back().stops;
    if (stops.size() >= kMaxSvgGradientStops)
        return;
    SvgGradientStop stop;
    stop.color = a.stopColor;
    ApplyOpacityAlpha(stop.color, a.stopOpacity);
    stop.offset = a.stopOffset;
    const auto at =
        std::upper_bound(stops.begin(), stops.end(), stop.offset,
                         [](float offset, const SvgGradientStop& s) { return offset < s.offset; });
    stops.insert(at, stop);
}

// Resolves a gradient for one shape into a transform from gradient space to the picture. Returns
// null if the id is unknown or no stops can be found; kind is written on success alone.
std::unique_ptr<SvgGradient>
SvgParser::MakeGradient(const std::string& id, const float localBounds[4], std::uint8_t& kind) {
    auto find = [&](const std::string& name) -> const SvgGradientData* {
        const auto it = m_gradientById.find(name);
        return it == m_gradientById.end() ? nullptr : &m_gradients[it->second];
    };
    const SvgGradientData* data = find(id);
    if (!data)
        return nullptr;
    const SvgGradientData* withStops = data;
    int steps = 0;
    // A gradient without stops borrows them through its link, if need be over several steps.
    // Units, coordinates and transform still come from the gradient first named. The limit of 32
    // ends loops such as a to b to a.
    while (withStops->stops->empty()) {
        const SvgGradientData* next = find(withStops->ref);
        if (!next || next == withStops || ++steps > 32)
            return nullptr;
        withStops = next;
    }
    float ox, oy, sw, sh;
    // With units of 1, percentages refer to the shape's box in its own coordinates, otherwise to
    // the view box.
    if (data->units == 1) {
        ox = localBounds[0];
        oy = localBounds[1];
        sw = localBounds[2] - localBounds[0];
        sh = localBounds[3] - localBounds[1];
    } else {
        ox = m_viewMinX;
        oy = m_viewMinY;
        sw = m_viewWidth;
        sh = m_viewHeight;
    }
    // Percentages of a radius refer to the diagonal divided by sqrt(2), which for a square is its
    // side. A box of 30 by 40 gives 50 / 1.414, about 35.4.
    const float sl = std::sqrt(sw * sw + sh * sh) / std::sqrt(2.0f);
    auto gradient = std::make_unique<SvgGradient>();
    if (data->kind == kSvgPaintLinear) {
        const float x1 = ToPixels(data->x1, ox, sw), y1 = ToPixels(data->y1, oy, sh);
        const float x2 = ToPixels(data->x2, ox, sw), y2 = ToPixels(data->y2, oy, sh);
        const float dx = x2 - x1, dy = y2 - y1;
        // Sends (0, 0) to the start and (0, 1) to the end of the gradient line, with the x axis at
        // a right angle to it. The position along the gradient is thus the y coordinate in
        // gradient space.
        gradient->transform = {dy, -dx, dx, dy, x1, y1};
    } else {
        const float cx = ToPixels(data->cx, ox, sw), cy = ToPixels(data->cy, oy, sh);
        const float fx = ToPixels(data->fx, ox, sw), fy = ToPixels(data->fy, oy, sh);
        const float r = ToPixels(data->r, 0, sl);
        // A unit circle around the origin becomes the gradient circle; the focus is divided by the
        // radius to fit that space.
        gradient->transform = {r, 0, 0, r, cx, cy};
        gradient->fx = fx / r;
        gradient->fy = fy / r;
    }
    // The order matters: first the gradient's own transform, then that of the element, as the
    // coordinates were given inside both.
    SvgMultiply(gradient->transform, data->transform);
    SvgMultiply(gradient->transform, GetAttr().transform);
    gradient->spread = data->spread;
    gradient->stops = withStops->stops;
    kind = data->kind;
    return gradient;
}

// Settles the output size, then maps shapes, strokes and gradients to it. Returns false for a size
// beyond 32 bits, before the document's size or a shape is changed. Run it once, as it alters the
// shapes in place.
bool SvgParser::FitToViewBox(SvgDocument& document) {
    SvgImage& image = *m_image;
    float bounds[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < image.shapes.size(); ++i) {
        const float* b = image.shapes[i]->bounds;
        if (i == 0) {
            std::copy(b, b + 4, bounds);
        } else {
            ExpandBounds(bounds, b[0], b[1]);
            ExpandBounds(bounds, b[2], b[3]);
        }
    }
    // A view size of 0 means none was given. The picture's own size takes its place, or else the
    // box around all shapes.
    if (m_viewWidth == 0) {
        if (image.width > 0) {
            m_viewWidth = image.width;
        } else {
            m_viewMinX = bounds[0];
            m_viewWidth = bounds[2] - bounds[0];
        }
    }
    if (m_viewHeight == 0) {
        if (image.height > 0) {
            m_viewHeight = image.height;
        } else {
            m_viewMinY = bounds[1];
            m_viewHeight = bounds[3] - bounds[1];
        }
    }
    // Sizes in double so that a huge or infinite one is refused instead of overflowing.
    double nw = std::ceil(double(image.width)), nh = std::ceil(double(image.height));
    // A negative requested size leaves that side open.
    const double W = document.width, H = document.height;
    if (W >= 0) {
        image.width = float(W);
    } else if (image.width == 0) {
        image.width = m_viewWidth;
        nw = std::ceil(double(image.width));
    }
    if (H >= 0) {
        image.height = float(H);
    } else if (image.height == 0) {
        image.height = m_viewHeight;
        nh = std::ceil(double(image.height));
    }
    // The picture names no size and both sides were requested, so the proportions are taken from
    // the request.
    if (nw + nh == 0) {
        nw = std::ceil(double(image.width));
        nh = std::ceil(double(image.height));
    }
    double outW, outH;
    if (W < 0 && H < 0) {
        outW = nw;
        outH = nh;
    } else if (document.keepAspect) {
        // Side ratios, replaced by 1 when the divisor is below one pixel.
        const double rh = nw < 1 ? 1.0 : nh / nw;
        const double rw = nh < 1 ? 1.0 : nw / nh;
        if (W < 0) {
            outH = H;
            outW = std::ceil(H * rw);
        } else if (H < 0) {
            outW = W;
            outH = std::ceil(W * rh);
        } else if (nw > nh) {
            // The longer side is fitted first, and the other side if the result is too large. A
            // picture of 200 × 100 in 100 × 20 gives first 100 × 50, then 40 × 20.
            outW = W;
            outH = std::ceil(W * rh);
            if (outH > H) {
                outH = H;
                outW = std::ceil(H * rw);
            }
        } else {
            outH = H;
            outW = std::ceil(H * rw);
            if (outW > W) {
                outW = W;
                outH = std::ceil(W * rh);
            }
        }
    } else {
        outW = W < 0 ? nw : W;
        outH = H < 0 ? nh : H;
    }
    constexpr double kMaxSide = std::numeric_limits<std::int32_t>::max();
    // The negated comparison also catches NaN. It must come before the conversion below, which is
    // undefined for values that an int32 cannot hold.
    if (!(std::fabs(outW) <= kMaxSide && std::fabs(outH) <= kMaxSide))
        return false;
    document.width = std::int32_t(outW);
    document.height = std::int32_t(outH);
    // A drawing without extent, such as a single vertical line, has a view width of 0. Using the
    // output size gives a scale of 1 instead of a division by zero.
    if (!(m_viewWidth > 0))
        m_viewWidth = float(document.width);
    if (!(m_viewHeight > 0))
        m_viewHeight = float(document.height);
    image.width = float(document.width);
    image.height = float(document.height);

    float tx = -m_viewMinX, ty = -m_viewMinY;
    float sx = m_viewWidth > 0 ? image.width / m_viewWidth : 0.0f;
    float sy = m_viewHeight > 0 ? image.height / m_viewHeight : 0.0f;
    // Type 1 shows the whole view box, type 2 fills the whole output, and other values keep
    // separate scales. A view of 100 × 50 on 200 × 200 has scales 2 and 4; type 1 takes 2, type 2
    // takes 4.
    if (m_alignType == 1 || m_alignType == 2) {
        const float s = m_alignType == 1 ? std::min(sx, sy) : std::max(sx, sy);
        sx = sy = s;
        if (s != 0) {
            // The offset is in output pixels but is added before scaling, hence the division. In
            // that example type 1 leaves 100 pixels of height; centred, 50 pixels become 25 units,
            // and y = 0 lands at (0 + 25) * 2 = 50.
            tx += AlignOffset(m_viewWidth * sx, image.width, m_alignX) / sx;
            ty += AlignOffset(m_viewHeight * sy, image.height, m_alignY) / sy;
        }
    }
    // A stroke has one width, so uneven scales are averaged: 2 and 4 give 3.
    const float strokeScale = (sx + sy) * 0.5f;
    auto map = [&](float& x, float& y) {
        x = (x + tx) * sx;
        y = (y + ty) * sy;
    };
    for (auto& shape : image.shapes) {
        map(shape->bounds[0], shape->bounds[1]);
        map(shape->bounds[2], shape->bounds[3]);
        SvgMultiply(shape->transform, SvgScaling(sx, sy));
        const bool text = shape->DrawsText();
        if (text)
            shape->fontSize *= sy;
        for (SvgPath& path : shape->paths) {
            map(path.bounds[0], path.bounds[1]);
            map(path.bounds[2], path.bounds[3]);
            const std::size_t n =
                text ? std::min<std::size_t>(2, path.points.size()) : path.points.size();
            // For text just the first point, its position, is mapped; the other values stay as
            // they are.
            for (std::size_t i = 0; i + 1 < n; i += 2)
                map(path.points[i], path.points[i + 1]);
        }
        for (SvgPaint* paint : {&shape->fill, &shape->stroke}) {
            if (!paint->gradient)
                continue;
            SvgTransform& t = paint->gradient->transform;
            // The same shift and scale as for the points, in the same order, so the gradient stays
            // in place on its shape.
            SvgMultiply(t, SvgTranslation(tx, ty));
            SvgMultiply(t, SvgScaling(sx, sy));
            // Turned round at the end: from here the transform leads from an output position to
            // gradient space. Both steps above must come before this.
            t = SvgInverse(t);
        }
        shape->strokeWidth *= strokeScale;
        shape->strokeDashOffset *= strokeScale;
        for (float& dash : shape->strokeDashArray)
            dash *= strokeScale;
    }
    return true;
}

} // namespace qc::svg
