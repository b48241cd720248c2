#pragma once
// Destination over (code 4): the target over the source. g = m(sa, w), S = m(m(s, sa), w).
//   edge   c = d + m(S, 255 - da) on the stored channel, a = da + g - m(da, g)
//   tail   c = m(d, da) + m(S, 255 - da), a = da + g - m(g, da), integer divide back
//   block  c = m(d, da) + q(s * g * (255 - da)), a = da + m(g, 255 - da), float divide back
// Variants 0 and 2 weigh, 4 and 6 compose with w = 255; opaque targets call no operator.

#include "pixel/compositor/modes/Dst.h"
#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::dstover {

using namespace pd;

template <bool Weighted> struct Alpha {
    static uint32_t Wt(uint32_t w) { return Weighted ? W8(w) : 255u; }
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = Wt(wIn), da = d[3], g = M(s[3], w);
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = d[i] + M(M(M(s[i], s[3]), w), 255 - da);
        Store(d, c, da + g - M(da, g));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = Wt(wIn), da = d[3], g = M(s[3], w);
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = M(d[i], da) + M(M(M(s[i], s[3]), w), 255 - da);
        StoreDivInt(d, c, da + g - M(g, da));
    }
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        using namespace lanes;
        const __m128i wv = K16(Wt(wIn));
        auto g = [&](const Half& h) { return Weighted ? M8(h.sa, wv) : h.sa; };
        return BlockDivided(
            s, d, [&](const Half& h) { return _mm_add_epi16(h.da, M8(g(h), Not255(h.da))); },
            [&](const Half& h) {
                return _mm_add_epi16(M8(h.d, h.da), Q3(h.s, Mul(g(h), Not255(h.da))));
            });
    }
};

inline constexpr RowOp kVector02 = &RowBlocks<Alpha<true>>;
inline constexpr RowOp kScalar0 = &RowNarrow<Alpha<true>>;
inline constexpr RowOp kVector46 = &RowBlocks<Alpha<false>>;
inline constexpr RowOp kScalar4 = &RowNarrow<Alpha<false>>;

inline constexpr LayerOps kOps[8] = {
    {kVector02, kScalar0, nullptr, nullptr},  dst::kNoBlend,
    {kVector02, nullptr, nullptr, nullptr},   dst::kNoBlend,
    {kVector46, kScalar4, nullptr, nullptr},  dst::kNoBlend,
    {kVector46, nullptr, kVector46, nullptr}, dst::kNoBlend,
};
inline constexpr LayerOps kScalarOps = {kScalar0, kScalar0, kScalar0, nullptr};

} // namespace qc::pixel::layer::dstover
