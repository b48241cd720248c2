#pragma once
// Source atop (code 9): the target's alpha never changes. Sc = m(m(s, sa), w), Sa = m(sa, w).
//   edge      (d (255 - Sa) + da Sc + 255) >> 8 on the stored target
//   scalar    (Sc da + m(d, da) (255 - Sa) + 255) >> 8, integer divide back by da
//   block 0/2 H = m(sa, w), I = m(da, H): (s I + m(d, da) (255 - H) + 255) >> 8
//   block 4/6 C = m(sa, da): (s C + m(d, da) (255 - sa) + 255) >> 8; float divide back by da
//   opaque    Sc + m(d, 255 - Sa)
//   opaque block 1: B = m(w, sa): (d (255 - B) + B s + 255) >> 8; 5/7: B = sa
//   variant 3 first, last, tail: m(s, sa) + m(d, 255 - sa) at 255, else m(m(s, sa), w) +
//             m(d, 255 - w); blocks (w s + (255 - w) d + 255) >> 8
//   second 7  edges as opaque at 255; blocks copy the source whole, the tail its colour

#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::srcatop {

using namespace pd;

struct Classes {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t da = d[3], Sa = M(s[3], w);
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = (d[i] * (255 - Sa) + da * M(M(s[i], s[3]), w) + 255) >> 8;
        Store(d, c, da);
    }
    static void Scalar(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t da = d[3], Sa = M(s[3], w);
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = (M(M(s[i], s[3]), w) * da + M(d[i], da) * (255 - Sa) + 255) >> 8;
        StoreDivInt(d, c, da);
    }
    // (s I + m(d, da) (255 - H) + 255) >> 8 divided back by da.
    template <class IH>
    [[gnu::always_inline]] static auto BlockWith(const uint8_t* s, uint8_t* d, IH weights) {
        using namespace lanes;
        return BlockDivided(s, d, [&](const Half& h, __m128i& c, __m128i& a) {
            __m128i I, H;
            weights(h, I, H);
            c = Sum2(Mul(h.s, I), Mul(M8(h.d, h.da), Not255(H)));
            a = h.da;
        });
    }
    [[gnu::always_inline]] static auto Block02(const uint8_t* s, uint8_t* d, uint32_t w) {
        const __m128i wv = lanes::K16(w);
        return BlockWith(s, d, [&](const lanes::Half& h, __m128i& I, __m128i& H) {
            H = lanes::M8(h.sa, wv);
            I = lanes::M8(h.da, H);
        });
    }
    [[gnu::always_inline]] static auto Block46(const uint8_t* s, uint8_t* d, uint32_t) {
        return BlockWith(s, d, [](const lanes::Half& h, __m128i& I, __m128i& H) {
            H = h.sa;
            I = lanes::M8(h.sa, h.da);
        });
    }
    static void Opaque(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t Sa = M(s[3], w);
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = M(M(s[i], s[3]), w) + M(d[i], 255 - Sa);
        Store(d, c, d[3]);
    }
    // (d (255 - B) + B s + 255) >> 8 on the stored target, alpha kept: the weight B comes with
    // 0 in its alpha lanes, where the mix gives m(da, 255) = da.
    template <class BF>
    [[gnu::always_inline]] static void MixBy(const uint8_t* s, uint8_t* d, BF weight) {
        lanes::BlockStoredWhole(
            s, d, [&](const lanes::Half& h) { return lanes::Mix(h.d, h.s, weight(h)); });
    }
    [[gnu::always_inline]] static void OpaqueBlock1(const uint8_t* s, uint8_t* d, uint32_t w) {
        // m(0, sa) = 0 in the alpha lanes.
        MixBy(s, d, [wv = lanes::ColourOnly(lanes::K16(w))](const lanes::Half& h) {
            return lanes::M8(wv, h.sa);
        });
    }
    [[gnu::always_inline]] static void OpaqueBlock57(const uint8_t* s, uint8_t* d, uint32_t) {
        MixBy(s, d, [](const lanes::Half& h) { return lanes::ColourOnly(h.sa); });
    }
};

struct Opaque3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = W8(wIn);
        uint32_t c[3];
        for (int i = 0; i < 3; ++i) {
            const uint32_t ps = M(s[i], s[3]);
            c[i] = w == 255 ? ps + M(d[i], 255 - s[3]) : M(ps, w) + M(d[i], 255 - w);
        }
        Store(d, c, d[3]);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        Classes::MixBy(
            s, d, [wv = lanes::ColourOnly(lanes::K16(W8(w)))](const lanes::Half&) { return wv; });
    }
};

struct Second7 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { Classes::Opaque(s, d, 255); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { std::memcpy(d, s, 3); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t) {
        std::memcpy(d, s, 16);
    }
};

using Ops = Standard<Classes>;
inline constexpr RowOp kVector3 = &RowBlocks<Opaque3>;
inline constexpr RowOp kSecond7 = &RowBlocks<Second7>;

inline constexpr auto kLayout = Ops::Layout(kVector3, nullptr, kSecond7);
inline constexpr const LayerOps* kOps = kLayout.data();
inline constexpr LayerOps kScalarOps = Ops::kScalarOps;

} // namespace qc::pixel::layer::srcatop
