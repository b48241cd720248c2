// The rotation of CEffectsDrawHelper: the source with a transparent one-pixel frame turned about
// its centre into a target of any size by an affine warp (whole or in stripes), with a fixed-point
// three-point blend when the warp cannot run. Images in memory order (lowest row first).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/ipp/IppImage.h"
#include "platform/ipp/IppWarp.h"

namespace qc::pixel {

namespace {

constexpr const char* kRotateName = "CEffectsDrawHelper::TransformRotateInternal";
constexpr const char* kRotateStripeName = "CEffectsDrawHelper::TransformRotateStripe";

// The modes that WarpTurned passes on to the IPP warp as its interpolation; with another value,
// such as 0 or 3, the rotation goes straight to TurnFixedPoint.
bool HasWarp(int32_t mode) {
    return mode == 1 || mode == 2 || (mode >= 4 && mode <= 7);
}

// cos and sin of d degrees (0 <= d < 360), exact at the quarter turns.
void QuarterExactCosSin(double d, double& c, double& s) {
    // std::cos(M_PI / 2) gives about 6e-17 instead of 0, so the quarter turns are set by hand to
    // keep whole pixels on whole pixels.
    if (d == 0)
        c = 1, s = 0;
    else if (d == 90)
        c = 0, s = 1;
    else if (d == 180)
        c = -1, s = 0;
    else if (d == 270)
        c = 0, s = -1;
    else
        c = std::cos(d * M_PI / 180), s = std::sin(d * M_PI / 180);
}

void ClearAlpha(uint8_t* pixel) {
    pixel[3] = 0;
}

// The temporary bordered image of an image without a margin: on the stack when small.
class BorderedCopy {
public:
    // Copies the image with its edge pixels repeated one pixel outwards, then makes that frame
    // transparent. False means the heap allocation failed, and nothing was copied.
    bool Make(const uint8_t* src, int32_t width, int32_t height, int32_t stride) {
        m_width = width + 2;
        m_height = height + 2;
        // Rows are padded to a multiple of 32 bytes: a width of 3 gives 5 framed pixels, 20 bytes,
        // and a stride of 32.
        m_stride = int32_t((int64_t(m_width) * 4 + 31) / 32 * 32);
        const size_t bytes = size_t(m_stride) * size_t(m_height);
        // A 6 × 2 image needs 32 × 4 = 128 bytes and still fits the stack buffer; one more row
        // goes to the heap.
        if (bytes <= sizeof(m_small)) {
            m_data = m_small;
        } else {
            m_heap = static_cast<uint8_t*>(std::malloc(bytes));
            if (!m_heap)
                return false;
            m_data = m_heap;
        }
        ipp::CopyReplicateBorderC4(src, stride, {width, height}, m_data, m_stride,
                                   {m_width, m_height}, 1, 1);
        // The frame keeps the repeated edge colour and loses just its alpha, so interpolation
        // across the edge fades the picture out without mixing in a foreign colour.
        for (int32_t x = 0; x < m_width; ++x) {
            ClearAlpha(m_data + x * 4);
            ClearAlpha(m_data + int64_t(m_height - 1) * m_stride + x * 4);
        }
        for (int32_t y = 0; y < m_height; ++y) {
            ClearAlpha(m_data + int64_t(y) * m_stride);
            ClearAlpha(m_data + int64_t(y) * m_stride + int64_t(m_width - 1) * 4);
        }
        return true;
    }
    ~BorderedCopy() { std::free(m_heap); }
    uint8_t* data() const { return m_data; }
    int32_t stride() const { return m_stride; }

private:
    alignas(32) uint8_t m_small[128];
    uint8_t* m_heap = nullptr;
    // Points into m_small or at m_heap. The object must not be copied: the copy would point into
    // the other object's m_small, or free the same heap block twice.
    uint8_t* m_data = nullptr;
    int32_t m_width = 0, m_height = 0, m_stride = 0;
};

// Builds the frame inside the source's own margin and returns the frame's first pixel.
uint8_t* BorderInPlace(uint8_t* src, int32_t width, int32_t height, int32_t stride) {
    // The frame starts one row and one pixel before the image, so the caller must own a writable
    // margin of one pixel on all four sides; its old contents are lost.
    uint8_t* base = src - stride - 4;
    const int32_t bw = width + 2, bh = height + 2;
    auto row = [&](int32_t y) { return base + int64_t(y) * stride; };
    // Both rows are copied at full frame width, so their end pixels hold old margin bytes until
    // the column loop below replaces them. That loop must therefore run second.
    std::memmove(row(0), row(1), size_t(bw) * 4);
    std::memmove(row(bh - 1), row(bh - 2), size_t(bw) * 4);
    for (int32_t x = 0; x < bw; ++x) {
        ClearAlpha(row(0) + x * 4);
        ClearAlpha(row(bh - 1) + x * 4);
    }
    for (int32_t y = 0; y < bh; ++y) {
        uint8_t* r = row(y);
        std::memcpy(r, r + 4, 4);
        std::memcpy(r + int64_t(bw - 1) * 4, r + int64_t(bw - 2) * 4, 4);
        ClearAlpha(r);
        ClearAlpha(r + int64_t(bw - 1) * 4);
    }
    return base;
}

// The warp over the whole target or in stripes; false when it did not finish.
bool WarpTurned(const int* threadsSwitch, uint8_t* bordered, int32_t bw, int32_t bh,
                int32_t bStride, uint8_t* dst, int32_t dw, int32_t dh, int32_t dStride,
                double angle, int32_t mode) {
    // Brings the angle into one turn: -450 leaves -90 after the whole turn is removed, and then
    // becomes 270.
    double d = angle - 360 * std::trunc(angle / 360);
    if (d < 0)
        d += 360;
    const double cx = bw / 2.0, cy = bh / 2.0;
    double tx, ty;
    if (ipp::GetRotateShift(cx, cy, d, &tx, &ty) != ipp::kStsNoErr)
        return false;
    // Shrinks the shift by one part in the image size, then centres the result in the target. For
    // a 10-pixel width at 180 degrees the shift of 10 becomes 9, so pixel 0 lands on pixel 9; a
    // target 20 wide adds 5.
    tx = tx - tx / bw + (dw - bw) / 2.0;
    ty = ty - ty / bh + (dh - bh) / 2.0;
    double c, s;
    QuarterExactCosSin(d, c, s);
    // Maps source to target. With the lowest row first, a positive angle turns the picture
    // clockwise: at 90 degrees a point right of the centre moves below it.
    const double coeffs[2][3] = {{c, s, tx}, {-s, c, ty}};

    int32_t specBytes = 0, initBytes = 0;
    if (ipp::WarpGetSize({bw, bh}, {dw, dh}, &specBytes, &initBytes) != ipp::kStsNoErr)
        return false;
    ipp::AlignedBuffer specBuffer{size_t(specBytes)};
    if (!specBuffer) {
        CEffectsDrawHelper::LogBufferAllocationFail(kRotateName);
        return false;
    }
    auto* spec = reinterpret_cast<ipp::WarpSpec*>(specBuffer.get());
    const uint8_t zeros[4] = {};
    // Outside the source the warp repeats the nearest edge pixel. That is the frame with alpha 0,
    // so the target around the turned picture becomes transparent.
    if (ipp::WarpAffineInit({bw, bh}, {dw, dh}, coeffs, ipp::WarpDirection::kForward, mode,
                            ipp::WarpBorder::kReplicate, zeros, spec) != ipp::kStsNoErr)
        return false;

    if (!(threadsSwitch && *threadsSwitch)) {
        int32_t bytes = 0;
        if (ipp::WarpGetBufferSize(spec, {dw, dh}, &bytes) != ipp::kStsNoErr)
            return false;
        // The extra byte keeps the request above zero when the warp needs no work space.
        ipp::AlignedBuffer buffer(size_t(bytes) + 1);
        if (!buffer) {
            CEffectsDrawHelper::LogBufferAllocationFail(kRotateName);
            return false;
        }
        return ipp::Warp_C4(bordered, bStride, dst, dStride, {0, 0}, {dw, dh}, spec,
                            buffer.get()) == ipp::kStsNoErr;
    }
    const ImageView source{bordered, bw, bh, bStride};
    const ImageView target{dst, dw, dh, dStride};
    // Stripes share the prepared spec, but each allocates its own work buffer because the warp
    // writes to it. The source is passed whole, since a turned stripe can draw on any of its rows.
    StripeKernel stripe = [spec](const ImageView& s, const ImageView& t, uint64_t, int32_t first,
                                 int32_t count) -> int32_t {
        int32_t bytes = 0;
        if (ipp::WarpGetBufferSize(spec, {t.width, count}, &bytes) != ipp::kStsNoErr)
            return kStripeFail;
        ipp::AlignedBuffer buffer(size_t(bytes) + 1);
        if (!buffer) {
            CEffectsDrawHelper::LogBufferAllocationFail(kRotateStripeName);
            return kStripeFail;
        }
        // The target pointer is moved to the stripe's first row, and {0, first} tells the warp
        // where that row lies in the whole target. The two must agree, or the stripes would show
        // the wrong part of the picture.
        const ipp::Status status =
            ipp::Warp_C4(s.data, s.stride, GetRowAddress(t.data, first, t.stride), t.stride,
                         {0, first}, {t.width, count}, spec, buffer.get());
        return status == ipp::kStsNoErr ? 0 : kStripeFail;
    };
    const StripeOptions options = CEffectsDrawHelper::DefaultStripeOptions(threadsSwitch);
    return RunStriped(source, target, stripe, &options) >= 0;
}

// The fixed-point turn (Q14) over the whole target.
void TurnFixedPoint(const uint8_t* bordered, int32_t bw, int32_t bh, int32_t bStride, uint8_t* dst,
                    int32_t dw, int32_t dh, int32_t dStride, double angle, int32_t mode) {
    if (std::fabs(angle) < 0.0001) {
        ipp::CopyC4(bordered, bStride, dst, dStride, {std::min(bw, dw), std::min(bh, dh)});
        return;
    }
    const double phi = (360 - angle) * M_PI / 180;
    // In Q14 the value 1.0 is 16384. The loops go from target to source: at 90 degrees kc is 0 and
    // ks is -16384, so the target pixel one row below the centre reads the source one pixel to the
    // right, the same direction as the warp.
    const int64_t kc = std::lround(std::cos(phi) * 16384), ks = std::lround(std::sin(phi) * 16384);
    const int64_t xLimit = int64_t(bw) * 16384, yLimit = int64_t(bh) * 16384;
    const int64_t x0 = xLimit / 2, y0 = yLimit / 2;
    for (int32_t j = 0; j < dh; ++j) {
        uint8_t* out = dst + int64_t(j) * dStride;
        const int64_t v = j - dh / 2;
        for (int32_t i = 0; i < dw; ++i, out += 4) {
            const int64_t u = i + 1 - dw / 2;
            const int64_t X = x0 + u * kc + v * ks, Y = y0 - u * ks + v * kc;
            // Target pixels whose source point falls outside the framed image keep the bytes they
            // held before the call.
            if (X < 0 || Y < 0 || X >= xLimit || Y >= yLimit)
                continue;
            // Splits the position into pixel and fraction: X = 40960 is 2.5 pixels, so sx is 2 and
            // fx is 8192.
            const int32_t sx = int32_t(X >> 14), sy = int32_t(Y >> 14);
            const int32_t fx = int32_t(X & 16383), fy = int32_t(Y & 16383);
            const uint8_t* p = bordered + int64_t(sy) * bStride + int64_t(sx) * 4;
            if (mode == 1) {
                std::memcpy(out, p, 4);
            } else if (sx == 0 || sy == 0 || sx == bw - 1 || sy == bh - 1) {
                // On the last column or row the neighbours used below would lie outside the image,
                // so frame pixels give their colour with alpha 0 and no blend.
                std::memcpy(out, p, 3);
                out[3] = 0;
            } else {
                const uint8_t* pr = p + 4;
                const uint8_t* pd = p + bStride;
                // The weights add up to 32768, hence the shift by 15: fx = fy = 8192 gives the
                // pixel one half and each neighbour one quarter. Both fractions stay below 16384,
                // so the first weight remains positive.
                for (int k = 0; k < 4; ++k)
                    out[k] = uint8_t((p[k] * (32768 - fx - fy) + pr[k] * fx + pd[k] * fy) >> 15);
            }
        }
    }
}

} // namespace

// Frames the source, tries the warp and falls back to the fixed-point turn. Invalid sizes, null
// images and an angle that is not finite return before anything is written.
void CEffectsDrawHelper::TransformRotateInternal(const int* threadsSwitch, uint8_t* source,
                                                 int32_t width, int32_t height, int32_t stride,
                                                 uint8_t* target, int32_t targetWidth,
                                                 int32_t targetHeight, int32_t targetStride,
                                                 double angle, int32_t mode, int32_t,
                                                 int32_t marginFlag) {
    if (width <= 0 || height <= 0 || !source || !target || !std::isfinite(angle))
        return;
    if (targetWidth <= 0 || targetHeight <= 0)
        return;
    const int32_t bw = width + 2, bh = height + 2;
    BorderedCopy copy;
    uint8_t* bordered;
    int32_t bStride;
    // A marginFlag of 1 promises the writable margin BorderInPlace needs and saves the copy; with
    // another value the source is left unchanged.
    if (marginFlag == 1) {
        bordered = BorderInPlace(source, width, height, stride);
        bStride = stride;
    } else {
        if (!copy.Make(source, width, height, stride)) {
            LogBufferAllocationFail(kRotateName);
            return;
        }
        bordered = copy.data();
        bStride = copy.stride();
    }
    if (HasWarp(mode) && WarpTurned(threadsSwitch, bordered, bw, bh, bStride, target, targetWidth,
                                    targetHeight, targetStride, angle, mode))
        return;
    TurnFixedPoint(bordered, bw, bh, bStride, target, targetWidth, targetHeight, targetStride,
                   angle, mode);
}

// Passes both views by their lowest row and pitch, the memory order the rotation works in.
void CEffectsDrawHelper::TransformRotate(const int* threadsSwitch, EffectKernelParams& params,
                                         double angle, int32_t mode, int32_t unused,
                                         int32_t marginFlag) {
    TransformRotateInternal(threadsSwitch, params.source.lowestRow, params.source.width,
                            params.source.height, params.source.pitch, params.target.lowestRow,
                            params.target.width, params.target.height, params.target.pitch, angle,
                            mode, unused, marginFlag);
}

} // namespace qc::pixel
