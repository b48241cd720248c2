// Drawing one canvas image into another on the CPU: clipping, fast blend, blend with destination
// alpha, bit copy, blend by mode and mask through the in-place family, the masked blend and the
// stretched copy.

#include <algorithm>
#include <cmath>
#include <vector>

#include "pixel/blend/InPlaceBlend.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/resize/ImageResize.h"
#include "pixel/rowops/RowKernels.h"

namespace qc::pixel {

namespace {

// As a signed 32-bit value this is negative, so a stripe kernel that returns it can be told from
// one that returns 0.
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);

// Both sides walked from their lowest row when both strides are negative.
void MakeAscending(ClipResult& r) {
    // Both sides must turn together. The clipped heights are equal, so source row i still meets a
    // matching target row afterwards. With height 4 and stride -32 the row pointer moves by 3 *
    // -32 = -96 bytes and the stride becomes 32. If only one stride is negative nothing is
    // changed, because turning one side alone would flip the picture.
    if (r.source.stride < 0 && r.target.stride < 0) {
        r.source.row += int64_t(r.source.height - 1) * r.source.stride;
        r.target.row += int64_t(r.target.height - 1) * r.target.stride;
        r.source.stride = -r.source.stride;
        r.target.stride = -r.target.stride;
    }
}

// A position less an origin, rounded; false for NaN and for values beyond any image, which also
// keeps the clipping arithmetic from overflowing.
bool RoundPosition(double v, int64_t& rounded) {
    // Written as a negated "less than" because a comparison with NaN is false, so NaN is refused
    // along with the values that are too large.
    if (!(std::fabs(v) < 2147483648.0))
        return false;
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    rounded = std::lround(v);
    return true;
}

// The view starts at the side's row pointer, which is its first clipped pixel, and not at the
// start of the image's memory.
ImageView SideView(const ClipSide& side) {
    return ImageView{side.row, side.width, side.height, side.stride};
}

// Runs a two-view row kernel over the clipped views, striped when options are given.
template <class RowFn>
int32_t RunClipped(const ClipResult& clip, const StripeOptions* options, RowFn&& rows) {
    const ImageView source = SideView(clip.source), target = SideView(clip.target);
    // The kernel receives its views as source, target, while the row functions take the target
    // first, so the order is exchanged here. Each stripe finds its first row through the signed
    // stride, which works for both storage directions.
    StripeKernel kernel = [rows](const ImageView& s, const ImageView& t, uint64_t, int32_t first,
                                 int32_t count) {
        rows(GetRowAddress(t.data, first, t.stride), GetRowAddress(s.data, first, s.stride),
             t.width, count, t.stride, s.stride);
        return 0;
    };
    // A result of zero or more becomes the 1 that the draw calls report for success.
    return RunStriped(source, target, kernel, options) >= 0 ? 1 : 0;
}

} // namespace

// Finds the pixels of source that land on target. Each position is first taken relative to its own
// image's origin, then the edges of both images are applied, so that r ends up with two views of
// equal size. Returns false when nothing is left to draw, a position is refused or an image has no
// pixels; r is then still empty.
bool CBufferedImage::ClipViews(CBufferedImage& source, CBufferedImage& target, double x, double y,
                               int32_t width, int32_t height, double sourceX, double sourceY,
                               ClipResult& r) {
    r = ClipResult{};
    uint8_t* src = source.GetBitsEx(1);
    uint8_t* dst = target.GetBits();
    if (!src || !dst)
        return false;
    int64_t dx = 0, dy = 0, sx = 0, sy = 0;
    if (!RoundPosition(x - target.m_originXDouble, dx) ||
        !RoundPosition(y - target.m_originYDouble, dy) ||
        !RoundPosition(sourceX - source.m_originXDouble, sx) ||
        !RoundPosition(sourceY - source.m_originYDouble, sy))
        return false;
    // A source start to the right of or below the last pixel leaves nothing. Negative starts pass,
    // since the rectangle may still reach column or row 0.
    if (std::max<int64_t>(sx, 0) >= source.m_width || std::max<int64_t>(sy, 0) >= source.m_height)
        return false;
    int64_t svx = std::max<int64_t>(sx, 0), svy = std::max<int64_t>(sy, 0);
    int64_t svw = source.m_width - svx, svh = source.m_height - svy;
    int64_t drawW, drawH;
    // A negative source start has no pixels for its first columns, so the target start moves right
    // by as many: dx = 10 and sx = -3 give ex = 13, and a width of 8 shrinks to 5 below.
    int64_t ex = sx < 0 ? dx - sx : dx;
    // The target start is left of the image, so as many source columns are skipped. With dx = -5,
    // sx = 0 and width 8, svx becomes 5 and drawW 3. Adding dx is enough for a negative sx too,
    // since width + sx + (dx - sx) is width + dx.
    if (ex < 0) {
        svx -= ex;
        svw += ex;
        drawW = width + dx;
        ex = 0;
    } else {
        drawW = sx < 0 ? width + sx : width;
    }
    // Rows go through the same steps as the columns above.
    int64_t ey = sy < 0 ? dy - sy : dy;
    if (ey < 0) {
        svy -= ey;
        svh += ey;
        drawH = height + dy;
        ey = 0;
    } else {
        drawH = sy < 0 ? height + sy : height;
    }
    // Trims what runs past the right and bottom edges. A start beyond the edge makes the size zero
    // or negative, which the next test catches.
    if (target.m_width < drawW + ex)
        drawW = target.m_width - ex;
    if (target.m_height < drawH + ey)
        drawH = target.m_height - ey;
    if (drawW <= 0 || drawH <= 0)
        return false;
    // The request may be larger than what the source has left, and svw or svh can have dropped to
    // zero or below when columns or rows were skipped, hence a second test.
    const int64_t w = std::min(drawW, svw), h = std::min(drawH, svh);
    if (w <= 0 || h <= 0)
        return false;
    // Rows are stepped through the signed stride in 64 bits. With a negative stride, row 0 is at
    // src itself and later rows lie at lower addresses. A pixel takes 4 bytes.
    r.source = {src, src + svy * source.m_stride + svx * 4, int32_t(w), int32_t(h),
                source.m_stride};
    r.target = {dst, dst + ey * target.m_stride + ex * 4, int32_t(w), int32_t(h), target.m_stride};
    MakeAscending(r);
    return true;
}

// True only when the device has done the drawing. With no device, a target texture id of -1 or a
// nonzero result from HWBlend it returns false, and the caller draws on the CPU instead. Opacity
// is a fraction here, 1.0 being full strength.
bool CBufferedImage::DrawnByDevice(CBufferedImage& target, double x, double y, double opacity,
                                   int32_t mode) {
    IImageDevice* device = GetImageDevice();
    return device && target.m_textureId != -1 &&
           device->HWBlend(*this, target, x - target.m_originXDouble, y - target.m_originYDouble,
                           opacity, mode) == 0;
}

// Common CPU path of the fast blends: clips once, then picks the kernel by opacity. A draw with
// nothing left after clipping returns 1, just like a completed one.
int32_t CBufferedImage::FastBlendCommon(CBufferedImage& target, double x, double y, int32_t width,
                                        int32_t height, double sx, double sy, int32_t opacity,
                                        const StripeOptions* options) {
    ClipResult clip;
    if (!ClipViews(*this, target, x, y, width, height, sx, sy, clip))
        return 1;
    // The kernels follow this image's feature word; the target's word plays no part.
    const RowKernelSet& k = SelectRowKernels(m_cpuFeatures);
    // 256 is full strength, so from there on the kernel without opacity arithmetic is used.
    if (opacity >= 256)
        return RunClipped(clip, options,
                          [&k](uint8_t* t, const uint8_t* s, int32_t w, int32_t h, int32_t ts,
                               int32_t ss) { k.fastBlend(t, s, w, h, ts, ss); });
    return RunClipped(
        clip, options,
        [&k, opacity](uint8_t* t, const uint8_t* s, int32_t w, int32_t h, int32_t ts, int32_t ss) {
            // A negative opacity is raised to 0 before the cast; converted directly, -1 would
            // become 4294967295.
            k.fastBlendOpacity(t, s, w, h, ts, ss, uint32_t(std::max(opacity, 0)));
        });
}

// Takes the same steps as FastBlendCommon, including the opacity limits, but with kernels that
// also need the context's reciprocal table.
int32_t CBufferedImage::BlendExCommon(CBufferedImage& target, double x, double y, int32_t width,
                                      int32_t height, double sx, double sy, int32_t opacity,
                                      const StripeOptions* options) {
    ClipResult clip;
    if (!ClipViews(*this, target, x, y, width, height, sx, sy, clip))
        return 1;
    const int32_t* rec = GetPixelEngineContext()->reciprocalTable;
    const RowKernelSet& k = SelectRowKernels(m_cpuFeatures);
    if (opacity >= 256)
        return RunClipped(clip, options,
                          [&k, rec](uint8_t* t, const uint8_t* s, int32_t w, int32_t h, int32_t ts,
                                    int32_t ss) { k.blendEx(t, s, w, h, ts, ss, rec); });
    return RunClipped(clip, options,
                      [&k, rec, opacity](uint8_t* t, const uint8_t* s, int32_t w, int32_t h,
                                         int32_t ts, int32_t ss) {
                          k.blendExOpacity(t, s, w, h, ts, ss, uint32_t(std::max(opacity, 0)), rec);
                      });
}

int32_t CBufferedImage::CopyCommon(CBufferedImage& target, double x, double y, int32_t width,
                                   int32_t height, double sx, double sy,
                                   const StripeOptions* options) {
    ClipResult clip;
    if (!ClipViews(*this, target, x, y, width, height, sx, sy, clip))
        return 1;
    // The last argument of CopyPixelRows32 asks for red and blue to be exchanged; false keeps the
    // channel order.
    return RunClipped(clip, options,
                      [](uint8_t* t, const uint8_t* s, int32_t w, int32_t h, int32_t ts,
                         int32_t ss) { CopyPixelRows32(t, w, h, ts, s, ss, false); });
}

int32_t CBufferedImage::FastBlendTo(CBufferedImage& target, double x, double y,
                                    const StripeOptions* options) {
    if (DrawnByDevice(target, x, y, 1.0, 100))
        return 1;
    // The source start 0, 0 is a position in this image's own coordinates, from which ClipViews
    // subtracts the origin. With an origin of 3 the start becomes -3, so the draw moves 3 columns
    // right and is 3 columns narrower.
    return FastBlendCommon(target, x, y, m_width, m_height, 0, 0, 256, options);
}

// Goes to the CPU path without asking the device, and passes no stripe options.
int32_t CBufferedImage::FastBlendToCPU(CBufferedImage& target, double x, double y) {
    return FastBlendCommon(target, x, y, m_width, m_height, 0, 0, 256, nullptr);
}

int32_t CBufferedImage::FastBlendRegionCPU(CBufferedImage& target, double x, double y,
                                           int32_t width, int32_t height, double sourceX,
                                           double sourceY) {
    return FastBlendCommon(target, x, y, width, height, sourceX, sourceY, 256, nullptr);
}

int32_t CBufferedImage::FastBlendWithOpacityCPU(CBufferedImage& target, double x, double y,
                                                int32_t opacity) {
    return FastBlendCommon(target, x, y, m_width, m_height, 0, 0, opacity, nullptr);
}

int32_t CBufferedImage::FastBlendRegionWithOpacityTo(CBufferedImage& target, double x, double y,
                                                     int32_t width, int32_t height, double sourceX,
                                                     double sourceY, int32_t opacity,
                                                     const StripeOptions* options) {
    // HWBlend is given no source start, so a region that begins elsewhere goes straight to the
    // CPU. Dividing by 256.0 and not 256 keeps the fraction: an opacity of 128 reaches the device
    // as 0.5.
    if (sourceX == 0 && sourceY == 0 && DrawnByDevice(target, x, y, opacity / 256.0, 100))
        return 1;
    return FastBlendCommon(target, x, y, width, height, sourceX, sourceY, opacity, options);
}

int32_t CBufferedImage::FastBlendWithOpacityTo(CBufferedImage& target, double x, double y,
                                               int32_t opacity, const StripeOptions* options) {
    // The zero source start keeps the device path open.
    return FastBlendRegionWithOpacityTo(target, x, y, m_width, m_height, 0, 0, opacity, options);
}

// Tries the device first, then falls back to the kernels that use the reciprocal table.
int32_t CBufferedImage::BlendExTo(CBufferedImage& target, double x, double y,
                                  const StripeOptions* options) {
    if (DrawnByDevice(target, x, y, 1.0, 300))
        return 1;
    return BlendExCommon(target, x, y, m_width, m_height, 0, 0, 256, options);
}

int32_t CBufferedImage::BlendExToCPU(CBufferedImage& target, double x, double y) {
    return BlendExCommon(target, x, y, m_width, m_height, 0, 0, 256, nullptr);
}

int32_t CBufferedImage::BlendExWithOpacityTo(CBufferedImage& target, double x, double y,
                                             int32_t opacity, const StripeOptions* options) {
    if (DrawnByDevice(target, x, y, opacity / 256.0, 300))
        return 1;
    return BlendExCommon(target, x, y, m_width, m_height, 0, 0, opacity, options);
}

int32_t CBufferedImage::BlendExWithOpacityCPU(CBufferedImage& target, double x, double y,
                                              int32_t opacity) {
    return BlendExCommon(target, x, y, m_width, m_height, 0, 0, opacity, nullptr);
}

int32_t CBufferedImage::BlendExRegionWithOpacityCPU(CBufferedImage& target, double x, double y,
                                                    int32_t width, int32_t height, double sourceX,
                                                    double sourceY, int32_t opacity) {
    return BlendExCommon(target, x, y, width, height, sourceX, sourceY, opacity, nullptr);
}

int32_t CBufferedImage::BitBltToEx(CBufferedImage& target, double x, double y, int32_t width,
                                   int32_t height, double sourceX, double sourceY,
                                   const StripeOptions* options) {
    // As with the fast blend of a region, only a zero source start can go to the device.
    if (sourceX == 0 && sourceY == 0 && DrawnByDevice(target, x, y, 1.0, 200))
        return 1;
    return CopyCommon(target, x, y, width, height, sourceX, sourceY, options);
}

int32_t CBufferedImage::BitBltToAt(CBufferedImage& target, double x, double y,
                                   const StripeOptions* options) {
    return BitBltToEx(target, x, y, m_width, m_height, 0, 0, options);
}

int32_t CBufferedImage::BitBltImage_T(CBufferedImage& target, const StripeOptions* options) {
    // The position 0, 0 is in the target's coordinates and need not be its first pixel: a target
    // origin of 5 puts the draw at column -5.
    return BitBltToEx(target, 0, 0, m_width, m_height, 0, 0, options);
}

// Unlike BitBltImage_T this makes no device attempt and takes no stripe options.
int32_t CBufferedImage::CopyTo(CBufferedImage& target) {
    return CopyCommon(target, 0, 0, m_width, m_height, 0, 0, nullptr);
}

int32_t CBufferedImage::CopyToAt(CBufferedImage& target, double x, double y) {
    return CopyCommon(target, x, y, m_width, m_height, 0, 0, nullptr);
}

int32_t CBufferedImage::CopyRegionTo(CBufferedImage& target, double x, double y, int32_t width,
                                     int32_t height, double sourceX, double sourceY) {
    return CopyCommon(target, x, y, width, height, sourceX, sourceY, nullptr);
}

// Blends a width by height rectangle of this image, starting byteOffset bytes after its first
// pixel, at x, y in the target's coordinates. The rectangle is not checked against this image, so
// the caller must keep it inside. Returns 0 if either image has no pixels.
int32_t CBufferedImage::BlendTo(CBufferedImage& target, bool useFlags, int64_t byteOffset,
                                int32_t x, int32_t y, int32_t width, int32_t height, int32_t mode,
                                int32_t maskSubMode, int32_t alphaFlag, int32_t invertFlag,
                                int32_t opacity, const StripeOptions* options) {
    uint8_t* dst = target.GetBits();
    uint8_t* src = GetBitsEx(1);
    if (!dst || !src)
        return 0;
    const ImageView targetView{dst, target.m_width, target.m_height, target.m_stride};
    const ImageView sourceView{src + byteOffset, width, height, m_stride};
    const int32_t tx = x - target.m_originX, ty = y - target.m_originY;
    // Without useFlags both images count as not opaque, whatever their own flags say.
    const int32_t T = useFlags ? target.m_opaque : 0, S = useFlags ? m_opaque : 0;
    // An image blended onto itself runs on one thread: stripes would read rows that other stripes
    // are writing, where the single walk reads every row before it is overwritten.
    if (&target == this)
        options = nullptr;
    if (!options) {
        BlendInPlace(T, S, mode, maskSubMode, alphaFlag, invertFlag, opacity, targetView,
                     sourceView, tx, ty);
    } else {
        // Each stripe is a band of source rows blended into the whole target, so its target row
        // has to move by the same number: with ty = 5, the band that begins at source row 100 is
        // drawn from target row 105.
        StripeKernel kernel = [=](const ImageView& s, const ImageView&, uint64_t, int32_t first,
                                  int32_t count) {
            const ImageView band{GetRowAddress(s.data, first, s.stride), s.width, count, s.stride};
            BlendInPlace(T, S, mode, maskSubMode, alphaFlag, invertFlag, opacity, targetView, band,
                         tx, ty + first);
            return 0;
        };
        CStripeExecutor::GetInstance()->RunWithOptions(sourceView, kernel, *options);
    }
    // The test is on the mode alone, so even a blend at opacity 0 clears the flag. Without
    // useFlags the flag is neither read nor changed here.
    if (useFlags && mode != kBlendDefault)
        target.m_opaque = 0;
    return 1;
}

// BlendTo has no device path, so the only difference here is that no stripe options are passed.
int32_t CBufferedImage::BlendToCPU(CBufferedImage& target, bool useFlags, int64_t byteOffset,
                                   int32_t x, int32_t y, int32_t width, int32_t height,
                                   int32_t mode, int32_t maskSubMode, int32_t alphaFlag,
                                   int32_t invertFlag, int32_t opacity) {
    return BlendTo(target, useFlags, byteOffset, x, y, width, height, mode, maskSubMode, alphaFlag,
                   invertFlag, opacity, nullptr);
}

// Splits the source rectangle, w by h at X, Y in target pixels, into up to four bands outside the
// mask and one overlap with it, without touching pixels. x and y are the same position before the
// target's origin is subtracted; the bands use those coordinates because BlendTo subtracts the
// origin itself. Bands must not overlap, or pixels would be blended twice.
MaskedBlendPlan CBufferedImage::PlanMaskedBlend(int32_t x, int32_t y, int32_t X, int32_t Y,
                                                int32_t w, int32_t h, int32_t stride, int32_t mx,
                                                int32_t my, int32_t Mw, int32_t Mh, int32_t TW,
                                                int32_t TH, int32_t targetOriginY,
                                                int32_t sourceWidth, int32_t sourceHeight) {
    MaskedBlendPlan plan;
    auto add = [&plan](int64_t offset, int32_t bx, int32_t by, int32_t bw, int32_t bh) {
        plan.bands[plan.bandCount++] = {offset, bx, by, bw, bh};
    };
    // Columns taken by the left band and rows taken by the top band. Both go back to 0 when their
    // band is not drawn, since the later bands start from them.
    int32_t L = 0, T = 0;
    if (mx >= 1) {
        // Columns left of the mask: X = 10, w = 40 and mx = 30 give a band 20 wide. A mask that
        // starts past the rectangle's right edge leaves the band at the full w.
        L = std::min(mx - X, w);
        if (L >= 1)
            add(0, x, y, L, h);
        else
            L = 0;
    }
    if (my >= 1) {
        // The left band already runs the full height, so the top band begins to its right. With Y
        // = 20, my = 25 and L = 20 it is 5 rows high and starts 4 * 20 = 80 bytes into the source.
        T = std::min(my - Y, h);
        if (T >= 1)
            add(int64_t(4) * L, x + L, y, w - L, T);
        else
            T = 0;
    }
    bool rightDrawn = false;
    int32_t k = 0;
    if (mx + Mw < TW) {
        // The source column just right of the mask. With mx = 20, Mw = 10, X = 10 and w = 40, both
        // k and R are 20. If k is below 1 the mask ends left of the rectangle; this band then
        // takes the full width under the top band, and no bottom band follows.
        k = mx + Mw - X;
        const int32_t R = std::min(X + w - (mx + Mw), w);
        if (R >= 1) {
            rightDrawn = true;
            if (k < 1)
                add(int64_t(T) * stride, x, y + T, w, h - T);
            else
                add(int64_t(T) * stride + int64_t(4) * k, x + k, y + T, R, h - T);
        }
    }
    if (my + Mh < TH) {
        // The source row just under the mask. G is the number of columns left between the left and
        // right bands.
        const int32_t b = my + Mh - Y;
        const int32_t G = rightDrawn ? std::min(w, k - L) : w - L;
        if (b < 1) {
            // The mask lies wholly above the rectangle, so the strip between the side bands gets
            // the full height. With no side bands the whole rectangle becomes one band.
            if (L >= 1 || rightDrawn) {
                if (G >= 1)
                    add(int64_t(4) * L, x + L, y, G, h);
            } else {
                add(0, x, y, w, h);
            }
        } else if (!(rightDrawn && k < 1)) {
            // Only the columns under the mask remain. With L = 10 and k = 20 the band is 10 wide,
            // and b = 15 leaves 15 of 30 rows.
            const int32_t N = (rightDrawn && k - L > 0) ? k - L : std::max(w - L, 0);
            // my + Mh is a row in target pixels, so the origin is added back for BlendTo; the sum
            // equals y + b.
            add(int64_t(b) * stride + int64_t(4) * L, x + L, my + Mh + targetOriginY, N,
                std::min(h - b, h));
        }
    }
    // The overlap is where rectangle, mask and target meet, in target pixels. With X = 10, w = 40,
    // mx = 30, Mw = 20 and TW = 100, c0 is 30 and c1 is 50.
    const int32_t c0 = std::max(std::max(mx, 0), X);
    const int32_t c1 = std::min(X + w, std::min(mx + Mw, TW));
    const int32_t r0 = std::max(std::max(my, 0), Y);
    const int32_t r1 = std::min(Y + h, std::min(my + Mh, TH));
    plan.c0 = c0;
    plan.r0 = r0;
    plan.width = c1 - c0;
    plan.height = r1 - r0;
    // The size is zero or negative when the three do not meet, so the overlap fields may be used
    // only if this is set.
    plan.hasOverlap = plan.width > 0 && plan.height > 0 && c0 - X < sourceWidth &&
                      r0 - Y < sourceHeight && c0 - mx < Mw && r0 - my < Mh;
    return plan;
}

// Draws in two passes that share no pixel: the planned bands through the ordinary BlendTo, then
// the overlap through a kernel that reads target, source and mask together. maskX and maskY are
// already in target pixels, while x and y still have the target's origin in them.
int32_t CBufferedImage::BlendMaskedTo(CBufferedImage& target, bool useFlags, int32_t x, int32_t y,
                                      int32_t width, int32_t height, CBufferedImage& mask,
                                      int32_t maskX, int32_t maskY, int32_t mode,
                                      int32_t maskSubMode, int32_t alphaFlag, int32_t invertFlag,
                                      int32_t opacity, const StripeOptions* options) {
    // Must come before the bands, because BlendTo reads this flag when useFlags is set.
    if (!m_opaque)
        target.m_opaque = 0;
    const int32_t X = x - target.m_originX, Y = y - target.m_originY;
    const MaskedBlendPlan plan = PlanMaskedBlend(
        x, y, X, Y, width, height, m_stride, maskX, maskY, mask.m_width, mask.m_height,
        target.m_width, target.m_height, target.m_originY, m_width, m_height);
    for (int32_t i = 0; i < plan.bandCount; ++i) {
        const MaskedBand& b = plan.bands[i];
        BlendTo(target, useFlags, b.byteOffset, b.x, b.y, b.width, b.height, mode, maskSubMode,
                alphaFlag, invertFlag, opacity, options);
    }
    if (!plan.hasOverlap)
        return 1;
    uint8_t* t = target.GetBits();
    uint8_t* m = mask.GetBitsEx(1);
    uint8_t* s = GetBitsEx(1);
    if (!t || !m || !s)
        return 0;
    // The three pointers name the same place in three images. With c0 = 30, maskX = 30 and X = 10
    // that is target column 30, mask column 0 and source column 20.
    uint8_t* tp = t + int64_t(plan.r0) * target.m_stride + int64_t(plan.c0) * 4;
    const uint8_t* mp = m + int64_t(plan.r0 - maskY) * mask.m_stride + int64_t(plan.c0 - maskX) * 4;
    const uint8_t* sp = s + int64_t(plan.r0 - Y) * m_stride + int64_t(plan.c0 - X) * 4;
    // Held in locals so that the by-value capture below takes plain numbers and not a copy of an
    // image.
    const int32_t ts = target.m_stride, ms = mask.m_stride, ss = m_stride;
    const ImageView view{tp, plan.width, plan.height, ts};
    // The three-image kernel is chosen by the context's word, not the image's copy.
    const auto maskBlend = SelectRowKernels(CpuFeaturesForDispatch()).maskBlend;
    // The kernel ignores its views. The target view is passed twice only so that the rows can be
    // divided, and each stripe moves all three pointers down by first rows.
    StripeKernel kernel = [=](const ImageView&, const ImageView&, uint64_t, int32_t first,
                              int32_t count) {
        maskBlend(maskSubMode, alphaFlag, invertFlag, opacity, tp + int64_t(first) * ts,
                  sp + int64_t(first) * ss, mp + int64_t(first) * ms, plan.width, count, ts, ss,
                  ms);
        return 0;
    };
    RunStriped(view, view, kernel, options);
    return 1;
}

int32_t CBufferedImage::BlendMaskedToCPU(CBufferedImage& target, bool useFlags, int32_t x,
                                         int32_t y, int32_t width, int32_t height,
                                         CBufferedImage& mask, int32_t maskX, int32_t maskY,
                                         int32_t mode, int32_t maskSubMode, int32_t alphaFlag,
                                         int32_t invertFlag, int32_t opacity) {
    return BlendMaskedTo(target, useFlags, x, y, width, height, mask, maskX, maskY, mode,
                         maskSubMode, alphaFlag, invertFlag, opacity, nullptr);
}

// Scales a source rectangle onto a target rectangle, each in its own image's coordinates. Returns
// 0 when pixels are missing or the source rectangle leaves this image. An empty rectangle returns
// 1 and is tested before the source bounds.
int32_t CBufferedImage::StretchBltTo(CBufferedImage& target, int32_t x, int32_t y, int32_t width,
                                     int32_t height, int32_t sourceX, int32_t sourceY,
                                     int32_t sourceWidth, int32_t sourceHeight, int32_t quality,
                                     const StripeOptions* options) {
    uint8_t* dst = target.GetBits();
    uint8_t* src = GetBitsEx(1);
    if (!dst || !src)
        return 0;
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return 1;
    // In 64 bits neither these subtractions nor the sums with width and height below can overflow.
    const int64_t tx = int64_t(x) - target.m_originX, ty = int64_t(y) - target.m_originY;
    const int64_t sx = int64_t(sourceX) - m_originX, sy = int64_t(sourceY) - m_originY;
    // The source rectangle must lie inside this image; reading outside it would leave the image's
    // memory.
    if (sx < 0 || sy < 0 || sx + sourceWidth > m_width || sy + sourceHeight > m_height)
        return 0;
    // A target rectangle that is partly or wholly outside is scaled at its full size first and
    // clipped afterwards, so the visible pixels keep the scale of the whole rectangle.
    if (tx < 0 || ty < 0 || tx + width > target.m_width || ty + height > target.m_height) {
        CBufferedImage temporary;
        if (!temporary.Create(width, height, 32, false))
            return 1;
        StretchBltTo(temporary, 0, 0, width, height, sourceX, sourceY, sourceWidth, sourceHeight,
                     quality, nullptr);
        ClipResult clip;
        // ClipViews subtracts the target's origin, so it is added back here. For a width of 6 at
        // tx = -5 only column 5 of the temporary is left, and it lands on target column 0.
        if (ClipViews(temporary, target, double(tx + target.m_originX),
                      double(ty + target.m_originY), width, height, 0, 0, clip))
            CopyPixelRows32(clip.target.row, clip.target.width, clip.target.height,
                            clip.target.stride, clip.source.row, clip.source.stride, false);
        temporary.Release();
        return 1;
    }
    // Both rectangles addressed from their lowest rows with positive steps when both images are
    // stored bottom-up; when the row directions differ, each side keeps its own, so that the
    // picture is not turned upside down.
    int32_t dstStep = target.m_stride, srcStep = m_stride;
    uint8_t* d = dst + ty * dstStep + tx * 4;
    uint8_t* s = src + sy * srcStep + sx * 4;
    if (dstStep < 0 && srcStep < 0) {
        d += int64_t(height - 1) * dstStep;
        s += int64_t(sourceHeight - 1) * srcStep;
        dstStep = -dstStep;
        srcStep = -srcStep;
    }
    // Equal sizes need no resampling, so quality has no effect on this path.
    if (width == sourceWidth && height == sourceHeight)
        return CopyPixels(d, width, height, dstStep, s, srcStep, options);
    const ResizeSize srcSize{sourceWidth, sourceHeight}, dstSize{width, height};
    if (options) {
        ResizeSpecRecord record;
        if (InitResizeSpec(&record, srcSize, dstSize, quality)) {
            const ImageView view{d, width, height, dstStep};
            // Captures by reference, record included. The record is freed right after
            // RunWithOptions, so that call has to finish its stripes before it returns.
            StripeKernel kernel = [&](const ImageView&, const ImageView&, uint64_t, int32_t first,
                                      int32_t count) {
                // The source and destination pointers stay unshifted; the stripe is named by its
                // offset {0, first} and its size {width, count}.
                return ResizeStripe(&record, s, srcStep, srcSize, d, dstStep, dstSize, quality,
                                    StripeEdgeFlags(1, height, first, count), {0, first},
                                    {width, count})
                           ? 0
                           : kFail;
            };
            CStripeExecutor::GetInstance()->RunWithOptions(view, kernel, *options);
            FreeResizeSpec(&record);
            return 1;
        }
        // When the setup fails the record is released as well, and the picture is resized in one
        // piece below.
        FreeResizeSpec(&record);
    }
    ResizeImage(nullptr, s, srcStep, srcSize, d, dstStep, dstSize, quality);
    return 1;
}

int32_t CBufferedImage::StretchBltToSimple(CBufferedImage& target, int32_t x, int32_t y,
                                           int32_t width, int32_t height, int32_t sourceX,
                                           int32_t sourceY, int32_t sourceWidth,
                                           int32_t sourceHeight, int32_t quality) {
    return StretchBltTo(target, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight,
                        quality, nullptr);
}

int32_t CBufferedImage::StretchTo(CBufferedImage& target, int32_t quality) {
    return StretchToWithOptions(target, quality, nullptr);
}

int32_t CBufferedImage::StretchToWithOptions(CBufferedImage& target, int32_t quality,
                                             const StripeOptions* options) {
    // Passing each image's origin as the position gives 0, 0 once StretchBltTo has subtracted it,
    // so the whole image goes onto the whole target.
    return StretchBltTo(target, target.m_originX, target.m_originY, target.m_width, target.m_height,
                        m_originX, m_originY, m_width, m_height, quality, options);
}

// The buffer comes without a size, so the caller must see to it that it holds m_height rows of
// m_width 4-byte pixels, stride bytes apart. A null pointer on either side gives 0.
int32_t CBufferedImage::CopyFromPixels(const uint8_t* pixels, int32_t stride, bool swapRedBlue) {
    uint8_t* dst = GetBits();
    if (!dst || !pixels)
        return 0;
    CopyPixelRows32(dst, m_width, m_height, m_stride, pixels, stride, swapRedBlue);
    return 1;
}

// The reverse of CopyFromPixels: here the caller's buffer must have room for all rows of this
// image at the given stride.
int32_t CBufferedImage::CopyRowsTo(uint8_t* pixels, int32_t stride, bool swapRedBlue) {
    uint8_t* src = GetBitsEx(1);
    if (!src || !pixels)
        return 0;
    CopyPixelRows32(pixels, m_width, m_height, stride, src, m_stride, swapRedBlue);
    return 1;
}

// Works on plain buffers with no clipping and no origins, so both must hold the full rectangle at
// their strides.
int32_t CBufferedImage::CopyPixels(uint8_t* destination, int32_t width, int32_t height,
                                   int32_t destinationStride, const uint8_t* source,
                                   int32_t sourceStride, const StripeOptions* options) {
    if (!destination || !source)
        return 0;
    if (!options) {
        CopyPixelRows32(destination, width, height, destinationStride, source, sourceStride, false);
        return 1;
    }
    const ImageView target{destination, width, height, destinationStride};
    // ImageView holds a writable pointer, so the const is cast away; the kernel below only reads
    // through this view.
    const ImageView src{const_cast<uint8_t*>(source), width, height, sourceStride};
    StripeKernel kernel = [](const ImageView& s, const ImageView& t, uint64_t, int32_t first,
                             int32_t count) {
        CopyPixelRows32(GetRowAddress(t.data, first, t.stride), t.width, count, t.stride,
                        GetRowAddress(s.data, first, s.stride), s.stride, false);
        return 0;
    };
    return CStripeExecutor::GetInstance()->Run(src, target, kernel, *options) >= 0 ? 1 : 0;
}

// Blends between the caller's buffers and takes nothing but the feature word from this image.
// There is no clipping, opacity or striping, so both buffers must hold the full width by height
// rectangle.
int32_t CBufferedImage::BlendExPixels(uint8_t* destination, const uint8_t* source, int32_t width,
                                      int32_t height, int32_t destinationStride,
                                      int32_t sourceStride) {
    if (!destination || !source)
        return 0;
    SelectRowKernels(m_cpuFeatures)
        .blendEx(destination, source, width, height, destinationStride, sourceStride,
                 GetPixelEngineContext()->reciprocalTable);
    return 1;
}

} // namespace qc::pixel
