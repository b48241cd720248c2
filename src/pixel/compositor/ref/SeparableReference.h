/*
 * Predicts the target row that each of these blend modes writes, as exact integers. Row asks
 * WalkClasses for the pixel classes, picks a weight for each and calls Compose, which sends the
 * pixel to Additive, GrainExtractPx, ContrastPx or InvertPx. Within those, the operator decides
 * whether the target alpha counts and whether the weight is read, and the class decides how
 * intermediate values round. Composite runs whole layers by handing Row and the operator table of
 * OpsOf to CompositeWith. Blocks and single pixels often differ by one for the same input, and
 * that difference is part of the model.
 */
#pragma once
// Reference model of the operators of plus, minus, multiply, screen, darken, lighten, contrast,
// invert, invert RGB, grain merge, grain extract, linear dodge and linear burn, used only by
// tests. Plain 64-bit code written from the pixel-class tables: one function per class with a
// switch on the mode, rows assembled with WalkClasses. Stored bytes saturate.

#include <cstdint>

#include "pixel/compositor/ref/LayerReference.h"

namespace qc::pixel::ref::sep1 {

enum class Op : uint8_t {
    Vector02,
    Scalar0,
    Vector1,
    Scalar1,
    Vector3,
    Vector46,
    Scalar4,
    Vector57,
    Scalar5,
    Second7,
};

// The values are the mode codes callers pass as plain integers. Models tests them by range, so
// both the numbers and their order matter.
enum Mode : int {
    Plus = 12,
    Minus = 13,
    Multiply = 14,
    Screen = 15,
    Darken = 17,
    Lighten = 18,
    Contrast = 25,
    Invert = 26,
    InvertRgb = 27,
    GrainMerge = 28,
    GrainExtract = 29,
    LinearDodge = 30,
    LinearBurn = 31,
};

// Rounds up, so a product of two nonzero operands never becomes 0: M(1, 1) is 256 / 256 = 1. An
// operand of 255 returns the other byte unchanged, which the opaque cases rely on.
inline int64_t M(int64_t a, int64_t b) {
    return (a * b + 255) / 256; // operands are never negative here
}
// Rounds towards minus infinity, where plain C++ division would round towards zero: -1 by 128
// gives -1, not 0. Contrast and invert need this for their negative terms.
inline int64_t FloorDiv(int64_t x, int64_t k) {
    return x >= 0 ? x / k : -((-x + k - 1) / k);
}
// Reduces a signed product of three bytes. It is not symmetric: 16581375 (255 cubed) gives 254,
// while its negative gives -255.
inline int64_t Q(int64_t x) {
    return FloorDiv(x + FloorDiv(x, 128), 65536);
}
inline uint32_t Byte(int64_t v) {
    return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}
inline int64_t Lim(int64_t v, int64_t lo, int64_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// For these operators the target's alpha counts, so inner pixels are premultiplied and divided
// back. The others treat the target as opaque.
inline bool AlphaTarget(Op op) {
    return op == Op::Vector02 || op == Op::Scalar0 || op == Op::Vector46 || op == Op::Scalar4;
}
// The remaining operators ignore the passed weight and work as if it were 255.
inline bool WeightedOp(Op op) {
    return op == Op::Vector02 || op == Op::Scalar0 || op == Op::Vector1 || op == Op::Scalar1 ||
           op == Op::Vector3;
}
// Block length handed to WalkClasses: four pixels for vector operators, 0 for scalar ones.
inline uint32_t Group(Op op) {
    return op == Op::Scalar0 || op == Op::Scalar1 || op == Op::Scalar4 || op == Op::Scalar5 ? 0 : 4;
}

// ---------------------------------------------------------------------------------------------
// The modes of the additive and multiplying tables.

// Colour of the edge, scalar and opaque classes on x (stored or premultiplied) and the alpha da.
inline int64_t PixelColour(int mode, int64_t x, int64_t da, int64_t Sca, int64_t Sa) {
    switch (mode) {
    case Plus:
    case LinearDodge:
        return std::min<int64_t>(x + Sca, 255);
    case Minus:
        return std::max<int64_t>(x - Sca, 0);
    case GrainMerge:
        // The 128 is not scaled by the source alpha, so a fully transparent source still darkens:
        // 200 + 0 - 128 = 72. Linear burn likewise falls to 0.
        return Lim(x + Sca - 128, 0, 255);
    case LinearBurn:
        return std::max<int64_t>(x + Sca - 255, 0);
    case Multiply:
        return ((Sca - Sa + 255) * x + (255 - da) * Sca + 255) / 256;
    case Screen:
        return Sca + x - M(x, Sca);
    case Darken:
        // The minimum compares both colours on a common scale, and the other two terms add what
        // each layer shows outside the other. With x 100, Sca 50 and both alphas 255 this is
        // (12750 + 0 + 0 + 255) / 256 = 50; lighten takes the larger product and gives 100.
        return (std::min(da * Sca, x * Sa) + x * (255 - Sa) + (255 - da) * Sca + 255) / 256;
    case Lighten:
        return (std::max(da * Sca, x * Sa) + x * (255 - Sa) + (255 - da) * Sca + 255) / 256;
    }
    return x;
}
inline int64_t PixelAlpha(int mode, int64_t da, int64_t Sa) {
    switch (mode) {
    case Plus:
        return std::min<int64_t>(da + Sa, 255);
    case LinearDodge:
    case LinearBurn:
        return Sa + M(da, 255 - Sa);
    default:
        // The order of rounding matters against the other union forms. With both alphas at 1 this
        // gives 1 + 1 - 1 = 1, while the linear dodge form above and the block form in BlockAlpha
        // give 1 + 1 = 2.
        return Sa + da - M(da, Sa);
    }
}
// Block colour on x with the raw channel s, source alpha sa, weight w, Sa and Sb = m(s, Sa).
inline int64_t BlockColour(int mode, int64_t x, int64_t da, int64_t s, int64_t sa, int64_t w,
                           int64_t Sa) {
    // Multiplies the channel once by the already weighted alpha, where the per-pixel path
    // multiplies by alpha and then by weight. For channel 30, alpha 20 and weight 200, Sa is 16
    // and Sb is 2, but the per-pixel value is 3.
    const int64_t Sb = M(s, Sa);
    switch (mode) {
    case Plus:
    case LinearDodge:
        return std::min<int64_t>(x + Sb, 255);
    case Minus:
        return std::max<int64_t>(x - Sb, 0);
    case GrainMerge:
        return Lim(x + Sb - 128, 0, 255);
    case LinearBurn:
        return std::max<int64_t>(x + Sb - 255, 0);
    case Multiply:
        // Uses the unrounded sa * w for the target's share but the rounded Sa for the source's.
        // With everything at 255 the sum is 16581375 and the result 254, whereas PixelColour gives
        // 255.
        return Q(x * (65025 - sa * w) + s * Sa * (x + 255 - da));
    case Screen:
        return x + Q(Sa * s * (255 - x));
    case Darken:
        return x + Sb - std::max(M(Sb, da), M(x, Sa));
    case Lighten:
        return x + Sb - std::min(M(Sb, da), M(x, Sa));
    }
    return x;
}
inline int64_t BlockAlpha(int mode, int64_t da, int64_t Sa) {
    switch (mode) {
    case Plus:
        return std::min<int64_t>(da + Sa, 255);
    case LinearDodge:
    case LinearBurn:
        return Sa + M(da, 255 - Sa);
    default:
        return da + M(Sa, 255 - da);
    }
}
// For the listed modes a source of zero alpha leaves single pixels uncomposed. Grain merge and the
// two linear modes are not listed and still run their formula; blocks never ask.
inline bool SkipsTransparent(int mode) {
    return mode == Plus || mode == Minus || mode == Multiply || mode == Screen || mode == Darken ||
           mode == Lighten;
}
// Combines the raw channels, with neither source alpha nor weight, as if both pixels were opaque.
inline int64_t Inner7(int mode, int64_t d, int64_t s) {
    switch (mode) {
    case Plus:
    case LinearDodge:
        return std::min<int64_t>(d + s, 255);
    case Minus:
        return std::max<int64_t>(d - s, 0);
    case GrainMerge:
        return Lim(d + s - 128, 0, 255);
    case GrainExtract:
        return Lim(d - s + 128, 0, 255);
    case LinearBurn:
        return std::max<int64_t>(d + s - 255, 0);
    case Multiply:
        return M(s, d);
    case Screen:
        return s + d - M(s, d);
    case Darken:
        return std::min(s, d);
    case Lighten:
        return std::max(s, d);
    }
    return d;
}

// One pixel of the additive and multiplying modes (grain extract apart).
inline Px Additive(int mode, Op op, Class c, Px S, Px D, uint32_t w) {
    const int64_t sc[3] = {S.b, S.g, S.r}, dc[3] = {D.b, D.g, D.r};
    int64_t out[3] = {dc[0], dc[1], dc[2]};
    int64_t a = D.a;
    const bool block = c == Class::Block;
    // Second 7's inner pixels end here. Only single pixels test for a transparent source, and only
    // in plus, minus and screen; a block computes from the raw colours whatever the source alpha
    // is.
    if (op == Op::Second7 && c != Class::First && c != Class::Last) {
        const bool skips = mode == Plus || mode == Minus || mode == Screen;
        if (!block && skips && S.a == 0)
            return D;
        for (int i = 0; i < 3; ++i)
            out[i] = Inner7(mode, dc[i], sc[i]);
        return {Byte(out[0]), Byte(out[1]), Byte(out[2]), 255};
    }
    // Second 7's edges follow the 5/7 rules from here on: no weight, and a target taken as opaque.
    if (op == Op::Second7)
        op = Op::Vector57;
    const bool weighted = WeightedOp(op);
    if (block) {
        // Variant 3 takes sa as 255 and the weight as the alpha.
        const int64_t sa = op == Op::Vector3 ? 255 : S.a;
        // With sa at 255 for variant 3, M(255, w) is w itself, so Sa becomes exactly the weight.
        const int64_t ww = weighted ? w : 255;
        const int64_t Sa = M(sa, ww);
        if (AlphaTarget(op)) {
            uint32_t pre[3];
            for (int i = 0; i < 3; ++i)
                pre[i] = uint32_t(BlockColour(mode, M(dc[i], D.a), D.a, sc[i], sa, ww, Sa));
            const uint32_t A = uint32_t(BlockAlpha(mode, D.a, Sa));
            return {DivNearest(pre[0], A), DivNearest(pre[1], A), DivNearest(pre[2], A), A};
        }
        // The target alpha goes in as 255 whatever is stored. The stored alpha counts only for the
        // new alpha of plus and multiply, and there a stored 255 still gives 255.
        for (int i = 0; i < 3; ++i)
            out[i] = BlockColour(mode, dc[i], 255, sc[i], sa, ww, Sa);
        if (mode == Plus)
            a = std::min<int64_t>(D.a + Sa, 255);
        else if (mode == Multiply && op != Op::Vector1)
            a = D.a + M(Sa, 255 - D.a);
        else
            a = 255;
        return {Byte(out[0]), Byte(out[1]), Byte(out[2]), Byte(a)};
    }
    const int64_t ww = weighted ? w : 255;
    int64_t Sa = M(S.a, ww);
    // Below full weight, variant 3 takes the weight as the alpha but still scales the colours by
    // alpha and weight. At weight 128 and source alpha 64, Sa is 128 here and 32 in the other
    // weighted operators.
    if (op == Op::Vector3)
        Sa = w == 255 ? S.a : w;
    int64_t Sca[3];
    for (int i = 0; i < 3; ++i)
        Sca[i] = M(M(sc[i], S.a), ww);
    const bool skip = SkipsTransparent(mode) && Sa == 0;
    if (!AlphaTarget(op)) {
        // Returning the whole pixel keeps its stored alpha, while the composed path writes 255.
        if (skip)
            return D;
        for (int i = 0; i < 3; ++i)
            out[i] = PixelColour(mode, dc[i], 255, Sca[i], Sa);
        return {Byte(out[0]), Byte(out[1]), Byte(out[2]), 255};
    }
    // Edges compose on the stored colour and are not divided back, although the target has alpha.
    // Only the inner pixels below are premultiplied.
    if (c == Class::First || c == Class::Last) {
        if (skip)
            return D;
        for (int i = 0; i < 3; ++i)
            out[i] = PixelColour(mode, dc[i], D.a, Sca[i], Sa);
        return {Byte(out[0]), Byte(out[1]), Byte(out[2]), Byte(PixelAlpha(mode, D.a, Sa))};
    }
    uint32_t pre[3];
    for (int i = 0; i < 3; ++i)
        pre[i] = uint32_t(M(dc[i], D.a));
    uint32_t A = D.a;
    // A skipped pixel only misses the composing step: its colours are still premultiplied and
    // divided by the unchanged alpha, unlike a skipped edge.
    if (!skip) {
        for (int i = 0; i < 3; ++i)
            pre[i] = uint32_t(PixelColour(mode, pre[i], D.a, Sca[i], Sa));
        A = uint32_t(PixelAlpha(mode, D.a, Sa));
    }
    return {DivTrunc(pre[0], A), DivTrunc(pre[1], A), DivTrunc(pre[2], A), A};
}

// ---------------------------------------------------------------------------------------------
// Grain extract: no weights, X = clamp(x - m(s, sa) + 128), new alpha m(da, sa).

inline Px GrainExtractPx(Op op, Class c, Px S, Px D) {
    const int64_t sc[3] = {S.b, S.g, S.r}, dc[3] = {D.b, D.g, D.r};
    const bool edge = c == Class::First || c == Class::Last;
    // Equal inputs give the neutral 128. The result is clamped before any alpha is multiplied in,
    // so the order of X and M matters below.
    auto X = [&](int64_t x, int64_t s) { return Lim(x - s + 128, 0, 255); };
    if (op == Op::Second7 && !edge) {
        return {Byte(X(dc[0], sc[0])), Byte(X(dc[1], sc[1])), Byte(X(dc[2], sc[2])), 255};
    }
    // The difference is multiplied by the new alpha. Edges take the stored target colour and keep
    // that product, while inner pixels take the premultiplied colour and divide the product back.
    if (AlphaTarget(op)) {
        const int64_t A = M(D.a, S.a);
        uint32_t v[3];
        for (int i = 0; i < 3; ++i) {
            const int64_t x = edge ? dc[i] : M(dc[i], D.a);
            v[i] = uint32_t(M(A, X(x, M(sc[i], S.a))));
        }
        if (edge)
            return {v[0], v[1], v[2], uint32_t(A)};
        if (c == Class::Block)
            return {DivNearest(v[0], uint32_t(A)), DivNearest(v[1], uint32_t(A)),
                    DivNearest(v[2], uint32_t(A)), uint32_t(A)};
        return {DivTrunc(v[0], uint32_t(A)), DivTrunc(v[1], uint32_t(A)),
                DivTrunc(v[2], uint32_t(A)), uint32_t(A)};
    }
    // Variant 3 blocks leave the source alpha out entirely, so the raw difference is stored as
    // opaque.
    if (c == Class::Block && op == Op::Vector3)
        return {Byte(X(dc[0], sc[0])), Byte(X(dc[1], sc[1])), Byte(X(dc[2], sc[2])), 255};
    // Blocks on an opaque target store colours multiplied by the source alpha, and that alpha
    // itself. Single pixels, at the return below, store the plain difference and multiply only the
    // alpha.
    if (c == Class::Block) {
        uint32_t v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = uint32_t(M(S.a, X(dc[i], M(sc[i], S.a))));
        return {v[0], v[1], v[2], S.a};
    }
    return {Byte(X(dc[0], M(sc[0], S.a))), Byte(X(dc[1], M(sc[1], S.a))),
            Byte(X(dc[2], M(sc[2], S.a))), uint32_t(M(D.a, S.a))};
}

// ---------------------------------------------------------------------------------------------
// Contrast, invert and invert RGB.

struct Eff {
    int64_t a, c[3];
};
// Per-pixel and body forms of the effective source.
inline Eff EffPixel(Op op, Px S, uint32_t w) {
    const int64_t sc[3] = {S.b, S.g, S.r};
    Eff e{};
    if (!WeightedOp(op)) {
        e.a = S.a;
        for (int i = 0; i < 3; ++i)
            e.c[i] = M(sc[i], S.a);
        return e;
    }
    e.a = op == Op::Vector3 ? (w == 255 ? S.a : w) : M(S.a, w);
    for (int i = 0; i < 3; ++i)
        e.c[i] = M(M(sc[i], S.a), w);
    return e;
}
// Fixes the effective alpha first and multiplies each channel by it once. For variant 3 that alpha
// is the weight, so the source alpha is not read at all.
inline Eff EffBody(Op op, Px S, uint32_t w) {
    const int64_t sc[3] = {S.b, S.g, S.r};
    Eff e{};
    e.a = op == Op::Vector3 ? w : (WeightedOp(op) ? M(S.a, w) : S.a);
    for (int i = 0; i < 3; ++i)
        e.c[i] = M(sc[i], e.a);
    return e;
}

inline Px ContrastPx(Op op, Class c, Px S, Px D, uint32_t w) {
    const int64_t sc[3] = {S.b, S.g, S.r}, dc[3] = {D.b, D.g, D.r};
    const bool edge = c == Class::First || c == Class::Last;
    if (op == Op::Second7 && !edge) {
        uint32_t v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = c == Class::Block
                       ? Byte(FloorDiv(FloorDiv(FloorDiv(2 * dc[i] - 255, 2) * sc[i], 64) + 255, 2))
                       : Byte(FloorDiv(FloorDiv((2 * dc[i] - 255) * sc[i], 128) + 255, 2));
        return {v[0], v[1], v[2], c == Class::Block ? 255u : D.a};
    }
    if (op == Op::Second7)
        op = Op::Vector57;
    const bool body = c == Class::Block;
    const Eff e = body ? EffBody(op, S, w) : EffPixel(op, S, w);
    const bool alpha = AlphaTarget(op);
    uint32_t v[3];
    for (int i = 0; i < 3; ++i) {
        // The slope in 256ths. A transparent source gives 255, not 256, so it still pulls a
        // channel towards the middle: 200 becomes 127 + floor(73 * 255 / 256) = 199. Single pixels
        // halve the alpha first, which makes the slope one higher when the alpha is odd.
        const int64_t k = body ? 2 * e.c[i] - e.a + 255 : 2 * e.c[i] - 2 * (e.a / 2) + 255;
        const int64_t A = alpha || body ? D.a : 255;
        const int64_t X = alpha && !edge ? M(dc[i], D.a) : dc[i];
        const int64_t h = A / 2;
        // Stretches around the middle of the range 0 to A and clamps to A. For premultiplied
        // colours this keeps a channel from passing its alpha before the divide.
        const int64_t r = Lim(h + FloorDiv((X - h) * k, 256), 0, A);
        if (alpha && !edge)
            v[i] = body ? DivNearest(uint32_t(r), D.a) : DivTrunc(uint32_t(r), D.a);
        else
            v[i] = uint32_t(r);
    }
    return {v[0], v[1], v[2], D.a};
}

inline Px InvertPx(bool rgb, Op op, Class c, Px S, Px D, uint32_t w) {
    const int64_t sc[3] = {S.b, S.g, S.r}, dc[3] = {D.b, D.g, D.r};
    const bool edge = c == Class::First || c == Class::Last;
    // Inner pixels of second 7 invert at full strength. Plain invert reads nothing from the
    // source; invert RGB scales the inverted channel by the raw source channel.
    if (op == Op::Second7 && !edge) {
        uint32_t v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = uint32_t(rgb ? M(255 - dc[i], sc[i]) : 255 - dc[i]);
        return {v[0], v[1], v[2], 255};
    }
    if (op == Op::Second7)
        op = Op::Vector57;
    const bool alpha = AlphaTarget(op);
    if (c == Class::Block) {
        const Eff e = EffBody(op, S, w);
        const int64_t a = e.a;
        if (!rgb) {
            if (!alpha) {
                uint32_t v[3];
                for (int i = 0; i < 3; ++i)
                    v[i] = Byte((255 * dc[i] + (255 - 2 * dc[i]) * a + 255) / 256);
                return {v[0], v[1], v[2], 255};
            }
            uint32_t v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = uint32_t((a * D.a + (255 - 2 * a) * M(dc[i], D.a) + 255) / 256);
            const uint32_t A = uint32_t(D.a + M(a, 255 - D.a));
            return {DivNearest(v[0], A), DivNearest(v[1], A), DivNearest(v[2], A), A};
        }
        const int64_t A = alpha ? D.a : 255;
        uint32_t v[3];
        for (int i = 0; i < 3; ++i) {
            const int64_t X = alpha ? M(dc[i], D.a) : dc[i];
            // The argument of Q is negative for bright targets, so its flooring shows. On an
            // opaque target with source and alpha at 255, a channel of 255 gives 255 - 255 = 0,
            // but a channel of 0 gives only 254.
            v[i] = Byte(X + Q(sc[i] * a * (A - X) - 255 * a * X));
        }
        if (!alpha)
            return {v[0], v[1], v[2], 255};
        const uint32_t An = uint32_t(D.a + M(a, 255 - D.a));
        return {DivNearest(v[0], An), DivNearest(v[1], An), DivNearest(v[2], An), An};
    }
    Eff e = EffPixel(op, S, w);
    if (!rgb && op == Op::Vector3)
        e.a = w; // invert's variant 3 takes the weight itself
    const int64_t a = e.a;
    // Each term is rounded on its own. The first can be negative, since an edge's stored colour
    // may exceed its alpha: with lead 255, A 100 and X 200 it is -99, which Byte turns into 0.
    auto f = [&](int64_t X, int64_t A, int i) {
        const int64_t lead = rgb ? e.c[i] : a;
        return FloorDiv(lead * (A - X) + 255, 256) + FloorDiv((255 - a) * X + 255, 256);
    };
    if (!alpha || edge) {
        if (a == 0)
            return D;
        // On an opaque target, invert RGB and variant 1 measure the inverse from 255 and write
        // alpha 255. The other operators use the stored target alpha, which gives the same result
        // when it is 255.
        const bool against255 = !alpha && (rgb || op == Op::Vector1 || op == Op::Scalar1);
        const int64_t A = against255 ? 255 : D.a;
        uint32_t v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = Byte(f(dc[i], A, i));
        const uint32_t An = against255 && !alpha ? 255u : uint32_t(A + a - M(A, a));
        return {v[0], v[1], v[2], An};
    }
    uint32_t v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = uint32_t(M(dc[i], D.a));
    uint32_t An = D.a;
    // With no effective alpha the inversion is left out, but the pixel still goes through the
    // premultiply and divide, where an edge would have been returned untouched.
    if (a != 0) {
        for (int i = 0; i < 3; ++i)
            v[i] = Byte(f(v[i], D.a, i));
        An = uint32_t(D.a + a - M(D.a, a));
    }
    return {DivTrunc(v[0], An), DivTrunc(v[1], An), DivTrunc(v[2], An), An};
}

// ---------------------------------------------------------------------------------------------

inline Px Compose(int mode, Op op, Class c, Px S, Px D, uint32_t w) {
    switch (mode) {
    case GrainExtract:
        return GrainExtractPx(op, c, S, D);
    case Contrast:
        return ContrastPx(op, c, S, D, w);
    case Invert:
        return InvertPx(false, op, c, S, D, w);
    case InvertRgb:
        return InvertPx(true, op, c, S, D, w);
    default:
        return Additive(mode, op, c, S, D, w);
    }
}

// One row of n pixels through the operator op of mode.
inline void Row(int mode, Op op, uint8_t* d, const uint8_t* s, uint32_t n, uint32_t wFirst,
                uint32_t wLast, uint32_t wIn) {
    // As in the Porter-Duff model, the number of classes sets the loop, not n, and each weight is
    // cut to its low eight bits.
    const auto classes = WalkClasses(n, Group(op));
    for (uint32_t i = 0; i < classes.size(); ++i) {
        const Class c = classes[i];
        const uint32_t w = (c == Class::First ? wFirst : (c == Class::Last ? wLast : wIn)) & 255;
        Store(d + 4 * i, Compose(mode, op, c, Load(s + 4 * i), Load(d + 4 * i), w));
    }
}

// The operators a member of each variant runs (the path without SSE2 takes those of variant 0).
struct Ops {
    Op main, narrow, full;
    bool hasFull;
};
// Variants 0, 1, 4 and 5 use a scalar operator as narrow; 2, 3, 6 and 7 repeat the vector one.
// Only the default row, which also catches any number outside 0 to 6, has a separate full
// operator.
inline Ops OpsOf(int variant) {
    switch (variant) {
    case 0:
        return {Op::Vector02, Op::Scalar0, Op::Vector02, false};
    case 1:
        return {Op::Vector1, Op::Scalar1, Op::Vector1, false};
    case 2:
        return {Op::Vector02, Op::Vector02, Op::Vector02, false};
    case 3:
        return {Op::Vector3, Op::Vector3, Op::Vector3, false};
    case 4:
        return {Op::Vector46, Op::Scalar4, Op::Vector46, false};
    case 5:
        return {Op::Vector57, Op::Scalar5, Op::Vector57, false};
    case 6:
        return {Op::Vector46, Op::Vector46, Op::Vector46, false};
    default:
        return {Op::Vector57, Op::Vector57, Op::Second7, true};
    }
}

// True for the codes this model draws.
inline bool Models(int code) {
    // The ranges include every code between their ends, so a new mode numbered inside them would
    // be claimed here without further change. Codes 16 and 19 to 24 are left out.
    return (code >= Plus && code <= Screen) || code == Darken || code == Lighten ||
           (code >= Contrast && code <= LinearBurn);
}

// A whole composition of one of these modes as CompositeLayer draws it on a path.
inline void Composite(int mode, const Image& target, bool targetOpaque, const Image& layer,
                      bool layerOpaque, double x, double y, uint32_t op, Path path) {
    // The lambda drops the second argument CompositeWith supplies, since Row has no use for it,
    // and captures the mode by value.
    CompositeWith(
        target, targetOpaque, layer, layerOpaque, x, y, op, path, OpsOf,
        [mode](Op o, uint32_t, uint8_t* d, const uint8_t* s, uint32_t n, uint32_t wFirst,
               uint32_t wLast, uint32_t wIn) { Row(mode, o, d, s, n, wFirst, wLast, wIn); },
        mode != GrainExtract); // grain extract reads no weights
}

} // namespace qc::pixel::ref::sep1
