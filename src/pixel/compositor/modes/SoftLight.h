#pragma once
// Soft light (code 22), the one mode computed in floating point, with two definitions:
//   edge, one-by-one and opaque pixels: double precision on fractions of 1,
//     e = dC / dA, t = 2 sC - sA;
//     sA > 2 sC:       g = ((1 - e) t + sA) dC
//     dA >= 8 dC:      g = ((3 - 8 dC / dA)((1 - e) t) + sA) dC
//     otherwise:       g = (sqrt(e) dA - dC) t + dC sA
//     x = (g + (1 - dA) sC) + (1 - sA) dC, byte = trunc(x 255 + 0.5)
//   blocks: single precision factor in an integer frame, x = D / (da or 255);
//     2 sc > 255:  k = (2 sc - 255) a da, K = sqrt(x) - x where 4 D > da, else ((x x 16 - x 12) + 3) x
//     otherwise:   k = -((255 - 2 sc) a D), K = 1 - x
//     X = nearest(K k) + 65025 D (+ sc a (255 - da) on targets with alpha), channel q(X)
// sA, sC: weighted variants (sa w) / 65025 and (m(s, sa) w) / 65025; variant 3 w / 255 (also at
// 255) and (m(s, sa) w) / 65025; variants 4 to 7 sa / 255 and m(s, sa) / 255. The plain operators
// of targets with alpha weigh only the result alpha of their edge and one-by-one pixels
// (m(sa, w)). The second operator of variant 7 composes the pixels between as opaque.
//
// The pixel library is compiled with -ffp-contract=off: no product and sum here may fuse.

#include "pixel/compositor/modes/PixelClasses.h"

namespace qc::pixel::layer::softlight {

inline int32_t Soft(double sA, double sC, double dC, double dA) {
    const double e = dC / dA;
    const double t = (sC + sC) - sA;
    double g;
    if (sA > sC + sC)
        g = ((1.0 - e) * t + sA) * dC;
    else if (dA >= dC * 8.0)
        g = ((3.0 - (dC * 8.0) / dA) * ((1.0 - e) * t) + sA) * dC;
    else
        g = (std::sqrt(e) * dA - dC) * t + dC * sA;
    const double x = (g + (1.0 - dA) * sC) + (1.0 - sA) * dC;
    const double v = x * 255.0 + 0.5;
    return v <= 0.0 ? 0 : (v >= 255.0 ? 255 : int32_t(v));
}

// The single-precision factor of blocks; k is an exact integer of magnitude below 2^24.
inline int64_t BlockDelta(uint32_t sc, uint32_t a, uint32_t D, uint32_t da) {
    const float x = float(D) / float(da ? da : 255u);
    float K;
    int32_t k;
    if (2 * sc > 255) {
        k = int32_t((2 * sc - 255) * a * da);
        K = 4 * D > da ? std::sqrt(x) - x : (((x * x) * 16.0f) - (x * 12.0f) + 3.0f) * x;
    } else {
        k = -int32_t((255 - 2 * sc) * a * D);
        K = 1.0f - x;
    }
    const float r = K * float(k);
    return std::llrint(r);
}

struct Rule : cls::UnionAlpha {
    static constexpr bool kPixelSkips = true;
    static constexpr bool kBlockKeeps = true;
    static constexpr bool kPlainAlphaWeighted = true;
    static constexpr bool kV3AlphaIsWeight = true;

    static int32_t Pixel(const cls::PixSrc& s, int i, uint32_t D, uint32_t Y) {
        double sA, sC;
        switch (s.kind) {
        case cls::Weigh::Plain:
            sA = double(s.sa) / 255.0;
            sC = double(s.pc[i]) / 255.0;
            break;
        case cls::Weigh::Weighted:
            sA = double(s.sa * s.w) / 65025.0;
            sC = double(s.pc[i] * s.w) / 65025.0;
            break;
        default:
            sA = double(s.w) / 255.0;
            sC = double(s.pc[i] * s.w) / 65025.0;
            break;
        }
        const double dA = Y == 255 ? 1.0 : double(Y ? Y : 1u) / 255.0;
        return Soft(sA, sC, double(D) / 255.0, dA);
    }
    static int64_t Block(uint32_t sc, uint32_t a, uint32_t D, uint32_t da, bool opaque) {
        const int64_t X = BlockDelta(sc, a, D, da) + 65025 * int64_t(D);
        return cls::Q(opaque ? X : X + int64_t(sc) * a * (255 - da));
    }
    static void Inner7Block(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i) {
            const float h = float(2 * int32_t(s[i]) - 255), l = float(d[i]) / 255.0f;
            float delta;
            if (h > 0 && l > 0.25f)
                delta = (std::sqrt(l) - l) * h;
            else if (h > 0)
                delta = (((l * l) * 16.0f - 12.0f * l) + 3.0f) * (l * h);
            else
                delta = (1.0f - l) * (l * h);
            d[i] = cls::Sat(int64_t(d[i]) + std::llrint(delta));
        }
        d[3] = 255;
    }
    static void Inner7Tail(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(Soft(1.0, double(s[i]) / 255.0, double(d[i]) / 255.0, 1.0));
        d[3] = 255;
    }
};

using Ops = cls::Operators<Rule, true>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::softlight
