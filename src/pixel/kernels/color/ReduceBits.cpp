// Reduce bits and colour quantization of CEffectsDrawHelper: fewer levels per colour channel, with
// dithering and noise, on the calling thread.

#include <algorithm>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/ipp/IppReduceBits.h"

namespace qc::pixel {

namespace {

// The bit reduction of B, G and R from the source to the target over the target's clip size, the
// source's alpha copied, then the opacity mix. A work buffer that cannot be had is logged under
// `kernelName` and leaves the target as it was. True when the target was written.
bool ReduceColours(EffectKernelParams& p, int32_t ditherType, int32_t noise, int32_t levels,
                   const char* kernelName) {
    const KernelView &s = p.source, &t = p.target;
    const ipp::Size roi{t.workWidth, t.workHeight};
    if (!s.lowestRow || !t.lowestRow || roi.width <= 0 || roi.height <= 0)
        return false;
    levels = std::clamp(levels, 2, 256);
    noise = std::clamp(noise, 0, 100);
    int32_t size = 0;
    const ipp::Status sized = ipp::ReduceBitsGetBufferSize(roi, noise, ditherType, &size);
    if (sized != ipp::kStsNoErr && sized != ipp::kStsSizeErr)
        return false;
    // Rounded up to 128 bytes with 192 to spare.
    const ipp::AlignedBuffer buffer(sized == ipp::kStsNoErr ? (size_t(size) + 127) / 128 * 128 + 192
                                                            : 0);
    if (sized != ipp::kStsNoErr || !buffer) {
        CEffectsDrawHelper::LogBufferAllocationFail(kernelName);
        return false;
    }
    if (ipp::ReduceBits_AC4(s.lowestRow, s.pitch, t.lowestRow, t.pitch, roi, noise, ditherType,
                            levels, buffer.get()) != ipp::kStsNoErr)
        return false;
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* in = s.lowestRow + int64_t(y) * s.pitch;
        uint8_t* out = t.lowestRow + int64_t(y) * t.pitch;
        for (int32_t x = 0; x < roi.width; ++x)
            out[4 * x + 3] = in[4 * x + 3];
    }
    CEffectsDrawHelper::OpacityMix(p);
    return true;
}

} // namespace

bool CEffectsDrawHelper::AdjustReduceBits(const int*, EffectKernelParams& params,
                                          int32_t ditherType, int32_t noise, int32_t levels) {
    return ReduceColours(params, ditherType, noise, levels, "CEffectsDrawHelper::AdjustReduceBits");
}

bool CEffectsDrawHelper::AdjustColorQuantization(const int*, EffectKernelParams& params,
                                                 int32_t ditherType, int32_t noise,
                                                 int32_t levels) {
    return ReduceColours(params, ditherType, noise, levels,
                         "CEffectsDrawHelper::AdjustColorQuantization");
}

} // namespace qc::pixel
