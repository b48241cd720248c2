/*
 * Prepares a source image and a warp, then runs the warp over a target. A caller builds the framed
 * source if it needs one, makes a plan from the image sizes and coefficients, and passes the
 * plan's set-up to RunWarp with views of those same sizes. The set-up is only read while warping,
 * so stripes share it, while work memory is allocated per warp call. Failures come back as a null
 * plan or a negative status.
 */
#include "pixel/kernels/geometry/GeometricWarps.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/ipp/IppImage.h"

namespace qc::pixel::kernels {

namespace {

void ClearAlpha(uint8_t* pixel) {
    pixel[3] = 0;
}

// Alpha 0 on the outer rows and columns of a framed image.
void ClearFrameAlpha(const ImageView& v) {
    auto row = [&](int32_t y) { return GetRowAddress(v.data, y, v.stride); };
    for (int32_t x = 0; x < v.width; ++x) {
        ClearAlpha(row(0) + x * 4);
        ClearAlpha(row(v.height - 1) + x * 4);
    }
    // Corners are cleared by both loops, which does no harm.
    for (int32_t y = 0; y < v.height; ++y) {
        ClearAlpha(row(y));
        ClearAlpha(row(y) + int64_t(v.width - 1) * 4);
    }
}

} // namespace

bool IsWarpMode(int32_t mode) {
    return mode == 1 || mode == 2 || (mode >= 4 && mode <= 7);
}

// The view may point into m_small or m_heap, so it must not be used after this object is gone.
BorderedSource::~BorderedSource() {
    std::free(m_heap);
}

// Call it once per object: m_heap holds a single block. In place, the caller must own one row
// above and below the image and one pixel at either end of those rows and the image's own. The
// stride may be negative there, since rows are reached through it.
bool BorderedSource::Build(uint8_t* source, int32_t width, int32_t height, int32_t stride,
                           bool inPlace) {
    const int32_t bw = width + 2, bh = height + 2;
    if (inPlace) {
        // The view moves back one row and one pixel; the outer rows and columns repeat their
        // neighbours.
        m_view = {source - stride - 4, bw, bh, stride};
        auto row = [&](int32_t y) { return GetRowAddress(m_view.data, y, stride); };
        std::memmove(row(0), row(1), size_t(bw) * 4);
        std::memmove(row(bh - 1), row(bh - 2), size_t(bw) * 4);
        // The copied outer rows still have old margin bytes in their corners. Running over all bh
        // rows, the first and last included, replaces these with the nearest source pixel.
        for (int32_t y = 0; y < bh; ++y) {
            std::memcpy(row(y), row(y) + 4, 4);
            std::memcpy(row(y) + int64_t(bw - 1) * 4, row(y) + int64_t(bw - 2) * 4, 4);
        }
    } else {
        // Rows are rounded up to 32 bytes: 12 pixels take 48 bytes and get a pitch of 64. A 6 x 2
        // source becomes 8 x 4, needs 32 * 4 = 128 bytes and just fits m_small.
        const int32_t pitch = int32_t((int64_t(bw) * 4 + 31) / 32 * 32);
        const size_t bytes = size_t(pitch) * size_t(bh);
        uint8_t* data = m_small;
        if (bytes > sizeof(m_small)) {
            m_heap = static_cast<uint8_t*>(std::malloc(bytes));
            if (!m_heap)
                return false;
            data = m_heap;
        }
        m_view = {data, bw, bh, pitch};
        ipp::CopyReplicateBorderC4(source, stride, {width, height}, data, pitch, {bw, bh}, 1, 1);
    }
    // Comes last on both paths, because the border copies carry the alpha of the source pixels.
    ClearFrameAlpha(m_view);
    return true;
}

WarpPlan::WarpPlan(ipp::Size srcSize, ipp::Size dstSize, const double* coeffs, bool perspective,
                   ipp::WarpDirection direction, int32_t mode, ipp::WarpBorder border,
                   const char* kernelName) {
    int32_t specBytes = 0, initBytes = 0;
    if (ipp::WarpGetSize(srcSize, dstSize, &specBytes, &initBytes) != ipp::kStsNoErr)
        return;
    m_spec = static_cast<ipp::WarpSpec*>(ipp::Malloc(size_t(specBytes)));
    if (!m_spec) {
        CEffectsDrawHelper::LogBufferAllocationFail(kernelName);
        return;
    }
    // The pixel used outside the source with a constant border: transparent black.
    const uint8_t zeros[4] = {};
    const ipp::Status status =
        perspective
            ? ipp::WarpPerspectiveInit(srcSize, dstSize,
                                       reinterpret_cast<const double(*)[3]>(coeffs), direction,
                                       mode, border, zeros, m_spec)
            : ipp::WarpAffineInit(srcSize, dstSize, reinterpret_cast<const double(*)[3]>(coeffs),
                                  direction, mode, border, zeros, m_spec);
    // Any status other than kStsNoErr, warnings included, makes Get() return null. The block stays
    // in m_spec and is freed by the destructor.
    m_ok = status == ipp::kStsNoErr;
}

WarpPlan::~WarpPlan() {
    ipp::Free(m_spec);
}

int32_t RunWarp(const int* threadsSwitch, const ipp::WarpSpec* spec, const ImageView& source,
                const ImageView& target, const char* kernelName, const char* stripeName) {
    // A null switch counts as off.
    if (!(threadsSwitch && *threadsSwitch))
        return RunWarp(static_cast<const StripeOptions*>(nullptr), spec, source, target, kernelName,
                       stripeName);
    const StripeOptions options = CEffectsDrawHelper::DefaultStripeOptions(threadsSwitch);
    return RunWarp(&options, spec, source, target, kernelName, stripeName);
}

int32_t RunWarp(const StripeOptions* options, const ipp::WarpSpec* spec, const ImageView& source,
                const ImageView& target, const char* kernelName, const char* stripeName) {
    if (!spec)
        return kStripeFail;
    if (!options) {
        int32_t bytes = 0;
        if (ipp::WarpGetBufferSize(spec, {target.width, target.height}, &bytes) != ipp::kStsNoErr)
            return kStripeFail;
        // The extra byte keeps the request above zero when the warp asks for no work memory.
        ipp::AlignedBuffer buffer(size_t(bytes) + 1);
        if (!buffer) {
            CEffectsDrawHelper::LogBufferAllocationFail(kernelName);
            return kStripeFail;
        }
        return ipp::Warp_C4(source.data, source.stride, target.data, target.stride, {0, 0},
                            {target.width, target.height}, spec, buffer.get()) == ipp::kStsNoErr
                   ? 0
                   : kStripeFail;
    }
    // Allocates its own work buffer, since stripes may run at the same time and must not share
    // one.
    StripeKernel stripe = [spec, stripeName](const ImageView& s, const ImageView& t, uint64_t,
                                             int32_t first, int32_t count) -> int32_t {
        int32_t bytes = 0;
        if (ipp::WarpGetBufferSize(spec, {t.width, count}, &bytes) != ipp::kStsNoErr)
            return kStripeFail;
        ipp::AlignedBuffer buffer(size_t(bytes) + 1);
        if (!buffer) {
            CEffectsDrawHelper::LogBufferAllocationFail(stripeName);
            return kStripeFail;
        }
        // The target pointer is moved to the stripe's first row, and {0, first} tells the warp
        // which row of the whole target that is. Without this offset a stripe would show the top
        // of the picture again.
        const ipp::Status status =
            ipp::Warp_C4(s.data, s.stride, GetRowAddress(t.data, first, t.stride), t.stride,
                         {0, first}, {t.width, count}, spec, buffer.get());
        return status == ipp::kStsNoErr ? 0 : kStripeFail;
    };
    return RunStriped(source, target, stripe, options);
}

} // namespace qc::pixel::kernels
