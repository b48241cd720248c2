#include "effects/base/AdjustmentDraw.h"

#include "base/processingmode/ProcessingMode.h"
#include "model/objectbase/ObjectRendering.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"

namespace qc::effects {

bool DrawsOnGL(CAdjustmentsEffect& effect) {
    return qc::GetEffectiveProcessingMode(effect.RequestedProcessingMode(), &effect) ==
           qc::kProcessingOpenGL;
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

bool BindSourceView(CAdjustmentsEffect& effect, CBufferedImage& source) {
    std::uint8_t* from = source.GetBits();
    if (!from)
        return false;
    qc::pixel::InitSourceImageView(effect.KernelContext(), from, source.Stride(), source.Width(),
                                   source.Height(), 1);
    return true;
}

void DrawAdjustment(CAdjustmentsEffect& effect, CBufferedImage& source,
                    const AdjustmentDraw& draw) {
    const PreparedPicture& result = effect.Result();
    const std::int32_t width = result.Width >> 12, height = result.Height >> 12;
    CBufferedImage& own = effect.GetBufferedImage();
    if (width <= 0 || height <= 0) {
        own.Release();
        return;
    }
    if (draw.pass && DrawsOnGL(effect)) {
        const std::int32_t r = RunShaderPass(*draw.pass, source, own, width, height);
        if (r == 0) {
            own.SetOpaque(source.IsOpaque());
            return;
        }
        if (r != kNoRunningDevice)
            QC_LOG_ERROR("%s opengl version fail: %i", draw.glName, r);
    }
    if (!own.CreateIfNeeded(width, height, 32, false)) {
        QC_LOG_ERROR("%s Image allocation fail", draw.className);
        own.Release();
        return;
    }
    std::uint8_t* to = own.GetBits();
    if (!to || !BindSourceView(effect, source)) {
        own.Release();
        return;
    }
    auto& kernel = effect.KernelContext();
    qc::pixel::InitTargetImageView(kernel, to, own.Stride(), own.Width(), own.Height(), 1);
    const int threads = qc::objectbase::ObjectStripeOptions() ? 1 : 0;
    draw.cpu(&threads, kernel);
    own.SetOpaque(source.IsOpaque());
}

} // namespace qc::effects
