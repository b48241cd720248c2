#include "pixel/compositor/RowBuilder.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

namespace qc::pixel::layer {

RowTaps ComputeTaps(uint32_t B, uint32_t F, uint32_t v, uint32_t u) {
    RowTaps t;
    t.B = B;
    t.F = F;
    t.nB = 0x8000 - B;
    t.nF = 0x8000 - F;
    t.Tc = (t.nB * t.nF) >> 15;
    t.Tl = (B * t.nF) >> 15;
    t.Tu = (t.nB * F) >> 15;
    t.Td = (B * F) >> 15;
    t.Kc = (t.Tc * 255) >> 15;
    t.Kr = (t.Tl * 255) >> 15;
    t.Kb = (std::min(F, t.nB) * 255) >> 15;
    t.Kd = (std::min(F, B) * 255) >> 15;
    t.Kf = t.nB >> 7;
    t.Kn = (t.nB * 255) >> 15;
    t.u = u;
    t.v = v;
    t.byteTaps = ((t.Tc | t.Tl | t.Tu | t.Td) & 255) == 0 && t.Tc < 0x8000;
    return t;
}

namespace {

constexpr uint32_t kRound = 0x4000;

inline uint8_t ScaleAlpha(uint32_t a, uint32_t k) {
    return uint8_t((a * k) >> 8);
}

// Per byte: own/left/upper/upper-left taps; `bytes` is 4 (all) or 3 (colour only).
inline void Four(const uint8_t* c, const uint8_t* cl, const uint8_t* up, const uint8_t* ul,
                 uint8_t* out, const RowTaps& t, uint32_t round, int bytes) {
    for (int b = 0; b < bytes; ++b)
        out[b] = uint8_t((t.Tc * c[b] + t.Tl * cl[b] + t.Tu * up[b] + t.Td * ul[b] + round) >> 15);
}
inline void Hor(const uint8_t* c, const uint8_t* cl, uint8_t* out, const RowTaps& t, uint32_t round,
                int bytes) {
    for (int b = 0; b < bytes; ++b)
        out[b] = uint8_t((t.nB * c[b] + t.B * cl[b] + round) >> 15);
}
inline void Ver(const uint8_t* c, const uint8_t* up, uint8_t* out, const RowTaps& t, uint32_t round,
                int bytes) {
    for (int b = 0; b < bytes; ++b)
        out[b] = uint8_t((t.nF * c[b] + t.F * up[b] + round) >> 15);
}

// The column left of pixel 0: read only when it carries weight.
inline const uint8_t* LeftOf(const uint8_t* row, bool clipLeft, const RowTaps& t) {
    return (clipLeft && t.B != 0) ? row - 4 : row;
}

// One row of either source kind; Opaque selects the colour-only, truncating singles.
template <bool Opaque>
void BuildRow(const RowShape& s, const RowTaps& t, RowRole role, const uint8_t* cur,
              const uint8_t* up, uint8_t* buf, FirstColumnByte firstByte, GroupBuilder groups) {
    constexpr uint32_t round = Opaque ? 0 : kRound;
    constexpr int bytes = Opaque ? 3 : 4;
    const uint32_t W = s.W;
    // Writes the alpha of a single: scaled source alpha, or the bare coverage byte.
    auto alpha = [&](uint8_t* px, uint32_t k) {
        px[3] = Opaque ? uint8_t(k) : ScaleAlpha(px[3], k);
    };
    // A partly covered pixel whose share the weights carry keeps the source's alpha (255 for an
    // opaque source; an interpolated alpha as built).
    const bool inWeights = s.shareInWeights;
    auto own = [&](uint8_t* px) {
        if (Opaque)
            px[3] = 255;
    };
    auto copyColour = [&](const uint8_t* from, uint8_t* px) {
        std::memcpy(px, from, 4);
        if (Opaque)
            px[3] = 255;
    };
    const bool withUpper = role == RowRole::FirstSkipped || role == RowRole::Middle;
    uint32_t i = 0;
    if (!s.sliver && W > 0) {
        uint8_t* p0 = buf;
        const uint8_t* cl = LeftOf(cur, s.clipLeft, t);
        if (withUpper) {
            const uint8_t* ul = LeftOf(up, s.clipLeft, t);
            uint32_t from = 1;
            const bool ends = s.endsOnly && role == RowRole::Middle;
            if (role == RowRole::Middle && groups && W >= 4) {
                const uint32_t g = W / 4;
                const bool dupFirst = !s.clipLeft || t.B == 0;
                if (ends) {
                    // The group formula (all four bytes, rounded) where the groups would reach.
                    Four(cur, dupFirst ? cur : cur - 4, up, dupFirst ? up : up - 4, buf, t, kRound,
                         4);
                    const uint32_t k = s.lastHanded;
                    if (k >= 1 && k < 4 * g)
                        Four(cur + 4 * k, cur + 4 * k - 4, up + 4 * k, up + 4 * k - 4, buf + 4 * k,
                             t, kRound, 4);
                } else {
                    groups(cur, up, buf, g, dupFirst, t);
                }
                from = 4 * g;
            } else if (s.clipLeft) {
                Four(cur, cl, up, ul, p0, t, round, bytes);
                if (Opaque)
                    p0[3] = 255;
            }
            if (!s.clipLeft) {
                // The left edge column: the two source rows the target row straddles, blended
                // as in every other pixel of the row (a copy of the current row alone put the
                // picture a fraction of a row out of place there), its alpha scaled by the
                // column's covered share, in the first row below skipped rows as in the rows
                // after it.
                Ver(cur, up, p0, t, round, bytes);
                if (inWeights) {
                    own(p0);
                } else if (Opaque) {
                    p0[3] = uint8_t(t.Kn);
                } else if (firstByte != FirstColumnByte::Keep) {
                    const bool wide = firstByte == FirstColumnByte::Wide && W >= 4;
                    p0[3] = ScaleAlpha(p0[3], wide ? t.Kf : t.Kn);
                }
            }
            auto inner = [&](uint32_t k) {
                uint8_t* px = buf + 4 * k;
                Four(cur + 4 * k, cur + 4 * k - 4, up + 4 * k, up + 4 * k - 4, px, t, round, bytes);
                if (Opaque)
                    px[3] = 255;
            };
            if (ends) {
                if (s.lastHanded >= from && s.lastHanded < W)
                    inner(s.lastHanded);
            } else {
                for (i = from; i < W; ++i)
                    inner(i);
            }
        } else {
            const uint32_t k = role == RowRole::First ? 255 - t.u : t.u;
            if (s.clipLeft) {
                Hor(cur, cl, p0, t, round, bytes);
                if (inWeights)
                    own(p0);
                else
                    alpha(p0, k);
            } else if (inWeights) {
                copyColour(cur, p0);
            } else {
                copyColour(cur, p0);
                if (Opaque)
                    p0[3] = uint8_t(role == RowRole::First ? t.Kc : t.Kb);
                else
                    p0[3] = ScaleAlpha(cur[3], role == RowRole::First ? t.Kc : t.Kb);
            }
            for (i = 1; i < W; ++i) {
                uint8_t* px = buf + 4 * i;
                Hor(cur + 4 * i, cur + 4 * i - 4, px, t, round, bytes);
                if (inWeights)
                    own(px);
                else
                    alpha(px, k);
            }
        }
    }
    if (!s.rightPixel)
        return;
    // The right fringe of the last visible column.
    const uint32_t last = W - 1;
    uint8_t* pr = buf + 4 * W;
    const uint8_t* c = cur + 4 * last;
    if (withUpper) {
        Ver(c, up + 4 * last, pr, t, round, bytes);
        if (inWeights)
            own(pr);
        else if (Opaque)
            pr[3] = uint8_t(t.v);
        else
            pr[3] = ScaleAlpha(pr[3], t.v);
    } else {
        copyColour(c, pr);
        const uint32_t k = role == RowRole::First ? t.Kr : t.Kd;
        if (!inWeights)
            pr[3] = Opaque ? uint8_t(k) : ScaleAlpha(c[3], k);
    }
}

} // namespace

void BuildGroupsScalar(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                       bool dupFirst, const RowTaps& t) {
    for (uint32_t i = 0; i < 4 * groups; ++i) {
        const uint32_t l = (i == 0 && dupFirst) ? 0 : i - 1;
        Four(cur + 4 * i, cur + 4 * int32_t(l), up + 4 * i, up + 4 * int32_t(l), out + 4 * i, t,
             kRound, 4);
    }
}

namespace {

// Taps of multiples of 256 on SSE2: weights divided by 256, whose sums stay below 2^15, so every
// product and sum fits a 16-bit word. Bytes widen to words two pixels a register; each pixel's
// left and upper-left products are formed once and moved one pixel on for its right neighbour.
void ByteGroupsSse2(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                    bool dupFirst, const RowTaps& t) {
    const __m128i wc = _mm_set1_epi16(int16_t(t.Tc >> 8)), wu = _mm_set1_epi16(int16_t(t.Tu >> 8));
    const __m128i wl = _mm_set1_epi16(int16_t(t.Tl >> 8)), wd = _mm_set1_epi16(int16_t(t.Td >> 8));
    const __m128i round = _mm_set1_epi16(0x40);
    const __m128i zero = _mm_setzero_si128();
    // Left products of the pixel left of pixel 0 (pixel 0 itself when dupFirst) in the high half.
    const uint8_t* c0 = dupFirst ? cur : cur - 4;
    const uint8_t* u0 = dupFirst ? up : up - 4;
    int32_t cv, uv;
    std::memcpy(&cv, c0, 4);
    std::memcpy(&uv, u0, 4);
    const __m128i cPrev = _mm_unpacklo_epi8(_mm_cvtsi32_si128(cv), zero);
    const __m128i uPrev = _mm_unpacklo_epi8(_mm_cvtsi32_si128(uv), zero);
    // Words 4-7 of a, then words 0-3 of b.
    auto shift = [](__m128i a, __m128i b) {
        return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b), 1));
    };
    const size_t end = 16 * size_t(groups);
    if (t.Tc == t.Tu && t.Tl == t.Td) {
        // Halfway vertically: each pixel's upper taps equal its own, so the pixel and the one
        // above it are added first and take two products in place of four.
        __m128i prev = _mm_slli_si128(_mm_mullo_epi16(_mm_add_epi16(cPrev, uPrev), wl), 8);
        for (size_t i = 0; i != end; i += 16) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i));
            const __m128i vLo =
                _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(u, zero));
            const __m128i vHi =
                _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(u, zero));
            const __m128i lLo = _mm_mullo_epi16(vLo, wl), lHi = _mm_mullo_epi16(vHi, wl);
            const __m128i sLo =
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(vLo, wc), shift(prev, lLo)), round);
            const __m128i sHi =
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(vHi, wc), shift(lLo, lHi)), round);
            prev = lHi;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_packus_epi16(_mm_srli_epi16(sLo, 7), _mm_srli_epi16(sHi, 7)));
        }
        return;
    }
    __m128i prev =
        _mm_slli_si128(_mm_add_epi16(_mm_mullo_epi16(cPrev, wl), _mm_mullo_epi16(uPrev, wd)), 8);
    auto own = [&](__m128i c, __m128i u) {
        return _mm_add_epi16(_mm_mullo_epi16(c, wc), _mm_mullo_epi16(u, wu));
    };
    auto left = [&](__m128i c, __m128i u) {
        return _mm_add_epi16(_mm_mullo_epi16(c, wl), _mm_mullo_epi16(u, wd));
    };
    for (size_t i = 0; i != end; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i));
        const __m128i cLo = _mm_unpacklo_epi8(c, zero), cHi = _mm_unpackhi_epi8(c, zero);
        const __m128i uLo = _mm_unpacklo_epi8(u, zero), uHi = _mm_unpackhi_epi8(u, zero);
        const __m128i lLo = left(cLo, uLo), lHi = left(cHi, uHi);
        const __m128i sLo = _mm_add_epi16(_mm_add_epi16(own(cLo, uLo), shift(prev, lLo)), round);
        const __m128i sHi = _mm_add_epi16(_mm_add_epi16(own(cHi, uHi), shift(lLo, lHi)), round);
        prev = lHi;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(sLo, 7), _mm_srli_epi16(sHi, 7)));
    }
}

} // namespace

bool BuildHalfwayGroups(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                        bool dupFirst, const RowTaps& t) {
    const bool xOnly = t.Tc == 0x4000 && t.Tl == 0x4000; // Tu = Td = 0
    const bool yOnly = t.Tc == 0x4000 && t.Tu == 0x4000; // Tl = Td = 0
    if (!xOnly && !yOnly)
        return false;
    auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    size_t i = 0;
    const size_t end = 16 * size_t(groups);
    if (xOnly && dupFirst && groups > 0) {
        // Pixel 0 stands in for its own left neighbour.
        const __m128i c = load(cur);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_avg_epu8(c, _mm_shuffle_epi32(c, 0x90)));
        i = 16;
    }
    const uint8_t* other = xOnly ? cur - 4 : up;
    for (; i != end; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_avg_epu8(load(cur + i), load(other + i)));
    return true;
}

bool TwoTapsOf(const RowTaps& t, TwoTaps& out) {
    if (t.Tu == 0 && t.Td == 0 && t.Tc + t.Tl == 0x8000 && t.Tl < 0x8000) {
        out = TwoTaps{int16_t(t.Tl), true};
        return true;
    }
    if (t.Tl == 0 && t.Td == 0 && t.Tc + t.Tu == 0x8000 && t.Tu < 0x8000) {
        out = TwoTaps{int16_t(t.Tu), false};
        return true;
    }
    return false;
}

namespace {

// Two taps on SSE2: ((o - c) w + 0x4000) >> 15 as (q + 1) >> 1 with q = floor((o - c) w / 2^14),
// the high product of 4 (o - c) and w.
void TwoTapGroupsSse2(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                      bool dupFirst, TwoTaps two) {
    const __m128i w = _mm_set1_epi16(two.w), one = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    auto half = [&](__m128i c, __m128i o) {
        const __m128i q = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(o, c), 2), w);
        return _mm_add_epi16(c, _mm_srai_epi16(_mm_add_epi16(q, one), 1));
    };
    auto group = [&](size_t i, __m128i o) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
        const __m128i lo = half(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(o, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(o, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    };
    const uint8_t* other = two.left ? cur - 4 : up;
    auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    size_t i = 0;
    const size_t end = 16 * size_t(groups);
    if (two.left && dupFirst && groups > 0) {
        // Pixel 0 stands in for its own left neighbour.
        group(0, _mm_shuffle_epi32(load(cur), 0x90));
        i = 16;
    }
    for (; i != end; i += 16)
        group(i, load(other + i));
}

} // namespace

void BuildGroupsSse2(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                     bool dupFirst, const RowTaps& t) {
    if (BuildHalfwayGroups(cur, up, out, groups, dupFirst, t))
        return;
    if (TwoTaps two; TwoTapsOf(t, two)) {
        TwoTapGroupsSse2(cur, up, out, groups, dupFirst, two);
        return;
    }
    if (t.byteTaps) {
        ByteGroupsSse2(cur, up, out, groups, dupFirst, t);
        return;
    }
    // Each pixel is widened once, its four bytes paired with the byte above: 16-bit words
    // (c, u) per byte, one register a pixel. Its own and upper taps take one multiply-add, its
    // left and upper-left taps another, whose sums the next pixel adds to its own. The sums s
    // (below 2^23, the taps adding up to at most 2^15) round as ((s >> 14) + 1) >> 1, which is
    // (s + 0x4000) >> 15; the last step is a word average with 0 after packing.
    const __m128i wOwn = _mm_set1_epi32(int32_t(t.Tc | (t.Tu << 16)));
    const __m128i wLeft = _mm_set1_epi32(int32_t(t.Tl | (t.Td << 16)));
    const __m128i zero = _mm_setzero_si128();
    if (groups == 0)
        return;
    auto pairOf = [&](const uint8_t* c, const uint8_t* u) {
        int32_t cv, uv;
        std::memcpy(&cv, c, 4);
        std::memcpy(&uv, u, 4);
        return _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(cv), _mm_cvtsi32_si128(uv)),
                                 zero);
    };
    // Pixel 0 stands in for its own left neighbour.
    __m128i left = _mm_madd_epi16(dupFirst ? pairOf(cur, up) : pairOf(cur - 4, up - 4), wLeft);
    auto group = [&](size_t i) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i));
        const __m128i lo = _mm_unpacklo_epi8(c, u), hi = _mm_unpackhi_epi8(c, u);
        const __m128i p0 = _mm_unpacklo_epi8(lo, zero), p1 = _mm_unpackhi_epi8(lo, zero);
        const __m128i p2 = _mm_unpacklo_epi8(hi, zero), p3 = _mm_unpackhi_epi8(hi, zero);
        auto pixel = [&](__m128i p, __m128i leftSums) {
            return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(p, wOwn), leftSums), 14);
        };
        const __m128i l0 = _mm_madd_epi16(p0, wLeft), l1 = _mm_madd_epi16(p1, wLeft);
        const __m128i l2 = _mm_madd_epi16(p2, wLeft);
        const __m128i r0 = pixel(p0, left), r1 = pixel(p1, l0);
        const __m128i r2 = pixel(p2, l1), r3 = pixel(p3, l2);
        left = _mm_madd_epi16(p3, wLeft);
        const __m128i w01 = _mm_avg_epu16(_mm_packs_epi32(r0, r1), zero);
        const __m128i w23 = _mm_avg_epu16(_mm_packs_epi32(r2, r3), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(w01, w23));
    };
    ForGroupsTwoAStep(groups, group);
}

GroupBuilder GroupBuilderFor(LoopKind kind) {
    switch (kind) {
    case LoopKind::Sse2:
        return &BuildGroupsSse2;
    case LoopKind::Ssse3:
        return &BuildGroupsSsse3;
    case LoopKind::Avx2:
        return &BuildGroupsAvx2;
    default:
        return nullptr;
    }
}

void BuildAlphaRow(const RowShape& shape, const RowTaps& taps, RowRole role, const uint8_t* cur,
                   const uint8_t* up, uint8_t* buf, FirstColumnByte firstByte,
                   GroupBuilder groups) {
    BuildRow<false>(shape, taps, role, cur, up, buf, firstByte, groups);
}

void BuildOpaqueRow(const RowShape& shape, const RowTaps& taps, RowRole role, const uint8_t* cur,
                    const uint8_t* up, uint8_t* buf, GroupBuilder groups) {
    BuildRow<true>(shape, taps, role, cur, up, buf, FirstColumnByte::Narrow, groups);
}

void CopyRow(const uint8_t* src, uint8_t* buf, uint32_t W) {
    std::memcpy(buf, src, size_t(W) * 4);
}

void CopyOpaqueRow(const uint8_t* src, uint8_t* buf, uint32_t W, bool grouped) {
    uint32_t i = 0;
    if (grouped && W >= 4) {
        const uint32_t n = W & ~3u;
        std::memcpy(buf, src, size_t(n) * 4);
        i = n;
    }
    for (; i < W; ++i) {
        std::memcpy(buf + 4 * i, src + 4 * i, 3);
        buf[4 * i + 3] = 255;
    }
}

} // namespace qc::pixel::layer
