// The zoom and crop kernels of CEffectsDrawHelper: the picture scaled into the target by an affine
// warp, the zoom with its outline cut to sub-pixel precision in alpha.

#include <algorithm>
#include <cmath>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/geometry/GeometricWarps.h"

namespace qc::pixel {

namespace {

constexpr const char* kZoomName = "CEffectsDrawHelper::TransformZoom";
constexpr const char* kZoomStripeName = "CEffectsDrawHelper::TransformZoomStripe";
constexpr const char* kCropName = "CEffectsDrawHelper::TransformZoom2";
constexpr const char* kCropStripeName = "CEffectsDrawHelper::TransformZoom2Stripe";

bool AllFinite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Alpha scaled by factor / 4096 over a block of the image, cut to it.
void ScaleAlpha(const ImageView& v, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                int64_t factor) {
    // CutOutline passes corners that may lie outside the image or in reversed order; clamping cuts
    // such a block to the image or leaves it empty.
    x0 = std::clamp<int64_t>(x0, 0, v.width), x1 = std::clamp<int64_t>(x1, 0, v.width);
    y0 = std::clamp<int64_t>(y0, 0, v.height), y1 = std::clamp<int64_t>(y1, 0, v.height);
    // A picture edge outside the target gives a factor above 4096. Clamped to 4096 it leaves alpha
    // as it is (255 * 4096 >> 12 is 255).
    factor = std::clamp<int64_t>(factor, 0, 4096);
    for (int64_t y = y0; y < y1; ++y) {
        uint8_t* row = GetRowAddress(v.data, y, v.stride);
        for (int64_t x = x0; x < x1; ++x)
            row[x * 4 + 3] = uint8_t((row[x * 4 + 3] * factor) >> 12);
    }
}

// The zoomed picture's outline: whole pixels outside it cleared, partly covered ones faded.
void CutOutline(const ImageView& t, double offsetX, double offsetY, double xEnd, double yEnd) {
    const int64_t w = t.width, h = t.height;
    // Offsets are in 1/4096 pixel. Offset 1024 gives ix0 = 0 and lx = 3072, so column 0 keeps
    // three quarters of its alpha. Casting truncates toward zero: offset -1000 also gives ix0 = 0
    // but lx = 5096, which ScaleAlpha clamps to full alpha.
    const int64_t ix0 = int64_t(offsetX / 4096), iy0 = int64_t(offsetY / 4096);
    const int64_t lx = int64_t(4096 - (offsetX - double(ix0) * 4096));
    const int64_t ly = int64_t(4096 - (offsetY - double(iy0) * 4096));
    // Gaps from the picture's end to the target's edge, in pixels. With w = 20 and xEnd = 18.25
    // the gap is 1.75: nR = 1 column is cleared, rx = 3072, and column 18 keeps 1024 / 4096, the
    // quarter that is covered. A picture running past the target has a negative gap, and that side
    // stays as it is.
    const int64_t nR = int64_t(w - xEnd), nB = int64_t(h - yEnd);
    const int64_t rx = std::lround((w - xEnd - nR) * 4096),
                  by = std::lround((h - yEnd - nB) * 4096);
    ScaleAlpha(t, 0, 0, w, iy0, 0);
    if (ly != 4096)
        ScaleAlpha(t, 0, iy0, w, iy0 + 1, ly);
    ScaleAlpha(t, 0, 0, ix0, h, 0);
    if (lx != 4096)
        ScaleAlpha(t, ix0, 0, ix0 + 1, h, lx);
    ScaleAlpha(t, 0, h - nB, w, h, 0);
    if (by != 0)
        ScaleAlpha(t, 0, h - 1 - nB, w, h - nB, 4096 - by);
    if (rx != 0)
        ScaleAlpha(t, w - 1 - nR, 0, w - nR, h, 4096 - rx);
    ScaleAlpha(t, w - nR, 0, w, h, 0);
}

// A view in memory order and whether its rows were turned over to get there.
ImageView MemoryOrder(uint8_t* row0, int32_t width, int32_t height, int32_t stride, bool& flipped) {
    flipped = stride < 0;
    return {flipped ? GetRowAddress(row0, height - 1, stride) : row0, width, height,
            flipped ? -stride : stride};
}

// Turns a backward transform between row orders into one between memory orders.
void ToMemoryOrder(double m[2][3], bool targetFlipped, int32_t targetHeight, bool sourceFlipped,
                   int32_t sourceHeight) {
    if (targetFlipped)
        for (int k = 0; k < 2; ++k) {
            // Target row y becomes targetHeight - 1 - y, which moves m[k][1] * (targetHeight - 1)
            // into the constant. This has to be added before the sign changes.
            m[k][2] += m[k][1] * (targetHeight - 1);
            m[k][1] = -m[k][1];
        }
    if (sourceFlipped) {
        // Source row y becomes sourceHeight - 1 - y, so the whole y equation is negated and
        // shifted. For an identity with both images flipped and 9 rows high, the y row goes from
        // {0, -1, 8} back to {0, 1, 0}.
        for (double& c : m[1])
            c = -c;
        m[1][2] += sourceHeight - 1;
    }
}

} // namespace

// Frames the source, warps the framed picture forward to its place, then trims alpha along its
// fractional edges. The two unnamed doubles are ignored. Bad sizes, non-finite numbers, zero zooms
// and a failed set-up return before the target is written, though with marginFlag 1 the frame may
// already be in the source's margin.
void CEffectsDrawHelper::TransformZoom(const int* threadsSwitch, EffectKernelParams& params,
                                       double zoomX, double zoomY, int32_t mode, double, double,
                                       double offsetX, double offsetY, int32_t marginFlag) {
    const int32_t width = params.source.width, height = params.source.height;
    if (width <= 0 || height <= 0 || !AllFinite({zoomX, zoomY, offsetX, offsetY}))
        return;
    const ImageView target{params.target.lowestRow, params.target.workWidth,
                           params.target.workHeight, params.target.pitch};
    if (target.width <= 0 || target.height <= 0 || !target.data)
        return;
    kernels::BorderedSource bordered;
    if (!bordered.Build(params.source.lowestRow, width, height, params.source.pitch,
                        marginFlag == 1)) {
        LogBufferAllocationFail(kZoomName);
        return;
    }
    const double zw = (width + 2) * 4096.0 * zoomX, zh = (height + 2) * 4096.0 * zoomY;
    // A picture without extent on either axis draws nothing.
    if (zw == 0 || zh == 0)
        return;
    const double x0 = offsetX / 4096, y0 = offsetY / 4096;
    const double xEnd = (zw + offsetX) / 4096, yEnd = (zh + offsetY) / 4096;
    // xEnd is one past the last pixel while the corners are pixel positions, hence the - 1. A
    // source 6 pixels wide is 8 when framed; at zoom 1 its corners 0 and 7 map onto themselves.
    const double quad[4][2] = {{x0, y0}, {xEnd - 1, y0}, {xEnd - 1, yEnd - 1}, {x0, yEnd - 1}};
    double coeffs[2][3];
    if (ipp::GetAffineTransform({0, 0, width + 2, height + 2}, quad, coeffs) != ipp::kStsNoErr)
        return;
    const ImageView b = bordered.view();
    const kernels::WarpPlan plan({b.width, b.height}, {target.width, target.height}, &coeffs[0][0],
                                 false, ipp::WarpDirection::kForward, mode,
                                 ipp::WarpBorder::kReplicate, kZoomName);
    if (!plan.Get() ||
        kernels::RunWarp(threadsSwitch, plan.Get(), b, target, kZoomName, kZoomStripeName) < 0)
        return;
    CutOutline(target, offsetX, offsetY, xEnd, yEnd);
}

// Stretches a rectangle of the source, with right and bottom exclusive, over a target block as
// large as the source. The transform runs backward, from target to source positions, and the
// rectangle may reach outside the source.
void CEffectsDrawHelper::TransformZoom2(const int* threadsSwitch, EffectKernelParams& params,
                                        double left, double top, double right, double bottom,
                                        int32_t mode, int32_t marginFlag, int32_t outsideFlag) {
    const int32_t width = params.source.width, height = params.source.height;
    if (width <= 0 || height <= 0 || !AllFinite({left, top, right, bottom}))
        return;
    if (params.target.workWidth <= 0 || params.target.workHeight <= 0 || !params.target.data)
        return;
    const int32_t m = marginFlag == 1 ? 1 : 0;
    kernels::BorderedSource bordered;
    ImageView source{params.source.data, width, height, params.source.stride};
    if (m) {
        // Building in place has no failing path, so the result needs no check.
        bordered.Build(params.source.data, width, height, params.source.stride, true);
        source = bordered.view();
    }
    // WarpPlan supplies a zero pixel for the constant border, so positions outside the source come
    // out transparent black.
    const ipp::WarpBorder border =
        m || !outsideFlag ? ipp::WarpBorder::kReplicate : ipp::WarpBorder::kConstant;
    const double quad[4][2] = {
        {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
    double coeffs[2][3];
    // With the margin, the target block starts at 1 and the rectangle is counted in the framed
    // source. Width 7, left 2 and right 9 send target 1..7 to framed 2..8, so target x reads
    // framed x + 1, which is source pixel x.
    if (ipp::GetAffineTransform({m, m, width, height}, quad, coeffs) != ipp::kStsNoErr)
        return;
    bool sourceFlipped, targetFlipped;
    const ImageView s =
        MemoryOrder(source.data, source.width, source.height, source.stride, sourceFlipped);
    const ImageView t = MemoryOrder(params.target.data, params.target.workWidth,
                                    params.target.workHeight, params.target.stride, targetFlipped);
    // The coefficients are in image row order up to here. s.height includes the frame when the
    // margin is used, as the rows are turned over within the framed view.
    ToMemoryOrder(coeffs, targetFlipped, t.height, sourceFlipped, s.height);
    const kernels::WarpPlan plan({s.width, s.height}, {t.width, t.height}, &coeffs[0][0], false,
                                 ipp::WarpDirection::kBackward, mode, border, kCropName);
    if (plan.Get())
        kernels::RunWarp(threadsSwitch, plan.Get(), s, t, kCropName, kCropStripeName);
}

} // namespace qc::pixel
