/*
 * Turns or shears a picture in depth through an IPP warp, with a plain forward pixel writer as the
 * fallback. DepthWarp is the common path of both public warps: it rejects unusable input, copies
 * when the angle is tiny or the picture is too thin, and otherwise passes views in memory order to
 * WarpDepth. WarpDepth gets the target quadrangle from PerspectiveQuad or SkewQuad, derives the
 * transform and runs it in stripes. When it returns false, the matching row writer draws from the
 * caller's own pointers and strides. Both writers share the loop in WriteLines and differ in the
 * layout function that places a line.
 */
#include "pixel/kernels/geometry/DepthWarps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixel/core/ImageView.h"
#include "pixel/kernels/geometry/GeometricWarps.h"
#include "pixel/rowops/RowKernels.h"

namespace qc::pixel::kernels {

namespace {

enum class Kind { kPerspective, kSkew };

// A NaN passes through std::clamp unchanged, so the drawing paths test std::isfinite before they
// use the angle.
double ClampAngle(double angle) {
    return std::clamp(angle, -90.0, 90.0);
}

// trunc(size * 0.5 * |a| / 90), in that order.
int64_t HalfInset(int64_t size, double a) {
    // The cast drops the fraction: size 10 at 45 degrees gives 2.5 and so 2, at 90 degrees 5.
    return int64_t(size * 0.5 * std::fabs(a) / 90);
}

// 0 below one pixel, else at most size - 2.
int64_t LimitInset(int64_t inset, int64_t size) {
    // The cap keeps inset + 1 a valid index, which the writers rely on when they place the far end
    // of the lines. Callers pass a size of at least 2; for size 2 the cap is 0.
    return inset < 1 ? 0 : std::min<int64_t>(inset, size - 2);
}

uint8_t* PixelAt(uint8_t* row0, int32_t stride, int64_t x, int64_t y) {
    return GetRowAddress(row0, y, stride) + x * 4;
}

const uint8_t* PixelAt(const uint8_t* row0, int32_t stride, int64_t x, int64_t y) {
    return GetRowAddress(row0, y, stride) + x * 4;
}

// Copies the source's rows into the target's in memory order.
void CopyMemoryOrder(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                     const uint8_t* source, int32_t sourceStride) {
    // GetLowestRow gets these copies along with the row pointer, so t belongs with ts and s with
    // ss; the parameters keep the row 0 form.
    int32_t ts = targetStride, ss = sourceStride;
    uint8_t* t = GetLowestRow(target, height, ts);
    const uint8_t* s = GetLowestRow(source, height, ss);
    CopyPixelRows32(t, width, height, ts, s, ss, false);
}

// Where a line of source pixels across the axis (a column for a vertical axis, else a row) goes:
// the target line, and the first and last positions along it.
struct Line {
    int64_t to, first, last;
};

// The forward writers: every source pixel whole to its line's truncated position. `layout(a,
// along, across)` gives the function from a line's index to its Line.
template <class Layout>
void WriteLines(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                const uint8_t* source, int32_t sourceStride, double angle, int32_t axis,
                Layout layout) {
    if (!target || !source || width <= 0 || height <= 0 || !std::isfinite(angle))
        return;
    // Both loops divide by a length minus one, so a side of one pixel has to leave here.
    if (width < 2 || height < 2) {
        CopyPixelRows32(target, width, height, targetStride, source, sourceStride, false);
        return;
    }
    // With axis set the lines are columns and i runs over x; otherwise they are rows and i runs
    // over y.
    const int64_t along = axis ? width : height, across = axis ? height : width;
    const auto lineOf = layout(ClampAngle(angle), along, across);
    for (int64_t i = 0; i < along; ++i) {
        const Line line = lineOf(i);
        for (int64_t j = 0; j < across; ++j) {
            // Multiplying before dividing makes the last pixel land exactly on line.last. With
            // first 2, last 7 and across 10, j = 1 gives 2 + 5 / 9 = 2 and j = 9 gives 7. When
            // several pixels share a position, the later one stays.
            const int64_t tj = line.first + j * (line.last - line.first) / (across - 1);
            const int64_t sx = axis ? i : j, sy = axis ? j : i;
            const int64_t dx = axis ? line.to : tj, dy = axis ? tj : line.to;
            std::memcpy(PixelAt(target, targetStride, dx, dy),
                        PixelAt(source, sourceStride, sx, sy), 4);
        }
    }
}

constexpr const char* kPerspectiveName = "ImageRoutine::perspective_IPP";
constexpr const char* kSkewName = "ImageRoutine::skew_IPP";
constexpr const char* kPerspectiveStripeName = "ImageRoutine::PerspectiveStripe";
constexpr const char* kSkewStripeName = "ImageRoutine::SkewStripe";

// The warp of the source in memory order; false when it did not finish.
bool WarpDepth(Kind kind, const ImageView& source, const ImageView& target, double a, int32_t axis,
               int32_t interpolation, bool smoothEdge, bool margin, const StripeOptions* options) {
    // Refusing the code here is what sends it to the row writer in DepthWarp.
    if (!IsWarpMode(interpolation))
        return false;
    const int32_t W = target.width, H = target.height;
    double quad[4][2];
    // The affine call fills two rows of three; the zeros keep the third row defined when the whole
    // array goes to the plan.
    double coeffs[3][3] = {};
    const bool perspective = kind == Kind::kPerspective;
    if (perspective) {
        PerspectiveQuad(W, H, a, axis, quad);
        if (ipp::GetPerspectiveTransform({0, 0, W, H}, quad, coeffs) != ipp::kStsNoErr)
            return false;
    } else {
        SkewQuad(W, H, a, axis, quad);
        if (ipp::GetAffineTransform({0, 0, W, H}, quad, reinterpret_cast<double(*)[3]>(coeffs)) !=
            ipp::kStsNoErr)
            return false;
    }
    // With a margin the warp reads the frame that DepthWarp has written around the source. Without
    // one, perspective repeats the edge pixels and skew leaves target pixels outside the
    // parallelogram alone.
    const ipp::WarpBorder border = margin        ? ipp::WarpBorder::kInMemory
                                   : perspective ? ipp::WarpBorder::kReplicate
                                                 : ipp::WarpBorder::kTransparent;
    // Perspective smooths its edges only together with the margin; skew follows the flag alone.
    const bool smooth = perspective ? smoothEdge && margin : smoothEdge;
    const int32_t mode = interpolation | (smooth ? ipp::kSmoothEdge : 0);
    const char* name = perspective ? kPerspectiveName : kSkewName;
    const WarpPlan plan({W, H}, {W, H}, &coeffs[0][0], perspective, ipp::WarpDirection::kForward,
                        mode, border, name);
    // A plan that could not be made and a negative result from the run both count as not finished.
    return plan.Get() && RunWarp(options, plan.Get(), source, target, name,
                                 perspective ? kPerspectiveStripeName : kSkewStripeName) >= 0;
}

void DepthWarp(Kind kind, const ImageView& targetView, const ImageView& sourceView,
               const WarpSettings& settings, const StripeOptions* options) {
    uint8_t* target = targetView.data;
    const uint8_t* source = sourceView.data;
    const int32_t width = targetView.width, height = targetView.height;
    const int32_t targetStride = targetView.stride, sourceStride = sourceView.stride;
    const double angle = settings.angle;
    const int32_t axis = settings.axis, interpolation = settings.interpolation;
    const int32_t smoothEdge = settings.smoothEdge, margin = settings.margin;
    if (!target || !source || width <= 0 || height <= 0 || !std::isfinite(angle))
        return;
    const double a = ClampAngle(angle);
    // Below this angle the picture is copied unwarped. Sides under two pixels are copied too,
    // whatever the angle.
    if (std::fabs(a) < 0.001 || width < 2 || height < 2) {
        CopyMemoryOrder(target, width, height, targetStride, source, sourceStride);
        return;
    }
    int32_t ss = sourceStride, ts = targetStride;
    // The const_cast is needed because Build writes the frame into the margin around the source,
    // outside its width and height.
    uint8_t* s = GetLowestRow(const_cast<uint8_t*>(source), height, ss);
    uint8_t* t = GetLowestRow(target, height, ts);
    // Must come before the warp, which reads those margin pixels under kInMemory. Values other
    // than 1 count as no margin.
    if (margin == 1) {
        BorderedSource bordered;
        bordered.Build(s, width, height, ss, true);
    }
    // On failure the writer gets the original row 0 pointers, signed strides and unclamped angle,
    // since WriteLines does its own clamping.
    if (WarpDepth(kind, {s, width, height, ss}, {t, width, height, ts}, a, axis, interpolation,
                  smoothEdge != 0, margin == 1, options))
        return;
    (kind == Kind::kPerspective ? PerspectiveRowWriter : SkewRowWriter)(
        target, width, height, targetStride, source, sourceStride, angle, axis);
}

} // namespace

// t moves both edges parallel to the axis inwards and o shortens one of them at both ends. For 64
// x 48 at 45 degrees with axis set, k = 0.5, t = 63.5 / 4 = 15.875 and o = 48 / 8 = 6, so the left
// edge runs from y = 6 to 42 and the right from 0 to 48. Subtracting 0.5 leaves the quadrangle
// half a pixel wide at 90 degrees instead of flat, so a transform still exists.
void PerspectiveQuad(int32_t width, int32_t height, double angle, int32_t axis, double quad[4][2]) {
    const double a = ClampAngle(angle), k = std::fabs(a) / 90, s = k / 2, q = k / 4;
    const double W = width, H = height;
    if (axis) {
        const double t = (W - 0.5) * s, o = H * q;
        const double y[4] = {a < 0 ? 0 : o, a < 0 ? o : 0, a < 0 ? H - o : H, a < 0 ? H : H - o};
        const double x[4] = {t, W - t, W - t, t};
        for (int i = 0; i < 4; ++i)
            quad[i][0] = x[i], quad[i][1] = y[i];
    } else {
        const double t = (H - 0.5) * s, o = W * q;
        const double x[4] = {a < 0 ? o : 0, a < 0 ? W - o : W, a < 0 ? W : W - o, a < 0 ? 0 : o};
        const double y[4] = {t, t, H - t, H - t};
        for (int i = 0; i < 4; ++i)
            quad[i][0] = x[i], quad[i][1] = y[i];
    }
}

// Both sides move in as in PerspectiveQuad, but opposite edges keep equal lengths and are shifted
// against each other, which gives a parallelogram. For 64 x 48 at -45 degrees with axis 0, l =
// 15.875 and t = 11.875: the top edge runs from x = 15.875 to 64, the bottom from 0 to 48.125.
void SkewQuad(int32_t width, int32_t height, double angle, int32_t axis, double quad[4][2]) {
    const double a = ClampAngle(angle), s = std::fabs(a) / 90 / 2;
    const double W = width, H = height;
    const double l = (W - 0.5) * s, t = (H - 0.5) * s;
    if (axis) {
        const double y[4] = {a < 0 ? t : 0, a < 0 ? 0 : t, a < 0 ? H - t : H, a < 0 ? H : H - t};
        const double x[4] = {l, W - l, W - l, l};
        for (int i = 0; i < 4; ++i)
            quad[i][0] = x[i], quad[i][1] = y[i];
    } else {
        const double x[4] = {a < 0 ? l : 0, a < 0 ? W : W - l, a < 0 ? W - l : W, a < 0 ? 0 : l};
        const double y[4] = {t, t, H - t, H - t};
        for (int i = 0; i < 4; ++i)
            quad[i][0] = x[i], quad[i][1] = y[i];
    }
}

void PerspectiveWarp(const ImageView& target, const ImageView& source, const WarpSettings& settings,
                     const StripeOptions* options) {
    DepthWarp(Kind::kPerspective, target, source, settings, options);
}

void SkewWarp(const ImageView& target, const ImageView& source, const WarpSettings& settings,
              const StripeOptions* options) {
    DepthWarp(Kind::kSkew, target, source, settings, options);
}

void PerspectiveRowWriter(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                          const uint8_t* source, int32_t sourceStride, double angle, int32_t axis) {
    WriteLines(
        target, width, height, targetStride, source, sourceStride, angle, axis,
        [](double a, int64_t along, int64_t across) {
            // Lines are squeezed into o..t, with t at least one past o and at most the last index.
            // For 10 x 10 at 90 degrees m = o = 5, t = 6 and n = 2.
            const int64_t m = HalfInset(along, a);
            const int64_t o = LimitInset(m, along);
            const int64_t t = std::min<int64_t>(std::max<int64_t>(o + 1, along - m - 1), along - 1);
            const int64_t n = LimitInset(int64_t(across * 0.25 * (std::fabs(a) / 90)), across);
            return [=](int64_t i) {
                // The inset across grows from 0 at the full side to n at the receding one: the
                // last line for negative angles, the first otherwise.
                const int64_t w = a < 0 ? i * n / (along - 1) : (along - 1 - i) * n / (along - 1);
                return Line{o + i * (t - o) / (along - 1), w, across - 1 - w};
            };
        });
}

void SkewRowWriter(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                   const uint8_t* source, int32_t sourceStride, double angle, int32_t axis) {
    WriteLines(target, width, height, targetStride, source, sourceStride, angle, axis,
               [](double a, int64_t along, int64_t across) {
                   // The inset along the axis (f for columns, g for rows), the shear across it.
                   const int64_t inset = LimitInset(HalfInset(along, a), along);
                   // u falls from shear to 0 along the lines while v rises from 0 to shear. Their
                   // sum is at most shear, itself at most across - 2, so a line's first position
                   // stays below its last.
                   const int64_t shear = LimitInset(HalfInset(across, a), across);
                   const int64_t span =
                       std::min<int64_t>(
                           std::max<int64_t>(inset + 1, along - HalfInset(along, a) - 1),
                           along - 1) -
                       inset;
                   return [=](int64_t i) {
                       const int64_t u = (along - 1 - i) * shear / (along - 1);
                       const int64_t v = i * shear / (along - 1);
                       return a >= 0 ? Line{inset + i * span / (along - 1), u, across - 1 - v}
                                     : Line{inset + i * span / (along - 1), v, across - 1 - u};
                   };
               });
}

} // namespace qc::pixel::kernels
