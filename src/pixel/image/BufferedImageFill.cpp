// Fills, the transparency checkerboard and the alpha operations of the canvas image.

#include <algorithm>

#include "pixel/core/PixelEngineContext.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/rowops/RowKernels.h"

namespace qc::pixel {

namespace {

// Paints flat rectangles and checker cells into a 32-bit canvas image, and rewrites or tests its
// alpha bytes. Rectangles are clipped in 64-bit arithmetic before a pixel address is formed, after
// the image origin is taken off where they are in canvas coordinates. Fills try the image device
// first and fall back to the CPU, while the alpha operations work on the pixels directly. Row work
// goes through small kernels that can be split into stripes, and on the CPU the checkerboard is a
// series of small fills. The alpha operations also update the m_opaque flag.
struct Rect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// The rectangle (already less the origin) clipped to width x height; false when nothing is left.
bool ClipRect(int64_t x, int64_t y, int64_t w, int64_t h, int32_t width, int32_t height, Rect& r) {
    // The 64-bit sums keep x + w from overflowing near the int32 limits. With x = -5, w = 20 and
    // width = 10, x1 is 0 and x2 is 10, so ten columns remain.
    int64_t x1 = std::max<int64_t>(x, 0), y1 = std::max<int64_t>(y, 0);
    int64_t x2 = std::min<int64_t>(x + w, width), y2 = std::min<int64_t>(y + h, height);
    // Zero and negative sizes end here too. r is not written in that case, so callers must test
    // the result before using it.
    if (x2 - x1 < 1 || y2 - y1 < 1)
        return false;
    r = {int32_t(x1), int32_t(y1), int32_t(x2 - x1), int32_t(y2 - y1)};
    return true;
}

// Runs a one-image row operation over `view`, striped when options are given.
template <class Fn> void RunRows(const ImageView& view, const StripeOptions* options, Fn&& fn) {
    // The view is both source and target of the run, so the kernel ignores its first argument. fn
    // gets the address of the stripe's own first row and the stripe's row count, and must not
    // count on an earlier stripe having run.
    StripeKernel kernel = [fn](const ImageView&, const ImageView& t, uint64_t, int32_t first,
                               int32_t count) {
        fn(GetRowAddress(t.data, first, t.stride), t.width, count, t.stride, first);
        return 0;
    };
    RunStriped(view, view, kernel, options);
}

uint32_t TintedCell(uint32_t base, uint32_t tint) {
    // The blend-ex arithmetic turns an opaque 255 into 254 even under alpha 0 (its reciprocal is
    // 65536 / 255 truncated); a transparent tint must leave the cell colours as they are.
    if ((tint >> 24) == 0)
        return base;
    // The blend works on rows in memory, so the single pixel is passed as a 1 x 1 image with
    // 4-byte strides, cell being both background and result.
    uint32_t cell = base;
    BlendExRows32(reinterpret_cast<uint8_t*>(&cell), reinterpret_cast<const uint8_t*>(&tint), 1, 1,
                  4, 4, GetPixelEngineContext()->reciprocalTable);
    return cell;
}

} // namespace

void CBufferedImage::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour,
                              const StripeOptions* options) {
    Rect r;
    if (!ClipRect(int64_t(x) - m_originX, int64_t(y) - m_originY, width, height, m_width, m_height,
                  r))
        return;
    // Only an image with a texture is offered to the device. A result other than 0 sends the same
    // clipped rectangle to the CPU fill below.
    IImageDevice* device = GetImageDevice();
    if (device && m_textureId != -1 && device->FillRect(*this, r.x, r.y, r.w, r.h, colour) == 0)
        return;
    uint8_t* pixels = GetBits();
    if (!pixels)
        return;
    // The view starts at the rectangle's first pixel but keeps the stride of the whole image, so
    // each step lands on the same column of the next row. The 64-bit products also hold for a
    // negative stride.
    const ImageView view{pixels + int64_t(r.y) * m_stride + int64_t(r.x) * 4, r.w, r.h, m_stride};
    RunRows(view, options, [colour](uint8_t* row, int32_t w, int32_t h, int32_t stride, int32_t) {
        FillPixels32(row, w, h, stride, colour);
    });
}

void CBufferedImage::FillRectSimple(int32_t x, int32_t y, int32_t width, int32_t height,
                                    uint32_t colour) {
    FillRect(x, y, width, height, colour, nullptr);
}

void CBufferedImage::Fill(uint32_t colour) {
    // FillRect takes the origin off again, which leaves position 0, 0 and so the whole image.
    FillRect(m_originX, m_originY, m_width, m_height, colour, nullptr);
}

void CBufferedImage::FillWithOptions(uint32_t colour, const StripeOptions* options) {
    FillRect(m_originX, m_originY, m_width, m_height, colour, options);
}

void CBufferedImage::DrawCheckerboard(int32_t x, int32_t y, int32_t width, int32_t height,
                                      uint32_t tint, const StripeOptions* options) {
    const uint32_t light = TintedCell(0xFFFFFFFFu, tint), dark = TintedCell(0xFFCCCCCCu, tint);
    IImageDevice* device = GetImageDevice();
    if (device && m_textureId != -1 &&
        device->DrawCheckerboard(*this, x, y, width, height, dark, light) == 0)
        return;
    if (width <= 0 || height <= 0)
        return;
    // Only the cells that reach the image are visited: the rectangle may be far larger than it.
    const int64_t left = int64_t(x) - m_originX, top = int64_t(y) - m_originY;
    // Rounding down to a multiple of 8 keeps the cell grid tied to the rectangle's corner. With
    // left = -20, width = 100 and an image 50 wide, cx0 is 20 / 8 * 8 = 16 and cx1 is 70; the cell
    // at 16 starts 4 pixels outside the image and FillRect clips it.
    const int64_t cx0 = std::clamp<int64_t>(-left, 0, width) / 8 * 8;
    const int64_t cx1 = std::clamp<int64_t>(m_width - left, 0, width);
    const int64_t cy0 = std::clamp<int64_t>(-top, 0, height) / 8 * 8;
    const int64_t cy1 = std::clamp<int64_t>(m_height - top, 0, height);
    auto cellRows = [=, this](int32_t firstRow, int32_t rowCount) {
        // Cell rows of 8 starting at firstRow (a multiple of 8 within the rectangle).
        const int64_t end = int64_t(firstRow) + rowCount;
        for (int64_t cy = std::max<int64_t>(firstRow, cy0); cy < std::min(end, cy1); cy += 8) {
            const int32_t ch = int32_t(std::min<int64_t>(8, end - cy));
            for (int64_t cx = cx0; cx < cx1; cx += 8) {
                // The cell at the rectangle's corner is dark and its neighbours are light. Since
                // cx and cy count from that corner, the pattern does not change with the clipping.
                const bool darkCell = ((cx / 8) + (cy / 8)) % 2 == 0;
                FillRectSimple(int32_t(x + cx), int32_t(y + cy),
                               int32_t(std::min<int64_t>(8, width - cx)), ch,
                               darkCell ? dark : light);
            }
        }
    };
    if (!options) {
        cellRows(0, height);
        return;
    }
    // cellRows steps whole cells from its first row, so a stripe must start on a multiple of 8. A
    // start at row 4 would paint rows 4 to 11 as one cell row and shift the pattern; 16 meets the
    // rule.
    StripeOptions aligned = *options;
    aligned.rowAlignment = 16;
    // This view only gives the executor a size to divide. It has no pixels, and the kernel uses
    // neither view, just the row range.
    const ImageView rows{nullptr, width, height, 0};
    StripeKernel kernel = [&cellRows](const ImageView&, const ImageView&, uint64_t, int32_t first,
                                      int32_t count) {
        cellRows(first, count);
        return 0;
    };
    CStripeExecutor::GetInstance()->RunWithOptions(rows, kernel, aligned);
}

void CBufferedImage::DrawCheckerboardWhole(uint32_t tint) {
    DrawCheckerboard(m_originX, m_originY, m_width, m_height, tint, nullptr);
}

void CBufferedImage::DrawCheckerboardWholeWithOptions(uint32_t tint, const StripeOptions* options) {
    DrawCheckerboard(m_originX, m_originY, m_width, m_height, tint, options);
}

int32_t CBufferedImage::MakeOpaque() {
    uint8_t* pixels = GetBits();
    if (!pixels)
        return 0;
    // The null source and stride 0 stand where CopyWithAlpha hands its kernel a separate source
    // image; here the pixels are changed in place.
    SelectRowKernels(m_cpuFeatures).makeOpaque(pixels, m_width, m_height, m_stride, nullptr, 0);
    m_opaque = 1;
    return 1;
}

int32_t CBufferedImage::ClearAlpha() {
    uint8_t* pixels = GetBits();
    if (!pixels)
        return 0;
    SelectRowKernels(m_cpuFeatures).clearAlpha(pixels, m_width, m_height, m_stride, nullptr, 0);
    m_opaque = 0;
    return 1;
}

int32_t CBufferedImage::SetAlpha(uint8_t alpha, const StripeOptions* options) {
    uint8_t* pixels = GetBits();
    if (!pixels)
        return 0;
    const auto setAlpha = SelectRowKernels(m_cpuFeatures).setAlpha;
    RunRows(View(), options,
            [alpha, setAlpha](uint8_t* row, int32_t w, int32_t h, int32_t stride, int32_t) {
                setAlpha(row, w, h, stride, nullptr, 0, alpha);
            });
    // Only 255 makes the image opaque; even 254 clears the flag.
    m_opaque = alpha == 255 ? 1 : 0;
    return 1;
}

int32_t CBufferedImage::CopyWithAlpha(CBufferedImage& target, uint8_t alpha,
                                      const StripeOptions* options) {
    uint8_t* src = GetBitsEx(1);
    uint8_t* dst = target.GetBits();
    if (!src || !dst)
        return 0;
    // Only the top left area common to both images is written. Each view keeps its own stride, so
    // the two images may differ in size and row order.
    const int32_t w = std::min(m_width, target.m_width), h = std::min(m_height, target.m_height);
    const ImageView source{src, w, h, m_stride}, view{dst, w, h, target.m_stride};
    const auto setAlpha = SelectRowKernels(m_cpuFeatures).setAlpha;
    StripeKernel kernel = [alpha, setAlpha](const ImageView& s, const ImageView& t, uint64_t,
                                            int32_t first, int32_t count) {
        setAlpha(GetRowAddress(t.data, first, t.stride), t.width, count, t.stride,
                 GetRowAddress(s.data, first, s.stride), s.stride, alpha);
        return 0;
    };
    RunStriped(source, view, kernel, options);
    target.m_opaque = alpha == 255 ? 1 : 0;
    return 1;
}

int32_t CBufferedImage::MultiplyAlpha(int32_t opacity, int32_t x, int32_t y, int32_t width,
                                      int32_t height, bool relativeToOrigin,
                                      const StripeOptions* options) {
    // Full opacity changes nothing, so it succeeds without asking for the pixels or clipping the
    // rectangle.
    if (opacity == 255)
        return 1;
    uint8_t* pixels = GetBits();
    if (!pixels)
        return 0;
    int64_t rx = x, ry = y;
    // Without relativeToOrigin the position already counts from the image's first pixel, as
    // BlurAndPlace passes it.
    if (relativeToOrigin) {
        rx -= m_originX;
        ry -= m_originY;
    }
    Rect r;
    if (!ClipRect(rx, ry, width, height, m_width, m_height, r))
        return 0;
    // Turns 0..255 into a 16.16 factor, cutting off the fraction: 128 gives 32896 and 255 gives
    // exactly 65536. The largest product, 255 * 65536, fits in 32 bits.
    const uint32_t factor = static_cast<uint32_t>(std::clamp(opacity, 0, 255)) * 65536u / 255u;
    const ImageView view{pixels + int64_t(r.y) * m_stride + int64_t(r.x) * 4, r.w, r.h, m_stride};
    const auto multiply = SelectRowKernels(m_cpuFeatures).multiplyAlpha;
    RunRows(view, options,
            [factor, multiply](uint8_t* row, int32_t w, int32_t h, int32_t stride, int32_t) {
                multiply(row, w, h, stride, nullptr, 0, factor);
            });
    m_opaque = 0;
    return 1;
}

int32_t CBufferedImage::HasTransparency() {
    uint8_t* pixels = GetBitsEx(1);
    if (!pixels)
        return 0;
    // The scan ends at the first alpha below 255 and stores the answer in m_opaque either way.
    // Without pixels the function has already returned 0 and left the flag alone.
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* row = GetRowAddress(pixels, y, m_stride);
        for (int32_t x = 0; x < m_width; ++x)
            if (row[x * 4 + 3] < 255) {
                m_opaque = 0;
                return 1;
            }
    }
    m_opaque = 1;
    return 0;
}

int32_t CBufferedImage::FadeRectTowards(int32_t keep, int32_t x, int32_t y, int32_t width,
                                        int32_t height, CBufferedImage& other, int32_t otherX,
                                        int32_t otherY, const StripeOptions* options) {
    if (keep == 255)
        return 1;
    uint8_t* pixels = GetBits();
    uint8_t* otherPixels = other.GetBitsEx(1);
    if (!pixels || !otherPixels)
        return 0;
    Rect r;
    if (!ClipRect(int64_t(x) - m_originX, int64_t(y) - m_originY, width, height, m_width, m_height,
                  r))
        return 1;
    // And to the other image's area placed at (otherX, otherY) less this image's origin.
    const int64_t ox = int64_t(otherX) - m_originX, oy = int64_t(otherY) - m_originY;
    Rect o;
    // The clipped rectangle is moved into the other image's coordinates and clipped again. With
    // r.x = 10, r.w = 50 and ox = 30 it starts at -20, so o.x is 0 and 30 columns remain; adding
    // ox back gives tx = 30.
    if (!ClipRect(r.x - ox, r.y - oy, r.w, r.h, other.m_width, other.m_height, o))
        return 1;
    const int32_t tx = int32_t(o.x + ox), ty = int32_t(o.y + oy);
    const int32_t k = std::clamp(keep, 0, 255);
    const ImageView source{otherPixels + int64_t(o.y) * other.m_stride + int64_t(o.x) * 4, o.w, o.h,
                           other.m_stride};
    const ImageView view{pixels + int64_t(ty) * m_stride + int64_t(tx) * 4, o.w, o.h, m_stride};
    StripeKernel kernel = [k](const ImageView& s, const ImageView& t, uint64_t, int32_t first,
                              int32_t count) {
        for (int32_t row = first; row < first + count; ++row) {
            uint8_t* tp = GetRowAddress(t.data, row, t.stride);
            const uint8_t* sp = GetRowAddress(s.data, row, s.stride);
            // keep is the weight of this image's own colour, and alpha is not touched. With k =
            // 128, own value 200 and other value 100, the sum is 12700 + 25600 + 255 = 38555,
            // which gives 150. Adding 255 before the shift lets two equal values come out
            // unchanged.
            for (int32_t i = 0; i < t.width; ++i)
                for (int c = 0; c < 3; ++c)
                    tp[i * 4 + c] = static_cast<uint8_t>(
                        (sp[i * 4 + c] * (255 - k) + tp[i * 4 + c] * k + 255) >> 8);
        }
        return 0;
    };
    RunStriped(source, view, kernel, options);
    if (!other.m_opaque)
        m_opaque = 0;
    return 1;
}

} // namespace qc::pixel
