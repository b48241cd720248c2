/*
 * Converts luma and half-size chroma planes to B, G, R, A bytes in fixed point with six fraction
 * bits. Each row runs in blocks of eight pixels through SSE2, and the up to seven pixels left over
 * take a scalar path that does the same arithmetic. The row loop forms the chroma products and
 * hands them to the block routine, which adds the luma, shifts and packs.
 */
#include "pixel/core/Yv12ToBgra.h"

#include <emmintrin.h>
#include <mmintrin.h>

#include <algorithm>

namespace qc::pixel {

namespace {

// Keeps the low 16 bits, as _mm_mullo_epi16 does. For byte samples the products stay in range
// anyway, the largest being (255 - 16) * 74 = 17686.
inline int16_t Wrap16(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}
// Matches the saturating vector adds. Y 255 with U 255 gives 17686 + 16383 = 34069, held at 32767
// and later clamped to 255; a wrapped sum would be negative and end as 0.
inline int16_t Sat16(int32_t v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}
inline uint8_t Sat8(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// One pixel with the same lane arithmetic as the vector body.
inline void ConvertPixel(uint8_t* out, int32_t Y, int32_t U, int32_t V) {
    const int16_t u = Wrap16(U - 128), v = Wrap16(V - 128);
    const int16_t yy = Wrap16((Y - 16) * 74);
    const int16_t ub = Wrap16(129 * u), ug = Wrap16(25 * u), vg = Wrap16(52 * v),
                  vr = Wrap16(102 * v);
    const int16_t b = Sat16(yy + ub);
    const int16_t g = Sat16(yy - Sat16(ug + vg));
    const int16_t r = Sat16(yy + vr);
    out[0] = Sat8(b >> 6);
    out[1] = Sat8(g >> 6);
    out[2] = Sat8(r >> 6);
    out[3] = 255;
}

// Eight pixels of one row; the chroma terms are given per pixel (each sample doubled).
inline void ConvertEight(uint8_t* out, const uint8_t* yRow, __m128i ub, __m128i g2, __m128i vr) {
    const __m128i zero = _mm_setzero_si128();
    __m128i yy = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(yRow)), zero);
    yy = _mm_mullo_epi16(_mm_sub_epi16(yy, _mm_set1_epi16(16)), _mm_set1_epi16(74));
    const __m128i b = _mm_srai_epi16(_mm_adds_epi16(yy, ub), 6);
    const __m128i g = _mm_srai_epi16(_mm_subs_epi16(yy, g2), 6);
    const __m128i r = _mm_srai_epi16(_mm_adds_epi16(yy, vr), 6);
    const __m128i b8 = _mm_packus_epi16(b, b), g8 = _mm_packus_epi16(g, g),
                  r8 = _mm_packus_epi16(r, r);
    const __m128i a8 = _mm_set1_epi8(static_cast<char>(0xFF));
    // Interleaving bytes and then byte pairs puts b, g, r, a together for each pixel; the low half
    // holds pixels 0 to 3, the high half 4 to 7.
    const __m128i bg = _mm_unpacklo_epi8(b8, g8), ra = _mm_unpacklo_epi8(r8, a8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(bg, ra));
}

} // namespace

void ConvertYv12ToBgraMmx(uint8_t* dst, int32_t dstStride, const uint8_t* y, const uint8_t* u,
                          const uint8_t* v, int32_t yStride, int32_t uvStride, int32_t width,
                          int32_t height, int32_t flip) {
    if (!dst || !y || !u || !v || width <= 0 || height <= 0)
        return;
    const int64_t step = flip ? -static_cast<int64_t>(dstStride) : dstStride;
    uint8_t* out0 = flip ? dst + static_cast<int64_t>(height - 1) * dstStride : dst;
    // Width 19 gives a body of 16 and a tail of 3. A block loads exactly eight luma and four
    // chroma bytes, so it reads nothing beyond its own pixels.
    const int32_t body = width / 8 * 8;
    const __m128i zero = _mm_setzero_si128();
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* yRow = y + static_cast<int64_t>(row) * yStride;
        // Two picture rows share one chroma row; with height 3, row 2 uses chroma row 1 alone.
        const uint8_t* uRow = u + static_cast<int64_t>(row / 2) * uvStride;
        const uint8_t* vRow = v + static_cast<int64_t>(row / 2) * uvStride;
        uint8_t* out = out0 + row * step;
        for (int32_t x = 0; x < body; x += 8) {
            int32_t u4, v4;
            __builtin_memcpy(&u4, uRow + x / 2, 4);
            __builtin_memcpy(&v4, vRow + x / 2, 4);
            __m128i uu = _mm_unpacklo_epi8(_mm_cvtsi32_si128(u4), zero);
            __m128i vv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(v4), zero);
            uu = _mm_sub_epi16(uu, _mm_set1_epi16(128));
            vv = _mm_sub_epi16(vv, _mm_set1_epi16(128));
            uu = _mm_unpacklo_epi16(uu, uu); // each sample for its two pixels
            vv = _mm_unpacklo_epi16(vv, vv);
            const __m128i ub = _mm_mullo_epi16(uu, _mm_set1_epi16(129));
            const __m128i g2 = _mm_adds_epi16(_mm_mullo_epi16(uu, _mm_set1_epi16(25)),
                                              _mm_mullo_epi16(vv, _mm_set1_epi16(52)));
            const __m128i vr = _mm_mullo_epi16(vv, _mm_set1_epi16(102));
            ConvertEight(out + x * 4, yRow + x, ub, g2, vr);
        }
        for (int32_t x = body; x < width; ++x)
            ConvertPixel(out + x * 4, yRow[x], uRow[x / 2], vRow[x / 2]);
    }
}

void EmptyMmxState() {
    _mm_empty();
}

} // namespace qc::pixel
