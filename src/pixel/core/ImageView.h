#pragma once
// Image views as every kernel sees them, the row-address functions that walk a view with a signed
// stride, the 32-bit rectangle fill, and the parameter block effects hand to their kernels.

#include <cstddef>
#include <cstdint>

namespace qc::pixel {

// Row 0 (the top row of the picture), size and signed stride; a negative stride means bottom-up
// storage.
struct ImageView {
    uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
};

inline uint8_t* GetRowAddress(uint8_t* base, int64_t y, int32_t stride) {
    return base + y * static_cast<int64_t>(stride);
}
inline const uint8_t* GetRowAddress(const uint8_t* base, int64_t y, int32_t stride) {
    return base + y * static_cast<int64_t>(stride);
}

// The lowest-address row; turns a negative stride into its magnitude.
uint8_t* GetLowestRow(uint8_t* base, int32_t height, int32_t& stride);
inline const uint8_t* GetLowestRow(const uint8_t* base, int32_t height, int32_t& stride) {
    return GetLowestRow(const_cast<uint8_t*>(base), height, stride);
}
// The y-th row counted from the lowest address; turns a negative stride into its magnitude.
uint8_t* GetMemoryRow(uint8_t* base, int32_t height, int32_t& stride, int32_t y);

void FillPixels32(uint8_t* data, int32_t width, int32_t height, int32_t stride, uint32_t value);

// Base of the state an effect's kernels keep between frames.
class CPrivateSettings {
public:
    virtual ~CPrivateSettings() = default;
};

struct KernelView {
    uint8_t* data = nullptr;
    uint8_t* lowestRow = nullptr;
    int32_t stride = 0;
    int32_t pitch = 0;
    int32_t width = 0, height = 0;
    int32_t workWidth = 0, workHeight = 0;
    int32_t isHeapBuffer = 0;
};

struct EffectKernelParams {
    CPrivateSettings* privateSettings = nullptr; // owned
    KernelView source;
    KernelView target;
    double relativeTime = 0;
    double opacity = 0;
    double opacityComplement = 0;
    int32_t opacity8 = 0;
    int32_t opacity8Complement = 0;
    int32_t opacity16 = 0;
    int32_t opacity16Complement = 0;
};

void InitSourceImageView(EffectKernelParams& params, uint8_t* data, int32_t stride, int32_t width,
                         int32_t height, int32_t isHeapBuffer);
void InitTargetImageView(EffectKernelParams& params, uint8_t* data, int32_t stride, int32_t width,
                         int32_t height, int32_t isHeapBuffer);
void SetKernelOpacity(EffectKernelParams& params, double opacity);
void SetKernelRelativeTime(EffectKernelParams& params, double time);
void DeletePrivateSettings(EffectKernelParams& params);

} // namespace qc::pixel
