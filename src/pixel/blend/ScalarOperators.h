/*
 * Blends one pixel at a time in integer arithmetic, apart from the soft light operator, which
 * computes its colours in doubles. BlendPixel loads both pixels into a PixelIn, calls
 * Op<Code>::Apply, then cuts the PixelOut down to bytes and stores them over the target. Mode and
 * group are template arguments, so the operator is chosen at compile time. An operator that calls
 * ScaleByOpacity overwrites the source half of its PixelIn, so that call comes before its first
 * read of s or Sa. Nothing is kept from one pixel to the next.
 */
#pragma once
// The scalar operators of all thirty-three blend modes, written once and parametrised by the member
// group. Every operator sees the working colours of its group (A: both premultiplied, B: the source
// premultiplied, C: neither), the alpha bytes and the opacity, and yields d' per channel and a';
// the pixel driver below forms the working colours, keeps the low eight bits and divides back
// (groups A and B).
//
// Arithmetic is signed 32-bit with arithmetic shifts, so targets flagged opaque whose alpha bytes
// are lower get what the formulas give in that arithmetic.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pixel/blend/BlendTypes.h"

namespace qc::pixel::scalar {

// Apply receives this by mutable reference, and the operators change at most s and Sa. Channel
// index 0 to 2 follows the byte order B, G, R.
struct PixelIn {
    int32_t d[3]; // working target colours
    int32_t s[3]; // working source colours
    int32_t Da, Sa;
    // Opacity as a byte; 255 means full, and several operators test for it to skip the opacity
    // multiplications.
    int32_t o;
    // The source is flagged opaque (vector-path tails only): below full opacity its alpha after
    // the opacity step is the opacity itself, whatever its stored alpha byte holds.
    bool sourceOpaque = false;
};
// Values are full integers that may leave the byte range. BlendPixel keeps just the low eight
// bits, so a formula that could run past 0 or 255 has to clamp its own result. When Apply returns
// false, BlendPixel overwrites the whole structure.
struct PixelOut {
    int32_t c[3];
    int32_t a;
};

inline int32_t Union(int32_t Da, int32_t Sa) {
    return Da + Sa - Mul8(Da, Sa);
}
// Opacity scaling: s and Sa multiplied by o unless o is 255 (Sa becomes o for a source flagged
// opaque).
inline void ScaleByOpacity(PixelIn& p) {
    // The early return also means that sourceOpaque has no effect at full opacity: Sa stays the
    // stored alpha byte.
    if (p.o == 255)
        return;
    for (int c = 0; c < 3; ++c)
        p.s[c] = Mul8(p.s[c], p.o);
    p.Sa = p.sourceOpaque ? p.o : Mul8(p.Sa, p.o);
}

// Each Op returns false for "unchanged" (d' = d, a' = Da).
template <int Code> struct Op;

// Fades colours and alpha by the same factor, 255 - o, and reads nothing of the source. Full
// opacity erases the pixel outright.
template <> struct Op<kBlendClear> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        if (p.o == 255) {
            r = {{0, 0, 0}, 0};
            return true;
        }
        const int32_t k = 255 - p.o;
        for (int c = 0; c < 3; ++c)
            r.c[c] = Mul8(p.d[c], k);
        r.a = Mul8(p.Da, k);
        return true;
    }
};

// Burns by the quotient q = 255 * (Da - d) * Sa / (Da * s), capped at 255; 255 - q then weights
// the overlap L. With both alphas 255, d = 200 and s = 100, the numerator is 14025 * 255, the
// divisor 25500 and q = 140, so L gets the weight 115.
template <> struct Op<kBlendColorBurn> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        if (p.Sa == 0)
            return false;
        // Da is a factor of the divisor below, so a fully transparent target must leave here; it
        // simply takes the source.
        if (p.Da == 0) {
            for (int c = 0; c < 3; ++c)
                r.c[c] = p.s[c];
            r.a = p.Sa;
            return true;
        }
        const int32_t L = Mul8(p.Da, p.Sa), P = p.Da * p.Sa;
        for (int c = 0; c < 3; ++c) {
            const int32_t d = p.d[c], s = p.s[c];
            if (s > 0) {
                // A falsely flagged target can make the numerator negative; it is taken as 0 then.
                const int64_t num = std::max<int64_t>(int64_t(P) - int64_t(d) * p.Sa, 0) * 255;
                const int32_t q = int32_t(std::min<int64_t>(255, num / (int64_t(p.Da) * s)));
                r.c[c] = ((255 - p.Sa) * d + (255 - q) * L + (255 - p.Da) * s + 255) >> 8;
            } else {
                // A source channel of 0 would divide by zero, so its limit is written out: the
                // overlap stays full where d equals Da and is black otherwise.
                r.c[c] = (((255 - p.Sa) * d + 255) >> 8) + (d == p.Da ? L : 0);
            }
        }
        r.a = p.Da + p.Sa - L;
        return true;
    }
};

template <> struct Op<kBlendColorDodge> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        if (p.Sa == 0)
            return false;
        // In group B the target colours are not premultiplied, so d can be nonzero under a zero
        // alpha. This exit ignores it and takes the source.
        if (p.Da == 0) {
            for (int c = 0; c < 3; ++c)
                r.c[c] = p.s[c];
            r.a = p.Sa;
            return true;
        }
        const int32_t P = p.Da * p.Sa;
        for (int c = 0; c < 3; ++c) {
            const int32_t d = p.d[c], s = p.s[c];
            const int32_t E = (255 - p.Da) * s + (255 - p.Sa) * d + 255;
            // The test is d/Da + s/Sa < 1 without divisions: below that the dodge quotient is not
            // yet saturated. With both alphas 255 and d = s = 100, 51000 < 65025 holds, the
            // divisor is 255 - 100 = 155, and 25500 / 155 gives 164.
            if (d * p.Sa + p.Da * s < P) {
                const int32_t divisor =
                    255 - (256 * s) / p.Sa; // at least 1: this case implies s < Sa
                r.c[c] = (d * p.Sa) / divisor + (E >> 8);
            } else {
                // In the saturated case the whole overlap Da * Sa counts as white. P is added
                // before the shift so that it shares the rounding term in E.
                r.c[c] = (E + P) >> 8;
            }
        }
        r.a = Union(p.Da, p.Sa);
        return true;
    }
};

// Scales the distance of d from the middle of the target's alpha range by the gain gc / 256. With
// both alphas 255 and d = 200, h is 127: s = 0 gives gain 1 and the result 127, s = 127 gives gain
// 255 and 199, and s = 255 gives gain 511 and 272, clamped to 255.
template <> struct Op<kBlendContrast> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        const int32_t h = p.Da >> 1;
        for (int c = 0; c < 3; ++c) {
            const int32_t gc = 2 * p.s[c] - 2 * (p.Sa >> 1) + 255;
            // d - h is negative for dark channels, so this relies on the arithmetic shift, which
            // rounds towards minus infinity.
            const int32_t v = h + (((p.d[c] - h) * gc) >> 8);
            // The upper bound is Da and not 255, which keeps a premultiplied colour from exceeding
            // its alpha.
            r.c[c] = std::clamp(v, 0, std::max(p.Da, 0));
        }
        r.a = p.Da;
        return true;
    }
};

// Compares s * Da with d * Sa, which orders the colours s/Sa and d/Da without dividing. For an
// opaque target with d = 100 and a source with Sa = 128 and s = 64, the products are 16320 and
// 12800: darken picks the second and yields 100, lighten picks the first and yields 114.
template <bool Lighten> struct DarkenLighten {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        if (p.Sa == 0)
            return false;
        for (int c = 0; c < 3; ++c) {
            const int32_t d = p.d[c], s = p.s[c];
            const int32_t pick =
                Lighten ? std::max(s * p.Da, d * p.Sa) : std::min(p.Da * s, d * p.Sa);
            r.c[c] = (s * (255 - p.Da) + pick + d * (255 - p.Sa) + 255) >> 8;
        }
        r.a = Union(p.Da, p.Sa);
        return true;
    }
};
template <> struct Op<kBlendDarken> : DarkenLighten<false> {};
template <> struct Op<kBlendLighten> : DarkenLighten<true> {};

// Subtracts twice the smaller cross product, which for two opaque pixels leaves the absolute
// difference: d = 200 and s = 50 give 250 - 100 = 150.
template <> struct Op<kBlendDifference> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        if (p.Sa == 0)
            return false;
        for (int c = 0; c < 3; ++c)
            r.c[c] = p.d[c] + p.s[c] - ((2 * std::min(p.Da * p.s[c], p.d[c] * p.Sa) + 255) >> 8);
        r.a = Union(p.Da, p.Sa);
        return true;
    }
};

// Adding 1 to s keeps the divisor above zero, and the factor 256 matches it: s = 255 returns d
// itself. A channel with s = 0 becomes 255 for any nonzero d.
template <> struct Op<kBlendDivide> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        for (int c = 0; c < 3; ++c)
            r.c[c] = std::min(255, (256 * p.d[c]) / (p.s[c] + 1));
        r.a = p.Sa + Mul8(255 - p.Sa, p.Da);
        return true;
    }
};

template <> struct Op<kBlendDst> {
    static bool Apply(PixelIn&, PixelOut&) { return false; }
};

// Opacity cannot be folded into the source first, because the result takes its alpha from the
// source. The full-strength result is formed from unscaled values and then mixed with the old
// target by o.
template <> struct Op<kBlendDstAtop> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        int32_t v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = (p.Sa * p.d[c] + p.s[c] * (255 - p.Da) + 255) >> 8;
        if (p.o == 255) {
            for (int c = 0; c < 3; ++c)
                r.c[c] = v[c];
            r.a = p.Sa;
            return true;
        }
        const int32_t k = 255 - p.o;
        for (int c = 0; c < 3; ++c)
            r.c[c] = Mul8(p.d[c], k) + Mul8(v[c], p.o);
        r.a = Mul8(p.Sa, p.o) + Mul8(p.Da, k);
        return true;
    }
};

// Low opacity must weaken the masking, not the mask, so the scaling applies to 255 - Sa: as o
// falls, t rises towards 255 and the target survives.
template <> struct Op<kBlendDstIn> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        const int32_t t = p.o == 255 ? p.Sa : 255 - Mul8(255 - p.Sa, p.o);
        for (int c = 0; c < 3; ++c)
            r.c[c] = Mul8(p.d[c], t);
        r.a = Mul8(p.Da, t);
        return true;
    }
};

// Here t is what gets removed, so unlike in the DstIn operator it is scaled directly and shrinks
// with the opacity. The source colours play no part.
template <> struct Op<kBlendDstOut> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        const int32_t t = p.o == 255 ? p.Sa : (p.sourceOpaque ? p.o : Mul8(p.Sa, p.o));
        for (int c = 0; c < 3; ++c)
            r.c[c] = Mul8(p.d[c], 255 - t);
        r.a = Mul8(p.Da, 255 - t);
        return true;
    }
};

template <> struct Op<kBlendDstOver> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        for (int c = 0; c < 3; ++c)
            r.c[c] = p.d[c] + ((p.s[c] * (255 - p.Da) + 255) >> 8);
        r.a = Union(p.Da, p.Sa);
        return true;
    }
};

// The formula is s + d - 2sd/255, with no alpha weights on the colours. A source channel of 255
// inverts the target: d = 200 gives 14280 >> 8 = 55.
template <> struct Op<kBlendExclusion> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        if (p.Sa == 0)
            return false;
        for (int c = 0; c < 3; ++c)
            r.c[c] = (255 * p.s[c] + 255 * p.d[c] - 2 * p.s[c] * p.d[c] + 255) >> 8;
        r.a = Union(p.Da, p.Sa);
        return true;
    }
};

// The alpha is computed first because it multiplies each colour. Equal d and s give the neutral
// value 128 before that multiplication.
template <> struct Op<kBlendGrainExtract> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        r.a = Mul8(p.Da, p.Sa);
        for (int c = 0; c < 3; ++c)
            r.c[c] = Mul8(r.a, std::clamp(p.d[c] - p.s[c] + 128, 0, 255));
        return true;
    }
};

// The offset mirrors the one in grain extract: s = 128 leaves d as it is.
template <> struct Op<kBlendGrainMerge> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        for (int c = 0; c < 3; ++c)
            r.c[c] = std::clamp(p.d[c] + p.s[c] - 128, 0, 255);
        r.a = Union(p.Da, p.Sa);
        return true;
    }
};

template <> struct Op<kBlendHardLight> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        if (p.Sa == 0)
            return false;
        const int32_t P = p.Da * p.Sa;
        for (int c = 0; c < 3; ++c) {
            const int32_t d = p.d[c], s = p.s[c];
            // A source channel below half its alpha multiplies, and one above it screens. With
            // both alphas 255 and d = 200, s = 64 gives 25600 >> 8 = 100, while s = 192 gives
            // 58350 >> 8 = 227.
            if (2 * s < p.Sa)
                r.c[c] = (s * (255 - p.Da) + d * (2 * s - p.Sa + 255)) >> 8;
            else
                r.c[c] =
                    (d * (255 - p.Sa) - 2 * (p.Da - d) * (p.Sa - s) + s * (255 - p.Da) + P + 255) >>
                    8;
        }
        r.a = Union(p.Da, p.Sa);
        return true;
    }
};

// The source colours are not used; its alpha alone mixes d with its inverse Da - d.
template <> struct Op<kBlendInvert> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        if (p.Sa == 0)
            return false;
        for (int c = 0; c < 3; ++c)
            r.c[c] = Mul8(p.Sa, p.Da - p.d[c]) + Mul8(p.d[c], 255 - p.Sa);
        r.a = Union(p.Da, p.Sa);
        return true;
    }
};

// Differs from the plain invert in that the inverted target is weighted per channel by s instead
// of by Sa, so the source colour tints the result.
template <> struct Op<kBlendInvertRgb> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        if (p.Sa == 0)
            return false;
        for (int c = 0; c < 3; ++c)
            r.c[c] = Mul8(p.Da - p.d[c], p.s[c]) + Mul8(p.d[c], 255 - p.Sa);
        r.a = Union(p.Da, p.Sa);
        return true;
    }
};

template <bool Dodge> struct LinearDodgeBurn {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        // The clamps are needed because the driver keeps just the low byte: 200 + 100 would
        // otherwise store 44.
        for (int c = 0; c < 3; ++c)
            r.c[c] = Dodge ? std::min(255, p.s[c] + p.d[c]) : std::max(0, p.s[c] + p.d[c] - 255);
        r.a = p.Sa + Mul8(255 - p.Sa, p.Da);
        return true;
    }
};
template <> struct Op<kBlendLinearDodge> : LinearDodgeBurn<true> {};
template <> struct Op<kBlendLinearBurn> : LinearDodgeBurn<false> {};

template <> struct Op<kBlendMinus> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        if (p.Sa == 0)
            return false;
        for (int c = 0; c < 3; ++c)
            r.c[c] = std::max(0, p.d[c] - p.s[c]);
        r.a = Union(p.Da, p.Sa);
        return true;
    }
};

template <> struct Op<kBlendMultiply> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        if (p.Sa == 0)
            return false;
        for (int c = 0; c < 3; ++c) {
            const int32_t d = p.d[c], s = p.s[c];
            // The three terms are the overlap, the source where the target is absent and the
            // target where the source is absent. The added 255 makes the shift by 8 exact for
            // white: 65025 alone would give 254, but 65280 gives 255.
            r.c[c] = (s * d + s * (255 - p.Da) + d * (255 - p.Sa) + 255) >> 8;
        }
        r.a = Union(p.Da, p.Sa);
        return true;
    }
};

template <> struct Op<kBlendOverlay> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        if (p.Sa == 0)
            return false;
        const int32_t P = p.Da * p.Sa;
        for (int c = 0; c < 3; ++c) {
            const int32_t d = p.d[c], s = p.s[c];
            // The same split as hard light, but decided by the target channel instead of the
            // source channel.
            if (2 * d < p.Da)
                r.c[c] = (2 * s * d + s * (255 - p.Da) + d * (255 - p.Sa)) >> 8;
            else
                r.c[c] =
                    (P - 2 * (p.Da - d) * (p.Sa - s) + s * (255 - p.Da) + d * (255 - p.Sa) + 255) >>
                    8;
        }
        r.a = Union(p.Da, p.Sa);
        return true;
    }
};

// Alpha is added and capped like the colours, where most operators use Union.
template <> struct Op<kBlendPlus> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        if (p.Sa == 0)
            return false;
        for (int c = 0; c < 3; ++c)
            r.c[c] = std::min(255, p.s[c] + p.d[c]);
        r.a = std::min(255, p.Sa + p.Da);
        return true;
    }
};

template <> struct Op<kBlendScreen> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        if (p.Sa == 0)
            return false;
        for (int c = 0; c < 3; ++c)
            r.c[c] = p.s[c] + p.d[c] - Mul8(p.s[c], p.d[c]);
        r.a = Union(p.Da, p.Sa);
        return true;
    }
};

template <> struct Op<kBlendSoftLight> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        // Opacity is folded in here instead of through ScaleByOpacity; 65025 is 255 squared, so pa
        // and pc lie in 0..1.
        const double pa = double((p.sourceOpaque && p.o < 255 ? 255 : p.Sa) * p.o) / 65025.0;
        if (!(pa > 0))
            return false;
        // A zero alpha is replaced by 1 so that the ratio rr below has a nonzero divisor.
        const double qa = (p.Da == 0 ? 1 : p.Da) / 255.0;
        for (int c = 0; c < 3; ++c) {
            const double pc = double(p.s[c] * p.o) / 65025.0;
            const double q = p.d[c] / 255.0;
            const double rr = q / qa;
            const double k = 2 * pc - pa;
            const double h = (1 - rr) * k;
            double e;
            // Three curves: one for sources darker than half their alpha, a polynomial for targets
            // up to an eighth of their alpha, and a square root for the rest. With all alphas
            // full, s = 255 and d = 64 take the last one and give about 0.501, stored as 128.
            if (pa > 2 * pc)
                e = (h + pa) * q;
            else if (qa >= 8 * q)
                e = ((3 - (8 * q) / qa) * h + pa) * q;
            else
                e = (std::sqrt(rr) * qa - q) * k + q * pa;
            const double z = pc * (1 - qa) + e + q * (1 - pa);
            r.c[c] = static_cast<int32_t>(z * 255 + 0.5);
        }
        const int32_t t = p.o == 255 ? p.Sa : Mul8(p.Sa, p.o);
        r.a = p.Da + t - Mul8(p.Da, t);
        return true;
    }
};

template <> struct Op<kBlendSrc> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        if (p.o == 255) {
            for (int c = 0; c < 3; ++c)
                r.c[c] = p.s[c];
            r.a = p.Sa;
            return true;
        }
        const int32_t k = 255 - p.o;
        for (int c = 0; c < 3; ++c)
            r.c[c] = Mul8(p.s[c], p.o) + Mul8(p.d[c], k);
        r.a = Mul8(p.Sa, p.o) + Mul8(p.Da, k);
        return true;
    }
};

template <> struct Op<kBlendSrcAtop> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        for (int c = 0; c < 3; ++c)
            r.c[c] = (p.s[c] * p.Da + p.d[c] * (255 - p.Sa) + 255) >> 8;
        r.a = p.Da;
        return true;
    }
};

// w is the part of the source to keep: inside the target's alpha, or outside it for Out. Below
// full opacity the finished result is mixed with the old target.
template <bool Out> struct SrcInOut {
    static bool Apply(PixelIn& p, PixelOut& r) {
        const int32_t w = Out ? 255 - p.Da : p.Da;
        int32_t v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = Mul8(p.s[c], w);
        const int32_t va = Mul8(p.Sa, w);
        if (p.o == 255) {
            for (int c = 0; c < 3; ++c)
                r.c[c] = v[c];
            r.a = va;
            return true;
        }
        const int32_t k = 255 - p.o;
        for (int c = 0; c < 3; ++c)
            r.c[c] = Mul8(v[c], p.o) + Mul8(p.d[c], k);
        r.a = Mul8(va, p.o) + Mul8(p.Da, k);
        return true;
    }
};
template <> struct Op<kBlendSrcIn> : SrcInOut<false> {};
template <> struct Op<kBlendSrcOut> : SrcInOut<true> {};

template <> struct Op<kBlendSrcOver> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        for (int c = 0; c < 3; ++c)
            r.c[c] = p.s[c] + Mul8(p.d[c], 255 - p.Sa);
        r.a = Union(p.Da, p.Sa);
        return true;
    }
};

template <> struct Op<kBlendXor> {
    static bool Apply(PixelIn& p, PixelOut& r) {
        ScaleByOpacity(p);
        if (p.Sa == 0)
            return false;
        for (int c = 0; c < 3; ++c)
            r.c[c] = (p.s[c] * (255 - p.Da) + p.d[c] * (255 - p.Sa) + 255) >> 8;
        // The shift by 7 instead of 8 doubles the overlap, which is removed from both sides: two
        // alphas of 128 give 256 - 128 = 128.
        r.a = p.Da + p.Sa - ((p.Da * p.Sa + 127) >> 7);
        return true;
    }
};

// Divide back of groups A and B: 255 when c > a, else floor(255c / a); nothing for a = 0.
inline uint8_t DivideBack(uint32_t c, uint32_t a) {
    if (a == 0)
        return static_cast<uint8_t>(c);
    // Flooring makes 64 under alpha 128 come out as 127. The test for c > a also keeps the
    // quotient within a byte.
    return c > a ? 255 : static_cast<uint8_t>(c * 255 / a);
}

// One target pixel: working colours of the group, the operator, low eight bits, divide back.
template <InPlaceGroup G, int Code, bool SourceOpaque = false>
inline void BlendPixel(uint8_t* t, const uint8_t* src, int32_t o) {
    // The source pixel is read completely before any target byte is written (they may share
    // memory).
    const int32_t Sb = src[0], Sg = src[1], Sr = src[2], Sa = src[3];
    PixelIn p;
    p.Da = t[3];
    p.Sa = Sa;
    p.o = o;
    p.sourceOpaque = SourceOpaque;
    const int32_t S[3] = {Sb, Sg, Sr};
    for (int c = 0; c < 3; ++c) {
        p.d[c] = G == InPlaceGroup::A ? Mul8(t[c], p.Da) : t[c];
        p.s[c] = G == InPlaceGroup::C ? S[c] : Mul8(S[c], Sa);
    }
    const int32_t d0[3] = {p.d[0], p.d[1], p.d[2]};
    const int32_t Da = p.Da;
    PixelOut r;
    // An unchanged pixel still goes through the steps below, so in group A its colours make the
    // premultiply and divide round trip.
    if (!Op<Code>::Apply(p, r)) {
        r = {{d0[0], d0[1], d0[2]}, Da};
    }
    // The alpha is cut to a byte before it serves as divisor, so the colours are divided by
    // exactly the value that gets stored.
    const uint32_t a = static_cast<uint32_t>(r.a) & 0xFF;
    for (int c = 0; c < 3; ++c) {
        const uint32_t v = static_cast<uint32_t>(r.c[c]) & 0xFF;
        t[c] = G == InPlaceGroup::C ? static_cast<uint8_t>(v) : DivideBack(v, a);
    }
    t[3] = static_cast<uint8_t>(a);
}

} // namespace qc::pixel::scalar
