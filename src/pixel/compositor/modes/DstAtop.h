#pragma once
// Destination atop (code 10): the composed alpha is sa. cover(r, x, w) = m(r, w) + m(x, 255 - w).
//   edge      t = (d sa + m(s, sa) (255 - da) + 255) >> 8 on the stored target; cover(t, d, w),
//             cover(sa, da, w), computed on the whole t and saturated where the stored colour
//             exceeds the stored alpha
//   scalar    t = (m(s, sa) (255 - da) + m(d, da) sa + 255) >> 8; cover(t, m(d, da), w) over
//             cover(sa, da, w), integer divide back
//   block 0/2 K = m(sa, w), N = m(K, 255 - da): (K m(d, da) + s N + m(d, da) (255 - w) + 255) >> 8
//             over K + m(da, 255 - w); 4/6 the same with K = sa; float divide back
//   opaque    t = m(d, sa); cover(t, d, w), cover(sa, da, w)
//   opaque block 1: E = m(w, sa): (d (255 - w) + d E + 255) >> 8, 255 - w + E; 5/7: E = sa
//   variant 3 first, last, tail opaque; blocks keep the colour and write alpha 255
//   second 7  first and last pixel (m(d, sa), sa), the pixels between untouched

#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::dstatop {

using namespace pd;

struct Classes {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t sa = s[3], da = d[3];
        uint32_t c[3];
        for (int i = 0; i < 3; ++i) {
            const uint32_t t = (d[i] * sa + M(s[i], sa) * (255 - da) + 255) >> 8;
            c[i] = Cover(t, d[i], w);
        }
        Store(d, c, Cover(sa, da, w));
    }
    static void Scalar(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t sa = s[3], da = d[3];
        uint32_t c[3];
        for (int i = 0; i < 3; ++i) {
            const uint32_t D = M(d[i], da);
            c[i] = Cover((M(s[i], sa) * (255 - da) + D * sa + 255) >> 8, D, w);
        }
        StoreDivInt(d, c, Cover(sa, da, w));
    }
    template <bool WeightFirst>
    [[gnu::always_inline]] static auto BlockWith(const uint8_t* s, uint8_t* d, uint32_t w) {
        using namespace lanes;
        const __m128i wv = K16(w), rest = K16(255 - w);
        return BlockDivided(s, d, [&](const Half& h, __m128i& c, __m128i& a) {
            const __m128i K = WeightFirst ? M8(h.sa, wv) : h.sa;
            const __m128i N = M8(K, Not255(h.da)), D = M8(h.d, h.da);
            c = Sum3(Mul(K, D), Mul(h.s, N), Mul(D, rest));
            a = _mm_add_epi16(K, M8(h.da, rest));
        });
    }
    [[gnu::always_inline]] static auto Block02(const uint8_t* s, uint8_t* d, uint32_t w) {
        return BlockWith<true>(s, d, w);
    }
    [[gnu::always_inline]] static auto Block46(const uint8_t* s, uint8_t* d, uint32_t w) {
        return BlockWith<false>(s, d, w);
    }
    static void Opaque(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t sa = s[3];
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = Cover(M(d[i], sa), d[i], w);
        Store(d, c, Cover(sa, d[3], w));
    }
    // (d (255 - w) + d E + 255) >> 8 and 255 - w + E on the stored target.
    template <class EF>
    [[gnu::always_inline]] static void OpaqueBlockWith(const uint8_t* s, uint8_t* d, uint32_t w,
                                                       EF e) {
        using namespace lanes;
        const __m128i rest = K16(255 - w);
        BlockStored(s, d, [&](const Half& h, __m128i& c, __m128i& a) {
            const __m128i E = e(h);
            c = Sum2(Mul(h.d, rest), Mul(h.d, E));
            a = _mm_add_epi16(rest, E);
        });
    }
    // Where 255 - w + E stays at most 255 (E = m(w, sa) is at most w), d (255 - w) + d E is the
    // one product m(d, 255 - w + E), and with the target's alpha lane taken as 255 its alpha lane
    // is 255 - w + E.
    [[gnu::always_inline]] static void OpaqueBlock1(const uint8_t* s, uint8_t* d, uint32_t w) {
        using namespace lanes;
        const __m128i wv = K16(w), rest = K16(255 - w);
        BlockStoredWhole(s, d, [&](const Half& h) {
            return M8(Alpha255(h.d), _mm_add_epi16(rest, M8(wv, h.sa)));
        });
    }
    [[gnu::always_inline]] static void OpaqueBlock57(const uint8_t* s, uint8_t* d, uint32_t w) {
        OpaqueBlockWith(s, d, w, [](const lanes::Half& h) { return h.sa; });
    }
};

struct Opaque3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { Classes::Opaque(s, d, W8(w)); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Classes::Opaque(s, d, W8(w)); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        // The colour comes back unchanged ((255 - w) d + w d), the alpha becomes 255.
        Classes::OpaqueBlockWith(s, d, W8(w),
                                 [wv = lanes::K16(W8(w))](const lanes::Half&) { return wv; });
    }
};

struct EdgeRule7 {
    static void Edge(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i)
            d[i] = Out8(M(d[i], s[3]));
        d[3] = s[3];
    }
};

using Ops = Standard<Classes>;
inline constexpr RowOp kVector3 = &RowBlocks<Opaque3>;
inline constexpr RowOp kSecond7 = &RowBlocks<EdgesOnly<EdgeRule7>>;

inline constexpr auto kLayout = Ops::Layout(kVector3, Ops::second6, kSecond7);
inline constexpr const LayerOps* kOps = kLayout.data();
inline constexpr LayerOps kScalarOps = Ops::kScalarOps;

} // namespace qc::pixel::layer::dstatop
