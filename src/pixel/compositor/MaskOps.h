#pragma once
// The mask mode (code 101): the layer changes only the target's alpha, by a mask value taken from
// each row pixel (luminance or one channel, optionally over white through the pixel's alpha,
// optionally inverted). Its dispatch: 54 handlers in three blocks (scalar, SSE2, SSSE3), each
// choosing its integral or fractional member.

#include <cstdint>

#include "pixel/compositor/Compositor.h"

namespace qc::pixel {

constexpr int32_t kBlendMaskCode = 101;
constexpr int32_t kBlendDefaultCode = 100;

// 4 * sub-mode + 2 * (alpha flag and sub-mode not 4) + invert flag; sub-mode 0..4.
constexpr int32_t MaskIndex(int32_t subMode, int32_t alfaMasking, int32_t invertMask) {
    return 4 * subMode + ((alfaMasking && subMode != 4) ? 2 : 0) + (invertMask ? 1 : 0);
}

using LayerMaskHandler = void (*)(double x, double y, const TargetView& target,
                                  const LayerSource& source, uint8_t opacity, EdgeMode mode);
// Block 0 (slots 0..17) scalar, block 1 SSE2, block 2 SSSE3.
extern const LayerMaskHandler kMaskHandlerTable[54];

// Slot 18 + index on path 1 (SSE2), 36 + index otherwise.
void CompositeLayerMaskSimd(int32_t path, int32_t maskIndex, double x, double y,
                            const TargetView& target, const LayerSource& source, uint8_t opacity,
                            int32_t invertMask);

// The member a mask slot reaches for a position (tests and tools).
const LayerMember& MaskMember(int32_t slot, bool fractional);

// Operators of one mask index (edge set for the inverted mask): vector (main for wide rows,
// narrow for narrow ones) or scalar (the path without SSE2).
const LayerOps& MaskOpsFor(int32_t maskIndex, bool vector);

// Code 100 with AVX2: 16 slots, 2 * variant + fractional.
using FastBlendHandler = void (*)(double x, double y, const TargetView& target,
                                  const LayerSource& source, uint8_t opacity);
extern const FastBlendHandler kFastBlendHandlerTable[16];
void CompositeLayerFastBlend(int32_t slot, double x, double y, const TargetView& target,
                             const LayerSource& source, uint8_t opacity);
const LayerMember& FastBlendMember(int32_t slot);
// The wide operators of code 100, by variant (main and full; narrow borrowed from source over).
const LayerOps& FastBlendOps(int32_t variant);

} // namespace qc::pixel
