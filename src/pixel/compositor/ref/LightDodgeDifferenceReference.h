/*
 * Computes expected pixels for eight blend modes, one row at a time. Row gets the class of each
 * pixel from WalkClasses, turns class and operator into a Kind, and passes source, target and
 * weight to Compose. Compose prepares the target and calls PixelChannel, BlockChannel or Inner7,
 * which hold the same blends with different rounding and thresholds. Those differences show up in
 * the output, so merging two formulas that look alike changes results. No state passes from one
 * pixel to the next.
 */
#pragma once
// Reference model of the operators of overlay, hard light, soft light, difference, exclusion,
// divide, colour dodge and colour burn, used only by tests. Plain code written from the pixel-class
// formulas (overlay's blocks in the expanded form the opaque-source operators state), one switch
// per class, 64-bit arithmetic with explicit floor division, rows assembled with WalkClasses.

#include <cmath>
#include <cstdint>

#include "pixel/compositor/ref/LayerReference.h"

namespace qc::pixel::ref::sep2 {

// The operator decides how the weight acts: the first four scale source colour and alpha by it,
// Vector3 scales colour and uses it as alpha, and the others leave the colour unweighted.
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

enum class Kind : uint8_t { Edge, Scalar, Block, Opaque, OpaqueBlock, Inner7Block, Inner7Tail };

// Plain integer division truncates toward zero, so negatives are negated and rounded up first: -1
// gives -1, not 0. Callers add 255 to the argument to get a ceiling instead.
inline int64_t Floor8(int64_t x) {
    return x >= 0 ? x / 256 : -((-x + 255) / 256);
}
// Divides by about 65028 with shifts' arithmetic, flooring both steps. Exact multiples of 65025
// can land one lower: 65025 + 508 = 65533, which gives 0.
inline int64_t Q(int64_t x) {
    const int64_t t = x + (x >= 0 ? x / 128 : -((-x + 127) / 128));
    return t >= 0 ? t / 65536 : -((-t + 65535) / 65536);
}
inline uint32_t Byte(int64_t v) {
    return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}
inline int64_t Nearest(float f) {
    return int64_t(std::nearbyint(double(f)));
}

// What a per-pixel class pixel takes of its source.
struct Source {
    // Sa and Sca feed the integer formulas, while J enters only the result alpha. The doubles
    // below hold the same quantities in 0..1 and are read by soft light alone.
    uint32_t Sa = 0, J = 0, Sca[3] = {0, 0, 0};
    double sA = 0, sC[3] = {0, 0, 0};
};

inline bool Weighted(Op op) {
    return op == Op::Vector02 || op == Op::Scalar0 || op == Op::Vector1 || op == Op::Scalar1;
}

inline Source PixelSource(int mode, Op op, Px s, uint32_t w) {
    const uint32_t sc[3] = {s.b, s.g, s.r};
    Source r;
    for (int i = 0; i < 3; ++i) {
        const uint32_t pc = m(sc[i], s.a);
        if (Weighted(op) || op == Op::Vector3) {
            r.Sca[i] = m(pc, w);
            // The product is divided as a double instead of going through m again, so soft light
            // keeps a fraction that Sca loses.
            r.sC[i] = double(pc * w) / 65025.0;
        } else {
            r.Sca[i] = pc;
            r.sC[i] = double(pc) / 255.0;
        }
    }
    if (Weighted(op)) {
        r.Sa = m(s.a, w);
        r.sA = double(s.a * w) / 65025.0;
    } else if (op == Op::Vector3) {
        // Full weight is a special case outside soft light: with s.a = 100, w = 254 gives 254 but
        // w = 255 gives 100. BlockSourceAlpha has no such case and returns w throughout.
        r.Sa = mode == 22 ? w : (w < 255 ? w : s.a);
        r.sA = double(w) / 255.0;
    } else {
        r.Sa = s.a;
        r.sA = double(s.a) / 255.0;
    }
    // Soft light's plain operators of targets with alpha weigh the result alpha alone.
    r.J = (mode == 22 && (op == Op::Vector46 || op == Op::Scalar4)) ? m(s.a, w) : r.Sa;
    return r;
}

inline uint32_t BlockSourceAlpha(Op op, Px s, uint32_t w) {
    if (Weighted(op))
        return m(s.a, w);
    if (op == Op::Vector3)
        return w;
    return s.a;
}

// Takes premultiplied values in 0..1 and needs dA above zero because of the first division. A
// source at half its alpha makes t zero, so with both alphas 1 the target comes back unchanged.
// The result is rounded half up before clamping.
inline int32_t SoftLight(double sA, double sC, double dC, double dA) {
    const double e = dC / dA;
    const double t = (sC + sC) - sA;
    double g;
    if (2 * sC < sA)
        g = ((1 - e) * t + sA) * dC;
    else if (8 * dC <= dA)
        g = ((3 - (8 * dC) / dA) * ((1 - e) * t) + sA) * dC;
    else
        g = (std::sqrt(e) * dA - dC) * t + dC * sA;
    const double x = (g + (1 - dA) * sC) + (1 - sA) * dC;
    const double v = std::trunc(x * 255 + 0.5);
    return int32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Per-pixel classes (edge, scalar, opaque): channel i of target value D (stored or premultiplied)
// under target alpha Y (255 on opaque targets).
inline int64_t PixelChannel(int mode, const Source& src, int i, uint32_t D, uint32_t Y) {
    const int64_t Sa = src.Sa, Sca = src.Sca[i], d = D, y = Y;
    switch (mode) {
    case 16:
    case 21: {
        // Overlay (16) picks its branch by the target and hard light (21) by the source; both then
        // share the same two formulas.
        const bool first = mode == 16 ? 2 * d < y : 2 * Sca < Sa;
        if (first)
            return Floor8(2 * Sca * d + Sca * (255 - y) + d * (255 - Sa));
        // The added 255 turns the floor into a ceiling, which lets full values reach white: 65025
        // + 255 = 65280, and 65280 / 256 = 255. The branch above floors without it.
        return Floor8(Sa * y - 2 * (y - d) * (Sa - Sca) + Sca * (255 - y) + d * (255 - Sa) + 255);
    }
    case 22: {
        const double dA = Y == 0 ? 1.0 / 255.0 : double(Y) / 255.0;
        return SoftLight(src.sA, src.sC[i], double(D) / 255.0, dA);
    }
    case 23: {
        // Cross-multiplying by the opposite alpha makes the two premultiplied colours comparable.
        // With both alphas 255, Sca = 200 and d = 50, the smaller product is 12750, the subtracted
        // term is 100 and the result is 150.
        const int64_t a = Sca * y, b = d * Sa;
        return Sca + d - Floor8(2 * (a < b ? a : b) + 255);
    }
    case 24:
        return Floor8(255 * (Sca + d) - 2 * Sca * d + 255);
    case 32: {
        // The + 1 keeps the divisor above zero and pairs with the factor 256: d = 100 and Sca =
        // 127 give 25600 / 128 = 200.
        const int64_t q = 256 * d / (Sca + 1);
        return q > 255 ? 255 : q;
    }
    case 19: {
        const int64_t T = Sca * (255 - y) + d * (255 - Sa);
        // This test also guards the divisions: it can only hold when Sa is above zero and Sca is
        // below Sa, so the inner quotient stays at 254 or less and the divisor is at least 1. For
        // alphas of 255, Sca = 127 and d = 50, the quotient is 127 and the result 12750 / 128 =
        // 99.
        if (d * Sa + Sca * y < Sa * y)
            return d * Sa / (255 - (256 * Sca) / Sa) + Floor8(T + 255);
        return Floor8(Sa * y + T + 255);
    }
    case 20: {
        // Must come before the ratio, which divides by y. The Sca == 0 exit below protects the
        // other factor of that divisor.
        if (y == 0)
            return Sca;
        const int64_t K = m(uint32_t(Sa), Y);
        if (Sca == 0)
            return Floor8(d * (255 - Sa) + 255) + (d == y ? K : 0);
        // Stays at 255 when d exceeds y, which removes the K term. Otherwise it measures the
        // darkening: alphas of 255, d = 200 and Sca = 128 give 14025 / 128 = 109.
        int64_t ratio = 255;
        if (d <= y) {
            ratio = 255 * Sa * (y - d) / (y * Sca);
            if (ratio > 255)
                ratio = 255;
        }
        return Floor8(d * (255 - Sa) + (255 - ratio) * K + Sca * (255 - y) + 255);
    }
    }
    return 0;
}

// The denominator must not be zero, so callers settle those cases first. Only the upper end is
// capped, as the unsigned inputs cannot give a negative ratio.
inline int64_t RoundedRatio(uint32_t num, uint32_t den) {
    const int64_t r = Nearest(float(num) / float(den));
    return r > 255 ? 255 : r;
}

// Block classes: raw source channel sc, block source alpha a, D premultiplied (block) or stored
// (opaque block), da stored.
inline int64_t BlockChannel(int mode, bool opaque, uint32_t sc, uint32_t a, uint32_t D,
                            uint32_t da) {
    // P keeps S * A undivided, so the sums below carry an extra factor of 65025 that Q removes in
    // a single rounding.
    const int64_t S = sc, A = a, d = D, Da = da, P = S * A;
    switch (mode) {
    case 16:
        // At 2 * d == Da both expressions are equal, so the tie may go to either. For S = 100, d =
        // 50 and alphas of 255 the sum is 2550000, and Q gives 39.
        if (2 * d <= Da)
            return Q(255 * P + 65025 * d + 2 * P * d - 255 * A * d - P * Da);
        return Q(255 * P + 65025 * d - 2 * P * d + 255 * A * d + P * Da - 255 * A * Da);
    case 21: {
        const int64_t S3 = P, Sa3 = 255 * A, rest = S3 * (255 - Da) + d * (65025 - Sa3);
        if (2 * S <= 255)
            return Q(2 * S3 * d + rest);
        return Q(Sa3 * Da - 2 * (Da - d) * (Sa3 - S3) + rest);
    }
    case 22: {
        // A zero alpha is replaced to avoid dividing by zero. The curve below switches at a
        // quarter of the target alpha, whereas SoftLight switches at an eighth with another
        // polynomial, so the two are not interchangeable.
        const float x = float(D) / float(da == 0 ? 255 : da);
        float K;
        int64_t k;
        if (2 * S > 255) {
            k = (2 * S - 255) * A * Da;
            K = 4 * d > Da ? std::sqrt(x) - x : (((x * x) * 16.0f) - (x * 12.0f) + 3.0f) * x;
        } else {
            k = -((255 - 2 * S) * A * d);
            K = 1.0f - x;
        }
        // The size of k is at most 255 * 255 * 255, below 2^24, so its conversion to float is
        // exact. Rounding happens on the product, before the integer terms join.
        const int64_t X = Nearest(K * float(k)) + 65025 * d + (opaque ? 0 : S * A * (255 - Da));
        return Q(X);
    }
    case 23:
        if (opaque) {
            const int64_t lo = S < d ? S : d;
            return d + Floor8(A * (S - 2 * lo) + 255);
        } else {
            const int64_t ms = m(sc, da), lo = d < ms ? d : ms;
            return Floor8(255 * d + A * (S - 2 * lo) + 255);
        }
    case 24:
        // The Q argument turns negative above d = 127, and its floor matters there: with
        // everything at 255 it yields -255 and the result is 0, where truncation would leave 1.
        return d + Q(P * (255 - 2 * d));
    case 32: {
        // This is the per-pixel divide with both sides scaled by 255, so S * a needs no rounding
        // first; the divisor is never below 255.
        const int64_t r = Nearest(float(65280 * D) / float(sc * a + 255));
        return r > 255 ? 255 : r;
    }
    case 19:
        // Returns white whatever the source alpha, and avoids a zero divisor. Compose therefore
        // has to filter out a == 0 before calling.
        if (S == 255)
            return 255;
        if (opaque) {
            if (Da == 0)
                return 0;
            return Q(255 * d * (255 - A) + 255 * A * RoundedRatio(65025 * D, (255 - sc) * da));
        }
        return Q(A * S * (255 - Da) + 255 * d * (255 - A) +
                 (Da == 0 ? 0 : A * Da * RoundedRatio(65025 * D, (255 - sc) * da)));
    case 20:
        if (opaque) {
            const int64_t V =
                d == 255 ? 255 : (S == 0 ? 0 : 255 - RoundedRatio(255 * (255 - D), sc));
            return Q(255 * d * (255 - A) + 255 * A * V);
        } else {
            // The subtraction da - D is unsigned and relies on the premultiplied D not exceeding
            // da. The d == Da test comes first, so a target at full value stays full even under a
            // black source.
            const int64_t V =
                d == Da ? 255 : (S == 0 ? 0 : 255 - RoundedRatio(65025 * (da - D), sc * da));
            return Q(A * S * (255 - Da) + 255 * d * (255 - A) + A * Da * V);
        }
    }
    return 0;
}

// The pixels between of the second operator of variant 7; returns the new pixel.
inline Px Inner7(int mode, bool block, Px s, Px dpx) {
    // Colours are used as stored, without premultiplying. Source alpha is read only by the overlay
    // tail, in its bright branch.
    const uint32_t sc[3] = {s.b, s.g, s.r}, dc[3] = {dpx.b, dpx.g, dpx.r};
    uint32_t out[3];
    uint32_t alpha = 255;
    for (int i = 0; i < 3; ++i) {
        const int64_t S = sc[i], d = dc[i];
        int64_t v = 0;
        switch (mode) {
        case 16:
            // Blocks build on the rounded product from m, while the tail works on the whole
            // expression. With d = 200, S = 100 and s.a = 255, the tail gives 48230 / 256 = 188.
            if (block)
                v = d >= 128 ? 2 * S + 2 * d - 2 * m(sc[i], dc[i]) - 255 : 2 * m(sc[i], dc[i]);
            else
                v = d >= 128 ? Floor8((int64_t(s.a) - S) * (2 * d - 510) + 65280) : (d * S) / 128;
            break;
        case 21:
            if (block)
                v = 2 * S > 255 ? 2 * (S + d) - 2 * m(sc[i], dc[i]) - 255 : 2 * m(sc[i], dc[i]);
            else
                v = S >= 128 ? Floor8(65280 - 2 * (255 - S) * (255 - d)) : (d * S) / 128;
            break;
        case 22:
            if (block) {
                const float h = float(2 * S - 255), l = float(d) / 255.0f;
                float delta;
                if (h > 0 && l > 0.25f)
                    delta = (std::sqrt(l) - l) * h;
                else if (h > 0)
                    delta = (((l * l) * 16.0f - 12.0f * l) + 3.0f) * (l * h);
                else
                    delta = (1.0f - l) * (l * h);
                v = d + Nearest(delta);
            } else {
                v = SoftLight(1.0, double(S) / 255.0, double(d) / 255.0, 1.0);
            }
            break;
        case 23:
            v = d > S ? d - S : S - d;
            break;
        case 24:
            v = block ? d + S - 2 * m(dc[i], sc[i]) : Floor8((255 - 2 * S) * d + 255 * S + 255);
            break;
        case 32:
            v = block ? Nearest(float(256 * d) / float(S + 1)) : 256 * d / (S + 1);
            break;
        case 19:
            v = S == 255 ? 255
                         : (block ? RoundedRatio(255 * dc[i], 255 - sc[i]) : 255 * d / (255 - S));
            break;
        case 20:
            if (d == 255)
                v = 255;
            else if (S == 0)
                v = 0;
            else
                v = 255 - (block ? RoundedRatio(255 * (255 - dc[i]), sc[i])
                                 : std::min<int64_t>(255, 255 * (255 - d) / S));
            // Burn tail pixels keep the target's stored alpha; the other pixels computed here get
            // 255.
            if (!block)
                alpha = dpx.a;
            break;
        }
        out[i] = Byte(v);
    }
    return {out[0], out[1], out[2], alpha};
}

inline bool KeepsTransparentPixels(int mode) {
    // Divide must still run on an empty source: with Sca = 0 the quotient is 256 * d, so a nonzero
    // target saturates to 255.
    return mode != 32;
}
inline bool KeepsTransparentBlocks(int mode) {
    // Mode 16 is not skipped, and its block formula still acts at zero source alpha: it reduces to
    // Q(65025 * d), which turns 100 into 99. Adding it here would change results.
    return mode == 21 || mode == 22 || mode == 19 || mode == 20;
}
inline uint32_t PixelAlpha(int mode, uint32_t da, uint32_t J) {
    // Both forms are the usual union of two alphas, but they pass different arguments to m, so
    // swapping them may change the rounding.
    return mode == 32 ? J + m(da, 255 - J) : J + da - m(da, J);
}
inline uint32_t BlockAlpha(int mode, uint32_t da, uint32_t a) {
    return mode == 32 ? a + m(da, 255 - a) : da + m(a, 255 - da);
}

// One pixel of a class.
inline Px Compose(int mode, Op op, Kind kind, Px s, Px d, uint32_t w) {
    const uint32_t sc[3] = {s.b, s.g, s.r}, dc[3] = {d.b, d.g, d.r};
    uint32_t out[3];
    switch (kind) {
    case Kind::Edge:
    case Kind::Opaque: {
        const Source src = PixelSource(mode, op, s, w);
        if (KeepsTransparentPixels(mode) && src.Sa == 0)
            return d;
        // Edge pixels blend the stored colour directly, with no premultiply before and no division
        // after, unlike Scalar and Block.
        const uint32_t Y = kind == Kind::Edge ? d.a : 255;
        for (int i = 0; i < 3; ++i)
            out[i] = Byte(PixelChannel(mode, src, i, dc[i], Y));
        return {out[0], out[1], out[2],
                kind == Kind::Edge ? Byte(PixelAlpha(mode, d.a, src.J)) : 255};
    }
    case Kind::Scalar: {
        const Source src = PixelSource(mode, op, s, w);
        uint32_t c[3], a = d.a;
        for (int i = 0; i < 3; ++i)
            c[i] = m(dc[i], d.a);
        // Skipping the blend does not skip the conversion: the pixel is still premultiplied above
        // and divided below, whereas Edge and Opaque return the target untouched.
        if (!(KeepsTransparentPixels(mode) && src.Sa == 0)) {
            uint32_t pre[3] = {c[0], c[1], c[2]};
            for (int i = 0; i < 3; ++i)
                c[i] = Byte(PixelChannel(mode, src, i, pre[i], d.a));
            a = PixelAlpha(mode, d.a, src.J);
        }
        return {DivTrunc(c[0], a), DivTrunc(c[1], a), DivTrunc(c[2], a), a};
    }
    case Kind::Block: {
        const uint32_t a = BlockSourceAlpha(op, s, w);
        uint32_t c[3], alpha = d.a;
        for (int i = 0; i < 3; ++i)
            c[i] = m(dc[i], d.a);
        if (!(KeepsTransparentBlocks(mode) && a == 0)) {
            for (int i = 0; i < 3; ++i)
                c[i] = Byte(BlockChannel(mode, false, sc[i], a, c[i], d.a));
            alpha = BlockAlpha(mode, d.a, a);
        }
        // Blocks divide with DivNearest and scalar pixels with DivTrunc, so the same premultiplied
        // colour can end up as different stored values.
        return {DivNearest(c[0], alpha), DivNearest(c[1], alpha), DivNearest(c[2], alpha), alpha};
    }
    case Kind::OpaqueBlock: {
        const uint32_t a = BlockSourceAlpha(op, s, w);
        if (KeepsTransparentBlocks(mode) && a == 0)
            return d;
        // The stored target alpha is still passed in and enters several formulas, although the
        // written alpha is 255.
        for (int i = 0; i < 3; ++i)
            out[i] = Byte(BlockChannel(mode, true, sc[i], a, dc[i], d.a));
        return {out[0], out[1], out[2], 255};
    }
    case Kind::Inner7Block:
        return Inner7(mode, true, s, d);
    case Kind::Inner7Tail:
        return Inner7(mode, false, s, d);
    }
    return d;
}

// One row of an operator: the classes of its pixels follow the row walker of its kind.
inline void Row(int mode, Op op, uint8_t* d, const uint8_t* s, uint32_t n, uint32_t wFirst,
                uint32_t wLast, uint32_t wIn) {
    const bool scalar =
        op == Op::Scalar0 || op == Op::Scalar1 || op == Op::Scalar4 || op == Op::Scalar5;
    const bool alphaTarget =
        op == Op::Vector02 || op == Op::Scalar0 || op == Op::Vector46 || op == Op::Scalar4;
    const auto classes = WalkClasses(n, scalar ? 0 : 4);
    for (uint32_t i = 0; i < classes.size(); ++i) {
        const Class c = classes[i];
        const bool edge = c == Class::First || c == Class::Last;
        // Only the low byte of a weight counts, so 256 acts as 0.
        const uint32_t w = (c == Class::First ? wFirst : (c == Class::Last ? wLast : wIn)) & 255;
        Kind kind;
        if (op == Op::Second7)
            kind = edge ? Kind::Opaque : (c == Class::Block ? Kind::Inner7Block : Kind::Inner7Tail);
        else if (alphaTarget)
            kind = edge ? Kind::Edge : (c == Class::Block ? Kind::Block : Kind::Scalar);
        else
            kind = c == Class::Block ? Kind::OpaqueBlock : Kind::Opaque;
        // Variants 4 to 7 read no weight but soft light's alpha-target ones, which weigh the alpha.
        const bool plain = op == Op::Vector46 || op == Op::Scalar4 || op == Op::Vector57 ||
                           op == Op::Scalar5 || op == Op::Second7;
        // Second7 shapes only the choice of Kind above; from here on it takes its source as
        // Vector57 does, unweighted.
        const Op effective = op == Op::Second7 ? Op::Vector57 : op;
        // The real weight reaches soft light's alpha-target operators, where it affects J in edge
        // and scalar pixels; their blocks take s.a and ignore it. The target is loaded before
        // Store overwrites it.
        Store(d + 4 * i, Compose(mode, effective, kind, Load(s + 4 * i), Load(d + 4 * i),
                                 plain && !(mode == 22 && alphaTarget) ? 255 : w));
    }
}

} // namespace qc::pixel::ref::sep2
