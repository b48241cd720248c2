// The oil paint kernel of CEffectsDrawHelper: every pixel takes the mean colour of the most
// frequent intensity level in the square window around it.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/StripeRows.h"

namespace qc::pixel {

using kernels::OrZero;
using kernels::RunKernelStripes;

namespace {

// One line of a window and how many times it counts.
struct Line {
    int32_t index, weight;
};

// The window lines of position i along a side of n lines: within r of an edge the edge line alone,
// counted 2r + 1 times (the first edge winning), else i - r .. i + r once each. Returns the count.
int32_t WindowLines(int32_t i, int32_t n, int32_t r, Line* lines) {
    if (i < std::min(r, n)) {
        lines[0] = {0, 2 * r + 1};
        return 1;
    }
    if (i >= std::max(0, n - r)) {
        lines[0] = {n - 1, 2 * r + 1};
        return 1;
    }
    for (int32_t k = 0; k <= 2 * r; ++k)
        lines[k] = {i - r + k, 1};
    return 2 * r + 1;
}

bool Interior(int32_t i, int32_t n, int32_t r) {
    return i >= std::min(r, n) && i < std::max(0, n - r);
}

// Count and colour sums per intensity bin of the pixels in a window.
struct Histogram {
    int32_t count[256], sumB[256], sumG[256], sumR[256];
};

} // namespace

void CEffectsDrawHelper::EffectOilPaint(EffectKernelParams& params, int32_t radius,
                                        double intensity, int32_t threads) {
    const int32_t r = std::clamp(radius, 0, 10);
    const double q = std::clamp(OrZero(intensity), 0.0, 200.0);
    const auto levels = static_cast<uint32_t>(std::lround(q * 65536 / 3));
    const int32_t bins = int32_t((765u * levels) >> 24) + 1;
    StripeOptions options = DefaultStripeOptions(&threads);
    options.minRows = r;
    RunKernelStripes(
        options, params, [&](const ImageView& s, const ImageView& t, int32_t first, int32_t count) {
            Line rows[21], columns[21];
            Histogram hist;
            int32_t rowCount = 0;
            // Adds column `column` of the window rows, each pixel `weight` times its row's weight.
            auto addColumn = [&](int32_t column, int32_t weight) {
                for (int32_t k = 0; k < rowCount; ++k) {
                    const uint8_t* p = GetRowAddress(s.data, rows[k].index, s.stride) + 4 * column;
                    const uint32_t bin = ((p[0] + p[1] + p[2]) * levels) >> 24;
                    const int32_t w = weight * rows[k].weight;
                    hist.count[bin] += w;
                    hist.sumB[bin] += w * p[0];
                    hist.sumG[bin] += w * p[1];
                    hist.sumR[bin] += w * p[2];
                }
            };
            const int32_t firstRow = first == 0 ? 0 : std::max(first, std::min(r, s.height));
            for (int32_t y = firstRow; y < first + count; ++y) {
                rowCount = WindowLines(y, s.height, r, rows);
                const uint8_t* self = GetRowAddress(s.data, y, s.stride);
                uint8_t* out = GetRowAddress(t.data, y, t.stride);
                for (int32_t x = 0; x < t.width; ++x) {
                    const int32_t xs = std::min(x, s.width - 1);
                    if (x > 0 && xs == x && Interior(xs - 1, s.width, r) &&
                        Interior(xs, s.width, r)) {
                        // The window slides by one column.
                        addColumn(xs + r, 1);
                        addColumn(xs - 1 - r, -1);
                    } else {
                        std::memset(&hist, 0, sizeof hist);
                        const int32_t n = WindowLines(xs, s.width, r, columns);
                        for (int32_t k = 0; k < n; ++k)
                            addColumn(columns[k].index, columns[k].weight);
                    }
                    int32_t best = 0;
                    for (int32_t k = 1; k < bins; ++k)
                        if (hist.count[k] > hist.count[best])
                            best = k;
                    const int32_t c = hist.count[best];
                    out[4 * x + 0] = uint8_t(hist.sumB[best] / c);
                    out[4 * x + 1] = uint8_t(hist.sumG[best] / c);
                    out[4 * x + 2] = uint8_t(hist.sumR[best] / c);
                    out[4 * x + 3] = self[4 * xs + 3];
                }
            }
            return 0;
        });
    OpacityMix(params);
}

} // namespace qc::pixel
