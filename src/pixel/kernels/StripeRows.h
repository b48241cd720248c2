#pragma once
// Helpers the kernels share: running a row operation over the rows of a source and a target in
// stripes, and the channel-table arithmetic.

#include <cmath>
#include <cstdint>

#include "pixel/core/ImageView.h"
#include "pixel/core/StripeExecutor.h"

namespace qc::pixel::kernels {

// Calls op(source, target, firstRow, rowCount) for every stripe of both images (row 0 pointers and
// signed strides) and returns the executor's status. Nothing for an empty size or a missing image.
template <class StripeOp>
int32_t RunStripes(const StripeOptions& options, int32_t width, int32_t height, uint8_t* target,
                   int32_t targetStride, const uint8_t* source, int32_t sourceStride, StripeOp op) {
    if (width <= 0 || height <= 0 || !target || !source)
        return 0;
    const ImageView s{const_cast<uint8_t*>(source), width, height, sourceStride};
    const ImageView t{target, width, height, targetStride};
    StripeKernel kernel = [op](const ImageView& s, const ImageView& t, uint64_t, int32_t first,
                               int32_t count) { return int32_t(op(s, t, first, count)); };
    return RunStriped(s, t, kernel, &options);
}

// Calls op(sourceRow, targetRow, width) for every row r of both images, striped by the options.
template <class RowOp>
int32_t RunRows(const StripeOptions& options, int32_t width, int32_t height, uint8_t* target,
                int32_t targetStride, const uint8_t* source, int32_t sourceStride, RowOp op) {
    return RunStripes(options, width, height, target, targetStride, source, sourceStride,
                      [op](const ImageView& s, const ImageView& t, int32_t first, int32_t count) {
                          for (int32_t r = first; r < first + count; ++r)
                              op(GetRowAddress(static_cast<const uint8_t*>(s.data), r, s.stride),
                                 GetRowAddress(t.data, r, t.stride), s.width);
                          return 0;
                      });
}

// The same over the kernel record's source and target, with the source's size.
template <class StripeOp>
int32_t RunKernelStripes(const StripeOptions& options, const EffectKernelParams& p, StripeOp op) {
    return RunStripes(options, p.source.width, p.source.height, p.target.data, p.target.stride,
                      p.source.data, p.source.stride, op);
}
template <class RowOp>
int32_t RunKernelRows(const StripeOptions& options, const EffectKernelParams& p, RowOp op) {
    return RunRows(options, p.source.width, p.source.height, p.target.data, p.target.stride,
                   p.source.data, p.source.stride, op);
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

// A double parameter with NaN taken as 0.
inline double OrZero(double v) {
    return v == v ? v : 0.0;
}

// Gains, offsets and curves of three channels reduced to one operation on their bytes: a
// saturating add or subtract of a constant when the gains are 1 and there is no curve and the
// offsets share a sign, else one table per channel. The opacity (16.16) is folded in.
struct GainOffsetPlan {
    enum Kind { kAdd, kSubtract, kTables } kind = kTables;
    uint8_t amount[3] = {};
    uint8_t tables[3][256];
};
// Multipliers in thousandths, offsets -255..255; channel c is curve channel c + 1.
GainOffsetPlan PlanGainsAndOffsets(const double multipliers[3], const double offsets[3],
                                   int32_t opacity16, void* curveContext,
                                   double (*curveCallback)(void*, int32_t, int32_t));

} // namespace qc::pixel::kernels
