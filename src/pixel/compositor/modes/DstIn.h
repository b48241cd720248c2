#pragma once
// Destination in (code 6): the target weighed by the source alpha. Factors:
//   f(w) = 255 - m(255 - sa, w)   edge, scalar and opaque classes
//   g(w) = m(w, sa) + 255 - w     blocks of variants 0, 2 and 1
//   sa + 255 - w                  blocks of variants 4 to 7
// edge/opaque: every byte of the stored target times the factor; scalar: m(m(d, da), f) over
// m(da, f), integer divide back; blocks on m(d, da) with float divide back (opaque blocks on the
// stored target). Variant 3: first, last and tail pixels times sa at weight 255, else untouched;
// blocks untouched. Second 7: first and last pixel times sa, the rest untouched.

#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::dstin {

using namespace pd;

inline uint32_t F(uint32_t sa, uint32_t w) {
    return 255 - M(255 - sa, w);
}
inline uint32_t G(uint32_t sa, uint32_t w) {
    return M(w, sa) + 255 - w;
}

struct Classes {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { ScaleAll(d, F(s[3], w)); }
    static void Opaque(const uint8_t* s, uint8_t* d, uint32_t w) { ScaleAll(d, F(s[3], w)); }
    static void Scalar(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t da = d[3], f = F(s[3], w);
        const uint32_t c[3] = {M(M(d[0], da), f), M(M(d[1], da), f), M(M(d[2], da), f)};
        StoreDivInt(d, c, M(da, f));
    }
    template <class KF> static void BlockBy(const uint8_t* s, uint8_t* d, KF factor) {
        using namespace lanes;
        BlockDivided(s, d, [&](const Half& h, __m128i& c, __m128i& a) {
            const __m128i k = factor(h);
            c = M8(M8(h.d, h.da), k);
            a = M8(h.da, k);
        });
    }
    // g(w) per lane, and sa + 255 - w capped at 255 (the cap only acts on source alphas above
    // the interior weight, which the loops never hand).
    static auto GLanes(uint32_t w) {
        return [wv = lanes::K16(w), rest = lanes::K16(255 - w)](const lanes::Half& h) {
            return _mm_add_epi16(lanes::M8(wv, h.sa), rest);
        };
    }
    static auto HLanes(uint32_t w) {
        return [rest = lanes::K16(255 - w)](const lanes::Half& h) {
            return lanes::Min255(_mm_add_epi16(h.sa, rest));
        };
    }
    static void Block02(const uint8_t* s, uint8_t* d, uint32_t w) { BlockBy(s, d, GLanes(w)); }
    static void Block46(const uint8_t* s, uint8_t* d, uint32_t w) { BlockBy(s, d, HLanes(w)); }
    static void OpaqueBlock1(const uint8_t* s, uint8_t* d, uint32_t w) {
        lanes::BlockScaled(s, d, GLanes(w));
    }
    static void OpaqueBlock57(const uint8_t* s, uint8_t* d, uint32_t w) {
        lanes::BlockScaled(s, d, HLanes(w));
    }
};

struct Opaque3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        if (W8(w) == 255)
            ScaleAll(d, s[3]);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    static void Block(const uint8_t*, uint8_t*, uint32_t) {}
};

struct EdgeRule7 {
    static void Edge(const uint8_t* s, uint8_t* d) { ScaleAll(d, s[3]); }
};

using Ops = Standard<Classes>;
inline constexpr RowOp kVector3 = &RowVector<Opaque3>;
inline constexpr RowOp kSecond7 = &RowVector<EdgesOnly<EdgeRule7>>;

inline constexpr LayerOps kOps[8] = {
    {Ops::vector02, Ops::scalar0, nullptr, nullptr}, {Ops::vector1, Ops::scalar1, nullptr, nullptr},
    {Ops::vector02, nullptr, nullptr, nullptr},      {kVector3, nullptr, nullptr, nullptr},
    {Ops::vector46, Ops::scalar4, nullptr, nullptr}, {Ops::vector57, Ops::scalar5, nullptr, nullptr},
    {Ops::vector46, nullptr, Ops::second6, nullptr}, {Ops::vector57, nullptr, kSecond7, nullptr},
};
inline constexpr LayerOps kScalarOps = {Ops::scalar0, Ops::scalar0, Ops::scalar0, nullptr};

} // namespace qc::pixel::layer::dstin
