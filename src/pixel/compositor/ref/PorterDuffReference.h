/*
 * Works out, one pixel at a time, what a Porter-Duff operator leaves in the target row. Row gets
 * the class of each pixel from WalkClasses, picks one of three weights by that class and passes
 * the loaded source and target through Pixel to the function of the mode. That function selects a
 * formula by operator form and pixel class, and Row clamps the result and stores it over the
 * target. The in, out and atop functions first reduce form and class to a table row and a weight.
 * Rounding is part of the result, so formulas that are equal in algebra are not interchangeable
 * here.
 */
#pragma once
// Reference model of the Porter-Duff modes (clear, source, destination, destination over, in,
// out, atop, xor), used only by tests: one function per mode giving the pixel that each operator
// form writes for each pixel class, written from the class tables of the modes, in plain integer
// and float code, independent of the production policies. Bytes that a formula would carry past
// 255 are stored as 255.

#include <algorithm>
#include <cstdint>

#include "pixel/compositor/ref/LayerReference.h"

namespace qc::pixel::ref::pd {

// The operator forms a mode can have (vector of a variant set, scalar, second).
enum class Form : uint8_t {
    V02,  // vector {0, 2}: weights on every pixel
    S0,   // scalar 0: the same formulas, no blocks
    V1,   // vector {1}
    S1,   // scalar 1
    V3,   // vector {3}
    V46,  // vector {4, 6}: edges and tail at 255; blocks as the mode says
    S4,   // scalar 4
    V57,  // vector {5, 7}
    S5,   // scalar 5
    Sec6, // second 6: vector {4, 6} with the interior weight at 255
    Sec7, // second 7
};

// Scales a product of three bytes back to a byte by shifts, approximating a division by 65025 and
// rounding down. The largest product, 255 * 255 * 255 = 16581375, gives (16581375 + 129541) >> 16
// = 254, so a full product does not reach 255.
inline uint32_t q(uint32_t x) {
    return (x + (x >> 7)) >> 16;
}
// Weighs the two values in separate m calls and then adds them, so it need not agree to the last
// unit with the block formulas that add whole products and shift once.
inline uint32_t cover(uint32_t r, uint32_t x, uint32_t w) {
    return m(r, w) + m(x, 255 - w);
}
inline uint32_t sat(uint32_t v) {
    return std::min(v, 255u);
}
inline Px Sat(Px p) {
    return {sat(p.b), sat(p.g), sat(p.r), sat(p.a)};
}
// Applies f(colour of source, colour of target) to the three channels.
template <class F> Px Colour(Px s, Px d, uint32_t a, F f) {
    return {f(s.b, d.b), f(s.g, d.g), f(s.r, d.r), a};
}
inline Px EachByte(Px d, uint32_t k) {
    return {m(d.b, k), m(d.g, k), m(d.r, k), m(d.a, k)};
}
inline Px Trunc(Px p) { // per-pixel divide back by the alpha the pixel carries
    return {DivTrunc(sat(p.b), p.a), DivTrunc(sat(p.g), p.a), DivTrunc(sat(p.r), p.a), p.a};
}
// Divides by the clamped alpha but returns the alpha unclamped. With p.a at 300 the colours are
// divided by 255, and the 300 becomes 255 only when Row clamps the pixel.
inline Px Nearest(Px p) { // block divide back
    const uint32_t a = sat(p.a);
    return {DivNearest(sat(p.b), a), DivNearest(sat(p.g), a), DivNearest(sat(p.r), a), p.a};
}
// For these forms the passed weight counts in every pixel class. The other forms use 255 outside
// blocks, and each mode decides on its own whether their blocks read the weight.
inline bool Weighted(Form f) {
    return f == Form::V02 || f == Form::S0 || f == Form::V1 || f == Form::S1 || f == Form::V3;
}
inline bool IsEdge(Class c) {
    return c == Class::First || c == Class::Last;
}

// ----- clear, source, destination, destination over, xor -------------------------------------

inline Px Clear(Form f, Class c, Px, Px d, uint32_t w) {
    switch (f) {
    case Form::V46:
    case Form::V57:
    case Form::S4:
    case Form::S5:
    case Form::Sec6:
    case Form::Sec7:
        return {0, 0, 0, 0};
    case Form::V1:
    case Form::S1:
    case Form::V3:
        return EachByte(d, 255 - w);
    default:
        break;
    }
    // Edges fade the stored bytes without premultiplying. The inner pixels below premultiply by
    // the target alpha, fade, and divide by the new alpha, so the two paths can give different
    // colours for the same input.
    if (IsEdge(c))
        return EachByte(d, 255 - w);
    const Px pre = Colour(d, d, 0, [&](uint32_t, uint32_t dc) { return m(m(dc, d.a), 255 - w); });
    if (c == Class::Block)
        return Nearest({pre.b, pre.g, pre.r, m(d.a, 255 - w)});
    return Trunc({pre.b, pre.g, pre.r, m(255 - w, d.a)});
}

// Source's rule on the stored target, by the weight (with 255 the premultiplied source).
inline Px SrcStored(Px s, Px d, uint32_t w) {
    // Full weight is a separate case that drops the target term altogether and leaves the source
    // alpha untouched, instead of passing both through another m call.
    if (w == 255)
        return Colour(s, d, s.a, [&](uint32_t sc, uint32_t) { return m(sc, s.a); });
    return Colour(s, d, m(s.a, w) + m(d.a, 255 - w),
                  [&](uint32_t sc, uint32_t dc) { return m(m(sc, s.a), w) + m(dc, 255 - w); });
}

// The forms differ in three ways: whether the weight scales the source, whether the target is
// premultiplied before mixing, and whether the result is divided back by its alpha. The 0/2 and
// 4/6 forms divide inner pixels; the opaque-target forms do not.
inline Px Src(Form f, Class c, Px s, Px d, uint32_t w) {
    const bool block = c == Class::Block;
    switch (f) {
    case Form::V02:
    case Form::S0:
        if (IsEdge(c))
            return SrcStored(s, d, w);
        if (block) {
            // Blocks fold the weight into the source alpha first and multiply the colour once by
            // k. The per-pixel rule below multiplies by alpha and then by weight, which may round
            // differently.
            const uint32_t k = m(s.a, w);
            return Nearest(Colour(s, d, k + m(d.a, 255 - w), [&](uint32_t sc, uint32_t dc) {
                return m(sc, k) + m(m(dc, d.a), 255 - w);
            }));
        }
        if (w == 255)
            return Trunc(SrcStored(s, d, 255));
        return Trunc(Colour(s, d, m(s.a, w) + m(d.a, 255 - w), [&](uint32_t sc, uint32_t dc) {
            return m(m(sc, s.a), w) + m(m(dc, d.a), 255 - w);
        }));
    case Form::V46:
    case Form::S4:
    case Form::Sec6: {
        // Only the block formula reads wb. Second 6 fixes it at 255, so the target's share there
        // is weighted by zero.
        const uint32_t wb = f == Form::Sec6 ? 255 : w;
        if (IsEdge(c))
            return SrcStored(s, d, 255);
        // The source enters at its own alpha, not scaled by the weight, while the target is still
        // faded by 255 - wb. The sum can therefore pass 255 when the source alpha is above the
        // weight, and Nearest clamps before dividing.
        if (block)
            return Nearest(Colour(s, d, s.a + m(d.a, 255 - wb), [&](uint32_t sc, uint32_t dc) {
                return m(sc, s.a) + m(m(dc, d.a), 255 - wb);
            }));
        return Trunc(SrcStored(s, d, 255));
    }
    case Form::V57:
    case Form::S5:
        // Same unscaled source as in the 4/6 blocks, but the target colour is used as stored and
        // nothing is divided back. Sat catches sums past 255.
        if (block)
            return Sat(Colour(s, d, s.a + m(d.a, 255 - w), [&](uint32_t sc, uint32_t dc) {
                return m(sc, s.a) + m(dc, 255 - w);
            }));
        return SrcStored(s, d, 255);
    case Form::V3:
        // Variant 3 blocks never read the source alpha: the weight stands in for it in both colour
        // and alpha. The pixels outside blocks do read it, through SrcStored.
        if (block)
            return Colour(s, d, w + m(d.a, 255 - w),
                          [&](uint32_t sc, uint32_t dc) { return m(sc, w) + m(dc, 255 - w); });
        return SrcStored(s, d, w);
    case Form::V1:
    case Form::S1: // the weighted copy
        if (block) {
            const uint32_t k = m(s.a, w);
            return Colour(s, d, k + m(d.a, 255 - w),
                          [&](uint32_t sc, uint32_t dc) { return m(sc, k) + m(dc, 255 - w); });
        }
        return SrcStored(s, d, w);
    case Form::Sec7:
        // Inner pixels are a plain copy of the source, alpha included, with no premultiplying.
        return IsEdge(c) ? SrcStored(s, d, 255) : s;
    }
    return d;
}

// Leaving the target alone is not a no-op for inner pixels: their colours are premultiplied and
// divided back in every form, which can change them by rounding. Only edges come back untouched.
inline Px Dst(Form, Class c, Px, Px d, uint32_t) {
    if (IsEdge(c))
        return d;
    const Px pre = Colour(d, d, d.a, [&](uint32_t, uint32_t dc) { return m(dc, d.a); });
    return c == Class::Block ? Nearest(pre) : Trunc(pre);
}

// All forms share these formulas, opaque ones included; the form only decides whether the passed
// weight or 255 is used. Edges add to the stored target colour, while inner pixels add to the
// premultiplied one and divide.
inline Px DstOver(Form f, Class c, Px s, Px d, uint32_t wIn) {
    const uint32_t w = Weighted(f) ? wIn : 255;
    const uint32_t g = m(s.a, w);
    auto S = [&](uint32_t sc) { return m(m(sc, s.a), w); };
    if (IsEdge(c))
        return Sat(Colour(s, d, d.a + g - m(d.a, g),
                          [&](uint32_t sc, uint32_t dc) { return dc + m(S(sc), 255 - d.a); }));
    // The source term is a single triple product reduced by q. It is at most 16581375, so it fits
    // 32 bits, and it rounds down once where the per-pixel path makes three m calls.
    if (c == Class::Block)
        return Nearest(Colour(s, d, d.a + m(g, 255 - d.a), [&](uint32_t sc, uint32_t dc) {
            return m(dc, d.a) + q(sc * g * (255 - d.a));
        }));
    return Trunc(Colour(s, d, d.a + g - m(g, d.a), [&](uint32_t sc, uint32_t dc) {
        return m(dc, d.a) + m(S(sc), 255 - d.a);
    }));
}

inline Px Xor(Form f, Class c, Px s, Px d, uint32_t wIn) {
    const bool block = c == Class::Block;
    // Fades the colours by 255 - k and writes 255 - k itself as alpha, so the target's stored
    // alpha plays no part.
    auto fade = [&](uint32_t k) {
        return Px{m(d.b, 255 - k), m(d.g, 255 - k), m(d.r, 255 - k), 255 - k};
    };
    switch (f) {
    case Form::V1:
    case Form::S1:
    case Form::V57:
    case Form::S5: {
        const uint32_t g = m(s.a, Weighted(f) ? wIn : 255);
        // A zero source alpha leaves a single pixel exactly as it was, but a block still runs the
        // fade and sets its alpha to 255.
        return block || g != 0 ? fade(g) : d;
    }
    case Form::V3: {
        if (block)
            return fade(wIn);
        // Outside blocks, variant 3 uses the source alpha only at full weight; at any lower weight
        // the weight alone is the fade factor.
        const uint32_t h = wIn == 255 ? s.a : wIn;
        return h == 0 ? d : fade(h);
    }
    case Form::Sec7:
        if (!IsEdge(c))
            return {0, 0, 0, 0};
        return s.a == 0 ? d : fade(s.a);
    default:
        break;
    }
    const uint32_t w = Weighted(f) ? wIn : 255, g = m(s.a, w);
    // Subtracts twice the product of the alphas, rounded up, because xor removes the overlap from
    // both layers. With both alphas at 255 this is 510 - (65152 >> 7) = 510 - 509 = 1, so full
    // overlap leaves alpha 1, not 0. The result never goes below zero, so the unsigned subtraction
    // cannot wrap.
    const uint32_t alpha = d.a + g - ((g * d.a + 127) >> 7);
    auto S = [&](uint32_t sc) { return m(m(sc, s.a), w); };
    if (IsEdge(c)) {
        // The early return keeps the stored bytes exactly; going on would rescale them and round.
        if (g == 0)
            return d;
        return Colour(s, d, alpha, [&](uint32_t sc, uint32_t dc) {
            return (dc * (255 - g) + S(sc) * (255 - d.a) + 255) >> 8;
        });
    }
    if (block) {
        const uint32_t u = m(g, 255 - d.a);
        return Nearest(
            Colour(s, d, g + d.a - ((2 * g * d.a + 255) >> 8), [&](uint32_t sc, uint32_t dc) {
                return ((255 - g) * m(dc, d.a) + u * sc + 255) >> 8;
            }));
    }
    // Unlike an edge, a transparent source here still sends the target through the premultiply and
    // divide.
    if (g == 0)
        return Trunc(Colour(s, d, d.a, [&](uint32_t, uint32_t dc) { return m(dc, d.a); }));
    return Trunc(Colour(s, d, alpha, [&](uint32_t sc, uint32_t dc) {
        return (S(sc) * (255 - d.a) + m(dc, d.a) * (255 - g) + 255) >> 8;
    }));
}

// ----- in, out, atop ---------------------------------------------------------------------------
// Each takes the class table of its mode: edge, scalar, block (0/2 and 4/6), opaque, opaque
// block (1, 5/7) and the variant-3 and second-7 rules.

enum class Row3 : uint8_t { Edge, Scalar, Block02, Block46, Opaque, OpaqueBlock1, OpaqueBlock57 };

// Which class row of the table a pixel of a form takes, and at which weight.
inline Row3 ClassRow(Form f, Class c) {
    const bool block = c == Class::Block, edge = IsEdge(c);
    switch (f) {
    case Form::V02:
    case Form::S0:
        return edge ? Row3::Edge : (block ? Row3::Block02 : Row3::Scalar);
    case Form::V46:
    case Form::S4:
    case Form::Sec6:
        return edge ? Row3::Edge : (block ? Row3::Block46 : Row3::Scalar);
    case Form::V1:
    case Form::S1:
        return block ? Row3::OpaqueBlock1 : Row3::Opaque;
    default:
        return block ? Row3::OpaqueBlock57 : Row3::Opaque;
    }
}
// The flag only matters for blocks of the unweighted forms other than second 6: true lets them
// read the interior weight, false fixes them at 255. Destination out and source atop pass false,
// the other four modes true.
inline uint32_t ClassWeight(Form f, Class c, uint32_t w, bool blocksWeighted) {
    if (Weighted(f))
        return w;
    if (f == Form::Sec6 || c != Class::Block)
        return 255;
    return blocksWeighted ? w : 255;
}

// Each row mixes the source, scaled by the target alpha, with the old target by the weight. The
// opaque rows leave the target alpha out of the source term, since it is taken to be 255.
inline Px SrcInTable(Row3 row, Px s, Px d, uint32_t w) {
    auto Dca = [&](uint32_t dc) { return m(dc, d.a); };
    auto r = [&](uint32_t sc) { return m(m(sc, s.a), d.a); };
    const uint32_t ra = m(d.a, s.a);
    switch (row) {
    case Row3::Edge:
        return Colour(s, d, cover(ra, d.a, w),
                      [&](uint32_t sc, uint32_t dc) { return cover(r(sc), dc, w); });
    case Row3::Scalar:
        return Trunc(Colour(s, d, cover(ra, d.a, w),
                            [&](uint32_t sc, uint32_t dc) { return cover(r(sc), Dca(dc), w); }));
    case Row3::Block02:
    case Row3::Block46: {
        const uint32_t I = row == Row3::Block02 ? m(s.a, w) : s.a;
        return Nearest(
            Colour(s, d, (I * d.a + d.a * (255 - w) + 255) >> 8, [&](uint32_t sc, uint32_t dc) {
                return q(sc * I * d.a) + m(Dca(dc), 255 - w);
            }));
    }
    case Row3::Opaque:
        return Colour(s, d, cover(s.a, d.a, w),
                      [&](uint32_t sc, uint32_t dc) { return cover(m(sc, s.a), dc, w); });
    case Row3::OpaqueBlock1: {
        const uint32_t B = m(s.a, w);
        return Colour(s, d, B + m(d.a, 255 - w),
                      [&](uint32_t sc, uint32_t dc) { return m(dc, 255 - w) + m(sc, B); });
    }
    case Row3::OpaqueBlock57:
        return Sat(Colour(s, d, s.a + m(d.a, 255 - w),
                          [&](uint32_t sc, uint32_t dc) { return m(dc, 255 - w) + m(sc, s.a); }));
    }
    return d;
}

// With an opaque target, source in is the same as source, so the scalar opaque forms and second 7
// go straight to Src and must follow any change made there.
inline Px SrcIn(Form f, Class c, Px s, Px d, uint32_t w) {
    switch (f) {
    case Form::S1: // the weighted copy's per-pixel rule
    case Form::S5:
    case Form::Sec7:
        return Src(f, c, s, d, w);
    case Form::V3:
        if (c == Class::Block)
            return Colour(s, d, w + m(255 - w, d.a),
                          [&](uint32_t sc, uint32_t dc) { return m(w, sc) + m(255 - w, dc); });
        return SrcInTable(Row3::Opaque, s, d, w);
    default:
        return SrcInTable(ClassRow(f, c), s, d, ClassWeight(f, c, w, true));
    }
}

inline Px DstInTable(Row3 row, Px s, Px d, uint32_t w) {
    // The factor of the full-opacity blocks is capped at 255 (it exceeds it only for source alphas
    // above the interior weight, which the loops never hand).
    const uint32_t fw = 255 - m(255 - s.a, w), gw = m(w, s.a) + 255 - w, h = sat(s.a + 255 - w);
    auto Dca = [&](uint32_t dc) { return m(dc, d.a); };
    switch (row) {
    case Row3::Edge:
    case Row3::Opaque:
        return EachByte(d, fw);
    case Row3::Scalar:
        return Trunc(
            Colour(s, d, m(d.a, fw), [&](uint32_t, uint32_t dc) { return m(Dca(dc), fw); }));
    case Row3::Block02:
        return Nearest(
            Colour(s, d, m(d.a, gw), [&](uint32_t, uint32_t dc) { return m(Dca(dc), gw); }));
    case Row3::Block46:
        return Nearest(
            Colour(s, d, m(d.a, h), [&](uint32_t, uint32_t dc) { return m(Dca(dc), h); }));
    case Row3::OpaqueBlock1:
        return EachByte(d, gw);
    case Row3::OpaqueBlock57:
        return Sat(EachByte(d, h));
    }
    return d;
}

// The source colour is never read. Variant 3 changes pixels only outside blocks and at full
// weight, and second 7 only at the edges; elsewhere both return the target as it is.
inline Px DstIn(Form f, Class c, Px s, Px d, uint32_t w) {
    if (f == Form::V3)
        return c != Class::Block && w == 255 ? EachByte(d, s.a) : d;
    if (f == Form::Sec7)
        return IsEdge(c) ? EachByte(d, s.a) : d;
    return Sat(DstInTable(ClassRow(f, c), s, d, ClassWeight(f, c, w, true)));
}

// An opaque target hides the whole source, so forms 1 and 3 just fade the target by the weight.
// Forms 5 and 7 fade only in 5/7 blocks and write zeros otherwise.
inline Px SrcOut(Form f, Class c, Px s, Px d, uint32_t wIn) {
    switch (f) {
    case Form::V1:
    case Form::S1:
    case Form::V3:
        return EachByte(d, 255 - wIn);
    case Form::V57:
    case Form::S5:
        return c == Class::Block ? EachByte(d, 255 - wIn) : Px{0, 0, 0, 0};
    case Form::Sec7:
        return {0, 0, 0, 0};
    default:
        break;
    }
    const Row3 row = ClassRow(f, c);
    const uint32_t w = ClassWeight(f, c, wIn, true);
    auto r = [&](uint32_t sc) { return m(m(sc, s.a), 255 - d.a); };
    const uint32_t ra = m(255 - d.a, s.a);
    if (row == Row3::Edge)
        return Colour(s, d, cover(ra, d.a, w),
                      [&](uint32_t sc, uint32_t dc) { return cover(r(sc), dc, w); });
    if (row == Row3::Scalar)
        return Trunc(Colour(s, d, cover(ra, d.a, w),
                            [&](uint32_t sc, uint32_t dc) { return cover(r(sc), m(dc, d.a), w); }));
    // Only the two block rows are left at this point. Alpha and colour each add their full
    // products and round up once: with H and w at 255 and d.a at 55, the alpha is (0 + 51000 +
    // 255) >> 8 = 200.
    const uint32_t H = row == Row3::Block02 ? m(s.a, w) : s.a;
    return Nearest(
        Colour(s, d, (d.a * (255 - w) + H * (255 - d.a) + 255) >> 8, [&](uint32_t sc, uint32_t dc) {
            return (m(dc, d.a) * (255 - w) + m(sc, H) * (255 - d.a) + 255) >> 8;
        }));
}

inline Px DstOut(Form f, Class c, Px s, Px d, uint32_t w) {
    const bool block = c == Class::Block;
    // In variant 3 the source alpha counts only outside blocks at full weight; otherwise the
    // weight alone fades the target.
    if (f == Form::V3)
        return EachByte(d, block ? 255 - w : (w == 255 ? 255 - s.a : 255 - w));
    if (f == Form::Sec7)
        return IsEdge(c) ? EachByte(d, 255 - s.a) : Px{0, 0, 0, 0};
    const Row3 row = ClassRow(f, c);
    // Blocks of variants 4 to 7 read no weight.
    const uint32_t k = 255 - m(s.a, ClassWeight(f, c, w, false));
    auto Dca = [&](uint32_t dc) { return m(dc, d.a); };
    switch (row) {
    case Row3::Edge:
    case Row3::Opaque:
    case Row3::OpaqueBlock1:
    case Row3::OpaqueBlock57:
        return EachByte(d, k);
    case Row3::Scalar:
        return Trunc(Colour(s, d, m(k, d.a), [&](uint32_t, uint32_t dc) { return m(Dca(dc), k); }));
    default:
        return Nearest(
            Colour(s, d, m(d.a, k), [&](uint32_t, uint32_t dc) { return m(Dca(dc), k); }));
    }
}

// The target alpha is kept in every branch except the blocks of second 7, which copy the source
// pixel whole.
inline Px SrcAtop(Form f, Class c, Px s, Px d, uint32_t wIn) {
    const bool block = c == Class::Block;
    // One rounding over both products. With B 100, target 50 and source 200 the channel is (7750 +
    // 20000 + 255) >> 8 = 109; B of 0 or 255 returns the target or source byte exactly.
    auto mix = [&](uint32_t B) {
        return Colour(s, d, d.a, [&](uint32_t sc, uint32_t dc) {
            return (dc * (255 - B) + B * sc + 255) >> 8;
        });
    };
    auto opaque = [&](uint32_t w) {
        const uint32_t Sa = m(s.a, w);
        return Colour(s, d, d.a,
                      [&](uint32_t sc, uint32_t dc) { return m(m(sc, s.a), w) + m(dc, 255 - Sa); });
    };
    if (f == Form::V3) {
        if (block)
            return mix(wIn);
        if (wIn == 255)
            return Colour(s, d, d.a,
                          [&](uint32_t sc, uint32_t dc) { return m(sc, s.a) + m(dc, 255 - s.a); });
        return Colour(s, d, d.a, [&](uint32_t sc, uint32_t dc) {
            return m(m(sc, s.a), wIn) + m(dc, 255 - wIn);
        });
    }
    if (f == Form::Sec7) {
        if (IsEdge(c))
            return opaque(255);
        return block ? s : Px{s.b, s.g, s.r, d.a};
    }
    const Row3 row = ClassRow(f, c);
    const uint32_t w = ClassWeight(f, c, wIn, false);
    const uint32_t Sa = m(s.a, w);
    auto Sc = [&](uint32_t sc) { return m(m(sc, s.a), w); };
    switch (row) {
    case Row3::Edge:
        return Colour(s, d, d.a, [&](uint32_t sc, uint32_t dc) {
            return (dc * (255 - Sa) + d.a * Sc(sc) + 255) >> 8;
        });
    case Row3::Scalar: {
        const Px p = Colour(s, d, d.a, [&](uint32_t sc, uint32_t dc) {
            return (Sc(sc) * d.a + m(dc, d.a) * (255 - Sa) + 255) >> 8;
        });
        return Trunc(p);
    }
    case Row3::Block02:
    case Row3::Block46: {
        const uint32_t H = row == Row3::Block02 ? m(s.a, w) : s.a;
        const uint32_t I = row == Row3::Block02 ? m(d.a, H) : m(s.a, d.a);
        return Nearest(Colour(s, d, d.a, [&](uint32_t sc, uint32_t dc) {
            return (sc * I + m(dc, d.a) * (255 - H) + 255) >> 8;
        }));
    }
    case Row3::Opaque:
        return opaque(w);
    case Row3::OpaqueBlock1:
        return mix(m(w, s.a));
    case Row3::OpaqueBlock57:
        return mix(s.a);
    }
    return d;
}

inline Px DstAtop(Form f, Class c, Px s, Px d, uint32_t wIn) {
    const bool block = c == Class::Block;
    auto opaque = [&](uint32_t w) {
        return Colour(s, d, cover(s.a, d.a, w),
                      [&](uint32_t, uint32_t dc) { return cover(m(dc, s.a), dc, w); });
    };
    // E is the source alpha, already weighted for variant 1 and raw for 5/7. The target alpha is
    // taken as 255: with E 50 and w 100 the new alpha is 205, and a channel of 200 becomes (31000
    // + 10000 + 255) >> 8 = 161.
    auto opaqueBlock = [&](uint32_t E, uint32_t w) {
        return Sat(Colour(s, d, 255 - w + E, [&](uint32_t, uint32_t dc) {
            return (dc * (255 - w) + dc * E + 255) >> 8;
        }));
    };
    // Blocks only force the alpha to 255 and keep the colours, whatever the weight.
    if (f == Form::V3)
        return block ? Px{d.b, d.g, d.r, 255} : opaque(wIn);
    if (f == Form::Sec7)
        return IsEdge(c) ? Px{m(d.b, s.a), m(d.g, s.a), m(d.r, s.a), s.a} : d;
    const Row3 row = ClassRow(f, c);
    const uint32_t w = ClassWeight(f, c, wIn, true);
    switch (row) {
    case Row3::Edge:
        return Colour(s, d, cover(s.a, d.a, w), [&](uint32_t sc, uint32_t dc) {
            // The mode is composed in full first, then blended with the stored target by the
            // weight. The scalar row does the same on the premultiplied target.
            const uint32_t t = (dc * s.a + m(sc, s.a) * (255 - d.a) + 255) >> 8;
            return m(dc, 255 - w) + m(t, w);
        });
    case Row3::Scalar:
        return Trunc(Colour(s, d, cover(s.a, d.a, w), [&](uint32_t sc, uint32_t dc) {
            const uint32_t D = m(dc, d.a);
            const uint32_t t = (m(sc, s.a) * (255 - d.a) + D * s.a + 255) >> 8;
            return m(D, 255 - w) + m(t, w);
        }));
    case Row3::Block02:
    case Row3::Block46: {
        const uint32_t K = row == Row3::Block02 ? m(s.a, w) : s.a;
        // N is the part of the source that shows where the target does not cover, so the source
        // colour drops out as the target becomes opaque.
        const uint32_t N = m(K, 255 - d.a);
        return Nearest(Colour(s, d, K + m(d.a, 255 - w), [&](uint32_t sc, uint32_t dc) {
            const uint32_t D = m(dc, d.a);
            return (K * D + sc * N + D * (255 - w) + 255) >> 8;
        }));
    }
    case Row3::Opaque:
        return opaque(w);
    case Row3::OpaqueBlock1:
        return opaqueBlock(m(w, s.a), w);
    case Row3::OpaqueBlock57:
        return opaqueBlock(s.a, w);
    }
    return d;
}

// ----- rows ------------------------------------------------------------------------------------

inline Px Pixel(int32_t code, Form f, Class c, Px s, Px d, uint32_t w) {
    switch (code) {
    case 0:
        return Clear(f, c, s, d, w);
    case 1:
        return Src(f, c, s, d, w);
    case 2:
        return Dst(f, c, s, d, w);
    case 4:
        return DstOver(f, c, s, d, w);
    case 5:
        return SrcIn(f, c, s, d, w);
    case 6:
        return DstIn(f, c, s, d, w);
    case 7:
        return SrcOut(f, c, s, d, w);
    case 8:
        return DstOut(f, c, s, d, w);
    case 9:
        return SrcAtop(f, c, s, d, w);
    case 10:
        return DstAtop(f, c, s, d, w);
    case 11:
        return Xor(f, c, s, d, w);
    default:
        return d;
    }
}

inline bool Scalar(Form f) {
    return f == Form::S0 || f == Form::S1 || f == Form::S4 || f == Form::S5;
}

// Composes one row of n pixels (n of 0 or 1: pixel 0 with the last weight).
inline void Row(int32_t code, Form f, uint8_t* d, const uint8_t* s, uint32_t n, uint32_t w1,
                uint32_t w2, uint32_t w3) {
    // The loop runs over the classes, not over n. With n at 0 there is still one pixel, so both
    // buffers must hold at least one.
    const auto classes = WalkClasses(n, Scalar(f) ? 0 : 4);
    for (uint32_t i = 0; i < classes.size(); ++i) {
        const Class c = classes[i];
        // Only the low eight bits of a weight count, so 256 acts as 0.
        const uint32_t w = (c == Class::First ? w1 : (c == Class::Last ? w2 : w3)) & 255;
        // The mode functions may return sums above 255. This clamp is the last step before the
        // bytes are written, so it must stay even where a branch has clamped already.
        Store(d + 4 * i, Sat(Pixel(code, f, c, Load(s + 4 * i), Load(d + 4 * i), w)));
    }
}

} // namespace qc::pixel::ref::pd
