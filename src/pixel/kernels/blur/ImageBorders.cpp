/*
 * Copies a 32-bit picture into a larger one, extends its edge pixels over the surrounding band and
 * clears the band's alpha. Both public functions run the same template and differ only in the
 * routine that clears alpha. Each target row is first written whole, band included, and its band
 * pixels then lose their alpha, so that order must stay.
 */
#include "pixel/kernels/blur/ImageBorders.h"

#include <algorithm>
#include <cstring>

#include "pixel/core/ImageView.h"
#include "pixel/rowops/RowKernels.h"
#include "pixel/rowops/RowKernelsSimd.h"
#include "platform/ipp/IppImage.h"

namespace qc::pixel {

namespace {

// Alpha 0 for n pixels of one row.
void ClearAlphaPlain(uint8_t* pixels, int32_t n) {
    // Pad passes 0 when the copy touches the left or right side, so an empty run has to be
    // accepted here.
    if (n > 0)
        ClearAlphaRows32(pixels, n, 1, n * 4, nullptr, 0);
}

void ClearAlphaSse2(uint8_t* pixels, int32_t n) {
    if (n > 0)
        ClearAlphaRows32Sse2(pixels, n, 1, n * 4, nullptr, 0);
}

template <void (*ClearAlpha)(uint8_t*, int32_t)>
void Pad(uint8_t* target, int32_t tw, int32_t th, int32_t ts, const uint8_t* source, int32_t sw,
         int32_t sh, int32_t ss, int32_t x, int32_t y) {
    if (!target || !source || tw <= 0 || th <= 0 || sw <= 0 || sh <= 0)
        return;
    // With no direction larger there is no band: x and y are ignored and the target's size decides
    // what is copied. memmove allows a target row to overlap its source row.
    if (tw <= sw && th <= sh) {
        const int32_t w = std::min(tw, sw), h = std::min(th, sh);
        for (int32_t r = 0; r < h; ++r)
            std::memmove(GetRowAddress(target, r, ts), GetRowAddress(source, r, ss), size_t(w) * 4);
        return;
    }
    // Adding in 64 bits keeps a large x or y from overflowing past the check. Mixed shapes end
    // here too: 10 rows cannot fit into 8.
    if (x < 0 || y < 0 || int64_t(x) + sw > tw || int64_t(y) + sh > th)
        return;
    // Row by row, so the two images may run in opposite directions.
    for (int32_t r = 0; r < th; ++r) {
        // With y = 2 and three source rows, target rows 0 to 2 read row 0, and rows 4 and beyond
        // read row 2.
        const int32_t sr = std::clamp(r - y, 0, sh - 1);
        uint8_t* row = GetRowAddress(target, r, ts);
        // Handles one row with no top border and x pixels at the left; what remains of tw becomes
        // the right border.
        ipp::CopyReplicateBorderC4(GetRowAddress(source, sr, ss), sw * 4, ipp::Size{sw, 1}, row,
                                   tw * 4, ipp::Size{tw, 1}, 0, x);
        if (r < y || r >= y + sh) {
            ClearAlpha(row, tw);
        } else {
            // For tw = 13, x = 4 and sw = 5 this clears pixels 0 to 3 and then 9 to 12.
            ClearAlpha(row, x);
            ClearAlpha(row + size_t(x + sw) * 4, tw - x - sw);
        }
    }
}

} // namespace

void PadImageWithClearBorder32(uint8_t* target, int32_t targetWidth, int32_t targetHeight,
                               int32_t targetStride, const uint8_t* source, int32_t sourceWidth,
                               int32_t sourceHeight, int32_t sourceStride, int32_t x, int32_t y) {
    Pad<ClearAlphaPlain>(target, targetWidth, targetHeight, targetStride, source, sourceWidth,
                         sourceHeight, sourceStride, x, y);
}

void PadImageWithClearBorder32Sse2(uint8_t* target, int32_t targetWidth, int32_t targetHeight,
                                   int32_t targetStride, const uint8_t* source, int32_t sourceWidth,
                                   int32_t sourceHeight, int32_t sourceStride, int32_t x,
                                   int32_t y) {
    Pad<ClearAlphaSse2>(target, targetWidth, targetHeight, targetStride, source, sourceWidth,
                        sourceHeight, sourceStride, x, y);
}

} // namespace qc::pixel
