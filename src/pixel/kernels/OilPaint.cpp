// The oil paint kernel of CEffectsDrawHelper: every pixel takes the mean colour of the most
// frequent intensity level in the square window around it.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/StripeRows.h"

namespace qc::pixel {

using kernels::OrZero;
using kernels::RunStripes;

namespace {

// The 2r + 1 window lines of position i along a side of n lines: the edge line itself within r of
// an edge (the first edge winning), else i - r .. i + r.
void WindowLines(int32_t i, int32_t n, int32_t r, int32_t* lines) {
    const int32_t low = std::min(r, n), high = std::max(0, n - r);
    for (int32_t k = 0; k <= 2 * r; ++k)
        lines[k] = i < low ? 0 : (i >= high ? n - 1 : i - r + k);
}

} // namespace

void CEffectsDrawHelper::EffectOilPaint(EffectKernelParams& params, int32_t radius,
                                        double intensity, int32_t threads) {
    // Radius 0 leaves a one-pixel window, so each pixel keeps its own colour.
    const int32_t r = std::clamp(radius, 0, 10);
    const double q = std::clamp(OrZero(intensity), 0.0, 200.0);
    // Scale that turns a channel sum of 0 to 765 into a level by one multiplication and a shift by
    // 24. At q = 200 it is 4369067; times 765 that is 3342336255, which still fits 32 bits and
    // gives top level 199, so bins is 200 and within the 256 columns of count4. At q = 0 every
    // pixel falls into level 0 and the result is the plain window mean.
    const auto levels = static_cast<uint32_t>(std::lround(q * 65536 / 3));
    const int32_t bins = int32_t((765u * levels) >> 24) + 1;
    StripeOptions options = DefaultStripeOptions(&threads);
    options.minRows = r;
    const KernelView &src = params.source, &dst = params.target;
    RunStripes(options, src.width, src.height, dst.data, dst.stride, src.data, src.stride,
               [&](const ImageView& s, const ImageView& t, int32_t first, int32_t count) {
                   const int32_t side = 2 * r + 1;
                   // Column positions are worked out once per stripe, side entries for each x,
                   // because they are the same for every row.
                   std::vector<int32_t> rows(static_cast<size_t>(side)),
                       columns(static_cast<size_t>(s.width) * side);
                   for (int32_t x = 0; x < s.width; ++x)
                       WindowLines(x, s.width, r, &columns[size_t(x) * side]);
                   // Row 0 counts the pixels of each level; rows 1 to 3 sum their bytes 0 to 2.
                   int32_t count4[4][256];
                   const int32_t firstRow = first == 0 ? 0 : std::max(first, std::min(r, s.height));
                   for (int32_t y = firstRow; y < first + count; ++y) {
                       WindowLines(y, s.height, r, rows.data());
                       const uint8_t* self = GetRowAddress(s.data, y, s.stride);
                       uint8_t* out = GetRowAddress(t.data, y, t.stride);
                       for (int32_t x = 0; x < t.width; ++x) {
                           std::memset(count4, 0, sizeof(int32_t) * 4 * 256);
                           // Target columns beyond the source width reuse the window of the last
                           // source column.
                           const int32_t* cols = &columns[size_t(std::min(x, s.width - 1)) * side];
                           for (int32_t wy : rows) {
                               const uint8_t* line = GetRowAddress(s.data, wy, s.stride);
                               for (int32_t k = 0; k < side; ++k) {
                                   const uint8_t* p = line + 4 * cols[k];
                                   const uint32_t bin = ((p[0] + p[1] + p[2]) * levels) >> 24;
                                   ++count4[0][bin];
                                   count4[1][bin] += p[0];
                                   count4[2][bin] += p[1];
                                   count4[3][bin] += p[2];
                               }
                           }
                           int32_t best = 0;
                           // The strict comparison lets the lowest level win a tie.
                           for (int32_t k = 1; k < bins; ++k)
                               if (count4[0][k] > count4[0][best])
                                   best = k;
                           // Never zero: the window has at least one sample, and each sample lands
                           // in a level below bins.
                           const int32_t c = count4[0][best];
                           out[4 * x + 0] = uint8_t(count4[1][best] / c);
                           out[4 * x + 1] = uint8_t(count4[2][best] / c);
                           out[4 * x + 2] = uint8_t(count4[3][best] / c);
                           // Alpha comes from the source pixel itself, not from the window.
                           out[4 * x + 3] = self[4 * std::min(x, s.width - 1) + 3];
                       }
                   }
                   return 0;
               });
    // Comes after the stripes, which write the painted colours without regard to opacity.
    OpacityMix(params);
}

} // namespace qc::pixel
