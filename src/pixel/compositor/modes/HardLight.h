#pragma once
// Hard light (code 21): overlay's formulas with the branch chosen by the source (modes/Overlay.h).
// Its second operator of variant 7 takes the pixels between as opaque: blocks with
// M = 2 m(sc, dc) give 2 (sc + dc) - M - 255 where 2 sc > 255, else M; the tail
// (65280 - 2 (255 - sc)(255 - dc)) >> 8 where sc >= 128, else (dc sc) >> 7.

#include "pixel/compositor/modes/Overlay.h"

namespace qc::pixel::layer::hardlight {

struct Rule : overlay::Rule<true> {
    static void Inner7Tail(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i) {
            const int32_t sc = s[i], dc = d[i];
            d[i] =
                cls::Sat(sc >= 128 ? (65280 - 2 * (255 - sc) * (255 - dc)) >> 8 : (dc * sc) >> 7);
        }
        d[3] = 255;
    }
};

using Ops = cls::Operators<Rule, true>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::hardlight
