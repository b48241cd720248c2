#pragma once
// Difference (code 23): Sca + Dca - 2 min(Sca Da, Dca Sa), alpha Sa + Da - Sa Da.
//   per pixel     Sca + D - ((2 min(Sca Y, D Sa) + 255) >> 8)
//   block         (255 Dca + a (sc - 2 min(Dca, m(sc, da))) + 255) >> 8      (signed shift)
//   opaque block  dc + ((a (sc - 2 min(sc, dc)) + 255) >> 8)
//   second 7      |dc - sc| between the edges, alpha 255
// Blocks compose whatever the source alpha.

#include "pixel/compositor/modes/PixelClasses.h"

namespace qc::pixel::layer::difference {

struct Rule : cls::UnionAlpha {
    static constexpr bool kPixelSkips = true;
    static constexpr bool kBlockKeeps = false;
    static constexpr bool kPlainAlphaWeighted = false;
    static constexpr bool kV3AlphaIsWeight = false;
    static constexpr bool kBlock4 = false;

    static int32_t Pixel(const cls::PixSrc& s, int i, uint32_t D, uint32_t Y) {
        const uint32_t Sca = s.Sca[i];
        const uint32_t lo = Sca * Y < D * s.Sa ? Sca * Y : D * s.Sa;
        return int32_t(Sca + D) - int32_t((2 * lo + 255) >> 8);
    }
    static int32_t Block(uint32_t sc, uint32_t a, uint32_t D, uint32_t da, bool opaque) {
        const int32_t A = int32_t(a), S = int32_t(sc), Di = int32_t(D);
        if (opaque)
            return Di + ((A * (S - 2 * std::min(S, Di)) + 255) >> 8);
        const int32_t lo = std::min(Di, int32_t(cls::M(sc, da)));
        return (255 * Di + A * (S - 2 * lo) + 255) >> 8;
    }
    static void Inner7Block(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(d[i] > s[i] ? d[i] - s[i] : s[i] - d[i]);
        d[3] = 255;
    }
    static void Inner7Tail(const uint8_t* s, uint8_t* d) { Inner7Block(s, d); }
};

using Ops = cls::Operators<Rule, true>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::difference
