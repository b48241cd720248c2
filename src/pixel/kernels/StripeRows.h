#pragma once
// Helpers the kernels share: running a row operation over the rows of a source and a target in
// stripes, and the channel-table arithmetic.

#include <cmath>
#include <cstdint>

#include "pixel/core/ImageView.h"
#include "pixel/core/StripeExecutor.h"

namespace qc::pixel::kernels {

// Calls op(sourceRow, targetRow, width) for every row r of both images (row 0 pointers and signed
// strides), striped by the options. Nothing for an empty size or a missing image.
template <class RowOp>
int32_t RunRows(const StripeOptions& options, int32_t width, int32_t height, uint8_t* target,
                int32_t targetStride, const uint8_t* source, int32_t sourceStride, RowOp op) {
    if (width <= 0 || height <= 0 || !target || !source)
        return 0;
    const ImageView s{const_cast<uint8_t*>(source), width, height, sourceStride};
    const ImageView t{target, width, height, targetStride};
    StripeKernel kernel = [op](const ImageView& s, const ImageView& t, uint64_t, int32_t first,
                               int32_t count) {
        for (int32_t r = first; r < first + count; ++r)
            op(GetRowAddress(static_cast<const uint8_t*>(s.data), r, s.stride),
               GetRowAddress(t.data, r, t.stride), s.width);
        return int32_t(0);
    };
    return RunStriped(s, t, kernel, &options);
}

// A curve value as a table byte: NaN and negatives give 0, anything above 255 gives 255, the rest
// is truncated toward zero.
inline int32_t CurveByte(double v) {
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : static_cast<int32_t>(v);
}

// A double truncated toward zero to a 64-bit integer, NaN 0 and huge values limited (so the
// conversion is always defined).
inline int64_t TruncToInt64(double v) {
    if (!(v == v))
        return 0;
    constexpr double kLimit = 4.0e18;
    return static_cast<int64_t>(v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v));
}

// The opacity folded into a curve value: (A16 * clamp(f) + (65536 - A16) * i) >> 16.
inline uint8_t FoldOpacity(int32_t curve, int32_t i, int32_t a16) {
    return static_cast<uint8_t>((a16 * curve + (65536 - a16) * i) >> 16);
}

} // namespace qc::pixel::kernels
