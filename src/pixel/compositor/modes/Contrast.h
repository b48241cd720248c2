#pragma once
// Contrast (code 25): each colour channel moves away from or towards half the target alpha by a
// factor from the premultiplied source channel; the target alpha is kept.
//   factor     per pixel k = 2 c - 2 (a >> 1) + 255; blocks k = 2 c - a + 255
//   step       h = A >> 1; r = h + (((X - h) k) >> 8), limited to 0..A
//   alpha targets: edges X = d, A = da, r stored; between X = m(d, da), r divided back by da
//   opaque targets: per pixel X = d, A = 255; blocks X = d, A = da as stored
//   second 7   edges as variant 5; between from the raw source channel: tail
//              ((((2d - 255) s) >> 7) + 255) >> 1 keeping the alpha; blocks
//              (((((2d - 255) >> 1) s) >> 6) + 255) >> 1 with alpha 255, both limited to 0..255

#include "pixel/compositor/modes/SeparablePixel.h"

namespace qc::pixel::layer::contrast {

using pd::M;
using sep::Cls;

inline uint32_t Step(int32_t X, int32_t A, int32_t k) {
    const int32_t h = A >> 1;
    const int32_t r = h + (((X - h) * k) >> 8);
    return uint32_t(r < 0 ? 0 : (r > A ? A : r));
}
inline int32_t PixelFactor(uint32_t c, uint32_t a) {
    return int32_t(2 * c) - int32_t(2 * (a >> 1)) + 255;
}
inline int32_t BlockFactor(uint32_t c, uint32_t a) {
    return int32_t(2 * c) - int32_t(a) + 255;
}

template <Cls C> struct Rule {
    static constexpr bool kAlpha = sep::TargetHasAlpha(C);
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        const sep::Source v = sep::PerPixelSource<C>(s, w);
        const int32_t A = kAlpha ? d[3] : 255;
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(Step(d[i], A, PixelFactor(v.c[i], v.a)));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) {
        if constexpr (!kAlpha) {
            Edge(s, d, w);
        } else {
            const sep::Source v = sep::PerPixelSource<C>(s, w);
            const uint32_t da = d[3];
            for (int i = 0; i < 3; ++i)
                d[i] = uint8_t(DivBackInt(
                    Step(int32_t(M(d[i], da)), int32_t(da), PixelFactor(v.c[i], v.a)), da));
        }
    }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t w) {
        const sep::Source v = sep::BlockSourceOf<C>(s, w);
        const uint32_t da = d[3];
        for (int i = 0; i < 3; ++i) {
            const int32_t X = int32_t(kAlpha ? M(d[i], da) : d[i]);
            const uint32_t r = Step(X, int32_t(da), BlockFactor(v.c[i], v.a));
            d[i] = uint8_t(kAlpha ? DivBackRne(r, da) : r);
        }
    }
};

struct Second7 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { Rule<Cls::Opaque57>::Edge(s, d, 255); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) {
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(sep::Clamp8(((((2 * int32_t(d[i]) - 255) * s[i]) >> 7) + 255) >> 1));
    }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t) {
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(
                sep::Clamp8((((((2 * int32_t(d[i]) - 255) >> 1) * s[i]) >> 6) + 255) >> 1));
        d[3] = 255;
    }
};

using Ops = sep::ByClass<Rule>;
inline constexpr RowOp kSecond7 = &RowVector<pd::Quad<Second7>>;

// The second operator of variant 6 is vector {4, 6} itself.
inline constexpr LayerOps kOps[8] = {
    {Ops::vector02, Ops::scalar0, nullptr, nullptr}, {Ops::vector1, Ops::scalar1, nullptr, nullptr},
    {Ops::vector02, nullptr, nullptr, nullptr},      {Ops::vector3, nullptr, nullptr, nullptr},
    {Ops::vector46, Ops::scalar4, nullptr, nullptr}, {Ops::vector57, Ops::scalar5, nullptr, nullptr},
    {Ops::vector46, nullptr, Ops::vector46, nullptr}, {Ops::vector57, nullptr, kSecond7, nullptr},
};
inline constexpr LayerOps kScalarOps = {Ops::scalar0, Ops::scalar0, Ops::scalar0, nullptr};

} // namespace qc::pixel::layer::contrast
