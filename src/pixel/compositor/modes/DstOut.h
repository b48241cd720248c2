#pragma once
// Destination out (code 8): the target weighed by k(w) = 255 - m(sa, w) (255 - sa at 255).
//   edge/opaque  every byte of the stored target times k(w)
//   scalar       m(m(d, da), k) over m(k, da), integer divide back
//   block 0/2    m(m(d, da), k(w)) over m(da, k(w)); 4/6 with 255 - sa; float divide back
//   opaque block 1: every byte times k(w); 5/7: times 255 - sa
//   variant 3    first, last and tail: 255 - sa at weight 255, else 255 - w; blocks 255 - w
//   second 7     first and last pixel times 255 - sa, the pixels between to zero
// The source colour never enters.

#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::dstout {

using namespace pd;

inline uint32_t K(uint32_t sa, uint32_t w) {
    return 255 - M(sa, w);
}

struct Classes {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { ScaleAll(d, K(s[3], w)); }
    static void Opaque(const uint8_t* s, uint8_t* d, uint32_t w) { ScaleAll(d, K(s[3], w)); }
    static void Scalar(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t da = d[3], k = K(s[3], w);
        const uint32_t c[3] = {M(M(d[0], da), k), M(M(d[1], da), k), M(M(d[2], da), k)};
        StoreDivInt(d, c, M(k, da));
    }
    template <class KF> static void BlockBy(const uint8_t* s, uint8_t* d, KF factor) {
        using namespace lanes;
        BlockDivided(s, d, [&](const Half& h, __m128i& c, __m128i& a) {
            const __m128i k = factor(h);
            c = M8(M8(h.d, h.da), k);
            a = M8(h.da, k);
        });
    }
    // k(w) per lane; 255 - sa where no weight applies.
    static auto KLanes(uint32_t w) {
        return [wv = lanes::K16(w)](const lanes::Half& h) {
            return lanes::Not255(lanes::M8(h.sa, wv));
        };
    }
    static void Block02(const uint8_t* s, uint8_t* d, uint32_t w) { BlockBy(s, d, KLanes(w)); }
    static void Block46(const uint8_t* s, uint8_t* d, uint32_t) { BlockBy(s, d, KLanes(255)); }
    static void OpaqueBlock1(const uint8_t* s, uint8_t* d, uint32_t w) {
        lanes::BlockScaled(s, d, KLanes(w));
    }
    static void OpaqueBlock57(const uint8_t* s, uint8_t* d, uint32_t) {
        lanes::BlockScaled(s, d, KLanes(255));
    }
};

struct Opaque3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = W8(wIn);
        ScaleAll(d, w == 255 ? 255 - s[3] : 255 - w);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        lanes::BlockScaled(s, d, [k = lanes::K16(255 - W8(w))](const lanes::Half&) { return k; });
    }
};

struct EdgeRule7 {
    static void Edge(const uint8_t* s, uint8_t* d) { ScaleAll(d, 255 - s[3]); }
};

using Ops = Standard<Classes>;
inline constexpr RowOp kVector3 = &RowVector<Opaque3>;
inline constexpr RowOp kSecond7 = &RowVector<EdgesThenZero<EdgeRule7>>;

inline constexpr LayerOps kOps[8] = {
    {Ops::vector02, Ops::scalar0, nullptr, nullptr}, {Ops::vector1, Ops::scalar1, nullptr, nullptr},
    {Ops::vector02, nullptr, nullptr, nullptr},      {kVector3, nullptr, nullptr, nullptr},
    {Ops::vector46, Ops::scalar4, nullptr, nullptr}, {Ops::vector57, Ops::scalar5, nullptr, nullptr},
    {Ops::vector46, nullptr, nullptr, nullptr},      {Ops::vector57, nullptr, kSecond7, nullptr},
};
inline constexpr LayerOps kScalarOps = {Ops::scalar0, Ops::scalar0, Ops::scalar0, nullptr};

} // namespace qc::pixel::layer::dstout
