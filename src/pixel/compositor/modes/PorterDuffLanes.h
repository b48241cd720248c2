#pragma once
// SSE2 forms of the Porter-Duff block formulas: four pixels as two halves of 16-bit lanes
// (B G R A B G R A). Every formula is evaluated per lane with the pixel's alphas broadcast to its
// four lanes; colour results are read from the B, G, R lanes, alpha results from the A lane.
//
// Sums of two or three 8-bit products are formed with saturating 16-bit additions, so a formula
// whose value exceeds 255 (inputs outside the limits the loops keep) stores 255, as the
// per-pixel code does.

#include <cstdint>

#include "pixel/compositor/Lanes.h"

namespace qc::pixel::layer::pd::lanes {

using namespace sse2;

inline __m128i K16(uint32_t v) {
    return _mm_set1_epi16(int16_t(v));
}
inline __m128i Not255(__m128i x) { // 255 - x
    return _mm_sub_epi16(Set255(), x);
}
inline __m128i Mul(__m128i a, __m128i b) { // exact product of two bytes (unsigned 16 bits)
    return _mm_mullo_epi16(a, b);
}
// (p1 + p2 + 255) >> 8 of two products, and of three; saturated.
inline __m128i Sum2(__m128i p1, __m128i p2) {
    return _mm_srli_epi16(_mm_adds_epu16(_mm_adds_epu16(p1, p2), Set255()), 8);
}
inline __m128i Sum3(__m128i p1, __m128i p2, __m128i p3) {
    return Sum2(_mm_adds_epu16(p1, p2), p3);
}
// q(s * Y) with s a byte and Y below 65536: X + (X >> 7) is floor(129 X / 128), so
// q(X) = floor(129 X / 2^23), the high half of (129 s) * Y shifted right by 7 (129 s stays below
// 2^16).
inline __m128i Q3(__m128i s, __m128i Y) {
    return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(s, K16(129)), Y), 7);
}
// The alpha lane of each pixel set to 255. Where the formula of the alpha is that of the
// colours with m(255, x) = x and m(x, 255) = x (x up to 255) standing for the alpha lane's
// factors, one formula gives colour and alpha together.
inline __m128i Alpha255(__m128i x) {
    return _mm_or_si128(x, _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0));
}
// The target premultiplied, its alpha lane kept: m(d, da) and m(da, 255) = da.
inline __m128i PremulKeepAlpha(__m128i d, __m128i da) {
    return M8(d, Alpha255(da));
}
inline __m128i Min255(__m128i x) {
    return _mm_min_epi16(x, Set255());
}

// One half (two pixels) of a block: source and target lanes and their alphas.
struct Half {
    __m128i s, d, sa, da;
};
inline Half HalfOf(__m128i s16, __m128i d16) {
    return {s16, d16, AlphaLanes(s16), AlphaLanes(d16)};
}

// A block composed and waiting for its divide back: the colour lanes and the divisor. Finish
// stores it (StoreDivided).
// With `whole` (every alpha 255) the division would give the colours themselves, capped at
// 255, and is left out.
struct Divided {
    Halves c;
    Sse2Lanes::Divisor div;
    bool whole = false;
    [[gnu::always_inline]] inline void Finish(uint8_t* d) const;
};
// Stores the pixels of a composed block divided back (block rule: nearest even of the
// single-precision quotient, alpha 0 dividing by 255). Colours and alphas above 255 store 255,
// as if capped first: the divide back caps the alpha byte and gives 255 for any colour above
// 255 over an alpha of at most 255.
[[gnu::always_inline]] inline void StoreDivided(uint8_t* d, const Divided& p) {
    Store4(d, Sse2Lanes::DivideBackBy(p.c, p.div));
}
[[gnu::always_inline]] inline void Divided::Finish(uint8_t* d) const {
    if (whole) {
        // min(c, 255) of unsigned lanes: c - (c - 255 saturated at 0).
        auto cap = [](__m128i x) { return _mm_sub_epi16(x, _mm_subs_epu16(x, Set255())); };
        Store4(d, OpaqueAlpha(Narrow({cap(c.lo), cap(c.hi)})));
        return;
    }
    StoreDivided(d, *this);
}

// Runs f(half, colour, alpha) on both halves of the block at s, d; the block is to be stored
// with StoreDivided (the row walker starts the next block's division first).
template <class F>
[[gnu::always_inline]] inline Divided BlockDivided(const uint8_t* s, const uint8_t* d, F f) {
    const Halves S = Widen(Load4(s)), D = Widen(Load4(d));
    Halves C, A;
    f(HalfOf(S.lo, D.lo), C.lo, A.lo);
    f(HalfOf(S.hi, D.hi), C.hi, A.hi);
    return {C, Sse2Lanes::DivisorOf(A)};
}
// The same with the alpha and the colour formulas apart, the alpha first: the division of the
// divisor then starts before the colour products.
template <class FA, class FC>
[[gnu::always_inline]] inline Divided BlockDivided(const uint8_t* s, const uint8_t* d, FA alpha,
                                                   FC colour) {
    const Halves S = Widen(Load4(s)), D = Widen(Load4(d));
    const Half lo = HalfOf(S.lo, D.lo), hi = HalfOf(S.hi, D.hi);
    const Sse2Lanes::Divisor div = Sse2Lanes::DivisorOf({alpha(lo), alpha(hi)});
    return {{colour(lo), colour(hi)}, div};
}
// The same with one formula for every lane, the alpha lane giving the alpha: f(half) returns it.
template <class F>
[[gnu::always_inline]] inline Divided BlockDividedWhole(const uint8_t* s, const uint8_t* d, F f) {
    const Halves S = Widen(Load4(s)), D = Widen(Load4(d));
    const Halves R{f(HalfOf(S.lo, D.lo)), f(HalfOf(S.hi, D.hi))};
    return {R, Sse2Lanes::DivisorOf(R)};
}
// The same, stored as composed (targets taken as opaque): colour lanes from c, alpha from a.
template <class F>
[[gnu::always_inline]] inline void BlockStored(const uint8_t* s, uint8_t* d, F f) {
    const Halves S = Widen(Load4(s)), D = Widen(Load4(d));
    Halves C, A;
    f(HalfOf(S.lo, D.lo), C.lo, A.lo);
    f(HalfOf(S.hi, D.hi), C.hi, A.hi);
    const __m128i am = AlphaMask16();
    auto merge = [&](__m128i c, __m128i a) {
        return _mm_or_si128(_mm_andnot_si128(am, c), _mm_and_si128(am, a));
    };
    Store4(d, Narrow({merge(C.lo, A.lo), merge(C.hi, A.hi)}));
}
// The same with one formula for every lane, the alpha lane giving the alpha: f(half) returns it.
template <class F>
[[gnu::always_inline]] inline void BlockStoredWhole(const uint8_t* s, uint8_t* d, F f) {
    const Halves S = Widen(Load4(s)), D = Widen(Load4(d));
    Store4(d, Narrow({f(HalfOf(S.lo, D.lo)), f(HalfOf(S.hi, D.hi))}));
}
// The colour lanes of x, the alpha lanes 0.
inline __m128i ColourOnly(__m128i x) {
    return _mm_andnot_si128(AlphaMask16(), x);
}
// Every byte of the four target pixels times k (per lane), the source not read.
template <class F>
[[gnu::always_inline]] inline void BlockScaled(const uint8_t* s, uint8_t* d, F factor) {
    const Halves S = Widen(Load4(s)), D = Widen(Load4(d));
    const __m128i klo = factor(HalfOf(S.lo, D.lo));
    const __m128i khi = factor(HalfOf(S.hi, D.hi));
    Store4(d, Narrow({M8(D.lo, klo), M8(D.hi, khi)}));
}

} // namespace qc::pixel::layer::pd::lanes
