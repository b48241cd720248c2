// Kernel wrappers of the canvas image (blurs, look-up tables, warps, transitions) and the blurred
// background that image and video objects draw behind an aspect-fitted picture.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pixel/core/CpuFeatures.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectKernels.h"
#include "pixel/kernels/geometry/DepthWarps.h"
#include "pixel/kernels/transition/Transitions.h"
#include "pixel/kernels/wipe/WipeKernels.h"
#include "pixel/rowops/RowKernels.h"

namespace qc::pixel {

namespace {

// Rounding to nearest with ties to even (the default rounding mode).
int32_t RoundEven(double v) {
    // Under that mode 2.5 gives 2 and 3.5 gives 4, where std::round would give 3 and 4. The crop
    // and bar sizes of DrawBlurredBackground rest on this.
    return static_cast<int32_t>(std::nearbyint(v));
}

// An 8-bit strength as a 16.16 amount that the amount mix turns back into the same strength.
uint32_t StrengthToAmount(int32_t strength) {
    // Adding 127 rounds to nearest: 128 gives 32897, where plain division would give 32896. The
    // ends stay exact, 0 giving 0 and 255 giving 65536.
    return (static_cast<uint32_t>(std::clamp(strength, 0, 255)) * 65536u + 127u) / 255u;
}

// Rows 0..height-1 of an image addressed from the lowest one with a positive stride.
uint8_t* LowestRows(uint8_t* pixels, int32_t height, int32_t stride, int32_t& positiveStride) {
    // The signed stride goes in and the positive one comes back through the same variable, so it
    // must be set before the call. With 10 rows and a stride of -400 the lowest row lies 3600
    // bytes before row 0.
    positiveStride = stride;
    return GetLowestRow(pixels, height, positiveStride);
}

bool CoversTarget(const CBufferedImage& source, const CBufferedImage& target) {
    return source.Width() >= target.Width() && source.Height() >= target.Height();
}

} // namespace

int32_t CBufferedImage::GaussianBlurTo(CBufferedImage& target, double radiusX, double radiusY,
                                       int32_t amount, const StripeOptions* options) {
    // A kernel entry may be null, which counts as a failure just like missing pixels: the result
    // is 0 and nothing is blurred. The amount goes to the kernel itself, so no separate mix
    // follows as in CentredBlur. BlurAndPlace calls this with one image as both source and target.
    const auto kernel = GetEffectKernels().gaussianBlur;
    uint8_t* dst = target.GetBits();
    uint8_t* src = GetBitsEx(1);
    if (!dst || !src || !kernel)
        return 0;
    kernel(ImageView{dst, target.m_width, target.m_height, target.m_stride},
           ImageView{src, m_width, m_height, m_stride}, radiusX, radiusY, amount, options,
           m_cpuFeatures);
    return 1;
}

int32_t CBufferedImage::LinearBlurTo(CBufferedImage& target, double angle, int32_t samples,
                                     int32_t amount) {
    const auto kernel = GetEffectKernels().linearMotionBlur;
    uint8_t* dst = target.GetBits();
    uint8_t* src = GetBitsEx(1);
    if (!dst || !src || !kernel)
        return 0;
    // This kernel is told whether the source is opaque, so m_opaque has to be right before the
    // call. It takes a plain yes or no for SSE2 instead of the feature bits.
    kernel(ImageView{dst, target.m_width, target.m_height, target.m_stride},
           ImageView{src, m_width, m_height, m_stride}, angle, samples, m_opaque != 0, amount,
           (m_cpuFeatures & CPU_SSE2) != 0);
    return 1;
}

namespace {

// Shared path of the radial and zoom blurs, which differ only in the kernel and in the meaning of
// value, an angle or a strength. It blurs at full strength first and brings in the amount
// afterwards.
int32_t CentredBlur(CentredBlurKernelFn kernel, CBufferedImage& source, CBufferedImage& target,
                    double value, double centreX, double centreY, int32_t offsetX, int32_t offsetY,
                    int32_t amount) {
    uint8_t* dst = target.GetBits();
    uint8_t* src = source.GetBitsEx(1);
    if (!dst || !src || !kernel)
        return 0;
    const ImageView t{dst, target.Width(), target.Height(), target.Stride()};
    const ImageView s{src, source.Width(), source.Height(), source.Stride()};
    kernel(t, s, value, centreX, centreY, offsetX, offsetY);
    // 0x10000 is the full amount in 16.16, where the blurred result stands as it is. Below that
    // the source is mixed back in, with the same offsets the blur used so that both line up. The
    // source is read after the target was written, so the two need separate pixels for a partial
    // amount.
    if (static_cast<uint32_t>(amount) != 0x10000)
        SelectRowKernels(source.CpuFeatures())
            .amountMix(t.data, t.width, t.height, t.stride, s.data, s.width, s.height, s.stride,
                       static_cast<uint32_t>(amount), offsetX, offsetY);
    return 1;
}

} // namespace

int32_t CBufferedImage::RadialBlurTo(CBufferedImage& target, double angle, double centreX,
                                     double centreY, int32_t offsetX, int32_t offsetY,
                                     int32_t amount) {
    return CentredBlur(GetEffectKernels().radialBlur, *this, target, angle, centreX, centreY,
                       offsetX, offsetY, amount);
}

int32_t CBufferedImage::ZoomBlurTo(CBufferedImage& target, double strength, double centreX,
                                   double centreY, int32_t offsetX, int32_t offsetY,
                                   int32_t amount) {
    return CentredBlur(GetEffectKernels().zoomBlur, *this, target, strength, centreX, centreY,
                       offsetX, offsetY, amount);
}

namespace {

// Runs a look-up kernel over the rows both images have, then mixes the result with the source by
// the strength.
template <class Kernel, class Table>
int32_t ApplyLut(Kernel kernel, CBufferedImage& source, CBufferedImage& target, const Table* table,
                 int32_t interpolation, int32_t strength, const StripeOptions* options) {
    uint8_t* dst = target.GetBits();
    uint8_t* src = source.GetBitsEx(1);
    if (!dst || !src || !kernel)
        return 0;
    // Images of different sizes are handled over their common top left area. The common height
    // also goes into LowestRows, so that both addresses span the same rows even when a stride is
    // negative.
    const int32_t width = std::min(source.Width(), target.Width());
    const int32_t height = std::min(source.Height(), target.Height());
    int32_t dstStride = 0, srcStride = 0;
    uint8_t* d = LowestRows(dst, height, target.Stride(), dstStride);
    const uint8_t* s = LowestRows(src, height, source.Stride(), srcStride);
    // Rows running in opposite directions: the kernel walks both from their lowest rows, so the
    // source is first laid out in the target's order (else the picture would come out flipped).
    std::vector<uint8_t> sameOrder;
    if ((target.Stride() < 0) != (source.Stride() < 0)) {
        const size_t rowBytes = size_t(width) * 4;
        sameOrder.resize(rowBytes * size_t(height));
        // Row i of the copy comes from row height - 1 - i counted from the lowest address: three
        // rows are laid out as 2, 1, 0. The copy is tightly packed, hence the new stride of width
        // * 4.
        for (int32_t i = 0; i < height; ++i)
            std::memcpy(sameOrder.data() + rowBytes * size_t(i),
                        s + int64_t(height - 1 - i) * srcStride, rowBytes);
        s = sameOrder.data();
        srcStride = static_cast<int32_t>(rowBytes);
    }
    kernel(d, dstStride, s, srcStride, width, height, table, interpolation, options);
    // Mixes with s, not with the source's own address, so a reordered source still matches the
    // target row for row. At strength 255 the look-up result stands alone.
    if (strength != 255)
        SelectRowKernels(source.CpuFeatures())
            .amountMix(d, width, height, dstStride, s, width, height, srcStride,
                       StrengthToAmount(strength), 0, 0);
    return 1;
}

} // namespace

int32_t CBufferedImage::ApplyLutTo(CBufferedImage& target, const LUT1DContext* curves,
                                   int32_t interpolation, int32_t opacity,
                                   const StripeOptions* options) {
    return ApplyLut(GetEffectKernels().applyLut, *this, target, curves, interpolation, opacity,
                    options);
}

int32_t CBufferedImage::ApplyLutObjectTo(CBufferedImage& target, const LUT3DContext* table,
                                         int32_t interpolation, int32_t opacity,
                                         const StripeOptions* options) {
    return ApplyLut(GetEffectKernels().applyLutObject, *this, target, table, interpolation, opacity,
                    options);
}

namespace {

// The warps read the target's size from this image, so it must cover the target; otherwise they
// would read past its rows.
int32_t RunWarp(WarpKernelFn kernel, CBufferedImage& source, CBufferedImage& target,
                const kernels::WarpSettings& settings, const StripeOptions* options) {
    uint8_t* src = source.GetBitsEx(1);
    uint8_t* dst = target.GetBits();
    // The size test sits with the null tests, before the kernel runs, so a source that is too
    // small gives 0 and leaves the target's pixels as they were.
    if (!dst || !src || !kernel || !CoversTarget(source, target))
        return 0;
    kernel(ImageView{dst, target.Width(), target.Height(), target.Stride()},
           ImageView{src, source.Width(), source.Height(), source.Stride()}, settings, options);
    return 1;
}

} // namespace

int32_t CBufferedImage::PerspectiveTo(CBufferedImage& target, double angle, int32_t axis,
                                      int32_t interpolation, int32_t smoothEdge, int32_t,
                                      const StripeOptions* options) {
    const int32_t margin = m_memoryKind == kMemoryHeap ? 1 : 0;
    // The settings are filled by position, so this list and the one in SkewTo depend on the field
    // order of WarpSettings.
    return RunWarp(GetEffectKernels().perspective, *this, target,
                   {angle, axis, interpolation, smoothEdge, margin}, options);
}

int32_t CBufferedImage::SkewTo(CBufferedImage& target, double angle, int32_t axis,
                               int32_t interpolation, int32_t smoothEdge, int32_t,
                               const StripeOptions* options) {
    const int32_t margin = m_memoryKind == kMemoryHeap ? 1 : 0;
    return RunWarp(GetEffectKernels().skew, *this, target,
                   {angle, axis, interpolation, smoothEdge, margin}, options);
}

namespace {

// The transitions read the target's size from this image too, so it must cover the target.
int32_t RunTransition(TransitionKernelFn kernel, CBufferedImage& source, CBufferedImage& target,
                      const TransitionSettings& settings) {
    // Common path of the transitions that use TransitionSettings. It takes no stripe options,
    // hands the source over as a read-only view, and returns 0 without drawing when a pointer is
    // null or the source is smaller than the target in either direction.
    uint8_t* src = source.GetBitsEx(1);
    uint8_t* dst = target.GetBits();
    if (!dst || !src || !kernel || !CoversTarget(source, target))
        return 0;
    kernel(ImageView{dst, target.Width(), target.Height(), target.Stride()},
           ConstImageView{src, source.Width(), source.Height(), source.Stride()}, settings);
    return 1;
}

} // namespace

int32_t CBufferedImage::DiffuseTo(CBufferedImage& target, int32_t reverse, double progress,
                                  int32_t cellWidth, int32_t cellHeight, int32_t type,
                                  int32_t opacity) {
    const EffectKernelSet& kernels = GetEffectKernels();
    // The SSE2 kernel needs both the processor bit and an entry in the table; otherwise the plain
    // one is taken. If that is null too, RunTransition returns 0.
    const auto kernel =
        (m_cpuFeatures & CPU_SSE2) && kernels.diffuseSse2 ? kernels.diffuseSse2 : kernels.diffuse;
    return RunTransition(kernel, *this, target,
                         {.reverse = reverse != 0,
                          .progress = progress,
                          .cellWidth = cellWidth,
                          .cellHeight = cellHeight,
                          .type = type,
                          .opacity = opacity});
}

int32_t CBufferedImage::MosaicTo(CBufferedImage& target, int32_t reverse, double progress,
                                 int32_t cellWidth, int32_t cellHeight, uint32_t type,
                                 double gradient, int32_t opacity16) {
    // The fields are set by name, and those left out, here kind and overlap, keep the defaults of
    // TransitionSettings. The names must still follow the order of declaration.
    return RunTransition(GetEffectKernels().mosaic, *this, target,
                         {.reverse = reverse != 0,
                          .progress = progress,
                          .cellWidth = cellWidth,
                          .cellHeight = cellHeight,
                          .type = int32_t(type),
                          .gradient = gradient,
                          .opacity = opacity16});
}

int32_t CBufferedImage::PushTo(CBufferedImage& target, int32_t reverse, double progress,
                               uint32_t cellWidth, uint32_t cellHeight, uint32_t type,
                               double gradient, double overlap, int32_t opacity) {
    // The unsigned arguments are cast because a braced initialiser does not accept a narrowing
    // conversion.
    return RunTransition(GetEffectKernels().push, *this, target,
                         {.reverse = reverse != 0,
                          .progress = progress,
                          .cellWidth = int32_t(cellWidth),
                          .cellHeight = int32_t(cellHeight),
                          .type = int32_t(type),
                          .gradient = gradient,
                          .overlap = overlap,
                          .opacity = opacity});
}

int32_t CBufferedImage::SwingTo(CBufferedImage& target, int32_t reverse, double progress,
                                int32_t cellWidth, int32_t cellHeight, int32_t type, int32_t kind,
                                int32_t opacity) {
    return RunTransition(GetEffectKernels().swing, *this, target,
                         {.reverse = reverse != 0,
                          .progress = progress,
                          .cellWidth = cellWidth,
                          .cellHeight = cellHeight,
                          .type = type,
                          .kind = kind,
                          .opacity = opacity});
}

int32_t CBufferedImage::WipeTo(CBufferedImage& target, int32_t reverse, double progress,
                               int32_t cellWidth, int32_t cellHeight, int32_t type, int32_t mode,
                               double gradient, int32_t opacity) {
    // WipeSettings is a type of its own, so this cannot go through RunTransition and repeats its
    // checks. A new precondition for the transitions has to be added in both places.
    const auto kernel = GetEffectKernels().wipe;
    uint8_t* src = GetBitsEx(1);
    uint8_t* dst = target.GetBits();
    if (!dst || !src || !kernel || !CoversTarget(*this, target))
        return 0;
    kernel(
        ImageView{dst, target.m_width, target.m_height, target.m_stride},
        ConstImageView{src, m_width, m_height, m_stride},
        WipeSettings{reverse != 0, progress, cellWidth, cellHeight, type, mode, gradient, opacity});
    return 1;
}

namespace {

// A rectangle counted from the image's first pixel, without the origin. x + w and y + h are the
// first column and row outside it, which is how the inside test reads them.
struct Box {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// One blurred piece: the crop of the source stretched into the work image, blurred in place,
// laid over the background row, faded by the layer opacity and stretched into the target
// rectangle.
void BlurAndPlace(CBufferedImage& target, CBufferedImage& source, CBufferedImage& work,
                  const Box& crop, const Box& rect, const BlurBackgroundParams& p,
                  const CBufferedImage* backgroundRow, double zoomCentreX, double zoomCentreY,
                  const StripeOptions* options) {
    // The boxes do not include the origins, while StretchBltTo is given positions with them, so
    // each image's own origin is added. The work image is addressed from 0, 0.
    const POINT so = source.Origin(), to = target.Origin();
    source.StretchBltTo(work, 0, 0, work.Width(), work.Height(), crop.x + so.x, crop.y + so.y,
                        crop.w, crop.h, 1, nullptr);
    const ImageView view = work.View();
    // Modes 1 and 2 pick the linear and zoom blur, and other values the Gaussian one. All of them
    // run in place and at full amount. When the kernel of mode 1 or 2 is null the piece is still
    // drawn, only without blur.
    switch (p.mode) {
    case 1:
        if (const auto kernel = GetEffectKernels().linearMotionBlur)
            kernel(view, view, p.angle, static_cast<int32_t>(p.distance), work.IsOpaque(), 0x10000,
                   (work.CpuFeatures() & CPU_SSE2) != 0);
        break;
    case 2:
        // The centre comes as a fraction of the work image: 0.5 is its middle, while 1.5 or -0.5
        // lies beyond an edge, as the side bars need it.
        if (const auto kernel = GetEffectKernels().zoomBlur)
            kernel(view, view, p.distance, work.Width() * zoomCentreX, work.Height() * zoomCentreY,
                   0, 0);
        break;
    default:
        work.GaussianBlurTo(work, p.level, p.level, 0x10000, options);
        break;
    }
    // The same single row of colour is mixed under each row of the piece, so it must be as wide as
    // the work image. colourOpacity is the share of the blur, not of the colour: near 255 little
    // colour shows, and at 255 there is no row at all.
    if (backgroundRow) {
        const uint8_t* row = backgroundRow->Pixels();
        const uint32_t amount = StrengthToAmount(p.colourOpacity);
        const auto mix = SelectRowKernels(work.CpuFeatures()).amountMix;
        StripeKernel kernel = [row, amount, mix](const ImageView&, const ImageView& t, uint64_t,
                                                 int32_t first, int32_t count) {
            for (int32_t y = first; y < first + count; ++y)
                mix(GetRowAddress(t.data, y, t.stride), t.width, 1, t.stride, row, t.width, 1,
                    t.width * 4, amount, 0, 0);
            return 0;
        };
        RunStriped(view, view, kernel, options);
    }
    // The fade comes after the colour mix, so blur and colour fade together. It also comes before
    // the stretch, so that what the target already holds is not faded. The target loses its opaque
    // mark here.
    if (p.overallOpacity != 255) {
        work.MultiplyAlpha(p.overallOpacity, 0, 0, work.Width(), work.Height(), false, nullptr);
        target.SetOpaque(false);
    }
    work.StretchBltTo(target, rect.x + to.x, rect.y + to.y, rect.w, rect.h, 0, 0, work.Width(),
                      work.Height(), 2, nullptr);
}

// A one-row image of the background colour, or none when the blur covers it fully.
bool MakeBackgroundRow(CBufferedImage& row, int32_t width, const BlurBackgroundParams& p) {
    // False has two meanings, no colour needed or no memory for the row. The caller treats both
    // alike and draws the blur without colour.
    if (p.colourOpacity >= 255)
        return false;
    if (!row.Create(width, 1, 32, false))
        return false;
    row.Fill(p.colour);
    return true;
}

} // namespace

void CBufferedImage::DrawBlurredBackground(CBufferedImage& target, const BlurBackgroundParams& p,
                                           bool fillMode, const StripeOptions* options) {
    CBufferedImage* source = p.source;
    if (!source || source->Width() < 1 || source->Height() < 1 || !target.GetBits())
        return;
    const int32_t sw = source->Width(), sh = source->Height();
    const Box rect{0, 0, p.canvasWidth, p.canvasHeight};
    if (rect.w < 1 || rect.h < 1)
        return;

    // The largest crop of the source with the target rectangle's aspect, centred.
    const double aspect = double(rect.w) / rect.h;
    Box crop;
    // A target wider in shape than the source keeps the full source width and loses height;
    // otherwise it is the other way round. A 1920 x 1080 canvas over an 800 x 800 source gives a
    // crop of 800 x 450, placed at y = 175.
    if (aspect >= double(sw) / sh) {
        crop.w = std::max(sw, 1);
        crop.h = std::max(RoundEven(crop.w / aspect), 1);
    } else {
        crop.h = std::max(sh, 1);
        crop.w = std::max(RoundEven(crop.h * aspect), 1);
    }
    // Holding the crop within the source after rounding also keeps the two centring offsets from
    // going negative.
    crop.h = std::min(crop.h, sh);
    crop.w = std::min(crop.w, sw);
    crop.x = (sw - crop.w) / 2;
    crop.y = (sh - crop.h) / 2;

    const bool zeroFill = p.allocationFlag != 0;
    // Fill mode covers the whole canvas with one piece. The work image has the size of the crop,
    // so the enlarging is left to the last stretch, after the blur.
    if (fillMode) {
        CBufferedImage work;
        if (!work.Create(crop.w, crop.h, 32, zeroFill))
            return;
        const bool opaque = p.pictureHasTransparency == 0;
        // Both flags are set before the blur because the linear blur in BlurAndPlace reads the one
        // of the work image.
        target.SetOpaque(opaque);
        work.SetOpaque(opaque);
        CBufferedImage row;
        const bool hasRow = MakeBackgroundRow(row, crop.w, p);
        BlurAndPlace(target, *source, work, crop, rect, p, hasRow ? &row : nullptr,
                     p.zoomShiftX + 0.5, p.zoomShiftY + 0.5, options);
        return;
    }

    const int32_t fw = p.pictureWidth, fh = p.pictureHeight;
    // Bars are needed only where the picture leaves canvas free. Past this test at least one side
    // is shorter than the canvas, so the k of the branch taken below is above 0.
    if (fw < 1 || fh < 1 || (fw >= rect.w && fh >= rect.h))
        return;
    // The shifts are hundredths, so 50 gives 0.5. shiftX loses its fraction first. p1 moves the
    // crops across the bars and p2 along them, whichever way the bars run.
    const double p1 = static_cast<int32_t>(p.shiftX) / 100.0, p2 = p.shiftY / 100.0;
    const double sx = double(fw) / sw, sy = double(fh) / sh;
    int32_t ww = 0, wh = 0;
    Box first, second, firstRect, secondRect;
    double zoom[2][2];
    if (fw < rect.w) {
        // k is the share of the canvas that one side bar takes. A picture 800 wide on a 1600
        // canvas gives 0.25, so a crop 1600 wide yields strips of 400 source pixels, and the work
        // image is 800 * 0.25 = 200 wide.
        const double k = 0.5 - fw * 0.5 / rect.w;
        ww = RoundEven(fw * k);
        wh = std::max(RoundEven(crop.h * sy), 2);
        const int32_t bw = RoundEven(crop.w * k);
        const int32_t dy = RoundEven((fh - wh - 1) * p2 * 0.5 / sy);
        const int32_t barY = std::clamp(crop.y + dy, 0, std::max(sh - crop.h, 0));
        // dx moves the two strips by the same distance in opposite directions, and dividing by sx
        // turns picture pixels into source pixels. With fw = 800, ww = 200, sx = 0.5 and p1 = 0.5
        // it is 599; in a 1600 wide source with strips of 400 they then start at 599 and 601.
        const int32_t dx = RoundEven((fw - ww - 1) * p1 / sx);
        first = {std::min(crop.x + dx, sw - bw), barY, bw, crop.h};
        second = {std::max(sw - bw - dx, 0), barY, bw, crop.h};
        // The extra column makes up for the halving of an odd gap: 799 gives 399 + 1 = 400, and
        // two bars of 400 cover it.
        const int32_t barWidth = (rect.w - fw) / 2 + 1;
        firstRect = {rect.x, rect.y, barWidth, rect.h};
        secondRect = {target.Width() - barWidth, rect.y, barWidth, rect.h};
        // Both zoom centres lie outside their bar, on the side of the picture. Without a shift
        // they are 1.5 and -0.5 widths, so for a work image 200 wide the left bar zooms about 300
        // and the right one about -100.
        zoom[0][0] = 1.5 - p.zoomShiftX;
        zoom[1][0] = p.zoomShiftX - 0.5;
        zoom[0][1] = zoom[1][1] = p.zoomShiftY + 0.5;
    } else {
        // The same steps with the axes exchanged, for bars above and below. A picture 450 high on
        // a 900 canvas gives k = 0.25 and a work height of 112, as 112.5 is a tie and goes to the
        // even number. Each bar is 450 / 2 + 1 = 226 high.
        const double k = 0.5 - fh * 0.5 / rect.h;
        ww = std::max(RoundEven(crop.w * sx), 2);
        wh = RoundEven(fh * k);
        const int32_t bh = RoundEven(crop.h * k);
        const int32_t dx = RoundEven((fw - ww - 1) * p2 * 0.5 / sx);
        const int32_t barX = std::clamp(crop.x + dx, 0, std::max(sw - crop.w, 0));
        const int32_t dy = RoundEven((fh - wh - 1) * p1 / sy);
        first = {barX, std::min(crop.y + dy, sh - bh), crop.w, bh};
        second = {barX, std::max(sh - bh - dy, 0), crop.w, bh};
        const int32_t barHeight = (rect.h - fh) / 2 + 1;
        firstRect = {rect.x, rect.y, rect.w, barHeight};
        secondRect = {rect.x, target.Height() - barHeight, rect.w, barHeight};
        zoom[0][1] = 1.5 - p.zoomShiftY;
        zoom[1][1] = p.zoomShiftY - 0.5;
        zoom[0][0] = zoom[1][0] = p.zoomShiftX + 0.5;
    }
    // A bar the source cannot give (too thin a picture margin, or a crop outside the source) is
    // not drawn.
    auto inside = [sw, sh](const Box& b) {
        // A negative p1 can bring this about: with a crop starting at 0 and dx = -599 the first
        // strip starts at -599 and the second runs past the right edge, so neither is drawn.
        return b.w > 0 && b.h > 0 && b.x >= 0 && b.y >= 0 && b.x + b.w <= sw && b.y + b.h <= sh;
    };
    CBufferedImage work;
    // A margin too thin for one work pixel ends here: a picture 1599 wide on a 1600 canvas gives
    // 1599 * 0.0003125, about 0.5 but below it, which rounds to 0.
    if (ww < 1 || wh < 1 || !work.Create(ww, wh, 32, zeroFill))
        return;
    // One work image and one colour row serve both bars in turn. That works because the two are of
    // equal size and the second stretch fills the whole work image again.
    CBufferedImage row;
    const bool hasRow = MakeBackgroundRow(row, ww, p);
    if (inside(first))
        BlurAndPlace(target, *source, work, first, firstRect, p, hasRow ? &row : nullptr,
                     zoom[0][0], zoom[0][1], options);
    if (inside(second))
        BlurAndPlace(target, *source, work, second, secondRect, p, hasRow ? &row : nullptr,
                     zoom[1][0], zoom[1][1], options);
}

} // namespace qc::pixel
