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
    static void BlockBy(uint8_t* d, uint32_t k) {
        const uint32_t da = d[3];
        const uint32_t c[3] = {M(M(d[0], da), k), M(M(d[1], da), k), M(M(d[2], da), k)};
        StoreDivRne(d, c, M(da, k));
    }
    static void Block02(const uint8_t* s, uint8_t* d, uint32_t w) { BlockBy(d, G(s[3], w)); }
    static void Block46(const uint8_t* s, uint8_t* d, uint32_t w) { BlockBy(d, s[3] + 255 - w); }
    static void OpaqueBlock1(const uint8_t* s, uint8_t* d, uint32_t w) { ScaleAll(d, G(s[3], w)); }
    static void OpaqueBlock57(const uint8_t* s, uint8_t* d, uint32_t w) {
        ScaleAll(d, s[3] + 255 - w);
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
