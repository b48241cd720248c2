#pragma once
// Row operators of the glitch block transfer: source-over and additive, each as a vector form
// (first pixel, groups of four, tail, last pixel) and a scalar twin (every pixel by the per-pixel
// rule), in the compositor's row-operator shape. Both write premultiplied colour. The copy
// operators are the compositor's BlendRowCopy and BlendRowCopyScalar.

#include <algorithm>

#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::glitch {

namespace detail {

using layer::pd::M;
using layer::pd::Out8;
using layer::pd::W8;

// The premultiplied source weighted by the coverage: colour p and alpha a'.
inline uint32_t Weigh(const uint8_t* s, uint32_t cov, uint32_t* p) {
    const uint32_t a = s[3];
    for (int i = 0; i < 3; ++i)
        p[i] = M(s[i], a);
    if (cov >= 255)
        return a;
    for (int i = 0; i < 3; ++i)
        p[i] = M(p[i], cov);
    return M(a, cov);
}

struct OverPx {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        uint32_t p[3];
        const uint32_t a = Weigh(s, W8(w), p);
        for (int i = 0; i < 3; ++i)
            d[i] = Out8(M(d[i], 255 - a) + p[i]);
        d[3] = Out8(d[3] + a - M(d[3], a));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    // A = m(a, cov); colour (d (255 - A) + s A + 255) >> 8; alpha d + m(A, 255 - d).
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        using namespace layer::pd::lanes;
        const __m128i cov = K16(W8(w));
        BlockStored(s, d, [&](const Half& h, __m128i& c, __m128i& a) {
            const __m128i A = M8(h.sa, cov);
            c = Sum2(Mul(h.d, Not255(A)), Mul(h.s, A));
            a = _mm_add_epi16(h.da, M8(A, Not255(h.da)));
        });
    }
};

struct AddPx {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        uint32_t p[3];
        const uint32_t a = Weigh(s, W8(w), p);
        if (a == 0)
            return;
        for (int i = 0; i < 3; ++i)
            d[i] = Out8(d[i] + p[i]);
        d[3] = Out8(d[3] + a);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    // A = m(a, cov); every byte saturate(d + m(s, A)), the alpha lane saturate(d + A).
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        using namespace layer::pd::lanes;
        const __m128i cov = K16(W8(w));
        BlockStoredWhole(s, d, [&](const Half& h) {
            const __m128i A = M8(h.sa, cov);
            return Min255(_mm_add_epi16(h.d, M8(Alpha255(h.s), A)));
        });
    }
};

} // namespace detail

inline void BlendRowOver(const TargetView& t, int32_t x, int32_t y, uint32_t n, const uint8_t* src,
                         const RowWeights& w) {
    layer::RowVector<detail::OverPx>(t, x, y, n, src, w);
}
inline void BlendRowOverScalar(const TargetView& t, int32_t x, int32_t y, uint32_t n,
                               const uint8_t* src, const RowWeights& w) {
    layer::RowNarrow<detail::OverPx>(t, x, y, n, src, w);
}
inline void BlendRowAdd(const TargetView& t, int32_t x, int32_t y, uint32_t n, const uint8_t* src,
                        const RowWeights& w) {
    layer::RowVector<detail::AddPx>(t, x, y, n, src, w);
}
inline void BlendRowAddScalar(const TargetView& t, int32_t x, int32_t y, uint32_t n,
                              const uint8_t* src, const RowWeights& w) {
    layer::RowNarrow<detail::AddPx>(t, x, y, n, src, w);
}

} // namespace qc::pixel::glitch
