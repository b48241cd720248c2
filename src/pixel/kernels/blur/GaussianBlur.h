#pragma once
// The recursive Gaussian blur: the source centred in a target at least as large (a transparent
// band of its edge colours around it), blurred along rows and then columns with a third-order
// recursive filter whose cost does not depend on the radius, and mixed back by the opacity.

#include <cstdint>

#include "pixel/core/ImageView.h"
#include "pixel/core/StripeExecutor.h"

namespace qc::pixel {

// Blurs the source into the target (row 0 pointers, signed strides; the same image for an in-place
// blur). Radii are clamped to 0..1000 (NaN counts as 0; a radius below 0.62 leaves its pass out);
// with both 0 the target keeps the centred copy and no opacity is applied. Opacity 16.16. Striped
// by the options (rows, then ranges of columns), else on the calling thread. The variant follows
// the CPU feature word: AVX (0x1000, fused when FMA 0x8000 is set too), else FMA, else SSE2 (0x8),
// else the plain filter. A target larger one way and smaller the other is refused with a log line.
void GaussianBlurKernel(const ImageView& target, const ImageView& source, double radiusX,
                        double radiusY, int32_t opacity, const StripeOptions* options,
                        uint32_t cpuFeatures);

// One pass over lines of pixels: the rows of (lowest row, width, height, positive stride), or its
// columns. Nothing for a radius below 0.62 or lines shorter than 3. The rows pass reads its input
// from `from` (lowest row, positive stride `fromPitch`; an image of the same size that does not
// overlap the target, copied as it stands where nothing is filtered) unless that is null; the
// columns pass always filters in place (`from` null). Returns false when the work buffer could
// not be had (the lines then hold their input).
using GaussianPassFn = bool (*)(uint8_t* lowestRow, int32_t width, int32_t height, int32_t pitch,
                                double radius, const uint8_t* from, int32_t fromPitch);
struct GaussianPasses {
    GaussianPassFn rows;
    GaussianPassFn columns;
};
// The plain filter stores (int64)(v + 0.5) & 0xFF; the vector ones round to nearest and saturate.
GaussianPasses GaussianPassesPlain();
GaussianPasses GaussianPassesSse2();
GaussianPasses GaussianPassesFma();
GaussianPasses GaussianPassesAvx();
GaussianPasses GaussianPassesAvxFma();
// The AVX passes (fused or not) with eight lines in flight, the same bytes; false where the
// processor lacks AVX-512 (F, VL).
bool GaussianPassesAvx512(bool fused, GaussianPasses& passes);

} // namespace qc::pixel
