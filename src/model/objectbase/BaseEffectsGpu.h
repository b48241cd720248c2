#pragma once
// The GPU attempt of an object's base adjustments: one job of the OpenGL device that runs the
// colour steps in one program pass and the filter passes and rotation after it.

#include <cstdint>

class CBaseObject;
class CBaseEffectsParams;
class ILUTTablesSource;

namespace qc::opengl {
class COpenGL;
}
namespace qc::pixel {
class CBufferedImage;
}

namespace qc::baseeffects {

// What the gates of a call decided.
struct Gates {
    bool colour = false; // colour steps are allowed (not class 1)
    bool levels = false; // the RGB level tables have work
    bool rotate = false;
    bool preview = false; // the grading mask preview shows
    bool grading = false; // the lift/gamma/gain step runs
    const ILUTTablesSource* lut = nullptr;
};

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
std::int32_t ApplyOnGpu(CBaseEffectsParams& params, CBaseObject* object,
                        qc::pixel::CBufferedImage& source, qc::pixel::CBufferedImage& destination,
                        float mix, const Gates& gates, qc::opengl::COpenGL& device);

} // namespace qc::baseeffects
