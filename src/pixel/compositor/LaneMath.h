#pragma once
// The lane arithmetic of the compositor's block formulas, written once over an instruction set I
// and instantiated for SSE2 (four pixels, Lanes.h) and AVX2 (eight pixels, the AVX2 unit, where I
// lives in an unnamed namespace so that no AVX2 instantiation can stand in for an SSE2 one).
// Pixels are held as two halves of 16-bit lanes (B G R A B G R A per 128 bits).
//
// I provides: V; Zero, Set16, Set32; Add16, Sub16, Mul16, Shr16; Add32, Sub32, Shl32, CmpEq32;
// Or, And; Srl64, Sll64; SplatLane3 (lane 3 of each group of four 16-bit lanes to all four);
// UnpackLo8/Hi8, UnpackLo16/Hi16; PacksI32, PackUs16; DivRne (nearest-even single-precision
// quotient of two 32-bit integer lanes); Load, Store. Optionally, for the divide back by
// reciprocal: Set64, Srl32, CmpEq8, Splat32<i> (32-bit lane i of each 128 bits to all four),
// Recip255 (255 / float of 32-bit lanes, as bits) and MulSnapRne (nearest-even of float(c) * r +
// 12288).

#include <cstdint>

namespace qc::pixel::layer {

template <class I> struct LaneMath {
    using V = typename I::V;
    struct Halves {
        V lo, hi;
    };

    static Halves Widen(V v) { return {I::UnpackLo8(v, I::Zero()), I::UnpackHi8(v, I::Zero())}; }
    static V Narrow(const Halves& h) { return I::PackUs16(h.lo, h.hi); }
    // Each pixel's alpha in its four lanes.
    static V AlphaLanes(V v16) { return I::SplatLane3(v16); }
    // m(a, b) per 16-bit lane; a*b + 255 stays below 2^16.
    static V M8(V a, V b) { return I::Shr16(I::Add16(I::Mul16(a, b), I::Set16(255)), 8); }
    // (x*(255-g) + y*g + 255) >> 8 per lane: one rounding over two products.
    static V Mix(V x, V y, V g) {
        const V sum = I::Add16(I::Mul16(x, I::Sub16(I::Set16(255), g)), I::Mul16(y, g));
        return I::Shr16(I::Add16(sum, I::Set16(255)), 8);
    }
    // Alpha byte of packed pixels set to 255.
    static V OpaqueAlpha(V packed) { return I::Or(packed, I::Set32(int32_t(0xFF000000u))); }

    // Block divide back: colour = nearest-even of float(255c) / float(a or 255), capped at 255;
    // alpha = a. Colour lanes are read as unsigned 16-bit values, the alpha lane (lane 3 of each
    // pixel) must hold 0..255. Returns the packed pixels. Inlined into every block so that the
    // divisions of neighbouring blocks overlap.
    [[gnu::always_inline]] static V DivideBack(const Halves& c, const Halves& a) {
        if constexpr (requires(V v) { I::Recip255(v); })
            return DivideBackByReciprocal(c, a);
        else
            return DivideBackByQuotients(c, a);
    }

    // One division per quad: r = 255 / float(a or 255) per pixel, then per colour lane
    // nearest-even of float(c) * r. The product can miss the quotient by a few units in the last
    // place, which moves the rounding only where the quotient is an exact half (127.5 at c = 7,
    // a = 14): the product taken to the nearest 1/1024 (adding 12288 in single precision, whose
    // unit there is 2^-10) lands on that half exactly, while quotients that are no half lie at
    // least 1/510 from one. Every (c, a) with c below 65536 and a below 256 gives the bytes of
    // the division (Lanes_test).
    // The divisor of a block: the alpha bytes of its pixels and 255 / float(a or 255) per pixel.
    struct Divisor {
        V alphaBytes, r;
    };
    [[gnu::always_inline]] static Divisor DivisorOf(const Halves& a) {
        // The unsigned pack caps the alphas at 255, as the result does.
        return DivisorOfBytes(I::PackUs16(a.lo, a.hi));
    }
    // The same from the packed alpha bytes; alpha 0 divides by 255, its byte turned to 0xFF by the
    // byte compare.
    [[gnu::always_inline]] static Divisor DivisorOfBytes(V alphaBytes) {
        const V den = I::Srl32(I::Or(alphaBytes, I::CmpEq8(alphaBytes, I::Zero())), 24);
        return {alphaBytes, I::Recip255(den)};
    }
    [[gnu::always_inline]] static V DivideBackByReciprocal(const Halves& c, const Halves& a) {
        return DivideBackBy(c, DivisorOf(a));
    }
    [[gnu::always_inline]] static V DivideBackBy(const Halves& c, const Divisor& div) {
        const V z = I::Zero(), r = div.r;
        auto q = [&](V c32, V rr) { return I::MulSnapRne(c32, rr); };
        const V q0 = q(I::UnpackLo16(c.lo, z), I::template Splat32<0>(r));
        const V q1 = q(I::UnpackHi16(c.lo, z), I::template Splat32<1>(r));
        const V q2 = q(I::UnpackLo16(c.hi, z), I::template Splat32<2>(r));
        const V q3 = q(I::UnpackHi16(c.hi, z), I::template Splat32<3>(r));
        // The quotients carry the 12288 added before rounding; the signed packs saturate large
        // ones, taking it off leaves them above 255 for the unsigned pack. The alpha lanes are
        // taken to zero or below and filled from the alpha bytes.
        const V bias = I::Set64(int64_t(0x7FFF300030003000));
        const V lo = I::Sub16(I::PacksI32(q0, q1), bias), hi = I::Sub16(I::PacksI32(q2, q3), bias);
        return I::Or(I::PackUs16(lo, hi), I::And(div.alphaBytes, I::Set32(int32_t(0xFF000000u))));
    }

    // Three divisions per quad: the lanes turned planar (B, G, R, A of four pixels).
    [[gnu::always_inline]] static V DivideBackByQuotients(const Halves& c, const Halves& a) {
        const V z = I::Zero();
        const V t0 = I::UnpackLo16(c.lo, c.hi); // B0 B2 G0 G2 R0 R2 A0 A2
        const V t1 = I::UnpackHi16(c.lo, c.hi); // B1 B3 G1 G3 R1 R3 A1 A3
        const V cBG = I::UnpackLo16(t0, t1);    // B0 B1 B2 B3 G0 G1 G2 G3
        const V cRA = I::UnpackHi16(t0, t1);    // R0 R1 R2 R3 A0 A1 A2 A3
        // The alpha of each pixel (equal in its four lanes) as one 32-bit lane per pixel.
        const V alpha = I::PacksI32(I::Srl64(a.lo, 48), I::Srl64(a.hi, 48));
        const V den = I::Or(alpha, I::And(I::CmpEq32(alpha, z), I::Set32(255)));
        auto quotient = [&](V c32) { return I::DivRne(I::Sub32(I::Shl32(c32, 8), c32), den); };
        // Signed packs saturate large quotients; the unsigned pack below caps them at 255.
        const V bg = I::PacksI32(quotient(I::UnpackLo16(cBG, z)), quotient(I::UnpackHi16(cBG, z)));
        const V ra = I::PacksI32(quotient(I::UnpackLo16(cRA, z)), alpha);
        const V u0 = I::UnpackLo16(bg, ra); // B0 R0 B1 R1 B2 R2 B3 R3
        const V u1 = I::UnpackHi16(bg, ra); // G0 A0 G1 A1 G2 A2 G3 A3
        return I::PackUs16(I::UnpackLo16(u0, u1), I::UnpackHi16(u0, u1));
    }
};

// Source over's block formulas (the group of four or eight pixels between the first and the
// last of a row); w is the interior weight.
template <class I> struct SrcOverBlocks {
    using L = LaneMath<I>;
    using V = typename I::V;

    // Alpha target: c = V(((255-g) m(d,da) + g s + 255) >> 8, a), a = da + m(g, 255-da),
    // g = m(sa, w) (sa where the variant reads no weight).
    template <bool Weighted> static void AlphaTarget(const uint8_t* s, uint8_t* d, uint32_t w) {
        const V wv = I::Set16(int16_t(Weighted ? (w & 255) : 255));
        const typename L::Halves S = L::Widen(I::Load(s)), D = L::Widen(I::Load(d));
        typename L::Halves P, A;
        auto half = [&](V s16, V d16, V& p, V& a) {
            const V sa = L::AlphaLanes(s16), da = L::AlphaLanes(d16);
            const V g = Weighted ? L::M8(sa, wv) : sa;
            p = L::Mix(L::M8(d16, da), s16, g);
            a = I::Add16(da, L::M8(g, I::Sub16(I::Set16(255), da)));
        };
        half(S.lo, D.lo, P.lo, A.lo);
        half(S.hi, D.hi, P.hi, A.hi);
        I::Store(d, L::DivideBack(P, A));
    }
    // Opaque target: c = ((255-g) d + g s + 255) >> 8, alpha 255.
    template <bool Weighted> static void OpaqueTarget(const uint8_t* s, uint8_t* d, uint32_t w) {
        const V wv = I::Set16(int16_t(Weighted ? (w & 255) : 255));
        const typename L::Halves S = L::Widen(I::Load(s)), D = L::Widen(I::Load(d));
        auto half = [&](V s16, V d16) {
            const V sa = L::AlphaLanes(s16);
            return L::Mix(d16, s16, Weighted ? L::M8(sa, wv) : sa);
        };
        I::Store(d, L::OpaqueAlpha(L::Narrow({half(S.lo, D.lo), half(S.hi, D.hi)})));
    }
    // Variant 3: c = ((255-w) d + w s + 255) >> 8, the source alpha not read; alpha 255.
    static void Variant3(const uint8_t* s, uint8_t* d, uint32_t w) {
        const V g = I::Set16(int16_t(w & 255));
        const typename L::Halves S = L::Widen(I::Load(s)), D = L::Widen(I::Load(d));
        I::Store(d, L::OpaqueAlpha(L::Narrow({L::Mix(D.lo, S.lo, g), L::Mix(D.hi, S.hi, g)})));
    }
};

} // namespace qc::pixel::layer
