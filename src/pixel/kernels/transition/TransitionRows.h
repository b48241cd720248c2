#pragma once
// What the transition kernels share: the image pair they walk, progress clamping, row
// normalisation, clearing and the four-channel mix back to the source.

#include <cstdint>
#include <cstring>

#include "pixel/core/ConstImageView.h"
#include "pixel/core/ImageView.h"
#include "platform/ipp/IppImage.h"

namespace qc::pixel::transitions {

// Progress limited to 0..1, NaN as 0.
inline double Clamp01(double v) {
    return v > 0 ? (v < 1 ? v : 1) : 0;
}

// A transition's two images as its loops walk them: the target's row 0, size and stride and the
// source's row 0 and stride (the source is read with the target's size).
struct ImagePair {
    uint8_t* target;
    int32_t width, height, targetStride;
    const uint8_t* source;
    int32_t sourceStride;

    ImagePair(const ImageView& t, const ConstImageView& s)
        : target(t.data), width(t.width), height(t.height), targetStride(t.stride), source(s.data),
          sourceStride(s.stride) {}
    bool Empty() const { return width <= 0 || height <= 0 || !target || !source; }
    // Both images from their lowest-addressed rows, with positive strides.
    void FromLowestRows() {
        target = GetLowestRow(target, height, targetStride);
        source = GetLowestRow(source, height, sourceStride);
    }
};

// Row r of an image addressed from its row 0 with a signed stride.
template <class T> inline T* Row(T* row0, int32_t stride, int32_t r) {
    return row0 + static_cast<int64_t>(stride) * r;
}

// All four bytes of every target pixel set to 0.
inline void ClearRows(uint8_t* target, int32_t width, int32_t height, int32_t stride) {
    for (int32_t y = 0; y < height; ++y)
        std::memset(Row(target, stride, y), 0, size_t(width) * 4);
}

// target = source x (255 - o) + target x o, on all four bytes, skipped at o = 255.
inline void MixFourChannels(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                            const uint8_t* source, int32_t sourceStride, int32_t opacity) {
    if (opacity >= 255)
        return;
    const uint8_t o = static_cast<uint8_t>(opacity < 0 ? 0 : opacity);
    target = GetLowestRow(target, height, targetStride);
    source = GetLowestRow(source, height, sourceStride);
    ipp::AlphaCompPlusC4(source, sourceStride, uint8_t(255 - o), target, targetStride, o, target,
                         targetStride, ipp::Size{width, height});
}

} // namespace qc::pixel::transitions
