#include "platform/ipp/IppColor.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ipp/HlsPixel.h"
#include "platform/ipp/IppColorPaths.h"
#include "platform/ipp/SimdPath.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/ipp/IppCheck.h"

namespace qc::ipp {

using detail::CheckImage;
using detail::FirstError;
using detail::HlsPath;
using detail::Row;

namespace {

using pixel::FromHLS;
using pixel::HueChannel;
using pixel::HueDegrees;
using pixel::Round8;
using pixel::ToHLS;

// Saturation and hue of ToHLS depend only on (max - min, max + min) and on which channel is the
// largest and the difference of the other two: tables filled by ToHLS's own arithmetic give the
// same bytes without a division per pixel. Saturation divides by the nearer of max + min and
// 510 - (max + min), so that is all its table needs; the hue tables hold only differences within
// d (row d starts at d * d), 260 kB in all.
struct HlsTables {
    static constexpr int kHues = 256 * 256;
    uint8_t sat[256 * 256]; // [d][min(max + min, 510 - max - min)]
    uint8_t hue[3 * kHues]; // [largest R, G, B][d * d + d + difference]
    HlsTables() {
        std::memset(sat, 0, sizeof sat);
        std::memset(hue, 0, sizeof hue);
        for (int d = 1; d < 256; ++d) {
            for (int m = d; m <= 255; ++m)
                sat[d * 256 + m] = Round8(255.0 * d / m);
            const double dd = d;
            for (int n = -d; n <= d; ++n) {
                const double base[3] = {0.0, 120.0, 240.0};
                for (int c = 0; c < 3; ++c) {
                    double h = c == 0 ? 60.0 * n / dd : base[c] + 60.0 * n / dd;
                    if (h < 0)
                        h += 360.0;
                    hue[c * kHues + d * d + d + n] = Round8(h * 255.0 / 360.0);
                }
            }
        }
    }
    static const HlsTables& Get() {
        static const auto* tables = new HlsTables;
        return *tables;
    }
};

#if defined(__x86_64__)
// The low bytes of two vectors of eight 32-bit lanes, stored as eight bytes each.
__attribute__((target("avx2"))) inline void StorePlanes8(__m256i v0, __m256i v1, uint8_t* p0,
                                                         uint8_t* p1) {
    // Per half: v0 0-3, v1 0-3, then zeros.
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(v0, v1), _mm256_setzero_si256());
    const __m128i planes = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p0), planes);
    _mm_storeh_pd(reinterpret_cast<double*>(p1), _mm_castsi128_pd(planes));
}

// Eight B, G, R, A pixels as 32-bit lanes: the channels, their largest, the difference and the sum
// of the largest and smallest, and the lightness, for both HLS rows below.
struct Channels8 {
    __m256i r, g, b, alpha, mx, d, sum, light;
};
__attribute__((target("avx2"), always_inline)) inline Channels8 SplitChannels8(const uint8_t* s) {
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    Channels8 c;
    c.b = _mm256_and_si256(px, lowByte);
    c.g = _mm256_and_si256(_mm256_srli_epi32(px, 8), lowByte);
    c.r = _mm256_and_si256(_mm256_srli_epi32(px, 16), lowByte);
    c.alpha = _mm256_srli_epi32(px, 24);
    c.mx = _mm256_max_epi32(c.r, _mm256_max_epi32(c.g, c.b));
    const __m256i mn = _mm256_min_epi32(c.r, _mm256_min_epi32(c.g, c.b));
    c.d = _mm256_sub_epi32(c.mx, mn);
    c.sum = _mm256_add_epi32(c.mx, mn);
    c.light = _mm256_srli_epi32(_mm256_add_epi32(c.sum, _mm256_set1_epi32(1)), 1);
    return c;
}

// The table row eight pixels at a time: lightness, alpha and the table offsets in vectors, the
// same entries as the plain loop read one by one (faster than gathers).
__attribute__((target("avx2"))) int32_t ToHLSRowAvx2(const HlsTables& t, const uint8_t* s,
                                                     int32_t width, uint8_t* h, uint8_t* l,
                                                     uint8_t* sat, uint8_t* a) {
    int32_t x = 0;
    // Where the G and B hue tables start.
    const __m256i hueG = _mm256_set1_epi32(HlsTables::kHues);
    const __m256i hueB = _mm256_set1_epi32(2 * HlsTables::kHues);
    const __m256i k510 = _mm256_set1_epi32(510);
    for (; x + 8 <= width; x += 8) {
        const Channels8 c = SplitChannels8(s + int64_t(x) * 4);
        const __m256i &r = c.r, &g = c.g, &b = c.b, &alpha = c.alpha, &mx = c.mx, &d = c.d,
                      &sum = c.sum, &light = c.light;
        const __m256i isR = _mm256_cmpeq_epi32(mx, r);
        const __m256i isG = _mm256_andnot_si256(isR, _mm256_cmpeq_epi32(mx, g));
        // The difference and the hue table of the largest channel (R, else G, else B).
        __m256i n = _mm256_blendv_epi8(_mm256_sub_epi32(r, g), _mm256_sub_epi32(b, r), isG);
        n = _mm256_blendv_epi8(n, _mm256_sub_epi32(g, b), isR);
        const __m256i table = _mm256_andnot_si256(isR, _mm256_blendv_epi8(hueB, hueG, isG));
        const __m256i nearer = _mm256_min_epi32(sum, _mm256_sub_epi32(k510, sum));
        // d * d + d in 16-bit lanes: below 65536, and the upper halves are 0.
        const __m256i row = _mm256_add_epi32(_mm256_mullo_epi16(d, d), d);
        alignas(32) int32_t satAt[8], hueAt[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(satAt),
                           _mm256_add_epi32(_mm256_slli_epi32(d, 8), nearer));
        _mm256_store_si256(reinterpret_cast<__m256i*>(hueAt),
                           _mm256_add_epi32(_mm256_add_epi32(table, row), n));
        for (int i = 0; i < 8; ++i)
            h[x + i] = t.hue[hueAt[i]], sat[x + i] = t.sat[satAt[i]];
        StorePlanes8(light, alpha, l + x, a + x);
    }
    return x;
}
#endif

#if defined(__x86_64__)
// GCC 12's AVX-512 intrinsics pass _mm512_undefined_* values (self-initialised on purpose) to the
// builtins, which -Wmaybe-uninitialized reports wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define QC_AVX512 __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq")))

// Round8 of eight values, each lane as the scalar form gives it.
QC_AVX512 inline __m256i Round8x8(__m512d v) {
    const __m512d whole = _mm512_roundscale_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __mmask8 up =
        _mm512_cmp_pd_mask(_mm512_sub_pd(v, whole), _mm512_set1_pd(0.5), _CMP_GE_OQ);
    __m512d r = _mm512_add_pd(whole, _mm512_maskz_mov_pd(up, _mm512_set1_pd(1.0)));
    r = _mm512_mask_mov_pd(r, _mm512_cmp_pd_mask(v, _mm512_set1_pd(255), _CMP_GE_OQ),
                           _mm512_set1_pd(255));
    r = _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_GT_OQ), r); // NaN, <= 0
    return _mm512_cvttpd_epi32(r);
}

// The low bytes of eight 32-bit lanes, stored as eight bytes.
QC_AVX512 inline void StoreLowBytes8(uint8_t* to, __m256i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm256_cvtepi32_epi8(v));
}

// ToHLS of eight B, G, R, A pixels at a time, from its own arithmetic (the same operations in the
// same order on each lane), with what the tables hold where the channels are equal: 0.
QC_AVX512 int32_t ToHLSRowAvx512(const uint8_t* s, int32_t width, uint8_t* h, uint8_t* l,
                                 uint8_t* sat, uint8_t* a) {
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const Channels8 c = SplitChannels8(s + int64_t(x) * 4);
        const __m256i &r = c.r, &g = c.g, &b = c.b, &alpha = c.alpha, &mx = c.mx, &d = c.d,
                      &sum = c.sum, &light = c.light;
        const __mmask8 isR = _mm256_cmpeq_epi32_mask(mx, r);
        const __mmask8 isG = __mmask8(~isR & _mm256_cmpeq_epi32_mask(mx, g));
        const __mmask8 isB = __mmask8(~(isR | isG));
        const __m256i n = _mm256_mask_mov_epi32(
            _mm256_mask_mov_epi32(_mm256_sub_epi32(r, g), isG, _mm256_sub_epi32(b, r)), isR,
            _mm256_sub_epi32(g, b));
        const __m512d dd = _mm512_cvtepi32_pd(d), sumd = _mm512_cvtepi32_pd(sum);
        const __mmask8 below = _mm256_cmpgt_epi32_mask(_mm256_set1_epi32(256), sum);
        const __m512d den =
            _mm512_mask_mov_pd(_mm512_sub_pd(_mm512_set1_pd(510), sumd), below, sumd);
        const __m512d satv = _mm512_div_pd(_mm512_mul_pd(_mm512_set1_pd(255.0), dd), den);
        const __m512d base = _mm512_add_pd(_mm512_maskz_mov_pd(isG, _mm512_set1_pd(120)),
                                           _mm512_maskz_mov_pd(isB, _mm512_set1_pd(240)));
        const __m512d turn =
            _mm512_div_pd(_mm512_mul_pd(_mm512_set1_pd(60.0), _mm512_cvtepi32_pd(n)), dd);
        __m512d deg = _mm512_mask_mov_pd(_mm512_add_pd(base, turn), isR, turn);
        deg = _mm512_add_pd(
            deg, _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(deg, _mm512_setzero_pd(), _CMP_LT_OQ),
                                     _mm512_set1_pd(360.0)));
        const __m512d huev =
            _mm512_div_pd(_mm512_mul_pd(deg, _mm512_set1_pd(255.0)), _mm512_set1_pd(360.0));
        const __mmask8 colour = _mm256_cmpneq_epi32_mask(d, _mm256_setzero_si256());
        StoreLowBytes8(h + x, _mm256_maskz_mov_epi32(colour, Round8x8(huev)));
        StoreLowBytes8(l + x, light);
        StoreLowBytes8(sat + x, _mm256_maskz_mov_epi32(colour, Round8x8(satv)));
        StoreLowBytes8(a + x, alpha);
    }
    return x;
}
#pragma GCC diagnostic pop
#endif

// One row of ToHLS through the tables.
void ToHLSRow(const uint8_t* s, int32_t width, uint8_t* h, uint8_t* l, uint8_t* sat, uint8_t* a,
              HlsPath path) {
    int32_t x = 0;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool avx512 =
        avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
    if (avx512 && path == HlsPath::kWidest)
        x = ToHLSRowAvx512(s, width, h, l, sat, a);
    if (avx2 && path != HlsPath::kPlain)
        x += ToHLSRowAvx2(HlsTables::Get(), s + int64_t(x) * 4, width - x, h + x, l + x, sat + x,
                          a + x);
#else
    (void)path;
#endif
    if (x == width)
        return;
    const HlsTables& t = HlsTables::Get();
    for (s += int64_t(x) * 4; x < width; ++x, s += 4) {
        const int b = s[0], g = s[1], r = s[2];
        const uint8_t alpha = s[3];
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
        const int d = mx - mn, sum = mx + mn;
        l[x] = uint8_t((sum + 1) >> 1);
        sat[x] = t.sat[d * 256 + std::min(sum, 510 - sum)];
        // Selected without branches: random colours would mispredict them.
        const bool isR = mx == r, isG = !isR && mx == g;
        const int c = isR ? 0 : isG ? 1 : 2;
        const int n = isR ? g - b : isG ? b - r : r - g;
        h[x] = t.hue[c * HlsTables::kHues + d * d + d + n];
        a[x] = alpha;
    }
}

inline uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// FromHLS by parts: lightness and saturation as FromHLS divides them, and for every hue byte the
// hue each channel reads with the part of HueChannel it falls in. Of the three channels one is on
// a slope and the others are flat (m2 or m1), except where rounding at the sector ends gives
// another count: those hues go through FromHLS itself.
struct HlsInverseTables {
    enum Part : uint8_t { kSlope = 0, kHigh = 1, kLow = 2 };
    double L[256], S[256];
    double slopeHue[256]; // the hue (or 240 - hue) the slope channel multiplies by
    uint8_t part[256][3]; // R, G, B
    bool oneSlope[256];
    // For each hue, the byte of a pixel's part bytes (slope, high, low, alpha) each of B, G, R, A
    // takes; the top bit set where the hue has not one slope.
    uint32_t order[256];
    HlsInverseTables() {
        for (int i = 0; i < 256; ++i) {
            L[i] = i / 255.0;
            S[i] = i / 255.0;
        }
        const double offsets[3] = {120, 0, -120};
        for (int h = 0; h < 256; ++h) {
            const double H = h * 360.0 / 255.0;
            int slopes = 0;
            slopeHue[h] = 0;
            for (int c = 0; c < 3; ++c) {
                double hue = H + offsets[c];
                if (hue < 0)
                    hue += 360;
                if (hue >= 360)
                    hue -= 360;
                if (hue < 60) {
                    part[h][c] = kSlope;
                    slopeHue[h] = hue;
                    ++slopes;
                } else if (hue < 180) {
                    part[h][c] = kHigh;
                } else if (hue < 240) {
                    part[h][c] = kSlope;
                    slopeHue[h] = 240 - hue;
                    ++slopes;
                } else {
                    part[h][c] = kLow;
                }
            }
            oneSlope[h] = slopes == 1;
            order[h] = uint32_t(part[h][2]) | uint32_t(part[h][1]) << 8 |
                       uint32_t(part[h][0]) << 16 | 3u << 24 | (oneSlope[h] ? 0u : 1u << 31);
        }
    }
    static const HlsInverseTables& Get() {
        static const auto* tables = new HlsInverseTables;
        return *tables;
    }
};

// One row of FromHLS through the tables, to B, G, R, A, from pixel x on.
void FromHLSRowFrom(const HlsInverseTables& t, const uint8_t* h, const uint8_t* l,
                    const uint8_t* sat, const uint8_t* a, int32_t x, int32_t width, uint8_t* d) {
    for (d += int64_t(x) * 4; x < width; ++x, d += 4) {
        const int hx = h[x], lx = l[x], sx = sat[x];
        const uint8_t alpha = a[x];
        if (sx == 0) {
            d[0] = d[1] = d[2] = uint8_t(lx);
            d[3] = alpha;
            continue;
        }
        if (!t.oneSlope[hx]) {
            uint8_t r, g, b;
            FromHLS(hx, lx, sx, r, g, b);
            d[0] = b, d[1] = g, d[2] = r, d[3] = alpha;
            continue;
        }
        const double L = t.L[lx], S = t.S[sx];
        const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
        const double m1 = 2 * L - m2;
        // The parts' bytes, in the order of the part numbers.
        const uint8_t bytes[3] = {Round8(255 * (m1 + (m2 - m1) * t.slopeHue[hx] / 60)),
                                  Round8(255 * m2), Round8(255 * m1)};
        const uint8_t* part = t.part[hx];
        d[0] = bytes[part[2]], d[1] = bytes[part[1]], d[2] = bytes[part[0]], d[3] = alpha;
    }
}

#if defined(__x86_64__)
// The entries of a table at four byte indices.
__attribute__((target("avx2"))) inline __m256d Lookup4(const double* table, const uint8_t* at) {
    return _mm256_setr_pd(table[at[0]], table[at[1]], table[at[2]], table[at[3]]);
}

// Round8 of four values above -0.5 and below 255.5, as the scalar form gives them: there the
// truncated value, one more where what it drops is a half or more, is already in 0..255.
__attribute__((target("avx2"))) inline __m128i Round8x4(__m256d v) {
    const __m256d whole = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d up =
        _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(v, whole), _mm256_set1_pd(0.5), _CMP_GE_OQ),
                      _mm256_set1_pd(1.0));
    return _mm256_cvttpd_epi32(_mm256_add_pd(whole, up));
}

// m2, m1 and the slope of four pixels to the bytes of the slope, m2 and m1 parts: the same
// operations in the same order as the plain loop, so the same bytes. The three lie in 0..1 but for
// a rounding step (m1 just below 0 where it is 0, m2 just above 1 where it is 1).
__attribute__((target("avx2"))) inline void PartsAvx2(__m256d L, __m256d S, __m256d q,
                                                      __m128i& slopeb, __m128i& m2b, __m128i& m1b) {
    const __m256d half = _mm256_set1_pd(0.5), one = _mm256_set1_pd(1), k255 = _mm256_set1_pd(255),
                  k60 = _mm256_set1_pd(60);
    const __m256d low = _mm256_mul_pd(L, _mm256_add_pd(one, S));
    const __m256d high = _mm256_sub_pd(_mm256_add_pd(L, S), _mm256_mul_pd(L, S));
    const __m256d m2 = _mm256_blendv_pd(high, low, _mm256_cmp_pd(L, half, _CMP_LE_OQ));
    const __m256d m1 = _mm256_sub_pd(_mm256_add_pd(L, L), m2);
    const __m256d slope =
        _mm256_add_pd(m1, _mm256_div_pd(_mm256_mul_pd(_mm256_sub_pd(m2, m1), q), k60));
    slopeb = Round8x4(_mm256_mul_pd(k255, slope));
    m2b = Round8x4(_mm256_mul_pd(k255, m2));
    m1b = Round8x4(_mm256_mul_pd(k255, m1));
}

// Eight pixels at a time: each pixel's part bytes in one word, put in B, G, R, A order by its
// hue's byte order. Grey pixels need no case of their own: with no saturation m1, m2 and the slope
// are all L, whose byte is the lightness.
__attribute__((target("avx2"))) void FromHLSRowAvx2(const HlsInverseTables& t, const uint8_t* h,
                                                    const uint8_t* l, const uint8_t* sat,
                                                    const uint8_t* a, int32_t width, uint8_t* d) {
    int32_t x = 0;
    const __m256i laneBytes = _mm256_setr_epi32(0, 0x04040404, 0x08080808, 0x0C0C0C0C, 0,
                                                0x04040404, 0x08080808, 0x0C0C0C0C);
    for (; x + 8 <= width; x += 8) {
        const __m256i ai =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x)));
        __m128i slope0, m20, m10, slope1, m21, m11;
        PartsAvx2(Lookup4(t.L, l + x), Lookup4(t.S, sat + x), Lookup4(t.slopeHue, h + x), slope0,
                  m20, m10);
        PartsAvx2(Lookup4(t.L, l + x + 4), Lookup4(t.S, sat + x + 4),
                  Lookup4(t.slopeHue, h + x + 4), slope1, m21, m11);
        const __m256i slopeb = _mm256_setr_m128i(slope0, slope1);
        const __m256i m2b = _mm256_setr_m128i(m20, m21), m1b = _mm256_setr_m128i(m10, m11);
        const __m256i parts =
            _mm256_or_si256(_mm256_or_si256(slopeb, _mm256_slli_epi32(m2b, 8)),
                            _mm256_or_si256(_mm256_slli_epi32(m1b, 16), _mm256_slli_epi32(ai, 24)));
        const uint8_t* hx = h + x;
        const __m256i order = _mm256_setr_epi32(
            int(t.order[hx[0]]), int(t.order[hx[1]]), int(t.order[hx[2]]), int(t.order[hx[3]]),
            int(t.order[hx[4]]), int(t.order[hx[5]]), int(t.order[hx[6]]), int(t.order[hx[7]]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + int64_t(x) * 4),
                            _mm256_shuffle_epi8(parts, _mm256_add_epi32(order, laneBytes)));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(order)) != 0)
            for (int32_t i = x; i < x + 8; ++i)
                if (!t.oneSlope[h[i]])
                    FromHLSRowFrom(t, h, l, sat, a, i, i + 1, d);
    }
    FromHLSRowFrom(t, h, l, sat, a, x, width, d);
}
#endif

void FromHLSRow(const uint8_t* h, const uint8_t* l, const uint8_t* sat, const uint8_t* a,
                int32_t width, uint8_t* d, HlsPath path) {
    const HlsInverseTables& t = HlsInverseTables::Get();
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && path != HlsPath::kPlain) {
        FromHLSRowAvx2(t, h, l, sat, a, width, d);
        return;
    }
#else
    (void)path;
#endif
    FromHLSRowFrom(t, h, l, sat, a, 0, width, d);
}

// Four-byte pixels through a per-pixel function of B, G, R (alpha kept).
template <class F>
Status ForPixelsAC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                    F&& f) {
    if (Status s = FirstError({CheckImage(src, srcStep, roi, 4), CheckImage(dst, dstStep, roi, 4)}))
        return s;
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* s = Row(src, srcStep, y);
        uint8_t* d = Row(dst, dstStep, y);
        for (int32_t x = 0; x < roi.width; ++x) {
            uint8_t out[3];
            f(s + x * 4, out);
            std::memcpy(d + x * 4, out, 3);
        }
    }
    return kStsNoErr;
}

// The transfer tables round halves to even: the linear part lands exactly on a half at 1 (4.5,
// which gives 4) and at 3 (13.5, which gives 14).
inline uint8_t RoundHalfEven8(double v) {
    return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

struct GammaTables {
    uint8_t forward[256], inverse[256];
    GammaTables() {
        for (int i = 0; i < 256; ++i) {
            const double x = i / 255.0;
            forward[i] =
                RoundHalfEven8(255 * (x < 0.018 ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099));
            inverse[i] = RoundHalfEven8(
                255 * (x < 0.0812 ? x / 4.5 : std::pow((x + 0.099) / 1.099, 1 / 0.45)));
        }
    }
};
const GammaTables& Gamma() {
    static const GammaTables tables;
    return tables;
}

Status ApplyGamma(uint8_t* srcDst, int32_t step, Size roi, const uint8_t* table) {
    return ForPixelsAC4(srcDst, step, srcDst, step, roi, [table](const uint8_t* s, uint8_t* o) {
        for (int c = 0; c < 3; ++c)
            o[c] = table[s[c]];
    });
}

// The row routine the table of fastest paths takes for the HLS conversions here.
HlsPath ChosenHlsPath() {
    switch (KernelSimdPath(SimdKernel::kHls)) {
    case SimdPath::kAvx512:
        return HlsPath::kWidest;
    case SimdPath::kAvx2:
        return HlsPath::kAvx2;
    default:
        return HlsPath::kPlain;
    }
}

} // namespace

Status detail::BGRToHLS_AC4P4(const uint8_t* src, int32_t srcStep, uint8_t* const planes[4],
                              int32_t planeStep, Size roi, HlsPath path) {
    if (!planes || !planes[0] || !planes[1] || !planes[2] || !planes[3])
        return kStsNullPtrErr;
    if (Status s = FirstError(
            {CheckImage(src, srcStep, roi, 4), CheckImage(planes[0], planeStep, roi, 1)}))
        return s;
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* s = Row(src, srcStep, y);
        uint8_t* h = Row(planes[0], planeStep, y);
        uint8_t* l = Row(planes[1], planeStep, y);
        uint8_t* sat = Row(planes[2], planeStep, y);
        uint8_t* a = Row(planes[3], planeStep, y);
        ToHLSRow(s, roi.width, h, l, sat, a, path);
    }
    return kStsNoErr;
}

Status detail::HLSToBGR_P4AC4(const uint8_t* const planes[4], int32_t planeStep, uint8_t* dst,
                              int32_t dstStep, Size roi, HlsPath path) {
    if (!planes || !planes[0] || !planes[1] || !planes[2] || !planes[3])
        return kStsNullPtrErr;
    if (Status s = FirstError(
            {CheckImage(planes[0], planeStep, roi, 1), CheckImage(dst, dstStep, roi, 4)}))
        return s;
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* h = Row(planes[0], planeStep, y);
        const uint8_t* l = Row(planes[1], planeStep, y);
        const uint8_t* sat = Row(planes[2], planeStep, y);
        const uint8_t* a = Row(planes[3], planeStep, y);
        FromHLSRow(h, l, sat, a, roi.width, Row(dst, dstStep, y), path);
    }
    return kStsNoErr;
}

Status BGRToHLS_AC4P4(const uint8_t* src, int32_t srcStep, uint8_t* const planes[4],
                      int32_t planeStep, Size roi) {
    return detail::BGRToHLS_AC4P4(src, srcStep, planes, planeStep, roi, ChosenHlsPath());
}

Status HLSToBGR_P4AC4(const uint8_t* const planes[4], int32_t planeStep, uint8_t* dst,
                      int32_t dstStep, Size roi) {
    return detail::HLSToBGR_P4AC4(planes, planeStep, dst, dstStep, roi, ChosenHlsPath());
}

Status RGBToHLS_Pixel(const uint8_t rgb[3], uint8_t hls[3]) {
    if (!rgb || !hls)
        return kStsNullPtrErr;
    uint8_t h, l, s;
    ToHLS(rgb[0], rgb[1], rgb[2], h, l, s);
    hls[0] = h, hls[1] = l, hls[2] = s;
    return kStsNoErr;
}

Status RGBToHSV_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi) {
    return ForPixelsAC4(src, srcStep, dst, dstStep, roi, [](const uint8_t* p, uint8_t* o) {
        const int r = p[0], g = p[1], b = p[2];
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
        o[2] = static_cast<uint8_t>(mx);
        if (mx == mn) {
            o[0] = o[1] = 0;
            return;
        }
        o[1] = Round8(255.0 * (mx - mn) / mx);
        o[0] = Round8(HueDegrees(r, g, b, mx, mn) * 255.0 / 360.0);
    });
}

Status HSVToRGB_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi) {
    return ForPixelsAC4(src, srcStep, dst, dstStep, roi, [](const uint8_t* p, uint8_t* o) {
        const double H = p[0] * 360.0 / 255.0, S = p[1] / 255.0, V = p[2] / 255.0;
        if (p[1] == 0) {
            o[0] = o[1] = o[2] = p[2];
            return;
        }
        const double m1 = V * (1 - S);
        o[0] = Round8(255 * HueChannel(m1, V, H + 120));
        o[1] = Round8(255 * HueChannel(m1, V, H));
        o[2] = Round8(255 * HueChannel(m1, V, H - 120));
    });
}

Status RGBToYUV_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi) {
    return ForPixelsAC4(src, srcStep, dst, dstStep, roi, [](const uint8_t* p, uint8_t* o) {
        const double r = p[0], g = p[1], b = p[2];
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        o[0] = Round8(y);
        o[1] = Round8(0.492 * (b - y) + 128);
        o[2] = Round8(0.877 * (r - y) + 128);
    });
}

Status YUVToRGB_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi) {
    return ForPixelsAC4(src, srcStep, dst, dstStep, roi, [](const uint8_t* p, uint8_t* o) {
        const double y = p[0], u = p[1] - 128.0, v = p[2] - 128.0;
        o[0] = Round8(y + 1.140 * v);
        o[1] = Round8(y - 0.394 * u - 0.581 * v);
        o[2] = Round8(y + 2.032 * u);
    });
}

Status ColorToGray_AC4C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                         Size roi, const float coefficients[3]) {
    if (!coefficients)
        return kStsNullPtrErr;
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(coefficients[c]))
            return kStsBadArgErr;
    if (Status s = FirstError({CheckImage(src, srcStep, roi, 4), CheckImage(dst, dstStep, roi, 1)}))
        return s;
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* s = Row(src, srcStep, y);
        uint8_t* d = Row(dst, dstStep, y);
        for (int32_t x = 0; x < roi.width; ++x, s += 4)
            d[x] = Round8(double(coefficients[0]) * s[0] + double(coefficients[1]) * s[1] +
                          double(coefficients[2]) * s[2]);
    }
    return kStsNoErr;
}

Status GammaFwd_AC4(uint8_t* srcDst, int32_t step, Size roi) {
    return ApplyGamma(srcDst, step, roi, Gamma().forward);
}

Status GammaInv_AC4(uint8_t* srcDst, int32_t step, Size roi) {
    return ApplyGamma(srcDst, step, roi, Gamma().inverse);
}

Status MirrorC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                Axis axis) {
    if (axis != Axis::kHorizontal && axis != Axis::kVertical && axis != Axis::kBoth)
        return kStsBadArgErr;
    if (Status s = FirstError({CheckImage(src, srcStep, roi, 4), CheckImage(dst, dstStep, roi, 4)}))
        return s;
    detail::UseOpenCv();
    const cv::Mat in(roi.height, roi.width, CV_8UC4, const_cast<uint8_t*>(src), size_t(srcStep));
    cv::Mat out(roi.height, roi.width, CV_8UC4, dst, size_t(dstStep));
    const int code = axis == Axis::kHorizontal ? 0 : (axis == Axis::kVertical ? 1 : -1);
    if (src == dst) {
        // In place: flip from a copy made by the layer's allocator (-9 when that fails).
        AlignedBuffer copy{size_t(roi.width) * 4 * roi.height};
        if (!copy)
            return kStsMemAllocErr;
        cv::Mat saved(roi.height, roi.width, CV_8UC4, copy.get());
        in.copyTo(saved);
        cv::flip(saved, out, code);
    } else {
        cv::flip(in, out, code);
    }
    return kStsNoErr;
}

} // namespace qc::ipp
