#pragma once
// Per-pixel arithmetic of the mask mode (code 101): the target's alpha is reduced by one channel of
// the source.

#include <cstdint>

#include "pixel/blend/BlendTypes.h"

namespace qc::pixel {

// Mask value M of a source pixel (B, G, R, A bytes) for a sub-mode and the alpha flag.
template <int SubMode, bool Alpha> inline int32_t MaskValue(const uint8_t* s) {
    const int32_t B = s[0], G = s[1], R = s[2], A = s[3];
    if constexpr (SubMode == 4) {
        return A;
    } else if constexpr (SubMode == 0) {
        if constexpr (Alpha)
            return (19 * Mul8(B, A) + 183 * Mul8(G, A) + 54 * Mul8(R, A) + 256 * (255 - A)) >> 8;
        else
            return (19 * B + 183 * G + 54 * R) >> 8;
    } else {
        const int32_t X = SubMode == 1 ? R : (SubMode == 2 ? G : B);
        if constexpr (Alpha)
            return Mul8(X, A) + 255 - A;
        else
            return X;
    }
}

// The target alpha after masking with opacity o.
template <int SubMode, bool Alpha, bool Invert>
inline uint8_t MaskTargetAlpha(const uint8_t* s, int32_t targetAlpha, int32_t o) {
    const int32_t M = MaskValue<SubMode, Alpha>(s);
    const int32_t K = Invert ? M : 255 - M;
    const int32_t t = Mul8(K, o);
    return static_cast<uint8_t>(Mul8(255 - t, targetAlpha));
}

} // namespace qc::pixel
