#pragma once
// The AVX2 instruction set of LaneMath.h: eight pixels per 256-bit vector. Included only by units
// compiled with -mavx2. It lives in an unnamed namespace, so every template instantiated with it is
// the including unit's own: the linker can never hand an AVX2 copy to an SSE2 caller.

#include <immintrin.h>

#include <cstdint>

#include "pixel/compositor/LaneMath.h"

namespace qc::pixel::layer::avx2 {

namespace {

struct Avx2Isa {
    using V = __m256i;
    static V Zero() { return _mm256_setzero_si256(); }
    static V Set16(int16_t v) { return _mm256_set1_epi16(v); }
    static V Set32(int32_t v) { return _mm256_set1_epi32(v); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V Shr16(V a, int n) { return _mm256_srli_epi16(a, n); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V Shl32(V a, int n) { return _mm256_slli_epi32(a, n); }
    static V CmpEq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Srl64(V a, int n) { return _mm256_srli_epi64(a, n); }
    static V SplatLane3(V a) {
        return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF);
    }
    static V Sll64(V a, int n) { return _mm256_slli_epi64(a, n); }
    static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V UnpackLo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V PacksI32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V PackUs16(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V DivRne(V num, V den) {
        return _mm256_cvtps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(num), _mm256_cvtepi32_ps(den)));
    }
    // The divide back by reciprocal, as Sse2Isa's, per 128-bit half.
    static V Set64(int64_t v) { return _mm256_set1_epi64x(v); }
    static V Srl32(V a, int n) { return _mm256_srli_epi32(a, n); }
    static V CmpEq8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    template <int i> static V Splat32(V a) { return _mm256_shuffle_epi32(a, i * 0x55); }
    static V Recip255(V den) {
        return _mm256_castps_si256(_mm256_div_ps(_mm256_set1_ps(255.0f), _mm256_cvtepi32_ps(den)));
    }
    static V MulSnapRne(V c32, V r) {
        const __m256 p = _mm256_mul_ps(_mm256_cvtepi32_ps(c32), _mm256_castsi256_ps(r));
        return _mm256_cvtps_epi32(_mm256_add_ps(p, _mm256_set1_ps(12288.0f)));
    }
    static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
};

} // namespace

} // namespace qc::pixel::layer::avx2
