/*
 * Draws one frame of a page turning over from a corner, reading 32-bit source pixels and writing
 * the target. PageCurlTransition32 checks its input, then copies the source, draws a fold parallel
 * to the rows, or draws a slanted or upright fold. For the last case Geometry fixes the fold line,
 * the mirrored corner and the curl edge once, and RenderCurl walks the rows with running line
 * positions, so their order matters. Page hides which corner turns, while its Band calls advance
 * the shading and Flap's sampling point. The optional box filter comes last, over the finished
 * target.
 */
#include "pixel/kernels/transition/PageCurl.h"

#include <agg_bspline.h>

#include <algorithm>
#include <cmath>

#include "pixel/kernels/transition/TransitionRows.h"
#include "pixel/rowops/RowKernels.h"
#include "platform/ipp/IppFilter.h"

namespace qc::pixel {
namespace {

// Truncation toward zero, limited far outside any picture; NaN counts as 0.
int64_t Trunc(double v) {
    // Only NaN differs from itself. This test and the clamp must precede the cast, because
    // converting NaN or a double beyond int64_t is undefined.
    if (!(v == v))
        return 0;
    return int64_t(std::clamp(v, -1e12, 1e12));
}

// A running intensity as a byte: truncated toward zero, low 8 bits.
uint32_t Level(double k) {
    // The value wraps and does not saturate: 300 gives 44, -0.9 gives 0 and -1 gives 255.
    return uint32_t(Trunc(k)) & 0xFF;
}

// Alpha is kept and each colour byte stops at 0: a byte of 30 darkened by 50 gives 0, not a borrow
// from its neighbour.
uint32_t Darken(uint32_t p, double k) {
    const uint32_t d = Level(k);
    uint32_t out = p & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        const uint32_t v = (p >> (8 * c)) & 0xFF;
        out |= (v > d ? v - d : 0) << (8 * c);
    }
    return out;
}

// The cap at 255 keeps a sum such as 200 + 100 from spilling into the next byte.
uint32_t Brighten(uint32_t p, double k) {
    const uint32_t d = Level(k);
    uint32_t out = p & 0xFF000000u;
    for (int c = 0; c < 3; ++c)
        out |= std::min<uint32_t>(255, ((p >> (8 * c)) & 0xFF) + d) << (8 * c);
    return out;
}

// The settings as the renderer reads them.
struct Bands {
    // These raw widths set where a band ends and may be 0; as int64_t they can be added to far-off
    // columns without overflow.
    int64_t sL, bz, il, ir, sR;     // widths
    // These serve as divisors for the ramps' steps, hence the floor of 1.
    double sL1, bz1, il1, ir1, sR1; // the widths raised to at least 1
    double IL, IB, II, IT;          // intensities
    explicit Bands(const PageCurlSettings& s)
        : sL(s.emptyShadowWidth), bz(s.brightWidth), il(s.innerLeftWidth), ir(s.innerRightWidth),
          sR(s.turnedShadowWidth), sL1(std::max(1, s.emptyShadowWidthMin1)),
          bz1(std::max(1, s.brightWidthMin1)), il1(std::max(1, s.innerLeftWidthMin1)),
          ir1(std::max(1, s.innerRightWidthMin1)), sR1(std::max(1, s.turnedShadowWidthMin1)),
          IL(s.emptyShadowIntensity), IB(s.brightIntensity), II(s.innerShadowIntensity),
          IT(s.turnedShadowIntensity) {}
};

// Where the fold line and the mirrored corner lie for a turn, and the curl edge through them.
struct Geometry {
    // D is the column where the fold meets row 0, and M the row where a slanted fold meets column
    // 0. P1 and P2 are the column and row of the corner (0, 0) mirrored across the fold.
    int64_t D = 0, M = 1, P1 = 0, P2 = 0;
    // kF and kE are the columns by which the fold and the straight line from D to the mirrored
    // corner move left per row; kE is negative when that line moves right. du and dv are the
    // source step for one target pixel to the right.
    float kF = 0, kE = 0, du = -1, dv = 0;
    double s2 = 0, c2 = 1;
    // Each pair is (row, column), since the spline gives a column for a row.
    double points[3][2] = {};
    bool vertical = false;
    agg::bspline spline;

    Geometry(int32_t W, int32_t H, double t, double theta, const PageCurlSettings& s) {
        const double r = theta * M_PI / 180;
        const double T = std::tan(r);
        s2 = std::sin(2 * r);
        c2 = std::cos(2 * r);
        // Below 0.1 degrees the fold counts as upright, which keeps W / T away from a zero or tiny
        // tangent.
        vertical = theta < 0.1;
        int64_t L = W;
        M = H;
        if (!vertical) {
            L = Trunc(float(H * T + W));
            // M divides in kF below, so it stays at least 1 even for a tiny turn.
            M = std::max<int64_t>(1, Trunc(double(Trunc(float(W / T + H))) * t));
        }
        D = Trunc(double(L) * t);
        if (vertical) {
            P1 = 2 * D;
            P2 = M;
        } else {
            // Reflecting (0, 0) in the fold gives column M sin 2θ and row M (1 - cos 2θ). With W =
            // 200, H = 100, 30 degrees and t = 0.5: L = 257, D = 128, M = 223, P1 = 193 and P2 =
            // 111.
            P1 = Trunc(double(M) * s2);
            P2 = Trunc(double(M) - double(M) * c2);
            kF = float(D) / float(M);
            // A small M can truncate P2 to 0, as M = 1 at 30 degrees does, and there is then no
            // row to spread the slope over.
            kE = P2 > 0 ? float(D - P1) / float(P2) : 0.0f;
        }
        // A step of one column right, reflected in the fold, becomes (-cos 2θ, -sin 2θ) in the
        // source: at 30 degrees half a column left and 0.87 of a row back towards the corner.
        du = float(-c2);
        dv = float(-s2);
        if (vertical) {
            const double u = 2.0 * double(D);
            const double pts[3][2] = {{0, u}, {double(P2 / 2), u}, {double(P2), u}};
            std::copy(&pts[0][0], &pts[0][0] + 6, &points[0][0]);
        } else {
            // The middle point lies k away from the fold's end on row 0, in direction phi, and
            // bends the edge. A curlOffset of 0 puts it on the first point.
            const float k = float(double(D) * s2 * (s.curlOffset * 0.001));
            const float phi =
                float(((90 - theta) * (s.curlDeformation * 0.001) + 2 * theta) * M_PI / 180);
            const double pts[3][2] = {{0, double(D)},
                                      {double(k * std::sin(phi)), double(D + k * std::cos(phi))},
                                      {double(P2), double(P1)}};
            std::copy(&pts[0][0], &pts[0][0] + 6, &points[0][0]);
        }
        spline.init(3);
        for (const auto& p : points)
            spline.add_point(p[0], p[1]);
        // AGG computes the spline's coefficients here, so this has to follow the last add_point
        // and precede any get.
        spline.prepare();
    }

    // The flap's outer edge in row v; an edge that is not a number is the fold.
    double Edge(int64_t v, double fold) const {
        const double e = vertical ? points[0][1] : spline.get(double(v));
        // Coinciding points can make the spline return a non-finite value. The maximum keeps the
        // flap from ending left of its own fold.
        return std::isfinite(e) ? std::max(e, fold) : fold;
    }
};

// The picture in one corner's coordinates: row v counted from the corner's side, column u too.
class Page {
public:
    Page(const EffectKernelParams& p, int32_t type)
        : W(p.source.width), H(p.source.height), m_src(p.source.lowestRow),
          m_dst(p.target.lowestRow), m_srcPitch(p.source.pitch), m_dstPitch(p.target.pitch),
          m_fromTop(type == 5 || type == 8), m_mirrored(type == 7 || type == 8) {}

    // The size is the source's; a larger target keeps its surplus rows and columns undrawn here.
    const int32_t W, H;

    uint32_t* Target(int64_t v) const { return Row(m_dst, m_dstPitch, v); }
    const uint32_t* Source(int64_t v) const {
        // The const_cast only lets one Row serve both images; the pointer goes back to const on
        // return.
        return Row(const_cast<uint8_t*>(m_src), m_srcPitch, std::clamp<int64_t>(v, 0, H - 1));
    }
    // The source pixel of a row at u (clamped into the row).
    uint32_t At(const uint32_t* row, int64_t u) const {
        return row[Column(std::clamp<int64_t>(u, 0, W - 1))];
    }
    // The flap's sample: column su and row sv, truncated, kept inside the picture.
    uint32_t Sample(float su, float sv) const {
        return At(Source(std::max<int64_t>(0, Trunc(sv))), std::max<int64_t>(0, Trunc(su)));
    }
    // Writes f(u) for u in [from, to) in order; positions outside the row are passed over (f is
    // still called, so running values advance).
    template <class F> void Band(uint32_t* row, int64_t from, int64_t to, F f) const {
        // Bounds the loop when a line lies far off to the left. Columns cut off here don't call f,
        // unlike the other negative ones.
        from = std::max<int64_t>(from, -2 * (int64_t(W) + H) - 16);
        to = std::min<int64_t>(to, W);
        for (int64_t u = from; u < to; ++u) {
            const uint32_t px = f(u);
            if (u >= 0)
                row[Column(u)] = px;
        }
    }
    void CopyRow(int64_t v) const {
        const uint32_t* s = Source(v);
        Band(Target(v), 0, W, [&](int64_t u) { return At(s, u); });
    }

private:
    // Both reads through At and writes through Band pass here, so a plain copy comes out
    // unmirrored while the curl starts from the other side.
    int64_t Column(int64_t u) const { return m_mirrored ? W - 1 - u : u; }
    uint32_t* Row(uint8_t* base, int32_t pitch, int64_t v) const {
        const int64_t i = m_fromTop ? H - 1 - v : v;
        return reinterpret_cast<uint32_t*>(base + i * pitch);
    }

    const uint8_t* m_src;
    uint8_t* m_dst;
    int32_t m_srcPitch, m_dstPitch;
    bool m_fromTop, m_mirrored;
};

// The flap's sampler: from (su, sv), one step (du, dv) per pixel.
struct Flap {
    // Next must be called exactly once per column, left to right and across all of the flap's
    // bands, or the picture on the flap shifts. The Page must outlive the Flap.
    const Page& page;
    float su, sv, du, dv;
    uint32_t Next() {
        const uint32_t p = page.Sample(su, sv);
        su += du;
        sv += dv;
        return p;
    }
};

// One row crossed by the fold line: uncovered, empty-space shadow, bright zone, inner shadows,
// flap body, turned-page shadow, then the page.
void PageCurlRow32(const Page& pg, const Bands& b, const Geometry& g, int64_t v, float uF,
                   float sourceRow, double uE) {
    const int64_t W = pg.W;
    uint32_t* t = pg.Target(v);
    const uint32_t* src = pg.Source(v);
    const int64_t f = Trunc(uF);
    const int64_t f0 = std::min(f, W);
    const int64_t s0 = std::min(std::max<int64_t>(0, f - b.sL), W);
    // All bounds are cut at W, so bands beyond the right side come out empty.
    const int64_t e0 = std::min(Trunc(uE), W);
    pg.Band(t, 0, s0, [](int64_t) { return 0u; });
    double a = 0;
    // The ramp spans the columns really left for the shadow. The 0.01 avoids division by zero and
    // keeps the end just under IL: with IL = 100 over 10 columns the levels are 9, 19, up to 99.
    const double aStep = b.IL / (double(f0 - s0) + 0.01);
    pg.Band(t, s0, f0, [&](int64_t) {
        a += aStep;
        return Level(a) << 24;
    });
    // A point on the fold is its own mirror image, so sampling starts at the target's own column
    // and row and moves away from there.
    Flap flap{pg, uF, sourceRow, g.du, g.dv};
    const int64_t b1 = std::min(f0 + b.bz, e0);
    double c = b.IB;
    pg.Band(t, f0, b1, [&](int64_t) {
        const uint32_t p = Brighten(flap.Next(), c);
        c -= b.IB / (b.bz1 + 0.01);
        return p;
    });
    int64_t b2 = b1;
    double d = c;
    if (b.il > 0) {
        // Each band starts where the previous one ended and is cut at the flap's edge, so a narrow
        // flap loses its later bands first.
        b2 = std::min(b1 + b.il, e0);
        const double step = b.II / (b.il1 + 0.01);
        d = 0;
        pg.Band(t, b1, b2, [&](int64_t) {
            const uint32_t p = Darken(flap.Next(), d);
            d += step;
            return p;
        });
        d -= step; // the last value used
    }
    const int64_t b3 = std::min(b2 + b.ir, e0);
    // The falling ramp starts at II, or higher if the rising one went past it. With w0 = 40 and a
    // width and divisor of 4 the levels are 40, 30, 20, 10.
    const double w0 = std::max(b.II, d);
    double w = w0;
    pg.Band(t, b2, b3, [&](int64_t) {
        const uint32_t p = Darken(flap.Next(), w);
        w -= w0 / b.ir1;
        return p;
    });
    pg.Band(t, b3, e0, [&](int64_t) { return flap.Next(); });
    const int64_t g1 = std::min(e0 + b.sR, W);
    double s = b.IT;
    pg.Band(t, e0, g1, [&](int64_t u) {
        const uint32_t p = Darken(pg.At(src, u), s);
        s -= b.IT / (b.sR1 + 0.01);
        return p;
    });
    pg.Band(t, g1, W, [&](int64_t u) { return pg.At(src, u); });
}

// The fold parallel to the rows (angles near 90 degrees): whole rows.
void PageCurlHorizontalFold32(const Page& pg, const Bands& b, double t) {
    const int64_t H = pg.H, W = pg.W;
    const int64_t F = std::min(Trunc(double(H) * t), H);
    // The flap covers as many rows as have been uncovered, up to the picture's end: H = 100 and t
    // = 0.3 give F = 30 and E = 60.
    const int64_t s0 = std::max<int64_t>(0, F - b.sL), E = std::min(2 * F, H);
    auto rows = [&](int64_t from, int64_t to, auto pixelOf) {
        for (int64_t v = std::max<int64_t>(from, 0); v < std::min(to, H); ++v) {
            uint32_t* row = pg.Target(v);
            pg.Band(row, 0, W, [&](int64_t u) { return pixelOf(v, u); });
        }
    };
    // Unlike in the slanted fold, the shade is constant along a row, so next() advances it once
    // after each row.
    auto rowStep = [&](int64_t from, int64_t to, auto pixelOf, auto next) {
        for (int64_t v = std::max<int64_t>(from, 0); v < std::min(to, H); ++v) {
            uint32_t* row = pg.Target(v);
            pg.Band(row, 0, W, [&](int64_t u) { return pixelOf(v, u); });
            next();
        }
    };
    rows(0, s0, [](int64_t, int64_t) { return 0u; });
    double a = 0.5;
    rowStep(
        s0, F, [&](int64_t, int64_t) { return Level(a) << 24; },
        [&] { a += b.IL / (double(F - s0) + 0.01); });
    // Row v shows the row equally far on the other side of the fold: with F = 30, row 59 shows
    // source row 1.
    auto mirrored = [&](int64_t v, int64_t u) {
        return pg.At(pg.Source(std::max<int64_t>(0, 2 * F - v)), u);
    };
    const int64_t r1 = std::min(F + b.bz, E);
    double c = b.IB;
    rowStep(
        F, r1, [&](int64_t v, int64_t u) { return Brighten(mirrored(v, u), c); },
        [&] { c -= b.IB / (b.bz1 + 0.01); });
    const int64_t r2 = std::min(r1 + b.il, E);
    double d = 0;
    rowStep(
        r1, r2, [&](int64_t v, int64_t u) { return Darken(mirrored(v, u), d); },
        [&] { d += b.II / (b.il1 + 0.01); });
    const int64_t r3 = std::min(r2 + b.ir, E);
    const double w0 = std::max(b.II, d);
    double w = w0;
    rowStep(
        r2, r3, [&](int64_t v, int64_t u) { return Darken(mirrored(v, u), w); },
        [&] { w -= w0 / b.ir1; });
    rows(r3, E, mirrored);
    double s = b.IT;
    rowStep(
        E, std::min(E + b.sR, H),
        [&](int64_t v, int64_t u) { return Darken(pg.At(pg.Source(v), u), s); },
        [&] { s -= b.IT / (b.sR1 + 0.01); });
    rows(std::min(E + b.sR, H), H, [&](int64_t v, int64_t u) { return pg.At(pg.Source(v), u); });
}

// The rows after the fold line's end when it leaves the picture through the left column (angles
// below 45 degrees): the shadow the turned page casts, then the page.
void ShadowBeyondFlap(const Page& pg, const Bands& b, const Geometry& g, int64_t& v,
                      int64_t count) {
    // The flap's edge has just passed column 0 and runs on to the left, so uL is negative from
    // here on.
    double uL = -0.5;
    const double step = double(g.P1) / double(g.M - g.P2);
    for (int64_t r = 0; r < count; ++r, ++v) {
        uint32_t* t = pg.Target(v);
        const uint32_t* src = pg.Source(v);
        const int64_t end = std::min<int64_t>(std::max<int64_t>(0, Trunc(uL) + b.sR), pg.W);
        // The shadow enters as if it had begun at uL, so column 0 has already lost the part that
        // lies outside the picture.
        double a = b.IT + uL * b.IT / (double(b.sR) + 0.01);
        pg.Band(t, 0, end, [&](int64_t u) {
            const uint32_t p = Darken(pg.At(src, u), a);
            a -= b.IT / (double(b.sR) + 0.01);
            return p;
        });
        pg.Band(t, end, pg.W, [&](int64_t u) { return pg.At(src, u); });
        uL -= step;
    }
}

void RenderCurl(const Page& pg, const Bands& b, const Geometry& g) {
    const int64_t H = pg.H, W = pg.W;
    float uF = float(g.D), uS = float(g.D);
    int64_t v = 0;
    // These rows have both the fold and the curved edge; they end at the fold's end, the mirrored
    // corner or the picture's last row, whichever is first.
    const int64_t nA = std::clamp<int64_t>(std::min({g.M, g.P2, H}), 0, H);
    for (; v < nA; ++v) {
        PageCurlRow32(pg, b, g, v, uF, float(v), g.Edge(v, uF));
        uF -= g.kF;
        uS -= g.kE;
    }
    // The number of rows a shadow sR columns wide needs to leave along the flap's side: sR = 10 at
    // 30 degrees gives 5. An angle of 0 has s2 = 0 and must not divide.
    const int64_t afterEdge = g.s2 != 0 ? Trunc(std::fabs(double(b.sR) * g.c2 / g.s2)) : 0;
    if (g.M > g.P2) {
        const int64_t nB = std::min(H - v, g.M - g.P2);
        // After P2 rows uS has moved from D to about P1, so the straight side from the mirrored
        // corner down to (0, M) continues from there.
        double edge = uS;
        const double edgeStep = double(g.P1) / double(g.M - g.P2);
        for (int64_t r = 0; r < nB; ++r, ++v) {
            PageCurlRow32(pg, b, g, v, uF, float(v), edge);
            uF -= g.kF;
            edge -= edgeStep;
        }
        ShadowBeyondFlap(pg, b, g, v, std::clamp<int64_t>(afterEdge, 0, H - v));
    } else {
        // From 45 degrees up the fold leaves through column 0 before the mirrored corner is
        // reached. The flap's left side then runs from (0, M) to (P1, P2), which uL follows.
        const int64_t nE1 = std::max<int64_t>(0, std::min(H - v, g.P2 - g.M));
        const double span = double(g.P2 - g.M);
        const double stepL = span > 0 ? double(g.P1) / span : 0;
        const double stepU = span > 0 ? double(g.M) / span : 0;
        double uL = 0, sU = double(g.M);
        for (int64_t r = 0; r < nE1; ++r, ++v) {
            uint32_t* t = pg.Target(v);
            const uint32_t* src = pg.Source(v);
            const int64_t Y = Trunc(uL);
            const int64_t X = std::min(W, Trunc(g.Edge(g.M + r, uF)));
            int64_t done = std::max<int64_t>(0, Y - b.sR);
            pg.Band(t, 0, done, [&](int64_t u) { return pg.At(src, u); });
            double a = 0;
            pg.Band(t, done, Y, [&](int64_t u) {
                const uint32_t p = Darken(pg.At(src, u), a);
                a += b.IT / (double(b.sR) + 0.01);
                return p;
            });
            // The left side of the flap is the source's column 0, so sampling starts there, at a
            // row sU that falls from M to 0 at the corner.
            Flap flap{pg, 0.0f, float(sU), g.du, g.dv};
            const int64_t b1 = std::min(Trunc(uF) + b.bz, X);
            // The ramp starts as if Y columns had already gone by: IB = 60, bz = 20 and Y = 5
            // begin at about 45.
            double c = b.IB - double(Y) * b.IB / (double(b.bz) + 0.01);
            pg.Band(t, Y, b1, [&](int64_t) {
                const uint32_t p = Brighten(flap.Next(), c);
                c -= b.IB / (double(b.bz) + 0.01);
                return p;
            });
            const int64_t b2 = std::min(b1 + b.il, X);
            // If the flap's left side lies past this band's start, the ramp skips the hidden
            // columns; w below does the same.
            double d = double(std::max<int64_t>(0, Y - b1)) * b.II / (double(b.il) + 0.01);
            pg.Band(t, std::max(Y, b1), b2, [&](int64_t) {
                const uint32_t p = Darken(flap.Next(), d);
                d += b.II / (double(b.il) + 0.01);
                return p;
            });
            const int64_t b3 = std::min(b2 + b.ir, X);
            double w = b.II - double(std::max<int64_t>(0, Y - b2)) * b.II / (double(b.ir) + 0.01);
            pg.Band(t, std::max(Y, b2), b3, [&](int64_t) {
                const uint32_t p = Darken(flap.Next(), w);
                w -= b.II / (double(b.ir) + 0.01);
                return p;
            });
            pg.Band(t, std::max(Y, b3), X, [&](int64_t) { return flap.Next(); });
            const int64_t shadowEnd = std::min(X + b.sR, W);
            double s = b.IT;
            pg.Band(t, X, shadowEnd, [&](int64_t u) {
                const uint32_t p = Darken(pg.At(src, u), s);
                s -= b.IT / (double(b.sR) + 0.01);
                return p;
            });
            // Bounds can cross where the flap is narrow, so the page resumes after the furthest of
            // them.
            done = std::max({done, Y, X, shadowEnd});
            pg.Band(t, done, W, [&](int64_t u) { return pg.At(src, u); });
            uF -= g.kF;
            uS -= g.kE;
            uL += stepL;
            sU -= stepU;
        }
        const int64_t nE2 = std::clamp<int64_t>(std::min(H - g.P2, afterEdge), 0, H - v);
        for (int64_t r = 0; r < nE2; ++r, ++v) {
            const int64_t c = Trunc(uL);
            const int64_t plainEnd = std::max<int64_t>(0, c - b.sR);
            const int64_t yEnd = std::min(W, b.sR + std::min(W, Trunc(uS)));
            const float nextS = uS - g.kE;
            // Leaving before anything is drawn keeps v on this row for the copy loop below. The sR
            // test also protects the divisions by sR further down.
            if (yEnd < plainEnd || nextS < 0 || b.sR == 0)
                break;
            uint32_t* t = pg.Target(v);
            const uint32_t* src = pg.Source(v);
            pg.Band(t, 0, plainEnd, [&](int64_t u) { return pg.At(src, u); });
            double a = 0;
            pg.Band(t, plainEnd, std::max<int64_t>(c, 0), [&](int64_t u) {
                const uint32_t p = Darken(pg.At(src, u), a);
                // The divisor grows with r, so the shadow's peak weakens with each row below the
                // corner.
                a += b.IT / (double(b.sR + r) + 0.01);
                return p;
            });
            const double q = a;
            double z = q - double(r) * q / double(b.sR);
            pg.Band(t, std::max<int64_t>(c, 0), yEnd, [&](int64_t u) {
                const uint32_t p = Darken(pg.At(src, u), z);
                z -= q / double(b.sR);
                return p;
            });
            pg.Band(t, std::max({plainEnd, std::max<int64_t>(c, 0), yEnd}), W,
                    [&](int64_t u) { return pg.At(src, u); });
            uS = nextS;
            uL += stepL;
        }
    }
    // v is shared by all the stages above, so this picks up at the first row none of them drew.
    for (; v < H; ++v)
        pg.CopyRow(v);
}

// The box filter over the whole target in place: mask width from the mode, three rows high,
// mirrored border; skipped when its buffer can't be had.
void Soften(const EffectKernelParams& params, int32_t mode) {
    const ipp::Size roi{params.target.width, params.target.height};
    const ipp::Size mask{mode, 3};
    int32_t bytes = 0;
    // A mode for which no buffer size can be computed leaves the picture unfiltered.
    if (ipp::FilterGetBufferSize(ipp::RankKind::kBox, roi, mask, 4, &bytes) != ipp::kStsNoErr)
        return;
    ipp::AlignedBuffer buffer(size_t(bytes) + 64);
    if (!buffer)
        return;
    (void)ipp::FilterBorder_C4(ipp::RankKind::kBox, params.target.lowestRow, params.target.pitch,
                               params.target.lowestRow, params.target.pitch, roi, mask,
                               ipp::kBorderMirror, nullptr, buffer.get());
}

double TurnOf(int32_t reverse, double progress) {
    const double x = transitions::Clamp01(progress);
    return reverse ? 1 - x : x;
}

double AngleOf(float angle) {
    // Written as a test for above 0 so that NaN gives 0 too; 120 becomes 90.
    return angle > 0 ? std::min(double(angle), 90.0) : 0.0;
}

} // namespace

void PageCurlEdgePoints(int32_t width, int32_t height, double turn, float angle,
                        const PageCurlSettings& settings, double points[3][2]) {
    // Uses the renderer's own Geometry, so the points match the drawn edge; each output pair is
    // (row, column).
    const Geometry g(width, height, transitions::Clamp01(turn), AngleOf(angle), settings);
    std::copy(&g.points[0][0], &g.points[0][0] + 6, &points[0][0]);
}

void PageCurlTransition32(const int32_t*, const EffectKernelParams& params, int32_t reverse,
                          double progress, const PageCurlSettings* settings, float angle,
                          int32_t type) {
    const KernelView& s = params.source;
    const KernelView& t = params.target;
    // On a missing or empty image, or a target smaller than the source, the target stays
    // untouched.
    if (!settings || !s.lowestRow || !t.lowestRow || s.width <= 0 || s.height <= 0 ||
        t.width < s.width || t.height < s.height)
        return;
    // An unknown type clears the whole target and returns before the filter.
    if (type < 5 || type > 8) {
        transitions::ClearRows(t.lowestRow, t.width, t.height, t.pitch);
        return;
    }
    const double turn = TurnOf(reverse, progress);
    // With no turn there is no fold to compute; the copy still goes through the filter below.
    if (turn == 0) {
        CopyPixelRows32(t.lowestRow, s.width, s.height, t.pitch, s.lowestRow, s.pitch, false);
    } else {
        const Page page(params, type);
        const Bands bands(*settings);
        const double theta = AngleOf(angle);
        // Near 90 degrees the tangent grows without bound, so the fold is drawn as whole rows and
        // needs no Geometry.
        if (theta > 89.9) {
            PageCurlHorizontalFold32(page, bands, turn);
        } else {
            const Geometry geometry(s.width, s.height, turn, theta, *settings);
            RenderCurl(page, bands, geometry);
        }
    }
    if (settings->antialiasing != 0)
        Soften(params, settings->antialiasing);
}

} // namespace qc::pixel
