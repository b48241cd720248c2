/*
 * Supplies stateless wrappers over vector intrinsics that serve as the policy type for the
 * LaneMath and SrcOverBlocks templates. The free functions at the end forward to those
 * instantiations or straight to the wrappers, so both spellings share one arithmetic. Pixel bytes
 * are loaded without any alignment need, worked on in 16-bit or 32-bit lanes with alpha in lane 3
 * of each pixel, then packed and stored.
 */
#pragma once
// The SSE2 instruction set of LaneMath.h: four pixels per 128-bit vector. Included only by units
// built for the baseline (SSE2); the AVX2 units include LanesAvx2.h.

#include <emmintrin.h>

#include <cstdint>

#include "pixel/compositor/LaneMath.h"

namespace qc::pixel::layer {

struct Sse2Isa {
    using V = __m128i;
    static V Zero() { return _mm_setzero_si128(); }
    static V Set16(int16_t v) { return _mm_set1_epi16(v); }
    static V Set32(int32_t v) { return _mm_set1_epi32(v); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V Shr16(V a, int n) { return _mm_srli_epi16(a, n); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    static V Shl32(V a, int n) { return _mm_slli_epi32(a, n); }
    static V CmpEq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Srl64(V a, int n) { return _mm_srli_epi64(a, n); }
    // Selector 0xFF picks word 3 four times, first in the low and then in the high 64 bits, so
    // each widened pixel gets its own alpha in all four lanes.
    static V SplatLane3(V a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
    static V Sll64(V a, int n) { return _mm_slli_epi64(a, n); }
    static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V UnpackLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V PacksI32(V a, V b) { return _mm_packs_epi32(a, b); }
    // Lanes are read as signed: 300 packs to 255, but 0x8000 and above count as negative and pack
    // to 0.
    static V PackUs16(V a, V b) { return _mm_packus_epi16(a, b); }
    // The conversion follows the current rounding mode, by default nearest even: 5/2 gives 2 and
    // 7/2 gives 4. A zero divisor yields 0x80000000 in that lane.
    static V DivRne(V num, V den) {
        return _mm_cvtps_epi32(_mm_div_ps(_mm_cvtepi32_ps(num), _mm_cvtepi32_ps(den)));
    }
    static V Set64(int64_t v) { return _mm_set1_epi64x(v); }
    static V Srl32(V a, int n) { return _mm_srli_epi32(a, n); }
    static V CmpEq8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
    // Multiplying by 0x55 repeats the two-bit index in all four selector fields, so i = 2 gives
    // 0xAA; i must be 0 to 3.
    template <int i> static V Splat32(V a) { return _mm_shuffle_epi32(a, i * 0x55); }
    static V Recip255(V den) {
        return _mm_castps_si128(_mm_div_ps(_mm_set1_ps(255.0f), _mm_cvtepi32_ps(den)));
    }
    // Takes r from Recip255. Near 12288 floats are 1/1024 apart, so the sum absorbs the
    // reciprocal's error and exact halves still round to even: c 7 over alpha 14 is 127.5, giving
    // 12416, or 12288 + 128. The bias stays in the result, but its low byte is zero, so quotients
    // up to 255 can be read from the low byte.
    static V MulSnapRne(V c32, V r) {
        const __m128 p = _mm_mul_ps(_mm_cvtepi32_ps(c32), _mm_castsi128_ps(r));
        return _mm_cvtps_epi32(_mm_add_ps(p, _mm_set1_ps(12288.0f)));
    }
    static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
};

using Sse2Lanes = LaneMath<Sse2Isa>;
using Sse2SrcOverBlocks = SrcOverBlocks<Sse2Isa>;

} // namespace qc::pixel::layer

// The same SSE2 lane arithmetic as free functions, for the block formulas written with them.
namespace qc::pixel::layer::sse2 {

using Halves = Sse2Lanes::Halves;
inline Halves Widen(__m128i v) {
    return Sse2Lanes::Widen(v);
}
inline __m128i Narrow(const Halves& h) {
    return Sse2Lanes::Narrow(h);
}
inline __m128i Load4(const uint8_t* p) {
    return Sse2Isa::Load(p);
}
inline void Store4(uint8_t* p, __m128i v) {
    Sse2Isa::Store(p, v);
}
inline __m128i AlphaLanes(__m128i v16) {
    return Sse2Lanes::AlphaLanes(v16);
}
inline __m128i Set255() {
    return _mm_set1_epi16(255);
}
// The alpha lane of each pixel of a half.
inline __m128i AlphaMask16() {
    // Arguments run from the highest lane down, so lanes 7 and 3 are set.
    return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
}
inline __m128i OpaqueAlpha(__m128i packed) {
    return Sse2Lanes::OpaqueAlpha(packed);
}
inline __m128i M8(__m128i a, __m128i b) {
    return Sse2Lanes::M8(a, b);
}
inline __m128i Mix(__m128i x, __m128i y, __m128i g) {
    return Sse2Lanes::Mix(x, y, g);
}
// Inlined into every block, as the instruction-set form is (the divisions of neighbouring blocks
// overlap only then).
[[gnu::always_inline]] inline __m128i DivideBack(const Halves& c, const Halves& a) {
    return Sse2Lanes::DivideBack(c, a);
}

} // namespace qc::pixel::layer::sse2
