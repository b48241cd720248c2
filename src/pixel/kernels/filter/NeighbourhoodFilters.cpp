// The neighbourhood filters of CEffectsDrawHelper: box blur, maximum, minimum, median, sharpen and
// Wiener. Every row is addressed in memory order (lowest-address row, absolute stride); stripes
// read the rows around them from memory, so striping never changes the result.

#include <algorithm>
#include <cstring>
#include <optional>

#include "pixel/core/PixelEngineContext.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/StripeRows.h"
#include "pixel/kernels/blur/ImageBorders.h"
#include "pixel/rowops/OpacityMix.h"
#include "platform/ipp/IppFilter.h"
#include "platform/ipp/IppImage.h"

namespace qc::pixel {

using kernels::RunStripes;

namespace {

// Bit in the mask from CpuFeaturesForDispatch that lets EffectBoxBlur pick the SSE2 versions of
// its padding and mixing routines.
constexpr uint32_t kSse2 = 0x8;

bool Valid(const KernelView& v) {
    return v.lowestRow && v.width > 0 && v.height > 0;
}

// B, G, R of the target with the source's alpha bytes.
void CopyAlpha(const uint8_t* source, int32_t sourceStep, uint8_t* target, int32_t targetStep,
               int32_t width, int32_t height) {
    // Used after filters whose own alpha output is not wanted. It has to run before a four-channel
    // opacity mix, which then blends two equal alpha values.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = GetRowAddress(source, y, sourceStep);
        uint8_t* t = GetRowAddress(target, y, targetStep);
        for (int32_t x = 0; x < width; ++x)
            t[size_t(x) * 4 + 3] = s[size_t(x) * 4 + 3];
    }
}

// One rank filter (box, minimum, maximum, median) over the stripe's rows with its border flags.
int32_t FilterStripe(ipp::RankKind kind, ipp::Size mask, const ImageView& s, const ImageView& t,
                     int32_t first, int32_t count, const char* kernelName) {
    // Each stripe has its own work buffer, sized for its own rows, so stripes running at the same
    // time share no scratch memory.
    const ipp::Size roi{t.width, count};
    int32_t bytes = 0;
    ipp::FilterGetBufferSize(kind, roi, mask, 4, &bytes);
    // Asking for at least one byte means that an empty buffer can only stand for a failed
    // allocation.
    ipp::AlignedBuffer buffer(size_t(std::max(bytes, 1)));
    if (!buffer) {
        CEffectsDrawHelper::LogBufferAllocationFail(kernelName);
        return kStripeFail;
    }
    // The flags depend on where the stripe lies within the full height, so replication applies at
    // the edges of the picture while inner stripe edges read their neighbours' source rows. Those
    // rows must therefore stay unfiltered until all stripes are done.
    const int32_t border = StripeEdgeFlags(ipp::kBorderRepl, s.height, first, count);
    ipp::FilterBorder_C4(kind, GetRowAddress(static_cast<const uint8_t*>(s.data), first, s.stride),
                         s.stride, GetRowAddress(t.data, first, t.stride), t.stride, roi, mask,
                         border, nullptr, buffer.get());
    return 0;
}

// Maximum, minimum or median with the (2r - 1) square mask, then the four-channel opacity mix.
void RankFilter(const int* threadsSwitch, EffectKernelParams& p, ipp::RankKind kind, int32_t radius,
                bool keepAlpha, const char* kernelName) {
    const KernelView &s = p.source, &t = p.target;
    if (!Valid(s) || !t.lowestRow)
        return;
    const int32_t r = std::clamp(radius, 1, 255);
    // A radius of 1 gives a 1 x 1 mask and a radius of 3 a 5 x 5 one. The side is always odd, so
    // the mask has a centre pixel and reaches r - 1 pixels to each side.
    const ipp::Size mask{2 * r - 1, 2 * r - 1};
    StripeOptions options = CEffectsDrawHelper::DefaultStripeOptions(threadsSwitch);
    // The minimum is one row more than the mask reaches above or below a pixel.
    options.minRows = r;
    RunStripes(
        options, s.width, s.height, t.lowestRow, t.pitch, s.lowestRow, s.pitch,
        [&](const ImageView& sv, const ImageView& tv, int32_t first, int32_t count) {
            const int32_t status = FilterStripe(kind, mask, sv, tv, first, count, kernelName);
            // The filter works on all four channels. Without keepAlpha the alpha in the target is
            // filtered like the colours; with it, the source's bytes are put back for the rows
            // this stripe has just written.
            if (status == 0 && keepAlpha)
                CopyAlpha(GetRowAddress(static_cast<const uint8_t*>(sv.data), first, sv.stride),
                          sv.stride, GetRowAddress(tv.data, first, tv.stride), tv.stride, tv.width,
                          count);
            return status;
        });
    CEffectsDrawHelper::OpacityMix4(p);
}

} // namespace

// Each channel, alpha included, takes the largest value under the mask, so bright areas grow.
void CEffectsDrawHelper::EffectMaximal(const int* threadsSwitch, EffectKernelParams& params,
                                       int32_t radius) {
    RankFilter(threadsSwitch, params, ipp::RankKind::kMax, radius, false,
               "CEffectsDrawHelper::EffectMaximal");
}

// The counterpart of EffectMaximal: each channel takes the smallest value under the mask, so dark
// areas grow.
void CEffectsDrawHelper::EffectMinimal(const int* threadsSwitch, EffectKernelParams& params,
                                       int32_t radius) {
    RankFilter(threadsSwitch, params, ipp::RankKind::kMin, radius, false,
               "CEffectsDrawHelper::EffectMinimal");
}

// The one rank filter here that can keep the source's alpha; any nonzero keepAlpha asks for it.
void CEffectsDrawHelper::EffectMedian(const int* threadsSwitch, EffectKernelParams& params,
                                      int32_t radius, int32_t keepAlpha) {
    RankFilter(threadsSwitch, params, ipp::RankKind::kMedian, radius, keepAlpha != 0,
               "CEffectsDrawHelper::EffectMedian");
}

void CEffectsDrawHelper::EffectSharpen(const int* threadsSwitch, EffectKernelParams& params,
                                       int32_t level) {
    static constexpr const char* kName = "CEffectsDrawHelper::EffectSharpen";
    const KernelView &s = params.source, &t = params.target;
    if (!Valid(s) || !t.lowestRow)
        return;
    // The clamp also keeps the divisor below positive: it runs from 2400 at level 0 down to 100 at
    // level 100.
    const int32_t b = std::clamp(level, 0, 100);
    int16_t kernel[9];
    std::fill(kernel, kernel + 9, int16_t(-100));
    // The eight neighbours add up to -800, so the kernel's sum is 2400 - 23 * b, the same as the
    // divisor, and flat areas keep their value. At level 0 the centre weighs 3200 / 2400, about
    // 1.33, so there is still a slight sharpening; at level 100 it weighs 9 and each neighbour -1.
    // Changing one of the two formulas without the other would brighten or darken the whole
    // picture.
    kernel[4] = int16_t(3200 - 23 * b);
    const int32_t divisor = 2400 - 23 * b;
    const ipp::Size kernelSize{3, 3};
    // One filter over rows first .. first + count - 1 with the given border flags.
    auto filter = [&](const ImageView& sv, const ImageView& tv, int32_t first, int32_t count,
                      int32_t border) {
        const ipp::Size roi{tv.width, count};
        int32_t bytes = 0;
        ipp::FilterGeneralGetBufferSize(roi, kernelSize, &bytes);
        ipp::AlignedBuffer buffer(size_t(std::max(bytes, 1)));
        if (!buffer) {
            LogBufferAllocationFail(kName);
            return kStripeFail;
        }
        ipp::FilterGeneral16s_C4(
            GetRowAddress(static_cast<const uint8_t*>(sv.data), first, sv.stride), sv.stride,
            GetRowAddress(tv.data, first, tv.stride), tv.stride, roi, kernel, kernelSize, divisor,
            border, buffer.get());
        return 0;
    };
    const ImageView sv{s.lowestRow, s.width, s.height, s.pitch};
    // The target view takes the source's width and height, so the target must be at least as large
    // as the source.
    const ImageView tv{t.lowestRow, s.width, s.height, t.pitch};
    if (threadsSwitch && *threadsSwitch) {
        StripeOptions options = DefaultStripeOptions(threadsSwitch);
        options.minRows = b;
        RunStripes(options, s.width, s.height, t.lowestRow, t.pitch, s.lowestRow, s.pitch,
                   [&](const ImageView& a, const ImageView& c, int32_t first, int32_t count) {
                       return filter(a, c, first, count,
                                     StripeEdgeFlags(ipp::kBorderRepl, a.height, first, count));
                   });
    } else {
        // With threading off the whole picture is one region, so all four of its sides replicate
        // the border.
        filter(sv, tv, 0, s.height, ipp::kBorderRepl);
    }
    OpacityMix(params);
}

void CEffectsDrawHelper::EffectBoxBlur(const int* threadsSwitch, EffectKernelParams& params,
                                       int32_t radiusX, int32_t radiusY) {
    static constexpr const char* kName = "CEffectsDrawHelper::EffectBoxBlur";
    const KernelView &s = params.source, &t = params.target;
    if (!Valid(s) || !Valid(t))
        return;
    const int32_t rx = std::clamp(radiusX, 1, 254), ry = std::clamp(radiusY, 1, 254);
    // Centres the source in the target: a target 10 pixels wider leaves 5 on the left. The padding
    // and the final mix must use the same offsets, or the blur would be mixed with a shifted
    // source.
    const int32_t ox = (t.width - s.width) >> 1, oy = (t.height - s.height) >> 1;
    const bool sse2 = (CpuFeaturesForDispatch() & kSse2) != 0;
    const auto pad = sse2 ? &PadImageWithClearBorder32Sse2 : &PadImageWithClearBorder32;
    // The target has to be at least as large in both directions and two or more pixels larger in
    // one. A difference of a single pixel gives an offset of 0 and is handled without padding,
    // over the size common to both.
    const bool extended = t.width >= s.width && t.height >= s.height &&
                          (t.width - s.width > 1 || t.height - s.height > 1);
    // The picture the filter reads: the source, or the source padded to the target's size.
    std::optional<ipp::AlignedBuffer> padded;
    bool paddedInTarget = false;
    const uint8_t* input = s.lowestRow;
    int32_t inputStep = s.pitch;
    int32_t width = std::min(s.width, t.width), height = std::min(s.height, t.height);
    if (extended) {
        width = t.width;
        height = t.height;
        // The padded copy uses the target's pitch and height, so its rows line up with the
        // target's and the filter can run over the full target size. The blur can then spread into
        // the clear border around the source.
        padded.emplace(size_t(t.pitch) * size_t(t.height));
        if (*padded) {
            pad(padded->get(), t.width, t.height, t.pitch, s.lowestRow, s.width, s.height, s.pitch,
                ox, oy);
            input = padded->get();
            inputStep = t.pitch;
        } else {
            LogBufferAllocationFail(kName);
            // Without memory for the copy the padded picture is built in the target itself, and
            // the filter below then reads and writes the same rows.
            pad(t.lowestRow, t.width, t.height, t.pitch, s.lowestRow, s.width, s.height, s.pitch,
                ox, oy);
            paddedInTarget = true;
        }
    }
    if (rx == 1 && ry == 1)
        return;
    const ipp::Size mask{2 * rx - 1, 2 * ry - 1};
    // This path makes a single call over the whole picture instead of using stripes, because a
    // stripe working in place could read neighbouring rows that another stripe has already
    // blurred.
    if (paddedInTarget) {
        const ipp::Size roi{width, height};
        int32_t bytes = 0;
        ipp::FilterGetBufferSize(ipp::RankKind::kBox, roi, mask, 4, &bytes);
        ipp::AlignedBuffer buffer(size_t(std::max(bytes, 1)));
        if (!buffer) {
            LogBufferAllocationFail(kName);
            return;
        }
        ipp::FilterBorder_C4(ipp::RankKind::kBox, t.lowestRow, t.pitch, t.lowestRow, t.pitch, roi,
                             mask, ipp::kBorderRepl, nullptr, buffer.get());
    } else {
        StripeOptions options = DefaultStripeOptions(threadsSwitch);
        // One row more than the box reaches above or below a pixel.
        options.minRows = ry;
        RunStripes(options, width, height, t.lowestRow, t.pitch, input, inputStep,
                   [&](const ImageView& sv, const ImageView& tv, int32_t first, int32_t count) {
                       return FilterStripe(ipp::RankKind::kBox, mask, sv, tv, first, count, kName);
                   });
    }
    // The mix gets both sizes and the offsets because source and target may differ in size.
    const auto mix = sse2 ? &MixWithSourceByOpacity32Sse2 : &MixWithSourceByOpacity32;
    mix(t.lowestRow, t.width, t.height, t.pitch, s.lowestRow, s.width, s.height, s.pitch,
        uint32_t(std::clamp(params.opacity16, 0, 65536)), ox, oy);
}

void CEffectsDrawHelper::EffectWiener(const int*, EffectKernelParams& params, int32_t maskWidth,
                                      int32_t maskHeight, int32_t anchorX, int32_t anchorY,
                                      double noiseRed, double noiseGreen, double noiseBlue) {
    const KernelView &s = params.source, &t = params.target;
    if (!Valid(s) || !t.lowestRow)
        return;
    const int32_t w = s.width, h = s.height;
    // The mask is at least one pixel and at most the picture's size in each direction, which also
    // bounds the padding below.
    const int32_t mw = std::clamp(maskWidth, 1, w), mh = std::clamp(maskHeight, 1, h);
    // The filter needs its anchor inside the mask.
    const ipp::Point anchor{std::clamp(anchorX, 0, mw - 1), std::clamp(anchorY, 0, mh - 1)};
    // A full mask is added on every side. The anchor may be anywhere in the mask, so the window
    // can reach up to mw - 1 columns or mh - 1 rows past any edge. A width of 100 with a mask
    // width of 5 gives 110 columns and a pitch of 440 bytes.
    const int32_t pw = w + 2 * mw, ph = h + 2 * mh, pitch = pw * 4;
    ipp::AlignedBuffer padded(size_t(pitch) * size_t(ph));
    if (!padded) {
        LogBufferAllocationFail("CEffectsDrawHelper::EffectWiener");
        return;
    }
    // The border repeats the nearest edge pixel, with mh rows above and mw columns to the left of
    // the picture. The filter call below has to skip exactly the same amounts.
    ipp::CopyReplicateBorderC4(s.lowestRow, s.pitch, ipp::Size{w, h}, padded.get(), pitch,
                               ipp::Size{pw, ph}, mh, mw);
    const ipp::Size roi{w, h}, mask{mw, mh};
    int32_t bytes = 0;
    ipp::FilterWienerGetBufferSize(roi, mask, &bytes);
    ipp::AlignedBuffer buffer(size_t(std::max(bytes, 1)));
    if (!buffer) {
        LogBufferAllocationFail("CEffectsDrawHelper::EffectWiener");
        return;
    }
    // The noise levels are reordered to blue, green, red to match the bytes of a pixel.
    const float noise[3] = {float(kernels::OrZero(noiseBlue)), float(kernels::OrZero(noiseGreen)),
                            float(kernels::OrZero(noiseRed))};
    // The source pointer skips the top and left border, so the first pixel of the region is the
    // source's first pixel and the window finds valid memory all round it.
    ipp::FilterWiener_AC4(GetRowAddress(padded.get(), mh, pitch) + size_t(mw) * 4, pitch,
                          t.lowestRow, t.pitch, roi, mask, anchor, noise, buffer.get());
    // The filter writes only B, G and R, so alpha has to be filled in before the mix, which covers
    // all four channels.
    CopyAlpha(s.lowestRow, s.pitch, t.lowestRow, t.pitch, w, h);
    OpacityMix4(params);
}

} // namespace qc::pixel
