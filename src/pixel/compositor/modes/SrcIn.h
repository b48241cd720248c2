#pragma once
// Source in (code 5): r = m(m(s, sa), da), ra = m(da, sa); cover(r, x, w) = m(r, w) + m(x, 255 -
// w).
//   edge      cover(r, d, w), cover(ra, da, w) on the stored target
//   scalar    cover(r, m(d, da), w) over cover(ra, da, w), integer divide back
//   block 0/2 I = m(sa, w): q(s I da) + m(m(d, da), 255 - w), (I da + da (255 - w) + 255) >> 8
//   block 4/6 the same with I = sa (source unweighted); float divide back
//   opaque    cover(m(s, sa), d, w), cover(sa, da, w)
//   opaque block 1: B = m(sa, w): m(d, 255 - w) + m(s, B), B + m(da, 255 - w); 5/7: B = sa
//   variant 3 edges and tail opaque; blocks m(w, s) + m(255 - w, d), w + m(255 - w, da)
// Scalar 1 is the weighted copy, scalar 5 and second 7 are source's.

#include "pixel/compositor/modes/PorterDuffPixel.h"
#include "pixel/compositor/modes/Src.h"

namespace qc::pixel::layer::srcin {

using namespace pd;

struct Classes : SourceKept<false> {
    template <bool WeightFirst>
    [[gnu::always_inline]] static auto BlockWith(const uint8_t* s, uint8_t* d, uint32_t w) {
        using namespace lanes;
        const __m128i wv = K16(w), rest = K16(255 - w);
        return BlockDivided(s, d, [&](const Half& h, __m128i& c, __m128i& a) {
            const __m128i I = WeightFirst ? M8(h.sa, wv) : h.sa;
            const __m128i Ida = Mul(I, h.da);
            c = _mm_add_epi16(Q3(h.s, Ida), M8(M8(h.d, h.da), rest));
            a = Sum2(Ida, Mul(h.da, rest));
        });
    }
    [[gnu::always_inline]] static auto Block02(const uint8_t* s, uint8_t* d, uint32_t w) {
        return BlockWith<true>(s, d, w);
    }
    [[gnu::always_inline]] static auto Block46(const uint8_t* s, uint8_t* d, uint32_t w) {
        return BlockWith<false>(s, d, w);
    }
    static void Opaque(const uint8_t* s, uint8_t* d, uint32_t w) {
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = Cover(M(s[i], s[3]), d[i], w);
        Store(d, c, Cover(s[3], d[3], w));
    }

    [[gnu::always_inline]] static void OpaqueBlock1(const uint8_t* s, uint8_t* d, uint32_t w) {
        const __m128i wv = lanes::K16(w);
        src::MixBlock<false>(s, d, w, [&](const lanes::Half& h) { return lanes::M8(h.sa, wv); });
    }
    [[gnu::always_inline]] static void OpaqueBlock57(const uint8_t* s, uint8_t* d, uint32_t w) {
        src::MixBlock<false>(s, d, w, src::SourceAlpha{});
    }
};

struct Opaque3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { Classes::Opaque(s, d, W8(w)); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Classes::Opaque(s, d, W8(w)); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = W8(wIn);
        const __m128i wv = lanes::K16(w);
        src::MixBlock<false>(s, d, w, [&](const lanes::Half&) { return wv; });
    }
};

using Ops = Standard<Classes>;
inline constexpr RowOp kVector3 = &RowBlocks<Opaque3>;

inline constexpr LayerOps kOps[8] = {
    {Ops::vector02, Ops::scalar0, nullptr, nullptr},
    {Ops::vector1, &BlendRowCopyScalar, nullptr, nullptr},
    {Ops::vector02, nullptr, nullptr, nullptr},
    {kVector3, nullptr, nullptr, nullptr},
    {Ops::vector46, Ops::scalar4, nullptr, nullptr},
    {Ops::vector57, src::kScalar5, nullptr, nullptr},
    {Ops::vector46, nullptr, Ops::second6, nullptr},
    {Ops::vector57, nullptr, src::kSecond7, nullptr},
};
inline constexpr LayerOps kScalarOps = {Ops::scalar0, Ops::scalar0, Ops::scalar0, nullptr};

} // namespace qc::pixel::layer::srcin
