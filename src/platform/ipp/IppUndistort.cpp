/*
 * Corrects radial lens distortion by walking over the target and fetching each pixel from its
 * computed source position. All arguments are checked before the first write. Each row then takes
 * two passes: one fills the caller's buffer with source coordinates, the other blends four
 * neighbours per channel. Source rows may be read after target rows have been written, so the two
 * pictures must not overlap.
 */
#include "platform/ipp/IppUndistort.h"

#include <cmath>
#include <cstddef>

#include "platform/ipp/IppCheck.h"

namespace qc::ipp {

using detail::CheckImage;
using detail::CheckRoi;
using detail::FirstError;
using detail::Row;

Status UndistortGetSize(Size roi, int32_t* bytes) {
    if (!bytes)
        return kStsNullPtrErr;
    if (Status s = CheckRoi(roi))
        return s;
    // The limit keeps the size well within int32_t: 2^20 columns need 8388672 bytes, and 320
    // columns need 2624.
    if (roi.width > kMaxUndistortWidth)
        return kStsSizeErr;
    *bytes = int32_t(size_t(roi.width) * 2 * sizeof(float) + 64);
    return kStsNoErr;
}

Status UndistortRadial_C3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                          Size roi, float fx, float fy, float cx, float cy, float k1, float k2,
                          uint8_t* buffer) {
    if (Status s = FirstError({CheckImage(src, srcStep, roi, 3), CheckImage(dst, dstStep, roi, 3)}))
        return s;
    if (!buffer)
        return kStsNullPtrErr;
    if (roi.width > kMaxUndistortWidth)
        return kStsSizeErr;
    for (float v : {fx, fy, cx, cy, k1, k2})
        if (!std::isfinite(v))
            return kStsBadArgErr;
    if (fx == 0 || fy == 0)
        return kStsBadArgErr;
    // The map of one row: the source x and y of every target pixel.
    float* xs = reinterpret_cast<float*>(buffer);
    // The y coordinates follow the x coordinates directly, each taking one float per column.
    float* ys = xs + roi.width;
    const int32_t W = roi.width, H = roi.height;
    auto at = [&](int32_t x, int32_t y, int c) -> double {
        if (x < 0 || y < 0 || x >= W || y >= H)
            return 0;
        return Row(src, srcStep, y)[size_t(x) * 3 + size_t(c)];
    };
    for (int32_t v = 0; v < H; ++v) {
        const double dy = (double(v) - cy) / fy;
        for (int32_t u = 0; u < W; ++u) {
            const double dx = (double(u) - cx) / fx;
            const double r2 = dx * dx + dy * dy;
            // The factor is 1 at the centre, so that point stays in place whatever k1 and k2 are.
            const double s = 1 + k1 * r2 + k2 * r2 * r2;
            xs[u] = float(cx + dx * fx * s);
            ys[u] = float(cy + dy * fy * s);
        }
        uint8_t* out = Row(dst, dstStep, v);
        for (int32_t u = 0; u < W; ++u) {
            const double x = xs[u], y = ys[u];
            uint8_t* d = out + size_t(u) * 3;
            // Positions up to one pixel outside still touch a picture pixel: x = -0.25 takes
            // column 0 with weight 0.75. The negated test also sends NaN to black, so the integer
            // conversions below see values in range.
            if (!(x > -1 && y > -1 && x < W && y < H)) {
                d[0] = d[1] = d[2] = 0;
                continue;
            }
            const int32_t x0 = int32_t(std::floor(x)), y0 = int32_t(std::floor(y));
            const double ax = x - x0, ay = y - y0;
            for (int c = 0; c < 3; ++c) {
                const double top = at(x0, y0, c) * (1 - ax) + at(x0 + 1, y0, c) * ax;
                const double bottom = at(x0, y0 + 1, c) * (1 - ax) + at(x0 + 1, y0 + 1, c) * ax;
                const double value = top * (1 - ay) + bottom * ay;
                d[c] = uint8_t(std::fmin(255.0, std::floor(value + 0.5)));
            }
        }
    }
    return kStsNoErr;
}

} // namespace qc::ipp
