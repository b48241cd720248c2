#pragma once
// The two ways DrawColorAdjustments draws: the CPU steps over the imaging primitives and kernels,
// and one job of the GL device that runs the colour steps in one program pass and the filter
// passes and rotation after it.

#include <cstdint>

#include "effects/color/ColorAdjustments.h"

namespace qc::opengl {
class COpenGL;
}

namespace qc::effects::color {

// Rows of an image in memory order (a bottom-up image from its last row, with a positive stride).
struct RowsView {
    std::uint8_t* p = nullptr;
    std::int32_t stride = 0;
};
RowsView MemoryRows(qc::pixel::CBufferedImage& image);

// The GPU had nothing to draw, or its data could not be allocated (logged): the CPU does the work.
constexpr std::int32_t kNotOnGpu = -1;

// Runs the adjustments as one device job. 0: the destination holds the result (in its texture);
// kNotOnGpu or the job's failure code: nothing was delivered and the source is as it was.
std::int32_t DrawOnGpu(const ColorAdjustments& adjustments, qc::pixel::CBufferedImage& source,
                       qc::pixel::CBufferedImage& destination, float mix,
                       qc::opengl::COpenGL& device);

// The CPU steps; false when the destination cannot be allocated or a picture cannot be had.
bool DrawOnCpu(const ColorAdjustments& adjustments, qc::pixel::CBufferedImage& source,
               qc::pixel::CBufferedImage& destination);

} // namespace qc::effects::color
