// The CPU steps of the colour adjustments: per-channel tables, colour conversions, the colour
// twist, filters, mirrors and the rotation over the imaging primitives and the kernels, striped
// over the image workers while "ThreadsForObjects" is on.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "base/appparams/AppParameters.h"
#include "effects/color/ColorAdjustmentPasses.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/color/LutKernels.h"
#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppFilter.h"
#include "platform/ipp/IppImage.h"
#include "platform/win/Log.h"

namespace qc::effects::color {

namespace {

namespace ipp = qc::ipp;
using qc::pixel::CBufferedImage;

// Fractions are cut, so 127.9 gives 127. Clamping comes before the cast because converting a value
// outside the byte's range is undefined.
std::array<std::uint8_t, 256> ToBytes(const Table& t) {
    std::array<std::uint8_t, 256> b{};
    // An entry that is not a number (a curve undefined there) gives 0, as the conversion of it
    // did on this processor; converting it is undefined.
    for (std::size_t i = 0; i < 256; ++i)
        b[i] = std::isnan(t[i])
                   ? std::uint8_t(0)
                   : static_cast<std::uint8_t>(std::clamp(std::trunc(t[i]), 0.0, 255.0));
    return b;
}

// Working memory of an imaging primitive; false when it cannot be had.
bool WorkingBuffer(std::vector<std::uint8_t>& buffer, std::int32_t bytes) {
    try {
        // A negative size counts as 0, and an empty buffer still returns true.
        buffer.resize(std::size_t(std::max(bytes, 0)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The working state of one CPU pass over the picture.
struct CpuPass {
    CBufferedImage& source;
    CBufferedImage& destination;
    // Made when a filter first needs it, or filled by the rotation. While resultInTemporary is set
    // it holds the newest picture and current is out of date.
    CBufferedImage temporary;
    // Steps read current and write target, the destination's rows. The two are equal from the
    // start when source and destination are one image; otherwise the first colour step makes them
    // equal, and later colour steps work in place.
    RowsView current, target;
    std::int32_t width = 0, height = 0;
    bool resultInTemporary = false;
    // 1 or 0 for the helpers that take a pointer to it; options carries the same choice to the LUT
    // kernels as -1 or 0.
    int threads = 0;
    qc::pixel::StripeOptions options;

    CpuPass(CBufferedImage& src, CBufferedImage& dst) : source(src), destination(dst) {}
    ipp::Size Roi() const { return {width, height}; }
    // After a colour step the destination holds the picture.
    void WroteDestination() { current = target; }
    // Can be called again at no cost, as an existing image is kept. It takes the source's origin
    // because step 11 may hand it over as the destination.
    bool EnsureTemporary() {
        if (temporary.Pixels())
            return true;
        if (!temporary.Create(width, height, 32, false))
            return false;
        temporary.SetOrigin(source.Origin().x, source.Origin().y);
        return true;
    }
};

} // namespace

// The steps run in a fixed order, each on the result of the one before. False is returned only
// before the first step; a filter or rotation that lacks memory is left out, and the picture goes
// on without it.
bool DrawOnCpu(const ColorAdjustments& a, CBufferedImage& source, CBufferedImage& destination) {
    const bool colour = a.colour, rotate = a.rotate, preview = a.preview, grading = a.grading;
    const BaseAdjustmentLevels& l = a.levels;
    const ILUTTablesSource* lut = a.lut;
    CpuPass pass(source, destination);
    if (&destination != &source) {
        // Rectangle sizes are in 1/4096 pixel, so 20480 gives 5 pixels. The destination is made
        // before MemoryRows takes raw pointers into it.
        const std::int32_t w = a.hasObject ? a.imageRect.width >> 12 : source.Width();
        const std::int32_t h = a.hasObject ? a.imageRect.height >> 12 : source.Height();
        if (!destination.CreateIfNeeded(w, h, 32, false)) {
            QC_LOG_ERROR("CColorGrading Image allocation fail");
            return false;
        }
    }
    // Taking both locks in one go keeps two threads that draw between the same images in opposite
    // directions from blocking each other.
    std::scoped_lock lock(source.Lock(), destination.Lock());
    // DrawColorAdjustments also lets a source through that has only a texture; without bits in
    // memory the CPU cannot go on.
    if (!source.GetBits() || !destination.GetBits())
        return false;
    pass.current = MemoryRows(source);
    pass.target = MemoryRows(destination);
    // The images may differ in size, and the smaller measure keeps each step inside both.
    pass.width = std::min(source.Width(), destination.Width());
    pass.height = std::min(source.Height(), destination.Height());
    pass.threads = qc::base::GetAppParameterInt("ThreadsForObjects", 1) ? 1 : 0;
    pass.options.threadCount = pass.threads ? -1 : 0;
    const auto* stripes = &pass.options;
    const ipp::Size roi = pass.Roi();

    // 1. LUT.
    if (colour && lut) {
        // A missing table or another dimension skips the step, and current stays where it is.
        if (lut->GetLUTDimension() == 1 && lut->GetLUT1D()) {
            qc::pixel::ApplyLUT1D(pass.target.p, pass.target.stride, pass.current.p,
                                  pass.current.stride, pass.width, pass.height, lut->GetLUT1D(),
                                  a.interpolation1D, stripes);
            pass.WroteDestination();
        } else if (lut->GetLUTDimension() == 3 && lut->GetLUT3D()) {
            qc::pixel::ApplyLUT3D(pass.target.p, pass.target.stride, pass.current.p,
                                  pass.current.stride, pass.width, pass.height, lut->GetLUT3D(),
                                  a.interpolation3D, stripes);
            pass.WroteDestination();
        }
    }
    // 2. Lift/gamma/gain.
    if (grading) {
        CLiftGammaGainBase& lgg = *a.liftGammaGain;
        // The rebuild comes first, so that the thresholds and Process work from the adjusted data.
        if (lgg.NeedsRebuild())
            lgg.CopyAndAdjustData();
        const auto thresholds = lgg.QualifierThresholds();
        lgg.Process(pass.current.p, pass.target.p, preview ? 0 : 255, preview ? 127 : 0,
                    thresholds.data(), pass.width, pass.height, pass.current.stride,
                    pass.target.stride);
        pass.WroteDestination();
    }
    // 3. RGB levels and curves.
    if (colour && a.rgbLevels) {
        // The tables become bytes once for the whole picture, which leaves a plain lookup for each
        // pixel.
        const auto r = ToBytes(a.rgb[0]), g = ToBytes(a.rgb[1]), b = ToBytes(a.rgb[2]);
        qc::pixel::CEffectsDrawHelper::ApplyChannelTables(
            &pass.threads, pass.width, pass.height, pass.target.p, pass.target.stride,
            pass.current.p, pass.current.stride, r.data(), g.data(), b.data());
        pass.WroteDestination();
    }
    // 4. YUV levels and curves.
    if (colour && a.yuv) {
        const std::array<std::array<std::uint8_t, 256>, 3> bytes = {
            ToBytes(a.yuvTables[0]), ToBytes(a.yuvTables[1]), ToBytes(a.yuvTables[2])};
        // One row of scratch memory is enough, and it lets the input and output rows be the same.
        std::vector<std::uint8_t> row(std::size_t(pass.width) * 4);
        const ipp::Size line{pass.width, 1};
        // Exchanges the first and third bytes, because the conversion expects red first and the
        // picture has blue first. Applied twice it restores the order, so the same array serves
        // for the way back.
        const std::int32_t toRgba[4] = {2, 1, 0, 3};
        for (std::int32_t y = 0; y < pass.height; ++y) {
            const std::uint8_t* in = pass.current.p + std::ptrdiff_t(y) * pass.current.stride;
            std::uint8_t* out = pass.target.p + std::ptrdiff_t(y) * pass.target.stride;
            const std::int32_t step = pass.width * 4;
            ipp::SwapChannelsC4(in, step, row.data(), step, line, toRgba);
            ipp::RGBToYUV_AC4(row.data(), step, out, step, line);
            for (std::int32_t x = 0; x < pass.width; ++x)
                for (int c = 0; c < 3; ++c)
                    out[4 * x + c] = bytes[std::size_t(c)][out[4 * x + c]];
            // The AC4 conversions leave the fourth byte alone, so row still has the alpha from the
            // first swap, and the last swap carries it to the output.
            ipp::YUVToRGB_AC4(out, step, row.data(), step, line);
            ipp::SwapChannelsC4(row.data(), step, out, step, line, toRgba);
        }
        pass.WroteDestination();
    }
    // 5. Hue and saturation.
    if (colour && a.hueSaturation) {
        const std::size_t plane = std::size_t(pass.width) * std::size_t(pass.height);
        // One block holds the planes one after the other: hue, lightness, saturation and the
        // fourth channel. Their rows are width bytes apart without padding, so a single index can
        // run over a whole plane.
        std::vector<std::uint8_t> planes(plane * 4);
        std::uint8_t* p[4] = {planes.data(), planes.data() + plane, planes.data() + 2 * plane,
                              planes.data() + 3 * plane};
        ipp::BGRToHLS_AC4P4(pass.current.p, pass.current.stride, p, pass.width, roi);
        std::uint8_t* hue = p[0];
        std::uint8_t* sat = p[2];
        if (!a.hueCurve) {
            // Both factors are in 1/256: saturation 150 gives 384 and turns 100 into 150, and a
            // hue level of 90 degrees gives a shift of 64.
            const int f = l.SaturationLevel * 256 / 100;
            const int h = l.HueLevel * 256 / 360;
            for (std::size_t i = 0; i < plane; ++i) {
                // Saturation stops at its limits while hue goes round: 10 shifted by -64 becomes
                // 202. The remainder can be negative in C++, hence the added 256.
                sat[i] = std::uint8_t(std::clamp(sat[i] * f / 256, 0, 255));
                if (h != 0)
                    hue[i] = std::uint8_t(((hue[i] + h) % 256 + 256) % 256);
            }
        } else {
            const Table& curve = a.hueCurveTable;
            std::array<int, 256> table{};
            const double base = l.SaturationLevel * 256 / 100.0;
            for (std::size_t j = 0; j < 256; ++j) {
                const double y = curve[j];
                // Positive curve values count double. At saturation level 100, y 25 gives the
                // factor 2, stored as 512, y 50 gives 3 and y -50 gives 0. Lower values turn
                // negative and end as 0 in the clamp below.
                table[j] = int(std::round(base * (y > 0 ? 1 + 2 * y / 50 : 1 + y / 50)));
            }
            // Rounded to the nearest step, so one degree (0.71) shifts by 1; the branch without a
            // curve cuts the same level to 0.
            const int h = int(std::nearbyint(l.HueLevel * 256.0 / 360.0));
            for (std::size_t i = 0; i < plane; ++i) {
                // The table is read with the hue as it was. Shifting the hue first would pick the
                // factor of another colour.
                sat[i] = std::uint8_t(std::clamp(sat[i] * table[hue[i]] / 256, 0, 255));
                hue[i] = std::uint8_t(((hue[i] + h) % 256 + 256) % 256);
            }
        }
        // Lightness and the fourth plane go back as they came.
        const std::uint8_t* const rows[4] = {p[0], p[1], p[2], p[3]};
        ipp::HLSToBGR_P4AC4(rows, pass.width, pass.target.p, pass.target.stride, roi);
        pass.WroteDestination();
    }
    // 6. Colour matrix.
    if (colour && a.matrix) {
        // The twist works in place, so the destination needs the picture first. The copy takes the
        // alpha along, which the AC4 twist does not write.
        if (pass.current.p != pass.target.p)
            ipp::CopyC4(pass.current.p, pass.current.stride, pass.target.p, pass.target.stride,
                        roi);
        // The coefficients are in thousandths, row by row: 1000 means 1.0, and entry 6 becomes
        // twist[1][2]. The fourth value of a row is the constant added to that channel.
        float twist[3][4];
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 4; ++j)
                twist[k][j] = static_cast<float>(a.coeffs[std::size_t(4 * k + j)] * 0.001);
        ipp::ColorTwist32fAC4(pass.target.p, pass.target.stride, roi, twist);
        pass.WroteDestination();
    }
    // 7. Sharpen.
    if (colour && l.SharpenLevel != 0) {
        const int s = a.sharpenStrength;
        std::int16_t kernel[9];
        std::fill(std::begin(kernel), std::end(kernel), std::int16_t(-100));
        // The eight neighbours at -100 and this centre add up to 2400 - 23 * s, the divisor below,
        // so flat areas keep their value. Strength 0 weighs the centre 3200 / 2400; strength 100
        // weighs it 900 / 100 and each neighbour -1.
        kernel[4] = std::int16_t(3200 - 23 * s);
        std::int32_t bytes = 0;
        ipp::FilterGeneralGetBufferSize(roi, {3, 3}, &bytes);
        std::vector<std::uint8_t> buffer;
        // Without its working memory the pass is left out and the picture stays as it is.
        if (!WorkingBuffer(buffer, bytes)) {
            QC_LOG_ERROR("Buffer allocation fail");
        } else if (pass.EnsureTemporary()) {
            // Each pixel needs the unfiltered values of its neighbours, so the output goes to
            // another image than the input.
            const RowsView t = MemoryRows(pass.temporary);
            ipp::FilterGeneral16s_C4(pass.current.p, pass.current.stride, t.p, t.stride, roi,
                                     kernel, {3, 3}, 2400 - 23 * s, ipp::kBorderRepl,
                                     buffer.data());
            // current still points at the unsharpened picture, so the steps from here on must look
            // at this flag before they read it.
            pass.resultInTemporary = true;
        } else {
            QC_LOG_ERROR("Image allocation fail %dx%d", pass.width, pass.height);
        }
    }
    // 8. Blur.
    if (colour && l.BlurLevel != 0) {
        const int b = a.blurRadius;
        // The side is odd so that the pixel sits in the middle: radius 1 is the pixel alone, 3 a
        // box of 5 by 5, and 254 one of 507 by 507.
        const ipp::Size mask{2 * b - 1, 2 * b - 1};
        std::int32_t bytes = 0;
        ipp::FilterGetBufferSize(ipp::RankKind::kBox, roi, mask, 4, &bytes);
        std::vector<std::uint8_t> buffer;
        const bool haveBuffer = WorkingBuffer(buffer, bytes);
        // To be called only once the buffer is there, and with two different pictures, since the
        // box reads neighbours that an output in place would already have changed.
        auto box = [&](RowsView from, RowsView to) {
            ipp::FilterBorder_C4(ipp::RankKind::kBox, from.p, from.stride, to.p, to.stride, roi,
                                 mask, ipp::kBorderRepl, nullptr, buffer.data());
        };
        // The output goes to a picture that does not hold the input: from the temporary back to
        // the target, from a separate source straight to the target, and into the temporary only
        // when current and target are the same.
        if (!haveBuffer) {
            // Left out: the picture stays as it is.
        } else if (pass.resultInTemporary) {
            box(MemoryRows(pass.temporary), pass.target);
            // The flag and current change together; clearing the flag alone could leave current on
            // the source from before the filters.
            pass.resultInTemporary = false;
            pass.WroteDestination();
        } else if (pass.current.p != pass.target.p) {
            box(pass.current, pass.target);
            pass.WroteDestination();
        } else if (pass.EnsureTemporary()) {
            box(pass.target, MemoryRows(pass.temporary));
            pass.resultInTemporary = true;
        } else {
            QC_LOG_ERROR("Image allocation fail %dx%d", pass.width, pass.height);
        }
    }
    // 9. Flips.
    if (colour && (l.VFlip || l.HFlip)) {
        // Mirroring about the horizontal axis exchanges top and bottom, so VFlip takes kHorizontal
        // and HFlip takes kVertical.
        const ipp::Axis axis = l.VFlip && l.HFlip ? ipp::Axis::kBoth
                               : l.VFlip          ? ipp::Axis::kHorizontal
                                                  : ipp::Axis::kVertical;
        if (pass.resultInTemporary) {
            const RowsView t = MemoryRows(pass.temporary);
            ipp::MirrorC4(t.p, t.stride, t.p, t.stride, roi, axis);
        } else {
            ipp::MirrorC4(pass.current.p, pass.current.stride, pass.target.p, pass.target.stride,
                          roi, axis);
            pass.WroteDestination();
        }
    }
    // 10. Rotation.
    if (rotate && a.hasObject) {
        // Without a rotated rectangle from the object the picture stays unrotated.
        if (a.rotation) {
            // The angle is in hundredths, so 9050 is 90.5 degrees; the rectangle is in 1/4096
            // pixel.
            const double degrees = a.angle100 / 100.0;
            const std::int32_t tw = a.rotatedRect.width >> 12, th = a.rotatedRect.height >> 12;
            const std::int32_t marginFlag = 0; // the pictures have no writable margin
            if (pass.resultInTemporary) {
                const RowsView from = MemoryRows(pass.temporary);
                // The picture is in the temporary, so the destination can be made anew at the
                // rotated size. If that fails, the flag stays set and step 11 hands over the
                // unrotated picture.
                if (destination.Create(tw, th, 32, true)) {
                    destination.SetOrigin(pass.temporary.Origin().x, pass.temporary.Origin().y);
                    const RowsView to = MemoryRows(destination);
                    qc::pixel::CEffectsDrawHelper::TransformRotateInternal(
                        &pass.threads, from.p, pass.width, pass.height, from.stride, to.p, tw, th,
                        to.stride, degrees, 2, 1, marginFlag);
                    pass.resultInTemporary = false;
                    // Create can replace the destination's memory, so both views are set to the
                    // new rows and the old pointers are dropped.
                    pass.target = pass.current = to;
                } else {
                    QC_LOG_ERROR("Image allocation fail %dx%d", tw, th);
                }
            } else {
                // Here the picture may lie in the destination itself, which therefore cannot be
                // resized first; the rotation draws into an image of its own.
                CBufferedImage rotated;
                if (rotated.Create(tw, th, 32, true)) {
                    rotated.SetOrigin(source.Origin().x, source.Origin().y);
                    const RowsView to = MemoryRows(rotated);
                    qc::pixel::CEffectsDrawHelper::TransformRotateInternal(
                        &pass.threads, pass.current.p, pass.width, pass.height, pass.current.stride,
                        to.p, tw, th, to.stride, degrees, 2, 1, marginFlag);
                    // This replaces an older picture that the filters may have left in the
                    // temporary. Width and height keep the unrotated size, which does no harm,
                    // because step 11 then moves the image and does not copy by that size.
                    pass.temporary.MoveFrom(rotated);
                    pass.resultInTemporary = true;
                } else {
                    QC_LOG_ERROR("Image allocation fail for ApplyBaseEffectsSecDst rotate: %dx%d",
                                 tw, th);
                }
            }
        }
    }
    // 11. The result.
    if (pass.resultInTemporary)
        destination.MoveFrom(pass.temporary);
    else if (pass.current.p != pass.target.p)
        ipp::CopyC4(pass.current.p, pass.current.stride, pass.target.p, pass.target.stride, roi);
    // By now the temporary was moved into the destination, or a picture that no step had written
    // there was copied, or it was in place already. The answer is true even when a filter or the
    // rotation was left out.
    return true;
}

} // namespace qc::effects::color
