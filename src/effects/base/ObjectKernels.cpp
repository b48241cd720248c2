/*
 * Hands the object base two callbacks that forward its mask inpainting and subpixel shift to the
 * CPU kernels, picking the kernel variant at the time of each call.
 */
#include "effects/base/ObjectKernels.h"

#include "model/objectbase/ObjectRendering.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/kernels/filter/ObjectMaskInpaint.h"
#include "pixel/kernels/geometry/SubpixelShift.h"

namespace qc::effects {

void InstallObjectKernels() {
    // Neither callback captures anything, so both can stay installed after this function returns.
    qc::objectbase::SetMaskInpainter([](const qc::pixel::ImageView& target,
                                        const qc::pixel::ConstImageView& source,
                                        const qc::pixel::InpaintSettings& settings) {
        // The feature mask is read per call, not at installation; bit 0x8 picks the SSE2 variant,
        // and both variants take the same arguments.
        if (qc::pixel::CpuFeaturesForDispatch() & 0x8)
            qc::pixel::InpaintObjectMaskSSE2(target, source, settings);
        else
            qc::pixel::InpaintObjectMask(target, source, settings);
    });
    qc::objectbase::SetSubpixelShifter(
        [](const std::uint8_t* source, std::int32_t sourceStride, std::int32_t width,
           std::int32_t height, bool opaque, std::uint8_t* target, std::int32_t targetStride,
           std::uint8_t* rowBuffer, std::int32_t rowBufferStride, std::uint8_t* columnBuffer,
           std::int32_t columnBufferStride, std::int32_t fx, std::int32_t fy) {
            // The opaque flag only takes part in choosing the kernel and is not passed on to it.
            qc::pixel::kernels::SelectSubpixelShift(qc::pixel::CpuFeaturesForDispatch(), opaque)(
                source, sourceStride, width, height, target, targetStride, rowBuffer,
                rowBufferStride, columnBuffer, columnBufferStride, fx, fy);
        });
}

} // namespace qc::effects
