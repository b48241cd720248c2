#pragma once
// What the geometric effects share when they draw on the CPU: the own image at the draw size and
// the kernel context's views over it and the incoming picture.

#include <cstdint>

#include "effects/base/VisualEffect.h"

namespace qc::effects::geometry {

// Creates the own image (32 bits, not cleared) and points the kernel's source and target views at
// the pictures. On an allocation failure logs "<className> Image allocation fail"; on any failure
// the own image is released and false answered. threads gets the kernels' stripe switch.
bool PrepareCpuDraw(CAdjustmentsEffect& effect, const char* className, CBufferedImage& source,
                    std::int32_t width, std::int32_t height, int* threads);

// The same for a target of its own size (zero-filled when asked); the source only needs pixels.
bool PrepareCpuTarget(CAdjustmentsEffect& effect, const char* className, CBufferedImage& source,
                      std::int32_t width, std::int32_t height, bool zeroFill, int* threads);

} // namespace qc::effects::geometry
