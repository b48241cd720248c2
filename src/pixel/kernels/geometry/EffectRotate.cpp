// The rotation of CEffectsDrawHelper: the source with a transparent one-pixel frame turned about
// its centre into a target of any size by an affine warp (whole or in stripes), with a fixed-point
// three-point blend when the warp cannot run. Images in memory order (lowest row first).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/geometry/GeometricWarps.h"
#include "platform/ipp/IppImage.h"

namespace qc::pixel {

namespace {

// These names go into the log entries for failed allocations, and a test compares them as text, so
// renaming one changes what is logged.
constexpr const char* kRotateName = "CEffectsDrawHelper::TransformRotateInternal";
constexpr const char* kRotateStripeName = "CEffectsDrawHelper::TransformRotateStripe";

// The warp of the framed source; false when it did not finish.
bool WarpTurned(const int* threadsSwitch, const ImageView& bordered, const ImageView& target,
                double angle, int32_t mode) {
    // Brings any finite angle into one turn: -90 becomes 270 and 360 becomes 0.
    double d = angle - 360 * std::trunc(angle / 360);
    if (d < 0)
        d += 360;
    const int32_t bw = bordered.width, bh = bordered.height;
    double tx, ty;
    if (ipp::GetRotateShift(bw / 2.0, bh / 2.0, d, &tx, &ty) != ipp::kStsNoErr)
        return false;
    // The shift is given for a centre at bw / 2, while pixel indexes are centred at (bw - 1) / 2.
    // For a half turn with bw = 11 the shift 11 becomes 10, so column 0 lands on column 10. Half
    // the size difference then centres the result in the target.
    tx = tx - tx / bw + (target.width - bw) / 2.0;
    ty = ty - ty / bh + (target.height - bh) / 2.0;
    double c, s;
    ipp::GetRotateCosSin(d, &c, &s);
    const double coeffs[2][3] = {{c, s, tx}, {-s, c, ty}};
    const kernels::WarpPlan plan({bw, bh}, {target.width, target.height}, &coeffs[0][0], false,
                                 ipp::WarpDirection::kForward, mode, ipp::WarpBorder::kReplicate,
                                 kRotateName);
    // A plan that could not be made and a negative status both report false, which sends the
    // caller to the fixed-point turn.
    return plan.Get() && kernels::RunWarp(threadsSwitch, plan.Get(), bordered, target, kRotateName,
                                          kRotateStripeName) >= 0;
}

// The fixed-point turn (Q14) over the whole target.
void TurnFixedPoint(const uint8_t* bordered, int32_t bw, int32_t bh, int32_t bStride, uint8_t* dst,
                    int32_t dw, int32_t dh, int32_t dStride, double angle, int32_t mode) {
    // Next to no angle, the framed source is copied corner to corner without centring, cut to the
    // smaller of the two sizes.
    if (std::fabs(angle) < 0.0001) {
        ipp::CopyC4(bordered, bStride, dst, dStride, {std::min(bw, dw), std::min(bh, dh)});
        return;
    }
    // The loop goes from target to source, so it uses the opposite angle.
    const double phi = (360 - angle) * M_PI / 180;
    // 16384 stands for 1.0. At 90 degrees kc is 0 and ks is -16384, so one target row up moves the
    // read position one whole pixel to the right.
    const int64_t kc = std::lround(std::cos(phi) * 16384), ks = std::lround(std::sin(phi) * 16384);
    // 64-bit limits and products, because a width of 131072 times 16384 no longer fits in 32 bits.
    const int64_t xLimit = int64_t(bw) * 16384, yLimit = int64_t(bh) * 16384;
    const int64_t x0 = xLimit / 2, y0 = yLimit / 2;
    for (int32_t j = 0; j < dh; ++j) {
        uint8_t* out = dst + int64_t(j) * dStride;
        const int64_t v = j - dh / 2;
        for (int32_t i = 0; i < dw; ++i, out += 4) {
            const int64_t u = i + 1 - dw / 2;
            const int64_t X = x0 + u * kc + v * ks, Y = y0 - u * ks + v * kc;
            // Target pixels that fall outside the framed source are not written and keep their old
            // content. Past this test X and Y are not negative, so the shift and mask split them
            // cleanly.
            if (X < 0 || Y < 0 || X >= xLimit || Y >= yLimit)
                continue;
            const int32_t sx = int32_t(X >> 14), sy = int32_t(Y >> 14);
            const int32_t fx = int32_t(X & 16383), fy = int32_t(Y & 16383);
            const uint8_t* p = bordered + int64_t(sy) * bStride + int64_t(sx) * 4;
            if (mode == 1) {
                // Mode 1 takes the pixel under the position as it is, alpha included.
                std::memcpy(out, p, 4);
            } else if (sx == 0 || sy == 0 || sx == bw - 1 || sy == bh - 1) {
                // On the frame the colour is kept and alpha forced to 0. This also keeps the blend
                // below from reading past the last column or row.
                std::memcpy(out, p, 3);
                out[3] = 0;
            } else {
                const uint8_t* pr = p + 4;
                const uint8_t* pd = p + bStride;
                // The weights sum to 32768, hence the shift by 15, and the first is at least 2.
                // With fx = 8192 and fy = 4096 they are 20480, 8192 and 4096, or 5/8, 2/8 and 1/8.
                for (int k = 0; k < 4; ++k)
                    out[k] = uint8_t((p[k] * (32768 - fx - fy) + pr[k] * fx + pd[k] * fy) >> 15);
            }
        }
    }
}

} // namespace

// Frames the source, tries the warp if the mode has one, and otherwise or on failure does the
// fixed-point turn. The unnamed parameter has no effect.
void CEffectsDrawHelper::TransformRotateInternal(const int* threadsSwitch, uint8_t* source,
                                                 int32_t width, int32_t height, int32_t stride,
                                                 uint8_t* target, int32_t targetWidth,
                                                 int32_t targetHeight, int32_t targetStride,
                                                 double angle, int32_t mode, int32_t,
                                                 int32_t marginFlag) {
    // Both checks come before the frame is built, so a rejected call changes neither the source's
    // margin nor the target.
    if (width <= 0 || height <= 0 || !source || !target || !std::isfinite(angle))
        return;
    if (targetWidth <= 0 || targetHeight <= 0)
        return;
    kernels::BorderedSource bordered;
    // With marginFlag 1 the frame is written into the pixels around the source itself, so the
    // caller's buffer must have a writable margin of one pixel on every side. Otherwise the source
    // buffer is left as it was.
    if (!bordered.Build(source, width, height, stride, marginFlag == 1)) {
        LogBufferAllocationFail(kRotateName);
        return;
    }
    const ImageView b = bordered.view(), t{target, targetWidth, targetHeight, targetStride};
    if (kernels::IsWarpMode(mode) && WarpTurned(threadsSwitch, b, t, angle, mode))
        return;
    TurnFixedPoint(b.data, b.width, b.height, b.stride, target, targetWidth, targetHeight,
                   targetStride, angle, mode);
}

void CEffectsDrawHelper::TransformRotate(const int* threadsSwitch, EffectKernelParams& params,
                                         double angle, int32_t mode, int32_t unused,
                                         int32_t marginFlag) {
    // Passing the lowest row with the pitch, not data with the stride, gives the kernel both
    // images in memory order.
    TransformRotateInternal(threadsSwitch, params.source.lowestRow, params.source.width,
                            params.source.height, params.source.pitch, params.target.lowestRow,
                            params.target.width, params.target.height, params.target.pitch, angle,
                            mode, unused, marginFlag);
}

} // namespace qc::pixel
