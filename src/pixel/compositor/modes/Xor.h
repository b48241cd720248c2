#pragma once
// Xor (code 11): the source outside the target plus the target outside the source.
// g = m(sa, w), S = m(m(s, sa), w); alpha da + g - ((g * da + 127) >> 7).
//   alpha targets  edge  g = 0 untouched, else c = (d (255 - g) + S (255 - da) + 255) >> 8
//                  tail  on m(d, da): g = 0 keeps it, else (S (255 - da) + m(d, da) (255 - g) +
//                  255)
//                        >> 8; integer divide back
//                  block u = m(g, 255 - da), c = ((255 - g) m(d, da) + u s + 255) >> 8,
//                        a = g + da - ((2 g da + 255) >> 8); float divide back
//   opaque targets (1, 5) g = 0 untouched, else (m(d, 255 - g), 255 - g); blocks without the test
//   variant 3      h = sa at w = 255, else w; the same with h; blocks m(d, 255 - w), 255 - w
//   second 7       edges as variant 5, the pixels between to zero

#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::xorop {

using namespace pd;

inline uint32_t XorAlpha(uint32_t g, uint32_t da) {
    return da + g - ((g * da + 127) >> 7);
}

template <bool Weighted> struct Alpha {
    static uint32_t Wt(uint32_t w) { return Weighted ? W8(w) : 255u; }
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = Wt(wIn), da = d[3], g = M(s[3], w);
        if (g == 0)
            return;
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = (d[i] * (255 - g) + M(M(s[i], s[3]), w) * (255 - da) + 255) >> 8;
        Store(d, c, XorAlpha(g, da));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = Wt(wIn), da = d[3], g = M(s[3], w);
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = M(d[i], da);
        if (g == 0)
            return StoreDivInt(d, c, da);
        for (int i = 0; i < 3; ++i)
            c[i] = (M(M(s[i], s[3]), w) * (255 - da) + c[i] * (255 - g) + 255) >> 8;
        StoreDivInt(d, c, XorAlpha(g, da));
    }
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        using namespace lanes;
        const __m128i wv = K16(Wt(wIn));
        return BlockDivided(s, d, [&](const Half& h, __m128i& c, __m128i& a) {
            const __m128i g = Weighted ? M8(h.sa, wv) : h.sa;
            const __m128i u = M8(g, Not255(h.da));
            c = Sum2(Mul(Not255(g), M8(h.d, h.da)), Mul(u, h.s));
            // (2 g da + 255) >> 8 taken as (g da + 127) >> 7, the same for all values.
            const __m128i gda = _mm_srli_epi16(_mm_add_epi16(Mul(g, h.da), K16(127)), 7);
            a = _mm_sub_epi16(_mm_add_epi16(g, h.da), gda);
        });
    }
};

// The target faded by k: colour m(d, 255 - k), alpha 255 - k; per pixel and per block with k
// per lane.
inline void Fade(uint8_t* d, uint32_t k) {
    for (int i = 0; i < 3; ++i)
        d[i] = Out8(M(d[i], 255 - k));
    d[3] = uint8_t(255 - k);
}
// The target's alpha lane taken as 255 gives m(255, 255 - k) = 255 - k there.
template <class KF>
[[gnu::always_inline]] inline void FadeBlock(const uint8_t* s, uint8_t* d, KF k) {
    lanes::BlockStoredWhole(s, d, [&](const lanes::Half& h) {
        return lanes::M8(lanes::Alpha255(h.d), lanes::Not255(k(h)));
    });
}

template <bool Weighted> struct Opaque {
    static uint32_t Wt(uint32_t w) { return Weighted ? W8(w) : 255u; }
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t g = M(s[3], Wt(w));
        if (g != 0)
            Fade(d, g);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        // m(sa, 255) = sa.
        FadeBlock(s, d, [wv = lanes::K16(Wt(w))](const lanes::Half& h) {
            return Weighted ? lanes::M8(h.sa, wv) : h.sa;
        });
    }
};

struct Opaque3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = W8(wIn), h = w == 255 ? s[3] : w;
        if (h != 0)
            Fade(d, h);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        FadeBlock(s, d, [wv = lanes::K16(W8(w))](const lanes::Half&) { return wv; });
    }
};

struct EdgeRule7 {
    static void Edge(const uint8_t* s, uint8_t* d) { Opaque<false>::Edge(s, d, 255); }
};

inline constexpr RowOp kVector02 = &RowBlocks<Alpha<true>>;
inline constexpr RowOp kScalar0 = &RowNarrow<Alpha<true>>;
inline constexpr RowOp kVector46 = &RowBlocks<Alpha<false>>;
inline constexpr RowOp kScalar4 = &RowNarrow<Alpha<false>>;
inline constexpr RowOp kVector1 = &RowBlocks<Opaque<true>>;
inline constexpr RowOp kScalar1 = &RowNarrow<Opaque<true>>;
inline constexpr RowOp kVector57 = &RowBlocks<Opaque<false>>;
inline constexpr RowOp kScalar5 = &RowNarrow<Opaque<false>>;
inline constexpr RowOp kVector3 = &RowBlocks<Opaque3>;
inline constexpr RowOp kSecond7 = &RowBlocks<EdgesThenZero<EdgeRule7>>;

inline constexpr LayerOps kOps[8] = {
    {kVector02, kScalar0, nullptr, nullptr}, {kVector1, kScalar1, nullptr, nullptr},
    {kVector02, nullptr, nullptr, nullptr},  {kVector3, nullptr, nullptr, nullptr},
    {kVector46, kScalar4, nullptr, nullptr}, {kVector57, kScalar5, nullptr, nullptr},
    {kVector46, nullptr, nullptr, nullptr},  {kVector57, nullptr, kSecond7, nullptr},
};
inline constexpr LayerOps kScalarOps = {kScalar0, kScalar0, kScalar0, nullptr};

} // namespace qc::pixel::layer::xorop
