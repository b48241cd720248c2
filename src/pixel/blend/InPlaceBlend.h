#pragma once
// The in-place blend family: a source view blended onto a target view in the target's memory by
// blend code and opacity, or by the mask mode (code 101).

#include <cstdint>

#include "pixel/blend/BlendTypes.h"

namespace qc::pixel {

// The entry. Flags count as set when non-zero; opacity outside 0..255 is clamped; a mask sub-mode
// outside 0..4 draws nothing.
void BlendInPlace(int32_t targetOpaque, int32_t sourceOpaque, int32_t code, int32_t maskSubMode,
                  int32_t alphaFlag, int32_t invertFlag, int32_t opacity, const ImageView& target,
                  const ImageView& source, int32_t x, int32_t y);

// The eight mode switchers, indexed by the variant index.
using ModeSwitcher = int32_t (*)(int32_t code, int32_t opacity, const ImageView& target,
                                 const ImageView& source, int32_t x, int32_t y);
extern const ModeSwitcher kModeSwitchers[8];

// The twenty mask handlers, indexed by 4*sub-mode + 2*(alpha flag and sub-mode not 4) + invert
// flag.
using MaskHandler = void (*)(int32_t opacity, const ImageView& target, const ImageView& source,
                             int32_t x, int32_t y);
extern const MaskHandler kMaskHandlers[20];

// The scalar member of a mode for a group (null: the switcher returns at once, as for dst in group
// C).
InPlaceMember ScalarMember(int32_t code, InPlaceGroup group);
// The member the SSE2 path calls for a code 0..32 and variant (null: returns at once).
InPlaceMember Sse2Member(int32_t code, InPlaceVariant variant);
// Scalar mask clip loop for a table index 0..19.
InPlaceMember ScalarMaskLoop(int32_t index);

} // namespace qc::pixel
