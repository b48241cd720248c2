#pragma once
// The parts the subpixel shift kernels share: the weights, the edge rows and columns, and the
// vector form of the interior rows (instantiated per instruction set by the including unit).

#include <emmintrin.h>

#include <cstdint>

namespace qc::pixel::kernels::subpixel {

struct Weights {
    int32_t w00, w10, w01, w11; // the pixel, its left, upper and upper-left neighbours
};

// Writes the shifted pixels 1 .. width-1 of a row from its source row `cur` and the row above;
// `out` may be `cur`. `prev` holds the source pixel 0 of the row on entry and pixel width-1 on
// return. Returns the first pixel it left to the caller.
using InteriorFn = int32_t (*)(const uint8_t* cur, const uint8_t* up, uint8_t* out, int32_t width,
                               const Weights& w, uint32_t& prev);

// Runs the whole shift: the edges pixel by pixel, the interior rows through `interior` (which may
// stop early; the rest is done pixel by pixel).
void Shift(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,
           uint8_t* target, int32_t targetStride, uint8_t* rowBuffer, uint8_t* columnBuffer,
           int32_t columnBufferStride, int32_t fx, int32_t fy, bool opaque, InteriorFn interior);

// Four pixels at a time with 16-bit multiply-adds; Combine(previous, current) gives the four
// pixels one to the left of `current`, the first from the last lane of `previous`.
template <bool Opaque, class Combine>
int32_t InteriorVector(const uint8_t* cur, const uint8_t* up, uint8_t* out, int32_t width,
                       const Weights& w, uint32_t& prev, Combine combine) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wSame =
        _mm_set_epi16(int16_t(w.w10), int16_t(w.w00), int16_t(w.w10), int16_t(w.w00),
                      int16_t(w.w10), int16_t(w.w00), int16_t(w.w10), int16_t(w.w00));
    const __m128i wUp =
        _mm_set_epi16(int16_t(w.w11), int16_t(w.w01), int16_t(w.w11), int16_t(w.w01),
                      int16_t(w.w11), int16_t(w.w01), int16_t(w.w11), int16_t(w.w01));
    const __m128i opaqueAlpha = _mm_set1_epi32(int32_t(0xFF000000u));
    __m128i previous = _mm_slli_si128(_mm_cvtsi32_si128(int32_t(prev)), 12);
    int32_t x = 1;
    // Two pixels of a row pair: (pixel, left) and (upper, upper-left) channel sums, >> 8.
    auto pair = [&](__m128i c, __m128i l, __m128i u, __m128i ul) {
        const __m128i s = _mm_madd_epi16(_mm_unpacklo_epi16(c, l), wSame);
        const __m128i t = _mm_madd_epi16(_mm_unpacklo_epi16(u, ul), wUp);
        const __m128i s1 = _mm_madd_epi16(_mm_unpackhi_epi16(c, l), wSame);
        const __m128i t1 = _mm_madd_epi16(_mm_unpackhi_epi16(u, ul), wUp);
        return _mm_packs_epi32(_mm_srli_epi32(_mm_add_epi32(s, t), 8),
                               _mm_srli_epi32(_mm_add_epi32(s1, t1), 8));
    };
    for (; x + 4 <= width; x += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + int64_t(x) * 4));
        const __m128i l = combine(previous, c);
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + int64_t(x) * 4));
        const __m128i ul =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + int64_t(x - 1) * 4));
        const __m128i lo = pair(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(l, zero),
                                _mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(ul, zero));
        const __m128i hi = pair(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(l, zero),
                                _mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(ul, zero));
        __m128i o = _mm_packus_epi16(lo, hi);
        if constexpr (Opaque)
            o = _mm_or_si128(o, opaqueAlpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + int64_t(x) * 4), o);
        previous = c;
    }
    prev = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(previous, 12)));
    return x;
}

} // namespace qc::pixel::kernels::subpixel
