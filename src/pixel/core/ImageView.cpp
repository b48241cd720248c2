/*
 * Handles images whose rows may run up or down in memory. Row 0 is always at the data pointer, and
 * a negative stride means later rows lie at lower addresses. The helpers turn that into a lowest
 * address with a positive pitch, and the kernel parameter setters store both forms side by side.
 */
#include "pixel/core/ImageView.h"

namespace qc::pixel {

namespace {

void BindView(KernelView& view, uint8_t* data, int32_t stride, int32_t width, int32_t height,
              int32_t isHeapBuffer) {
    view.data = data;
    view.lowestRow = data;
    view.stride = stride;
    view.pitch = stride;
    view.width = view.workWidth = width;
    view.height = view.workHeight = height;
    view.isHeapBuffer = isHeapBuffer;
    if (stride < 0) {
        // With height 100 and stride -400 the lowest row is data - 39600 and the pitch 400. The
        // 64-bit product keeps large images from overflowing.
        view.lowestRow = data + static_cast<int64_t>(height - 1) * stride;
        view.pitch = -stride;
    }
}

} // namespace

// Flips a negative stride in place, so afterwards the stride belongs to the returned pointer and
// no longer to base.
uint8_t* GetLowestRow(uint8_t* base, int32_t height, int32_t& stride) {
    if (stride >= 0)
        return base;
    uint8_t* lowest = base + static_cast<int64_t>(height - 1) * stride;
    stride = -stride;
    return lowest;
}

// Here y counts from the lowest address: with height 3 and stride -16, y = 0 gives base - 32, the
// last image row.
uint8_t* GetMemoryRow(uint8_t* base, int32_t height, int32_t& stride, int32_t y) {
    if (stride >= 0)
        return base + static_cast<int64_t>(y) * stride;
    uint8_t* lowest = GetLowestRow(base, height, stride);
    return lowest + static_cast<int64_t>(y) * stride;
}

void FillPixels32(uint8_t* data, int32_t width, int32_t height, int32_t stride, uint32_t value) {
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(GetRowAddress(data, y, stride));
        for (int32_t x = 0; x < width; ++x)
            row[x] = value;
    }
}

void InitSourceImageView(EffectKernelParams& params, uint8_t* data, int32_t stride, int32_t width,
                         int32_t height, int32_t isHeapBuffer) {
    BindView(params.source, data, stride, width, height, isHeapBuffer);
}

void InitTargetImageView(EffectKernelParams& params, uint8_t* data, int32_t stride, int32_t width,
                         int32_t height, int32_t isHeapBuffer) {
    BindView(params.target, data, stride, width, height, isHeapBuffer);
}

void SetKernelOpacity(EffectKernelParams& params, double opacity) {
    params.opacity = opacity;
    params.opacityComplement = 1.0 - opacity;
    params.opacity8 = static_cast<int32_t>(opacity * 255.0 + 0.5);
    // Subtracting instead of rounding again keeps each pair's sum exact: opacity 0.5 gives 128 and
    // 127, where rounding both would total 256.
    params.opacity8Complement = 255 - params.opacity8;
    params.opacity16 = static_cast<int32_t>(opacity * 65536.0 + 0.5);
    params.opacity16Complement = 65536 - params.opacity16;
}

void SetKernelRelativeTime(EffectKernelParams& params, double time) {
    params.relativeTime = time;
}

void DeletePrivateSettings(EffectKernelParams& params) {
    delete params.privateSettings;
    // Clearing the pointer makes a repeated call harmless, as deleting null does nothing.
    params.privateSettings = nullptr;
}

} // namespace qc::pixel
