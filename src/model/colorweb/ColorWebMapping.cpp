// How a colour web changes colours: range tests with soft fades, the warp of hue and saturation
// through the mesh (barycentric weights on the rest positions, applied to the current ones), the
// output curves from the coefficients and the final mix. Nothing here allocates or changes the web,
// except building the curves.
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/colorweb/ColorWeb.h"

namespace qc::colorweb {

namespace {

double Clamp01(double x) {
    return std::clamp(x, 0.0, 1.0);
}

// Sine and cosine leave rounding noise on the axes: sin(pi) comes out near 1.2e-16, not 0. Pulling
// values within 1e-5 of 0 or 1 onto them keeps such colours exactly on the mesh edges that run
// along an axis.
double SnapUnit(double v) {
    if (std::fabs(v) < 1e-5)
        return 0.0;
    if (std::fabs(v - 1.0) < 1e-5)
        return 1.0;
    return v;
}

// Inverse of the placement in Locate, where x = sin(2 pi h) * s and y = cos(2 pi h) * s. The point
// (1, 0) gives atan2(-1, 0) = -pi/2, so (pi/2) / (2 pi) = 0.25. The result can reach 1 itself, so
// callers wrap it.
double HueOf(double x, double y) {
    return (std::atan2(-x, -y) + kPi) / kTwoPi;
}

double Cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

int CurveIndex(double x) {
    const double v = x * 255.0;
    // Only NaN differs from itself. It must be caught here because clamp would pass it through and
    // converting it to int is undefined.
    if (!(v == v))
        return 0;
    return int(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

} // namespace

double ApplyHueShift(HueShift shift, double hue) {
    switch (shift) {
    case HueShift::MinusOne:
        return hue - 1.0;
    case HueShift::PlusOne:
        return hue + 1.0;
    default:
        return hue;
    }
}

HueShift ChooseHueShift(const ColorWebWidened& widened) {
    const auto& W = widened.W;
    if (W[0] < 0 || W[1] < 0)
        return HueShift::MinusOne;
    if (W[0] > 1 || W[1] > 1)
        return HueShift::PlusOne;
    return HueShift::None;
}

// A range counts as active unless it is exactly 0 to 1. When the lower hue bound is above the
// upper one, as in 0.9 to 0.1, hueUpward is false and the range runs through 0.
ColorWebRangeFlags CColorWeb::GetRangeFlags() const {
    const auto& R = m_Ranges;
    ColorWebRangeFlags f;
    f.hue = !(R[0] == 0.0 && R[1] == 1.0);
    f.saturation = !(R[2] == 0.0 && R[3] == 1.0);
    f.lightness = !(R[4] == 0.0 && R[5] == 1.0);
    f.hueUpward = R[1] >= R[0];
    return f;
}

ColorWebFadeFlags CColorWeb::GetFadeFlags() const {
    ColorWebFadeFlags f;
    f.hue = m_HueFadeWidth > 0;
    f.saturation = m_Fades[2] > 0 || m_Fades[3] > 0;
    f.lightness = m_Fades[4] > 0 || m_Fades[5] > 0;
    return f;
}

// W holds low and high bounds in pairs for hue, saturation and lightness, then the smaller and
// larger hue bound in W[6] and W[7]. The hue bounds are not wrapped, since ChooseHueShift reads
// the overshoot.
ColorWebWidened CColorWeb::GetWidenedRanges(bool useFades) const {
    ColorWebWidened out;
    auto& W = out.W;
    for (int i = 0; i < 6; ++i)
        W[std::size_t(i)] = m_Ranges[std::size_t(i)];
    W[6] = W[7] = 0;
    if (useFades) {
        W[0] = m_Ranges[0] - m_Fades[0];
        W[1] = m_Ranges[1] + m_Fades[1];
        W[6] = std::min(W[0], W[1]);
        W[7] = std::max(W[0], W[1]);
        W[2] = m_Ranges[2] - m_Fades[2];
        W[3] = m_Ranges[3] + m_Fades[3];
        W[4] = m_Ranges[4] - m_Fades[4];
        W[5] = m_Ranges[5] + m_Fades[5];
    }
    for (int i = 0; i < 6; ++i) {
        const double fade = m_Fades[std::size_t(i)];
        // F turns a distance from a widened bound into a weight. Without a fade the largest double
        // makes any real distance clamp to 1, a hard edge. Infinity would not do, because a
        // distance of 0 times infinity is NaN.
        out.F[std::size_t(i)] = fade == 0 ? std::numeric_limits<double>::max() : 1.0 / fade;
    }
    return out;
}

bool CColorWeb::InRanges(double h, double s, double l, const ColorWebRangeFlags& f) const {
    const auto& R = m_Ranges;
    bool hue = true;
    if (f.hue)
        hue = f.hueUpward ? (R[0] <= h && h <= R[1]) : (h >= R[0] || h <= R[1]);
    const bool sat = !f.saturation || (R[2] <= s && s <= R[3]);
    const bool light = !f.lightness || (R[4] <= l && l <= R[5]);
    return hue && sat && light;
}

// Returns whether the colour lies inside the widened ranges and writes its weights to w.
// Components without an active range keep what the caller put in w, so it has to arrive filled
// with 1. The saturation and lightness weights are written only for a colour inside.
bool CColorWeb::RangeWeights(double h, double s, double l, const ColorWebRangeFlags& f,
                             const ColorWebWidened& widened, std::array<double, 3>& w,
                             HueShift shift) const {
    const auto& R = m_Ranges;
    const auto& W = widened.W;
    const auto& F = widened.F;
    bool hueInside = true;
    if (f.hue) {
        // The range runs through 0, so the hue is measured from whichever bound lies on its side.
        // For 0.9 to 0.1 with fades of 0.05, W is 0.85 and 0.15 and F is 20: hue 0.87 gives 0.02 *
        // 20 = 0.4. A side without a fade uses 1, so a hue exactly on the bound still has full
        // weight.
        if (!f.hueUpward) {
            double a = 0, b = 0;
            if (h < W[0]) {
                if (h <= W[1])
                    b = m_Fades[1] == 0 ? 1.0 : W[1] - h;
            } else {
                a = m_Fades[0] == 0 ? 1.0 : h - W[0];
            }
            hueInside = h >= W[0] || h <= W[1];
            w[0] = std::max(Clamp01(a * F[0]), Clamp01(b * F[1]));
        } else {
            // Moves a hue from the far end of the circle next to the bound that overshot. With
            // 0.02 to 0.2 and fades of 0.05, hue 0.99 becomes -0.01 and weighs (-0.01 + 0.03) * 20
            // = 0.4.
            if (W[0] < 0 && h > R[0]) {
                if (h > R[1])
                    h = ApplyHueShift(shift, h);
            } else if (W[1] > 1) {
                if (h < R[0])
                    h = ApplyHueShift(shift, h);
            }
            // The test is strict, but a hue exactly on a widened bound would have weight 0 anyway.
            hueInside = W[6] < h && h < W[7];
            w[0] =
                hueInside ? std::min(Clamp01((h - W[0]) * F[0]), Clamp01((W[1] - h) * F[1])) : 0.0;
        }
    }
    const bool satInside = !f.saturation || (W[2] <= s && s <= W[3]);
    const bool lightInside = !f.lightness || (W[4] <= l && l <= W[5]);
    const bool inside = hueInside && satInside && lightInside;
    if (inside) {
        if (f.saturation) {
            // Within the range proper the larger term reaches 1. In a fade, the distance to the
            // far bound must be zeroed or it would win the max and hide the ramp. With a lower
            // bound of 0.3 and a fade of 0.1, saturation 0.25 gives 0.05 * 10 = 0.5.
            const double a = s > R[3] ? 0.0 : s - W[2];
            const double b = s < R[2] ? 0.0 : W[3] - s;
            w[1] = std::max(Clamp01(a * F[2]), Clamp01(b * F[3]));
        }
        if (f.lightness) {
            const double a = l > R[5] ? 0.0 : l - W[4];
            const double b = l < R[4] ? 0.0 : W[5] - l;
            w[2] = std::max(Clamp01(a * F[4]), Clamp01(b * F[5]));
        }
    }
    return inside;
}

bool CColorWeb::BarycentricWeights(double px, double py, const CColorWebPoint& A,
                                   const CColorWebPoint& B, const CColorWebPoint& C, double& la,
                                   double& lb, double& lc) {
    // Twice the signed area of the rest triangle. Zero means its corners are in line and no
    // weights exist.
    const double d = A.restX * (B.restY - C.restY) + B.restX * (C.restY - A.restY) +
                     C.restX * (A.restY - B.restY);
    if (d == 0) {
        la = lb = lc = 0;
        return false;
    }
    la = (px * (B.restY - C.restY) + B.restX * (C.restY - py) + C.restX * (py - B.restY)) / d;
    lb = (A.restX * (py - C.restY) + px * (C.restY - A.restY) + C.restX * (A.restY - py)) / d;
    // Tiny weights of either sign become 0, so a point on an edge counts as inside despite
    // rounding. The third weight is the remainder, which keeps the sum at 1.
    if (std::fabs(lb) < 1e-6)
        lb = 0;
    if (std::fabs(la) < 1e-6)
        la = 0;
    lc = 1 - la - lb;
    if (std::fabs(lc) < 1e-6)
        lc = 0;
    // The weights stay filled in when the point is outside. Locate relies on this where it accepts
    // a triangle that does not hold the colour.
    return la >= 0 && lb >= 0 && lc >= 0;
}

// Where a colour lies in the mesh: a triangle of points with its weights, or a chord (base E and
// partner G) when no triangle holds it.
struct CColorWeb::Located {
    // Triangle uses a, b, c and their weights; the two chord kinds and OutwardFailed use e and g.
    // For those, a, b and c may still hold the last triangle tried. MapColor treats OutwardFailed
    // like a chord, while RemapPoint gives up on it.
    enum Kind { Unchanged, Triangle, Chord, ChordBeyond, OutwardFailed } kind = Unchanged;
    const CColorWebPoint* a = nullptr;
    const CColorWebPoint* b = nullptr;
    const CColorWebPoint* c = nullptr;
    double la = 0, lb = 0, lc = 0;
    const CColorWebPoint* e = nullptr;
    const CColorWebPoint* g = nullptr;
    double px = 0, py = 0;
};

CColorWeb::Located CColorWeb::Locate(double h, double s, bool /*remap*/) const {
    Located out;
    const std::size_t n = m_Rays.size();
    const std::size_t m = PointsPerRay();
    // A web without rays or circles, or with a single ray, has no cells: colours stay as they are.
    if (n < 2 || m == 0)
        return out;
    out.px = SnapUnit(std::sin(kTwoPi * h) * s);
    out.py = SnapUnit(std::cos(kTwoPi * h) * s);
    const double px = out.px, py = out.py;
    // Starts with the sector between the last ray and the first, which crosses hue 0 and is never
    // found by the loop. With rays at 0.1, 0.4 and 0.7, hue 0.9 keeps it. The search needs the ray
    // hues in ascending order.
    std::size_t lr = n - 1, ur = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (m_RayHues[i - 1] <= h && h <= m_RayHues[i]) {
            lr = i - 1;
            ur = i;
            break;
        }
    const Ray& D = m_Rays[lr];
    const Ray& C = m_Rays[ur];
    auto tryTriangle = [&](const CColorWebPoint& A, const CColorWebPoint& B,
                           const CColorWebPoint& Cc) {
        out.a = &A;
        out.b = &B;
        out.c = &Cc;
        return BarycentricWeights(px, py, A, B, Cc, out.la, out.lb, out.lc);
    };
    auto useTriangle = [&]() {
        out.kind = Located::Triangle;
        return out;
    };
    auto useChord = [&](const CColorWebPoint& E, const CColorWebPoint& G, Located::Kind kind) {
        out.kind = kind;
        out.e = &E;
        out.g = &G;
        return out;
    };
    if (s < m_CircleRadii[0]) {
        // The chord between two rays cuts inside the circle through their points. With rays 60
        // degrees apart and radius 0.5, its middle is only 0.433 from the centre, so a colour at
        // 0.45 can miss this triangle. The one on the second circle is then used, whatever its
        // weights. With a single circle the first is kept, and a negative weight extrapolates.
        if (tryTriangle(m_Centre, D[0], C[0]) || m < 2)
            return useTriangle();
        tryTriangle(m_Centre, D[1], C[1]);
        return useTriangle();
    }
    if (m < 2)
        return useChord(D[0], C[0], Located::ChordBeyond);
    std::size_t b = m - 2, u = m - 1;
    for (std::size_t j = 1; j < m; ++j)
        if (m_CircleRadii[j - 1] <= s && s <= m_CircleRadii[j]) {
            b = j - 1;
            u = j;
            break;
        }
    // A colour exactly on the outer circle of its ring lies on or beyond that ring's chord, so the
    // search begins one ring further out.
    if (s == D[u].restSaturation && u < m - 1) {
        ++b;
        ++u;
    }
    // The four-cornered cell is split along the diagonal from D[b] to C[u]. The first triangle
    // that holds the point wins, which also settles points on the diagonal.
    if (tryTriangle(D[b], D[u], C[u]) || tryTriangle(D[b], C[u], C[b]))
        return useTriangle();
    if (u < m - 1) {
        std::size_t i = m - 1;
        // Looks outwards for the first chord with the colour on its centre side. Going from D to C
        // turns clockwise, as hue does, so a positive cross product means the inner side.
        for (std::size_t k = u + 1; k < m; ++k)
            if (Cross(px - D[k].restX, py - D[k].restY, C[k].restX - D[k].restX,
                      C[k].restY - D[k].restY) > 0) {
                i = k;
                break;
            }
        b = i - 1;
        // The outer triangle is tried last on purpose: the tolerance test below reads its weight
        // for C[i]. A small miss of up to 0.05 is accepted and extrapolated.
        if (tryTriangle(D[b], C[i], C[b]) || tryTriangle(D[b], D[i], C[i]))
            return useTriangle();
        if (out.lc >= -0.05 && out.lc <= 1.05)
            return useTriangle();
        return useChord(D[i], C[i], Located::OutwardFailed);
    }
    return useChord(D[u], C[u], Located::ChordBeyond);
}

// h and s choose the place in the mesh, while hOut, sOut and lOut must hold the colour to change
// on entry, since the warp is added to them as a difference. The hue weight w[0] is not used here;
// FinishColor applies it as the overall blend.
void CColorWeb::MapColor(double h, double s, double& hOut, double& sOut, double& lOut,
                         double factor, const std::array<double, 3>& w) const {
    const Located at = Locate(h, s, false);
    if (at.kind == Located::Unchanged)
        return;
    double qx, qy, dl;
    if (at.kind == Located::Triangle) {
        qx = at.la * at.a->x + at.lb * at.b->x + at.lc * at.c->x;
        qy = at.la * at.a->y + at.lb * at.b->y + at.lc * at.c->y;
        dl = at.la * at.a->lightness + at.lb * at.b->lightness + at.lc * at.c->lightness;
    } else {
        const CColorWebPoint &E = *at.e, &G = *at.g;
        const double rest = std::hypot(G.restX - E.restX, G.restY - E.restY);
        if (rest == 0)
            return;
        // The offset from E is stretched as the chord was, but not turned. A chord grown from 0.4
        // to 0.6 has k = 1.5, so an offset of 0.1 becomes 0.15.
        const double k = std::hypot(G.x - E.x, G.y - E.y) / rest;
        qx = E.x + k * (at.px - E.restX);
        qy = E.y + k * (at.py - E.restY);
        // The offsets of base and partner, shared by where the colour falls along the chord.
        const double t = std::clamp(
            ((at.px - E.restX) * (G.restX - E.restX) + (at.py - E.restY) * (G.restY - E.restY)) /
                (rest * rest),
            0.0, 1.0);
        dl = (1 - t) * E.lightness + t * G.lightness;
    }
    const double r = std::hypot(qx, qy);
    const double newHue = HueOf(qx, qy);
    // Both hues lie in 0..1, so their difference is at most one turn and a single wrap is enough.
    // Moving from 0.95 to 0.05 with a current hue of 0.97 gives 0.07.
    hOut += newHue - h;
    if (hOut >= 1)
        hOut -= 1;
    else if (hOut < 0)
        hOut += 1;
    hOut = Clamp01(hOut);
    if (hOut < 1e-7)
        hOut = 0;
    // The change in radius is weighted first, then the factor scales the sum. With sOut 0.4, a
    // change of 0.2, weight 0.5 and factor 1.2 the result is (0.4 + 0.1) * 1.2 = 0.6.
    sOut = Clamp01(factor * (sOut + w[1] * (r - s)));
    lOut = Clamp01(lOut + w[2] * dl);
}

// Returns false when the mesh does not move the point, and the outputs then equal the inputs.
// Unlike MapColor it uses no weights or factor, turns the offset with the chord, and leaves the
// saturation unclamped.
bool CColorWeb::RemapPoint(double h, double s, double l, double& hOut, double& sOut,
                           double& lOut) const {
    hOut = h;
    sOut = s;
    lOut = l;
    const Located at = Locate(h, s, true);
    double qx, qy, dl = 0;
    switch (at.kind) {
    case Located::Unchanged:
    case Located::OutwardFailed:
        return false;
    case Located::Triangle:
        // Stopping here also spares an unmoved point the rounding of a trip through the mesh.
        if (at.a->IsAtRestPosition() && at.b->IsAtRestPosition() && at.c->IsAtRestPosition())
            return false;
        qx = at.la * at.a->x + at.lb * at.b->x + at.lc * at.c->x;
        qy = at.la * at.a->y + at.lb * at.b->y + at.lc * at.c->y;
        dl = at.la * at.a->lightness + at.lb * at.b->lightness + at.lc * at.c->lightness;
        break;
    default: {
        const CColorWebPoint &E = *at.e, &G = *at.g;
        if (E.IsAtRestPosition() && G.IsAtRestPosition())
            return false;
        const double pex = at.px - E.restX, pey = at.py - E.restY;
        const double gex = G.restX - E.restX, gey = G.restY - E.restY;
        const double lpe = std::hypot(pex, pey), lge = std::hypot(gex, gey);
        if (lpe == 0 || lge == 0)
            return false;
        const double pgx = at.px - G.restX, pgy = at.py - G.restY;
        const double lpg = std::hypot(pgx, pgy);
        // The angle at E between the chord and the point. Rounding can push the cosine just past
        // 1, where acos returns NaN, hence the clamp.
        const double alpha =
            std::acos(std::clamp((pex * gex + pey * gey) / (lpe * lge), -1.0, 1.0));
        const double beta =
            lpg == 0 ? 0.0
                     : std::acos(std::clamp((pgx * -gex + pgy * -gey) / (lpg * lge), -1.0, 1.0));
        const double gamma = kPi - alpha - beta;
        const double vx = G.x - E.x, vy = G.y - E.y;
        if (gamma != 0 && std::sin(gamma) != 0) {
            // Law of sines: the distance from E to the point as a share of the chord length.
            // Turning the current chord by alpha and scaling it by f rebuilds a similar triangle.
            // Angles of 45, 45 and 90 degrees give f = 0.707. The turn is anticlockwise, towards
            // the side away from the centre.
            const double f = std::sin(beta) / std::sin(gamma);
            const double rx = vx * std::cos(alpha) - vy * std::sin(alpha);
            const double ry = vy * std::cos(alpha) + vx * std::sin(alpha);
            qx = E.x + rx * f;
            qy = E.y + ry * f;
        } else {
            const double lv = std::hypot(vx, vy);
            if (lv == 0)
                return false;
            qx = E.x + vx * lpe / lv;
            qy = E.y + vy * lpe / lv;
        }
        lOut = Clamp01(lOut + l);
        dl = std::numeric_limits<double>::quiet_NaN();
        break;
    }
    }
    const double r = std::hypot(qx, qy);
    hOut += HueOf(qx, qy) - h;
    if (hOut >= 1)
        hOut -= 1;
    else if (hOut < 0)
        hOut += 1;
    hOut = Clamp01(hOut);
    if (hOut < 1e-7)
        hOut = 0;
    sOut = sOut + (r - s);
    // False only for NaN, which the chord branch sets because it has already written lOut.
    if (dl == dl)
        lOut = Clamp01(lOut + dl);
    return true;
}

void CColorWeb::BuildCurves() {
    const double B = m_Coefficients[kBrightness], Cn = m_Coefficients[kContrast],
                 G = m_Coefficients[kGamma], T = m_Coefficients[kTemperature],
                 N = m_Coefficients[kTint];
    std::array<double, 256> v;
    for (int i = 0; i < 256; ++i)
        v[std::size_t(i)] = B != 0 ? i + 100 * B : i;
    if (Cn != 0) {
        // Both forms give 1 at zero contrast. At -1 the factor is 0 and every level falls on the
        // pivot 127.5.
        const double factor = Cn > 0 ? std::pow(255.0, Cn) : Cn + 1;
        for (double& x : v)
            x = (x - 127.5) * factor + 127.5;
    }
    if (G != 0) {
        if (G <= -1) {
            v.fill(0.0);
        } else {
            // The scale keeps 255 at 255 whatever the exponent. Gamma -0.5 gives exponent 2, so
            // 127.5 becomes 63.75. The floor of 0.01 limits the exponent to 100 close to -1.
            const double e = G <= 0 ? 1.0 / std::max(0.01, G + 1) : 1.0 / std::pow(255.0, G);
            const double scale = 255.0 / std::pow(255.0, e);
            // A base pushed below 0 by brightness or contrast has no real power: it counts as 0.
            for (double& x : v)
                x = std::pow(std::max(0.0, x), e) * scale;
        }
    }
    for (auto& curve : m_Curves)
        curve.assign(256, 0.0f);
    if (T == 0 && N == 0) {
        for (std::size_t i = 0; i < 256; ++i)
            m_Curves[0][i] = m_Curves[1][i] = m_Curves[2][i] = float(Clamp01(v[i] / 255));
        return;
    }
    const double t = T / 2.55;
    // Tint changes the gain of each channel, with the division by 255 folded in, while temperature
    // adds an offset. A temperature of 0.255 gives t = 0.1 and offsets of 0.03, 0.005 and -0.02.
    const double s1 = (1 + 0.140625 * N) / 255, s2 = (1 - 0.0546875 * N) / 255,
                 s3 = (1 + 0.109375 * N) / 255;
    for (std::size_t i = 0; i < 256; ++i) {
        m_Curves[0][i] = float(Clamp01(v[i] * s1 + 0.3 * t));
        m_Curves[1][i] = float(Clamp01(v[i] * s2 + 0.05 * t));
        m_Curves[2][i] = float(Clamp01(v[i] * s3 - 0.2 * t));
    }
}

void CColorWeb::ClearCurves() {
    for (auto& curve : m_Curves)
        curve.clear();
}

// With curves each channel is rounded to one of 256 table entries. Without them the values pass
// through unclamped.
std::array<float, 3> CColorWeb::ApplyCurves(const std::array<double, 3>& rgb,
                                            bool useCurves) const {
    std::array<float, 3> out;
    for (std::size_t i = 0; i < 3; ++i)
        out[i] =
            useCurves && HasCurves() ? m_Curves[i][std::size_t(CurveIndex(rgb[i]))] : float(rgb[i]);
    return out;
}

std::array<float, 3> CColorWeb::FinishColor(const std::array<float, 3>& source,
                                            const std::array<double, 3>& mapped,
                                            const std::array<double, 3>& w, bool useCurves) const {
    std::array<double, 3> mixed{source[0], source[1], source[2]};
    // A total difference this small is rounding from the trip through HSL, so the source is kept.
    // Otherwise w[0] blends all three channels: at 0.25 a quarter of the mapped colour is taken.
    if (std::fabs(mapped[0] - source[0]) + std::fabs(mapped[1] - source[1]) +
            std::fabs(mapped[2] - source[2]) >
        1e-6)
        for (std::size_t i = 0; i < 3; ++i)
            mixed[i] = (1 - w[0]) * source[i] + w[0] * mapped[i];
    if (useCurves && HasCurves())
        return ApplyCurves(mixed, true);
    // Untouched components stay bit for bit the source's.
    std::array<float, 3> out;
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = mixed[i] == double(source[i]) ? source[i] : float(mixed[i]);
    return out;
}

// --- mapping a colour through a stage or a data set

ColorWebStageMapper ColorWebStageMapper::Prepare(CColorWeb& web, bool lastStage) {
    ColorWebStageMapper m;
    m.web = &web;
    m.ranges = web.GetRangeFlags();
    const ColorWebFadeFlags fades = web.GetFadeFlags();
    m.soft = m.ranges.Any() && fades.Any();
    // Order matters: the widening depends on soft, and the shift is read from the widened bounds.
    m.widened = web.GetWidenedRanges(m.soft);
    m.shift = ChooseHueShift(m.widened);
    // The saturation factor and the curves belong to the whole chain, so they act once, in the
    // last stage.
    m.factor = lastStage ? web.Coefficients()[kSaturationFactor] : 1.0;
    m.useCurves = lastStage && web.HasCoefficientChanges(true);
    if (m.useCurves)
        web.BuildCurves();
    else
        web.ClearCurves();
    return m;
}

// With soft ranges this also fills w. The hard test leaves it as passed, which is full weight.
bool ColorWebStageMapper::Outside(double h, double s, double l, std::array<double, 3>& w) const {
    if (!ranges.Any())
        return false;
    return soft ? !web->RangeWeights(h, s, l, ranges, widened, w, shift)
                : !web->InRanges(h, s, l, ranges);
}

std::array<float, 3> ColorWebStageMapper::MapRgb(const std::array<float, 3>& rgb) const {
    double h, s, l;
    RgbToHslDouble(rgb[0], rgb[1], rgb[2], h, s, l);
    return MapWithInput(h, s, l, rgb, false);
}

// h, s and l decide the ranges and the place in the mesh, while current is the colour that gets
// changed. MapRgb passes the same colour for both.
std::array<float, 3> ColorWebStageMapper::MapWithInput(double h, double s, double l,
                                                       const std::array<float, 3>& current,
                                                       bool capSaturation) const {
    double ch, cs, cl;
    RgbToHslDouble(current[0], current[1], current[2], ch, cs, cl);
    std::array<double, 3> w{1.0, 1.0, 1.0};
    double r, g, b;
    if (Outside(h, s, l, w)) {
        // A colour outside the ranges skips the mesh but still gets the last stage's factor and
        // curves. With neither to apply it returns unchanged, without a lossy trip through HSL.
        if (factor == 1.0 && !useCurves)
            return current;
        cs *= factor;
        if (capSaturation)
            cs = std::min(cs, 1.0);
        HslToRgbDouble(ch, cs, cl, r, g, b);
        return web->ApplyCurves({r, g, b}, useCurves);
    }
    web->MapColor(h, s, ch, cs, cl, factor, w);
    HslToRgbDouble(ch, cs, cl, r, g, b);
    return web->FinishColor(current, {r, g, b}, w, useCurves);
}

ColorWebDataMapper::ColorWebDataMapper(const CColorWebData& data) {
    m_Webs.reserve(data.m_Stages.size());
    for (std::size_t i = 0; i < data.m_Stages.size(); ++i)
        m_Webs.emplace_back(data, int(i));
    // A second loop, because each mapper stores the address of its web. Preparing while m_Webs was
    // still growing could leave pointers to moved elements.
    for (std::size_t i = 0; i < m_Webs.size(); ++i)
        m_Mappers.push_back(ColorWebStageMapper::Prepare(m_Webs[i], i + 1 == m_Webs.size()));
}

std::array<float, 3> ColorWebDataMapper::Map(std::array<float, 3> rgb) const {
    // Each stage sees the result of the one before, so its ranges are tested against the already
    // mapped colour. With no stages the input comes back as it was.
    for (const ColorWebStageMapper& mapper : m_Mappers)
        rgb = mapper.MapRgb(rgb);
    return rgb;
}

} // namespace qc::colorweb
