#pragma once
// Reference model of the layer compositor, used only by tests: plain integer and float code written
// from the pixel-class formulas, independent of the production operators and walkers. A row is
// assembled from a class per pixel (WalkClasses) and one function per (mode, class).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qc::pixel::ref {

struct Px {
    uint32_t b, g, r, a;
};
inline Px Load(const uint8_t* p) {
    return {p[0], p[1], p[2], p[3]};
}
inline void Store(uint8_t* p, const Px& v) {
    p[0] = uint8_t(v.b);
    p[1] = uint8_t(v.g);
    p[2] = uint8_t(v.r);
    p[3] = uint8_t(v.a);
}

inline uint32_t m(uint32_t a, uint32_t b) {
    return (a * b + 255) / 256;
}
// Truncating divide back of per-pixel code.
inline uint32_t DivTrunc(uint32_t c, uint32_t a) {
    if (a == 0)
        return c;
    if (c > a)
        return 255;
    return c * 255 / a;
}
// Divide back of blocks: nearest, ties to even, of the single-precision quotient.
inline uint32_t DivNearest(uint32_t c, uint32_t a) {
    const float q = float(255 * c) / float(a == 0 ? 255 : a);
    const double r = std::nearbyint(double(q));
    return r > 255 ? 255 : uint32_t(r);
}

// Which formula a pixel of a row of n gets.
enum class Class : uint8_t { First, Last, Tail, Block };

// Row walker: first pixel, floor((n-2)/group) groups, the rest one by one, last pixel; group 0
// means no groups (narrow operators); n <= 1 is one last pixel.
inline std::vector<Class> WalkClasses(uint32_t n, uint32_t group) {
    if (n <= 1)
        return {Class::Last};
    std::vector<Class> c(n, Class::Tail);
    c.front() = Class::First;
    c.back() = Class::Last;
    if (group != 0)
        for (uint32_t i = 1; i <= group * ((n - 2) / group); ++i)
            c[i] = Class::Block;
    return c;
}

// Source over, by target kind and class; w is the weight of the pixel (255 where the variant
// has none).
namespace srcover {

inline Px EdgeAlphaTarget(Px s, Px d, uint32_t w) {
    const uint32_t g = m(s.a, w);
    auto ch = [&](uint32_t sc, uint32_t dc) { return m(m(sc, s.a), w) + m(dc, 255 - g); };
    return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), d.a + g - m(d.a, g)};
}
inline Px TailAlphaTarget(Px s, Px d, uint32_t w) {
    const uint32_t g = m(s.a, w);
    const uint32_t a = d.a + g - m(g, d.a);
    auto ch = [&](uint32_t sc, uint32_t dc) {
        return DivTrunc(m(m(sc, s.a), w) + m(m(dc, d.a), 255 - g), a);
    };
    return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), a};
}
inline Px BlockAlphaTarget(Px s, Px d, uint32_t w) {
    const uint32_t g = m(s.a, w);
    const uint32_t a = d.a + m(g, 255 - d.a);
    auto ch = [&](uint32_t sc, uint32_t dc) {
        return DivNearest(((255 - g) * m(dc, d.a) + g * sc + 255) >> 8, a);
    };
    return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), a};
}
inline Px EdgeOpaqueTarget(Px s, Px d, uint32_t w) {
    const uint32_t g = m(s.a, w);
    auto ch = [&](uint32_t sc, uint32_t dc) { return m(m(sc, s.a), w) + m(dc, 255 - g); };
    return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), 255};
}
inline Px BlockOpaqueTarget(Px s, Px d, uint32_t w) {
    const uint32_t g = m(s.a, w);
    auto ch = [&](uint32_t sc, uint32_t dc) { return ((255 - g) * dc + g * sc + 255) >> 8; };
    return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), 255};
}
// Variant 3: the destination factor is the complement of the weight alone below 255.
inline Px EdgeVariant3(Px s, Px d, uint32_t w) {
    auto ch = [&](uint32_t sc, uint32_t dc) {
        return w == 255 ? m(sc, s.a) + m(dc, 255 - s.a) : m(m(sc, s.a), w) + m(dc, 255 - w);
    };
    return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), 255};
}
inline Px BlockVariant3(Px s, Px d, uint32_t w) {
    auto ch = [&](uint32_t sc, uint32_t dc) { return ((255 - w) * dc + w * sc + 255) >> 8; };
    return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), 255};
}

// The row operators of source over as (edge, tail, block) triples and their grouping.
enum class Op : uint8_t {
    AlphaWeighted,  // vector {0, 2} / scalar 0
    AlphaPlain,     // vector {4, 6}, scalar 4, second 6
    OpaqueWeighted, // vector {1} / scalar 1
    OpaquePlain,    // vector {5, 7} / scalar 5
    Variant3,       // vector {3}
    Second7,        // second 7: edges composed, colour copied between (blocks whole)
};

// Composes one row of n pixels with the given grouping (4 vector, 8 wide, 0 scalar).
inline void Row(Op op, uint32_t group, uint8_t* d, const uint8_t* s, uint32_t n, uint32_t wFirst,
                uint32_t wLast, uint32_t wIn) {
    const auto classes = WalkClasses(n, group);
    for (uint32_t i = 0; i < classes.size(); ++i) {
        const Class c = classes[i];
        const bool edge = c == Class::First || c == Class::Last;
        uint32_t w = c == Class::First ? wFirst : (c == Class::Last ? wLast : wIn);
        const Px S = Load(s + 4 * i), D = Load(d + 4 * i);
        Px out{};
        switch (op) {
        case Op::AlphaWeighted:
        case Op::AlphaPlain:
            if (op == Op::AlphaPlain)
                w = 255;
            out = edge ? EdgeAlphaTarget(S, D, w)
                       : (c == Class::Block ? BlockAlphaTarget(S, D, w) : TailAlphaTarget(S, D, w));
            break;
        case Op::OpaqueWeighted:
        case Op::OpaquePlain:
            if (op == Op::OpaquePlain)
                w = 255;
            out = c == Class::Block ? BlockOpaqueTarget(S, D, w) : EdgeOpaqueTarget(S, D, w);
            break;
        case Op::Variant3:
            out = c == Class::Block ? BlockVariant3(S, D, w) : EdgeVariant3(S, D, w);
            break;
        case Op::Second7:
            if (edge)
                out = EdgeOpaqueTarget(S, D, 255);
            else
                out = {S.b, S.g, S.r, c == Class::Block ? S.a : 255};
            break;
        }
        Store(d + 4 * i, out);
    }
}

} // namespace srcover

// Mask value of a source pixel (sub-mode 0 luminance, 1 red, 2 green, 3 blue, 4 alpha); with the
// alpha flag the pixel is taken over white.
inline uint32_t MaskValue(int subMode, bool alphaFlag, Px s) {
    if (subMode == 4)
        return s.a;
    if (subMode == 0) {
        if (alphaFlag)
            return 255 - s.a + ((19 * m(s.b, s.a) + 183 * m(s.g, s.a) + 54 * m(s.r, s.a)) >> 8);
        return (19 * s.b + 183 * s.g + 54 * s.r) >> 8;
    }
    const uint32_t c = subMode == 1 ? s.r : (subMode == 2 ? s.g : s.b);
    return alphaFlag ? m(c, s.a) + 255 - s.a : c;
}

// ---------------------------------------------------------------------------------------------
// Whole compositions of source over (codes 3 and 100), pixel by pixel from the frame and row
// rules: placement, clipping, coverage bytes, the Q15 row contents of each kind of row, which
// operator takes which row. Pixels outside the layer are never handed to an operator.

struct Image {
    uint8_t* px;
    int32_t w, h, stride;
    uint8_t* At(int64_t x, int64_t y) const { return px + y * stride + x * 4; }
};

enum class Path : uint8_t { Scalar, Simd, Wide }; // Wide: code 100 with AVX2

namespace detail {

inline bool Integral(double v) {
    return std::fabs(v - std::round(v)) < 1.0 / 2048;
}
inline double SnapOf(double v) {
    return std::round(v) + (v < 0 ? -1.0 / 2048 : 1.0 / 2048);
}

enum class RowKind : uint8_t { First, FirstSkipped, Middle, Last };

struct Setup {
    bool xFrac, yFrac, clipL, clipT;
    int64_t sx, sy, W, H, X0, Y0, E, n;
    bool sliver;
    uint32_t B, F, v, u, nB, nF, Tc, Tl, Tu, Td, Kc, Kr, Kb, Kd, Kf, Kn;
    uint32_t firstCol, lastCol, firstRow, lastRow;
};

// Fractional frame (also the scalar path at any position); false: nothing drawn.
inline bool Place(const Image& t, double x, double y, int32_t Ws, int32_t Hs, uint32_t op, Setup& s,
                  bool uncovered = false) {
    if (Ws < 1 || Hs < 1)
        return false;
    s.xFrac = !Integral(x);
    s.yFrac = !Integral(y);
    if (!s.xFrac)
        x = SnapOf(x);
    if (!s.yFrac)
        y = SnapOf(y);
    if (!(y < t.h && x < t.w && Ws + x > 0 && Hs + y > 0))
        return false;
    s.clipL = x < 0;
    s.clipT = y < 0;
    s.sx = s.sy = 0;
    if (s.clipL) {
        s.sx = s.xFrac ? int64_t(std::floor(-x)) + 1 : std::lround(-x);
        x = s.xFrac ? x + 1 + std::floor(-x) : 0;
    }
    if (s.clipT) {
        s.sy = s.yFrac ? int64_t(std::floor(-y)) + 1 : std::lround(-y);
        y = s.yFrac ? y + 1 + std::floor(-y) : 0;
    }
    s.W = Ws - s.sx;
    s.H = Hs - s.sy;
    s.X0 = int64_t(std::floor(x));
    s.Y0 = int64_t(std::floor(y));
    const bool clipR = s.X0 + s.W > t.w;
    if (clipR)
        s.W = t.w - s.X0 + 1;
    s.E = s.Y0 + s.H;
    if (s.E > t.h - 1)
        s.H = t.h - s.Y0;
    const int64_t P = s.xFrac ? s.W + 1 : s.W; // no column right of an integral layer
    const bool edgeOutside = s.X0 + s.W >= t.w;
    s.n = edgeOutside ? t.w - s.X0 : P;
    s.sliver = s.xFrac && s.sx == Ws && s.n == 1;
    if (s.sliver)
        s.sx -= 1;
    const double fx = x - std::floor(x), fy = y - std::floor(y);
    s.B = s.xFrac ? uint32_t(std::lround(fx * 32768)) : 0;
    s.v = s.xFrac ? uint32_t(std::lround(fx * 255)) : 0;
    s.F = s.yFrac ? uint32_t(std::lround(fy * 32768)) : 0;
    s.u = s.yFrac ? uint32_t(std::lround(fy * 255)) : 0;
    s.nB = 32768 - s.B;
    s.nF = 32768 - s.F;
    s.Tc = s.nB * s.nF >> 15;
    s.Tl = s.B * s.nF >> 15;
    s.Tu = s.nB * s.F >> 15;
    s.Td = s.B * s.F >> 15;
    s.Kc = s.Tc * 255 >> 15;
    s.Kr = s.Tl * 255 >> 15;
    s.Kb = std::min(s.F, s.nB) * 255 >> 15;
    s.Kd = std::min(s.F, s.B) * 255 >> 15;
    s.Kf = s.nB >> 7;
    s.Kn = s.nB * 255 >> 15;
    if (uncovered) { // the uncovered share of each edge pixel
        s.firstCol = s.clipL ? 0 : s.v;
        s.lastCol = (edgeOutside || !s.xFrac) ? 0 : 255 - s.v;
        s.firstRow = s.clipT ? 0 : s.u;
        s.lastRow = 255 - s.u;
        return true;
    }
    s.firstCol = s.clipL ? op : op - (op * s.B >> 15);
    s.lastCol = (edgeOutside || !s.xFrac) ? op : op * s.B >> 15;
    s.firstRow = s.clipT ? op : op - (op * s.F >> 15);
    s.lastRow = op * s.F >> 15;
    return true;
}

// One byte of a pixel mixed from own (c), left (cl), upper (u) and upper-left (ul) pixels.
inline uint32_t Mix4(const Setup& s, const uint8_t* c, const uint8_t* cl, const uint8_t* u,
                     const uint8_t* ul, int b, uint32_t round) {
    return (s.Tc * c[b] + s.Tl * cl[b] + s.Tu * u[b] + s.Td * ul[b] + round) >> 15;
}
inline uint32_t MixH(const Setup& s, const uint8_t* c, const uint8_t* cl, int b, uint32_t round) {
    return (s.nB * c[b] + s.B * cl[b] + round) >> 15;
}
inline uint32_t MixV(const Setup& s, const uint8_t* c, const uint8_t* u, int b, uint32_t round) {
    return (s.nF * c[b] + s.F * u[b] + round) >> 15;
}

// Buffer pixel i (0..W, W the right-edge pixel) of a row. cur/up point at the first visible
// column of the current and upper source rows. `opaque`: the opaque-source rules; `grouped`:
// the pixel is built in a group of four (opaque middle rows of four or more columns);
// `scalarPath`: Kn for every middle row; `keepFirst`: pixel 0 of middle rows keeps its alpha
// (the inverted mask); `inWeights`: the weights carry the edge share (below full opacity), so
// no pixel's alpha is scaled by it.
inline Px Pixel(const Setup& s, RowKind kind, int64_t i, int64_t W, const uint8_t* cur,
                const uint8_t* up, bool opaque, bool grouped, bool scalarPath,
                bool keepFirst = false, bool inWeights = false) {
    const bool single4 = !opaque || grouped; // four bytes with the 0x4000 term
    const uint32_t round = single4 ? 0x4000 : 0;
    auto at = [](const uint8_t* row, int64_t k) { return row + 4 * k; };
    // The column left of pixel 0 is read only when it carries weight.
    auto left = [&](const uint8_t* row, int64_t k) {
        return (k == 0 && (!s.clipL || s.B == 0)) ? at(row, 0) : at(row, k - 1);
    };
    Px out{};
    auto set = [&](auto byteOf, uint32_t alphaScale, bool scaled) {
        out.b = byteOf(0);
        out.g = byteOf(1);
        out.r = byteOf(2);
        if (!single4)
            out.a = scaled ? alphaScale : 255;
        else
            out.a = scaled ? (byteOf(3) * alphaScale) >> 8 : byteOf(3);
    };
    const bool right = i == W;
    const int64_t k = right ? W - 1 : i;
    const uint8_t* c = at(cur, k);
    auto copyOf = [&](int b) { return uint32_t(c[b]); };
    switch (kind) {
    case RowKind::First:
    case RowKind::Last: {
        const bool first = kind == RowKind::First;
        if (right)
            set(copyOf, first ? s.Kr : s.Kd, !inWeights);
        else if (i == 0 && !s.clipL)
            set(copyOf, first ? s.Kc : s.Kb, !inWeights);
        else
            set([&](int b) { return MixH(s, c, left(cur, k), b, round); }, first ? 255 - s.u : s.u,
                !inWeights);
        break;
    }
    case RowKind::FirstSkipped:
    case RowKind::Middle: {
        const uint8_t* u = at(up, k);
        if (right) {
            set([&](int b) { return MixV(s, c, u, b, round); }, s.v, !inWeights);
        } else if (i == 0 && !s.clipL) {
            // The left edge column mixes the two rows as the right one does, built on its own
            // (the opaque rules' truncating sum even in grouped rows), with the column's share.
            const uint32_t own = opaque ? 0 : 0x4000;
            const uint32_t b = MixV(s, c, u, 0, own), g = MixV(s, c, u, 1, own),
                           r = MixV(s, c, u, 2, own), a = MixV(s, c, u, 3, 0x4000);
            if (inWeights) {
                out = {b, g, r, opaque ? 255u : a};
            } else if (opaque) {
                out = {b, g, r, s.Kn};
            } else if (keepFirst) {
                out = {b, g, r, a};
            } else {
                const uint32_t k0 = (!scalarPath && W >= 4) ? s.Kf : s.Kn;
                out = {b, g, r, (a * k0) >> 8};
            }
        } else {
            set([&](int b) { return Mix4(s, c, left(cur, k), u, left(up, k), b, round); }, 255,
                false);
        }
        break;
    }
    }
    return out;
}

struct Ops {
    srcover::Op main, narrow, full;
    bool hasFull;
};
inline Ops OpsOf(int variant) {
    using srcover::Op;
    switch (variant) {
    case 0:
        return {Op::AlphaWeighted, Op::AlphaWeighted, Op::AlphaWeighted, false};
    case 1:
        return {Op::OpaqueWeighted, Op::OpaqueWeighted, Op::OpaqueWeighted, false};
    case 2:
        return {Op::AlphaWeighted, Op::AlphaWeighted, Op::AlphaWeighted, false};
    case 3:
        return {Op::Variant3, Op::Variant3, Op::Variant3, false};
    case 4:
        return {Op::AlphaPlain, Op::AlphaPlain, Op::AlphaPlain, false};
    case 5:
        return {Op::OpaquePlain, Op::OpaquePlain, Op::OpaquePlain, false};
    case 6:
        return {Op::AlphaPlain, Op::AlphaPlain, Op::AlphaPlain, true};
    default:
        return {Op::OpaquePlain, Op::OpaquePlain, Op::Second7, true};
    }
}

} // namespace detail

// A composition of `layer` onto `target` as CompositeLayer draws it on a path (opacity 0..255),
// from the frame rules and a mode's rows: opsOf(variant) gives the main, narrow and full operator
// (and whether there is a full one), row(op, group, d, s, n, wFirst, wLast, wIn) composes a row.
// `weighted`: the mode's operators read the weights below full opacity, which then carry the edge
// share alone.
template <class OpsOf, class RowFn>
inline void CompositeWith(const Image& target, bool targetOpaque, const Image& layer,
                          bool layerOpaque, double x, double y, uint32_t op, Path path, OpsOf opsOf,
                          RowFn rowFn, bool weighted = true) {
    using namespace detail;
    const bool full = op == 255;
    const int variant = (full ? 4 : 0) + (layerOpaque ? 2 : 0) + (targetOpaque ? 1 : 0);
    const bool scalar = path == Path::Scalar;
    const uint32_t group = path == Path::Wide ? 8 : 4;
    const auto ops = scalar ? opsOf(0) : opsOf(variant);
    const bool opaqueFrame = !scalar && layerOpaque;
    Setup s{};
    if (!Place(target, x, y, layer.w, layer.h, op, s))
        return;
    const bool integer = !scalar && !s.xFrac && !s.yFrac;
    const bool inWeights = weighted && !full;
    std::vector<uint8_t> row(size_t(s.W + 2) * 4);
    // The first and last pixel of a first or last row: the column's weight, and with the share in
    // the weights the row's share too (none for a first row clipped at the top).
    uint32_t wFirst = s.firstCol, wLast = s.lastCol;
    auto hand = [&](int64_t ty, auto o, uint32_t g, uint32_t wIn, const uint8_t* from) {
        rowFn(o, g, target.At(s.X0, ty), from, uint32_t(s.n), wFirst, wLast, wIn);
        wFirst = s.firstCol;
        wLast = s.lastCol;
    };
    auto rowShare = [&](bool firstRow) {
        if (!inWeights || !s.yFrac || (firstRow && s.clipT))
            return;
        auto share = [&](uint32_t c) { return firstRow ? c - (c * s.F >> 15) : c * s.F >> 15; };
        wFirst = share(s.firstCol);
        wLast = share(s.lastCol);
    };
    // Which operator takes a row after the first (and before a fractional last row).
    auto later = [&](int64_t ty, uint32_t wIn, const uint8_t* from) {
        if (scalar)
            hand(ty, ops.narrow, 0, wIn, from);
        else if (opaqueFrame && full)
            hand(ty, ops.hasFull ? ops.full : ops.main, group, 255, from);
        else if (!opaqueFrame && s.W < 4)
            hand(ty, ops.narrow, 0, wIn, from);
        else
            hand(ty, ops.main, group, wIn, from);
    };
    auto firstOrLast = [&](int64_t ty, uint32_t wIn, const uint8_t* from) {
        if (scalar)
            hand(ty, ops.narrow, 0, wIn, from);
        else
            hand(ty, ops.main, group, wIn, from);
    };
    const uint8_t* src0 = layer.At(s.sx, s.sy);
    if (integer) {
        // Rows copied; opaque sources get alpha 255 where a pixel is copied by itself.
        for (int64_t r = 0; r < s.H; ++r) {
            const uint8_t* c = src0 + r * layer.stride;
            for (int64_t i = 0; i < s.n; ++i) {
                std::memcpy(&row[size_t(4 * i)], c + 4 * i, 4);
                const bool moved = r > 0 && i < 4 * (s.W / 4) && s.W >= 4;
                if (opaqueFrame && !moved)
                    row[size_t(4 * i + 3)] = 255;
            }
            if (r == 0)
                hand(s.Y0, ops.main, group, op, row.data());
            else
                later(s.Y0 + r, op, row.data());
        }
        return;
    }
    const int64_t W = s.sliver ? 1 : s.W;
    const int64_t start = s.sliver ? 1 : 0;
    auto build = [&](RowKind kind, const uint8_t* cur, const uint8_t* up) {
        const bool groupedRow = opaqueFrame && kind == RowKind::Middle && W >= 4;
        for (int64_t i = start; i <= W; ++i) {
            if (i == W && !s.xFrac)
                break;
            const bool grouped = groupedRow && i < 4 * (W / 4);
            Store(&row[size_t(4 * i)],
                  Pixel(s, kind, i, W, cur, up, opaqueFrame, grouped, scalar, false, inWeights));
        }
    };
    const uint8_t* from = row.data() + 4 * start;
    const uint8_t* cur = src0;
    int64_t ty = s.Y0;
    if (s.sy < layer.h) {
        build(s.sy > 0 ? RowKind::FirstSkipped : RowKind::First, cur, cur - layer.stride);
        rowShare(true);
        firstOrLast(ty++, s.firstRow, from);
    } else {
        cur = layer.At(s.sx, layer.h - 1);
        s.H = 0;
    }
    for (int64_t k = 1; k < s.H; ++k) {
        const uint8_t* upper = cur;
        cur += layer.stride;
        build(RowKind::Middle, cur, upper);
        later(ty++, op, from);
    }
    if (s.yFrac && s.E <= target.h - 1) {
        build(RowKind::Last, cur, nullptr);
        rowShare(false);
        firstOrLast(ty, s.lastRow, from);
    }
}

// Source over of `layer` onto `target` as CompositeLayer draws it on a path (opacity 0..255).
inline void CompositeSourceOver(const Image& target, bool targetOpaque, const Image& layer,
                                bool layerOpaque, double x, double y, uint32_t op, Path path) {
    CompositeWith(target, targetOpaque, layer, layerOpaque, x, y, op, path, detail::OpsOf,
                  [](srcover::Op o, uint32_t g, uint8_t* d, const uint8_t* src, uint32_t n,
                     uint32_t wFirst, uint32_t wLast,
                     uint32_t wIn) { srcover::Row(o, g, d, src, n, wFirst, wLast, wIn); });
}

// ---------------------------------------------------------------------------------------------
// The mask mode (code 101): only the target's alpha changes.

namespace detail {

inline uint32_t q65025(uint32_t X) {
    return (X + (X >> 7)) >> 16;
}
// Normal mask with weight w; inverted interior with strength h; inverted edge with uncovered u.
inline uint32_t MaskNormal(uint32_t M, uint32_t w, uint32_t da) {
    return m(255 - m(255 - M, w), da);
}
inline uint32_t MaskInverted(uint32_t M, uint32_t h, uint32_t da) {
    return m(255 - m(M, h), da);
}
inline uint32_t MaskUncovered(uint32_t M, uint32_t h, uint32_t u, uint32_t da) {
    return q65025(((255 - m(M, h)) * (255 - u) + (255 - h) * u) * da);
}

} // namespace detail

inline void CompositeMask(const Image& target, const Image& layer, double x, double y, uint32_t op,
                          int subMode, bool alphaFlag, bool invert, bool scalar) {
    using namespace detail;
    Setup s{};
    if (!Place(target, x, y, layer.w, layer.h, op, s, invert))
        return;
    const bool integer = !s.xFrac && !s.yFrac;
    std::vector<uint8_t> row(size_t(s.W + 2) * 4);
    // kind 0: normal row; 1: inverted row between; 2: inverted first or last row.
    auto hand = [&](int64_t ty, int kind, uint32_t first, uint32_t last, uint32_t inner,
                    const uint8_t* from) {
        uint8_t* d = target.At(s.X0, ty);
        const int64_t n = std::max<int64_t>(s.n, 1);
        for (int64_t i = 0; i < n; ++i) {
            const bool isFirst = i == 0 && s.n > 1, isLast = i == n - 1;
            const uint32_t w = isLast ? last : (isFirst ? first : inner);
            const uint32_t M = MaskValue(subMode, alphaFlag, Load(from + 4 * i));
            uint8_t& da = d[4 * i + 3];
            if (kind == 0)
                da = uint8_t(MaskNormal(M, w, da));
            else if (kind == 2 || isFirst || isLast)
                da = uint8_t(MaskUncovered(M, op, w, da));
            else
                da = uint8_t(MaskInverted(M, op, da));
        }
    };
    const uint8_t* src0 = layer.At(s.sx, s.sy);
    if (integer) {
        for (int64_t r = 0; r < s.H; ++r) {
            const uint8_t* c = src0 + r * layer.stride;
            if (!invert)
                hand(s.Y0 + r, 0, op, op, op, c);
            else
                hand(s.Y0 + r, r == 0 ? 2 : 1, 0, 0, r == 0 ? 0 : op, c);
        }
        return;
    }
    const int64_t W = s.sliver ? 1 : s.W;
    const int64_t start = s.sliver ? 1 : 0;
    auto build = [&](RowKind kind, const uint8_t* cur, const uint8_t* up) {
        for (int64_t i = start; i <= W; ++i) {
            if (i == W && !s.xFrac)
                break;
            Store(&row[size_t(4 * i)], Pixel(s, kind, i, W, cur, up, false, false, scalar, invert));
        }
    };
    const uint8_t* from = row.data() + 4 * start;
    const uint8_t* cur = src0;
    int64_t ty = s.Y0;
    const int edgeKind = invert ? 2 : 0, innerKind = invert ? 1 : 0;
    if (s.sy < layer.h) {
        build(s.sy > 0 ? RowKind::FirstSkipped : RowKind::First, cur, cur - layer.stride);
        hand(ty++, edgeKind, s.firstCol, s.lastCol, s.firstRow, from);
    } else {
        cur = layer.At(s.sx, layer.h - 1);
        s.H = 0;
    }
    for (int64_t k = 1; k < s.H; ++k) {
        const uint8_t* upper = cur;
        cur += layer.stride;
        build(RowKind::Middle, cur, upper);
        hand(ty++, innerKind, s.firstCol, s.lastCol, op, from);
    }
    if (s.yFrac && s.E <= target.h - 1) {
        build(RowKind::Last, cur, nullptr);
        hand(ty, edgeKind, s.firstCol, s.lastCol, s.lastRow, from);
    }
}

} // namespace qc::pixel::ref
