#pragma once
// Exclusion (code 24): Sca + Dca - 2 Sca Dca, alpha Sa + Da - Sa Da.
//   per pixel     ((255 - 2 Sca) D + 255 Sca + 255) >> 8
//   blocks        D + q(sc a (255 - 2 D))      (q signed), on m(d, da) or the stored d
//   second 7      blocks dc + sc - 2 m(dc, sc); tail ((255 - 2 sc) dc + 255 sc + 255) >> 8
// Blocks compose whatever the source alpha.

#include "pixel/compositor/modes/PixelClasses.h"

namespace qc::pixel::layer::exclusion {

inline int32_t Mix(int32_t S, int32_t D) {
    return ((255 - 2 * S) * D + 255 * S + 255) >> 8;
}

struct Rule : cls::UnionAlpha {
    static constexpr bool kPixelSkips = true;
    static constexpr bool kBlockKeeps = false;
    static constexpr bool kPlainAlphaWeighted = false;
    static constexpr bool kV3AlphaIsWeight = false;
    static constexpr bool kBlock4 = false;

    static int32_t Pixel(const cls::PixSrc& s, int i, uint32_t D, uint32_t) {
        return Mix(int32_t(s.Sca[i]), int32_t(D));
    }
    static int64_t Block(uint32_t sc, uint32_t a, uint32_t D, uint32_t, bool) {
        return int64_t(D) + cls::Q(int64_t(sc) * a * (255 - 2 * int64_t(D)));
    }
    static void Inner7Block(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i)
            d[i] = cls::Sat(int32_t(d[i]) + s[i] - 2 * int32_t(cls::M(d[i], s[i])));
        d[3] = 255;
    }
    static void Inner7Tail(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i)
            d[i] = cls::Sat(Mix(s[i], d[i]));
        d[3] = 255;
    }
};

using Ops = cls::Operators<Rule, true>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::exclusion
