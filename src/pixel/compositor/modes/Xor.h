#pragma once
// Xor (code 11): the source outside the target plus the target outside the source.
// g = m(sa, w), S = m(m(s, sa), w); alpha da + g - ((g * da + 127) >> 7).
//   alpha targets  edge  g = 0 untouched, else c = (d (255 - g) + S (255 - da) + 255) >> 8
//                  tail  on m(d, da): g = 0 keeps it, else (S (255 - da) + m(d, da) (255 - g) + 255)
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
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = Wt(wIn), da = d[3], g = M(s[3], w), u = M(g, 255 - da);
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = ((255 - g) * M(d[i], da) + u * s[i] + 255) >> 8;
        StoreDivRne(d, c, g + da - ((2 * g * da + 255) >> 8));
    }
};

// The target faded by k: colour m(d, 255 - k), alpha 255 - k.
inline void Fade(uint8_t* d, uint32_t k) {
    for (int i = 0; i < 3; ++i)
        d[i] = Out8(M(d[i], 255 - k));
    d[3] = uint8_t(255 - k);
}

template <bool Weighted> struct Opaque {
    static uint32_t Wt(uint32_t w) { return Weighted ? W8(w) : 255u; }
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t g = M(s[3], Wt(w));
        if (g != 0)
            Fade(d, g);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t w) { Fade(d, M(s[3], Wt(w))); }
};

struct Opaque3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = W8(wIn), h = w == 255 ? s[3] : w;
        if (h != 0)
            Fade(d, h);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    static void BlockPx(const uint8_t*, uint8_t* d, uint32_t w) { Fade(d, W8(w)); }
};

struct EdgeRule7 {
    static void Edge(const uint8_t* s, uint8_t* d) { Opaque<false>::Edge(s, d, 255); }
};

inline constexpr RowOp kVector02 = &RowVector<Quad<Alpha<true>>>;
inline constexpr RowOp kScalar0 = &RowNarrow<Quad<Alpha<true>>>;
inline constexpr RowOp kVector46 = &RowVector<Quad<Alpha<false>>>;
inline constexpr RowOp kScalar4 = &RowNarrow<Quad<Alpha<false>>>;
inline constexpr RowOp kVector1 = &RowVector<Quad<Opaque<true>>>;
inline constexpr RowOp kScalar1 = &RowNarrow<Quad<Opaque<true>>>;
inline constexpr RowOp kVector57 = &RowVector<Quad<Opaque<false>>>;
inline constexpr RowOp kScalar5 = &RowNarrow<Quad<Opaque<false>>>;
inline constexpr RowOp kVector3 = &RowVector<Quad<Opaque3>>;
inline constexpr RowOp kSecond7 = &RowVector<EdgesThenZero<EdgeRule7>>;

inline constexpr LayerOps kOps[8] = {
    {kVector02, kScalar0, nullptr, nullptr}, {kVector1, kScalar1, nullptr, nullptr},
    {kVector02, nullptr, nullptr, nullptr},  {kVector3, nullptr, nullptr, nullptr},
    {kVector46, kScalar4, nullptr, nullptr}, {kVector57, kScalar5, nullptr, nullptr},
    {kVector46, nullptr, nullptr, nullptr},  {kVector57, nullptr, kSecond7, nullptr},
};
inline constexpr LayerOps kScalarOps = {kScalar0, kScalar0, kScalar0, nullptr};

} // namespace qc::pixel::layer::xorop
