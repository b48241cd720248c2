#include "effects/geometry/GeometryDraw.h"

#include "model/objectbase/ObjectRendering.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/win/Log.h"

namespace qc::effects::geometry {

bool PrepareCpuTarget(CAdjustmentsEffect& effect, const char* className, CBufferedImage& source,
                      std::int32_t width, std::int32_t height, bool zeroFill, int* threads) {
    CBufferedImage& own = effect.GetBufferedImage();
    if (!own.CreateIfNeeded(width, height, 32, zeroFill)) {
        QC_LOG_ERROR("%s Image allocation fail", className);
        own.Release();
        return false;
    }
    std::uint8_t* from = source.GetBits();
    std::uint8_t* to = own.GetBits();
    if (!from || !to || source.Width() <= 0 || source.Height() <= 0) {
        own.Release();
        return false;
    }
    auto& kernel = effect.KernelContext();
    qc::pixel::InitSourceImageView(kernel, from, source.Stride(), source.Width(), source.Height(),
                                   1);
    qc::pixel::InitTargetImageView(kernel, to, own.Stride(), own.Width(), own.Height(), 1);
    *threads = qc::objectbase::ObjectStripeOptions() ? 1 : 0;
    return true;
}

bool PrepareCpuDraw(CAdjustmentsEffect& effect, const char* className, CBufferedImage& source,
                    std::int32_t width, std::int32_t height, int* threads) {
    if (!PrepareCpuTarget(effect, className, source, width, height, false, threads))
        return false;
    if (source.Width() != width || source.Height() != height) {
        effect.GetBufferedImage().Release();
        return false;
    }
    return true;
}

} // namespace qc::effects::geometry
