#include "effects/geometry/GeometryDraw.h"

#include "model/objectbase/ObjectRendering.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/win/Log.h"

namespace qc::effects::geometry {

bool PrepareCpuDraw(CAdjustmentsEffect& effect, const char* className, CBufferedImage& source,
                    std::int32_t width, std::int32_t height, int* threads) {
    CBufferedImage& own = effect.GetBufferedImage();
    if (!own.CreateIfNeeded(width, height, 32, false)) {
        QC_LOG_ERROR("%s Image allocation fail", className);
        own.Release();
        return false;
    }
    std::uint8_t* from = source.GetBits();
    std::uint8_t* to = own.GetBits();
    if (!from || !to || source.Width() != width || source.Height() != height) {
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

} // namespace qc::effects::geometry
