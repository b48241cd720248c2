/*
 * Draws one frame of an effect into its own image. DrawAdjustment packs the effect's image, kernel
 * context, size and mode into a DrawTarget, and DrawInto does the work: it tries the GL job first
 * if the mode or deviceOnly allows it, then falls through to the CPU routine. Both callers share
 * the kernel context, whose views must be bound before a CPU routine runs.
 */
#include "effects/base/AdjustmentDraw.h"

#include "base/processingmode/ProcessingMode.h"
#include "model/objectbase/ObjectRendering.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"

namespace qc::effects {

bool DrawsOnGL(CAdjustmentsEffect& effect) {
    return DrawsOnGL(effect.RequestedProcessingMode(), effect);
}

bool DrawsOnGL(std::int32_t requestedMode, const CBaseObject& effect) {
    return qc::GetEffectiveProcessingMode(requestedMode, &effect) == qc::kProcessingOpenGL;
}

ShaderPass EffectPass(CAdjustmentsEffect& effect, std::int16_t programId, const char* resourceName,
                      std::string* cachedText) {
    ShaderPass pass;
    pass.programId = programId;
    pass.resourceName = resourceName;
    pass.cachedText = cachedText;
    pass.alpha = float(effect.KernelContext().opacity);
    return pass;
}

namespace {

// The view takes the raw pixel pointer, so the source's pixels must stay in place until the
// routine has run. On false the earlier view is left as it was.
bool BindSource(qc::pixel::EffectKernelParams& kernel, CBufferedImage& source) {
    std::uint8_t* from = source.GetBits();
    if (!from)
        return false;
    qc::pixel::InitSourceImageView(kernel, from, source.Stride(), source.Width(), source.Height(),
                                   1);
    return true;
}

} // namespace

bool BindSourceView(CAdjustmentsEffect& effect, CBufferedImage& source) {
    return BindSource(effect.KernelContext(), source);
}

Drawn DrawAdjustment(CAdjustmentsEffect& effect, CBufferedImage& source,
                     const AdjustmentDraw& draw) {
    // The prepared size has 12 fractional bits: 2621440 >> 12 gives 640 pixels, while a width
    // below 4096 gives 0, which DrawInto treats as empty.
    const PreparedPicture& result = effect.Result();
    return DrawInto({effect, effect.GetBufferedImage(), effect.KernelContext(), result.Width >> 12,
                     result.Height >> 12, effect.RequestedProcessingMode()},
                    source, draw);
}

Drawn DrawInto(const DrawTarget& target, CBufferedImage& source, const AdjustmentDraw& draw) {
    const std::int32_t width = target.width, height = target.height;
    CBufferedImage& own = target.own;
    if (width <= 0 || height <= 0) {
        own.Release();
        return Drawn::Nothing;
    }
    // Runs only after a successful draw, on either path, so the released image of a failed one
    // gets no flag.
    const auto finish = [&](Drawn drawn) {
        if (draw.opaque == kOpaqueOfSource)
            own.SetOpaque(source.IsOpaque());
        else if (draw.opaque != kOpaqueKept)
            own.SetOpaque(draw.opaque != 0);
        return drawn;
    };
    // A pass wins over gl when both are set, and deviceOnly skips the mode question altogether.
    if ((draw.pass || draw.gl) &&
        (draw.deviceOnly || DrawsOnGL(target.requestedMode, target.effect))) {
        const std::int32_t r = draw.pass ? RunShaderPass(*draw.pass, source, own, width, height)
                                         : draw.gl(own, width, height);
        if (r == 0)
            return finish(Drawn::OnGL);
        // A missing device is not logged; either way control goes on to the CPU path below.
        if (r != kNoRunningDevice)
            QC_LOG_ERROR("%s opengl version fail: %i", draw.glName, r);
    }
    // A device-only effect without a CPU routine ends here when its GL job did not draw.
    if (!draw.cpu && !draw.cpuOrNothing) {
        own.Release();
        return Drawn::Nothing;
    }
    if (!own.CreateIfNeeded(width, height, 32, draw.clearTarget)) {
        QC_LOG_ERROR("%s Image allocation fail", draw.className);
        own.Release();
        return Drawn::NoMemory;
    }
    // The pointer is fetched after CreateIfNeeded, which may have allocated the pixels.
    std::uint8_t* to = own.GetBits();
    const bool sourceReady = draw.bindSource ? BindSource(target.kernel, source) : true;
    if (!to || !sourceReady ||
        (draw.sameSize && (source.Width() != width || source.Height() != height))) {
        own.Release();
        return Drawn::Nothing;
    }
    auto& kernel = target.kernel;
    qc::pixel::InitTargetImageView(kernel, to, own.Stride(), own.Width(), own.Height(), 1);
    const int threads = qc::objectbase::ObjectStripeOptions() ? 1 : 0;
    // When both routines are set, cpuOrNothing runs and cpu is ignored.
    if (draw.cpuOrNothing) {
        if (!draw.cpuOrNothing(&threads, kernel)) {
            own.Release();
            return Drawn::Nothing;
        }
    } else {
        draw.cpu(&threads, kernel);
    }
    return finish(Drawn::OnCPU);
}

} // namespace qc::effects
