#pragma once
// Colour dodge (code 19). Per pixel, with T = Sca (255 - Y) + X (255 - Sa):
//   X Sa + Sca Y < Sa Y:  floor(X Sa / (255 - floor(256 Sca / Sa))) + ((T + 255) >> 8)
//   otherwise:            (Sa Y + T + 255) >> 8
// Blocks take the ratio of the straight colours, rounded and limited to 255:
//   block         255 where sc = 255, else q(a sc (255 - da) + 255 Dca (255 - a) + a da B),
//                 B = min(255, rnd(65025 Dca / ((255 - sc) da))), the last term 0 where da = 0
//   opaque block  255 where sc = 255, 0 where the stored da is 0, else
//                 q(255 dc (255 - a) + 255 a B) with B from dc and the stored da
//   second 7      255 where sc = 255, else min(255, 255 dc / (255 - sc)) rounded to nearest
//                 even in blocks, truncated in the tail; alpha 255
// A block pixel whose a is 0 keeps its value.

#include "pixel/compositor/modes/PixelClasses.h"

namespace qc::pixel::layer::colordodge {

inline uint32_t Ratio(uint32_t num, uint32_t den) {
    const int32_t r = cls::RoundDiv(num, den);
    return r > 255 ? 255u : uint32_t(r);
}

struct Rule : cls::UnionAlpha {
    static constexpr bool kPixelSkips = true;
    static constexpr bool kBlockKeeps = true;
    static constexpr bool kPlainAlphaWeighted = false;
    static constexpr bool kV3AlphaIsWeight = false;
    static constexpr bool kBlock4 = false;

    static int32_t Pixel(const cls::PixSrc& s, int i, uint32_t X, uint32_t Y) {
        const uint32_t Sa = s.Sa, Sca = s.Sca[i];
        const uint32_t T = Sca * (255 - Y) + X * (255 - Sa);
        if (X * Sa + Sca * Y < Sa * Y)
            return int32_t(X * Sa / (255 - 256 * Sca / Sa) + ((T + 255) >> 8));
        return int32_t((Sa * Y + T + 255) >> 8);
    }
    static int64_t Block(uint32_t sc, uint32_t a, uint32_t D, uint32_t da, bool opaque) {
        if (sc == 255)
            return 255;
        if (opaque) {
            if (da == 0)
                return 0;
            const uint32_t B = Ratio(65025 * D, (255 - sc) * da);
            return cls::Q(255 * int64_t(D) * (255 - a) + 255 * int64_t(a) * B);
        }
        const uint32_t B = da == 0 ? 0 : Ratio(65025 * D, (255 - sc) * da);
        return cls::Q(int64_t(a) * sc * (255 - da) + 255 * int64_t(D) * (255 - a) +
                      int64_t(a) * da * B);
    }
    static void Inner7Block(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(s[i] == 255 ? 255 : Ratio(255u * d[i], 255u - s[i]));
        d[3] = 255;
    }
    static void Inner7Tail(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i) {
            const uint32_t q = s[i] == 255 ? 255 : 255u * d[i] / (255u - s[i]);
            d[i] = uint8_t(q > 255 ? 255 : q);
        }
        d[3] = 255;
    }
};

using Ops = cls::Operators<Rule, true>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::colordodge
