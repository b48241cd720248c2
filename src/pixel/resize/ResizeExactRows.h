// Rows of a resize whose weights are all dyadic fractions small enough that the single-precision
// resampler computes every product and partial sum exactly: its result is then the exact value
// V / 2^shift of the integer sum V = sum_y Wy sum_x Wx a, which integers give in any order. Each
// target row sums its source rows first (whole rows, contiguous, in vector lanes) and then its
// columns, and rounds halfway values to even as the float path does.
//
// Included by one translation unit per instruction set, which names the namespace
// (QC_RESIZE_EXACT_NS), so that no inline function built for one set is merged into a caller
// built for another.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pixel/resize/ResizeExactParts.h"

namespace qc::pixel::QC_RESIZE_EXACT_NS {

using resize_exact::IntTaps;

typedef int32_t Ints8 __attribute__((vector_size(32)));
typedef int32_t Ints4 __attribute__((vector_size(16)));
typedef uint8_t Bytes8 __attribute__((vector_size(8)));
typedef uint8_t Bytes4 __attribute__((vector_size(4)));

// Target rows [y0, y0 + rows) and columns [x0, x0 + cols) of a four-channel image. sums holds
// (sx1 - sx0) * 4 + 16 integers, [sx0, sx1) being the source columns the band's column taps read.
inline void ExactRows4(const IntTaps& tx, const IntTaps& ty, int32_t shift, const uint8_t* src,
                       int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t x0, int32_t cols,
                       int32_t y0, int32_t rows, int32_t sx0, int32_t sx1, int32_t* sums) {
    const size_t n = size_t(sx1 - sx0) * 4;
    const int32_t half = shift > 0 ? int32_t(1) << (shift - 1) : 0;
    const int32_t fraction = (int32_t(1) << shift) - 1;
    const Ints4 zero4 = {0, 0, 0, 0}, top4 = {255, 255, 255, 255};
    for (int32_t y = y0; y < y0 + rows; ++y) {
        const int32_t* wy = ty.weights + ty.offset[y];
        const int32_t count = ty.count[y];
        const uint8_t* base = src + int64_t(ty.first[y]) * srcStep + size_t(sx0) * 4;
        // Source rows weighted into sums, eight samples a block.
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            Ints8 acc = {0, 0, 0, 0, 0, 0, 0, 0};
            for (int32_t k = 0; k < count; ++k) {
                Bytes8 b;
                std::memcpy(&b, base + int64_t(k) * srcStep + i, sizeof b);
                acc += wy[k] * __builtin_convertvector(b, Ints8);
            }
            std::memcpy(sums + i, &acc, sizeof acc);
        }
        for (; i < n; ++i) {
            int32_t acc = 0;
            for (int32_t k = 0; k < count; ++k)
                acc += wy[k] * int32_t(base[int64_t(k) * srcStep + i]);
            sums[i] = acc;
        }
        // Columns: each target pixel's four channels at once.
        uint8_t* out = dst + int64_t(y) * dstStep + size_t(x0) * 4;
        for (int32_t x = 0; x < cols; ++x) {
            const int32_t ox = x0 + x, taps = tx.count[ox];
            const int32_t* wx = tx.weights + tx.offset[ox];
            const int32_t* p = sums + size_t(tx.first[ox] - sx0) * 4;
            Ints4 v = {0, 0, 0, 0};
            for (int32_t k = 0; k < taps; ++k) {
                Ints4 s;
                std::memcpy(&s, p + size_t(k) * 4, sizeof s);
                v += wx[k] * s;
            }
            if (shift > 0) {
                const Ints4 q = v >> shift, r = v & fraction;
                // Halfway rounds to the even neighbour, as the float path's rounding does.
                v = q - ((r > half) | ((r == half) & ((q & 1) != 0)));
            }
            v = v < zero4 ? zero4 : v;
            v = v > top4 ? top4 : v;
            const Bytes4 bytes = __builtin_convertvector(v, Bytes4);
            std::memcpy(out + size_t(x) * 4, &bytes, sizeof bytes);
        }
    }
}

} // namespace qc::pixel::QC_RESIZE_EXACT_NS
