/*
 * Fades a finished target toward a source image by a 16.16 opacity, and supplies the alpha-scaling
 * row passes that the fade needs. Both public mixes go through Mix, which sends the covered
 * rectangle to one IPP constant-alpha composite and then runs the scalar or SSE2 alpha pass over
 * the bands left around it. The caller gets the status of the composite, as the alpha pass reports
 * none. The two alpha passes must agree bit for bit, so a change to the rounding of one belongs in
 * the other too.
 */
#include "pixel/rowops/OpacityMix.h"
#include "pixel/rowops/PixelWord.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "pixel/core/ImageView.h"
#include "pixel/rowops/RowKernels.h"
#include "platform/ipp/IppImage.h"

namespace qc::pixel {

namespace {

using ScaleAlphaFn = void (*)(uint8_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t,
                              uint32_t);

using rowops::Load;
using rowops::Store;

// Expects f <= 0x10000, which keeps the scaled alpha within its byte. The shift truncates: alpha
// 255 at f = 32768 gives 127, and alpha 1 gives 0 at every f below 0x10000.
inline uint32_t ScalePixel(uint32_t v, uint32_t f) {
    return (v & 0x00FFFFFFu) | (((v >> 24) * f) >> 16) << 24;
}

// Mixes the w x h rectangle whose row 0 starts at `target` with the source, both walked upward
// from their lowest rows.
int32_t MixRect(uint8_t* target, int32_t targetStride, const uint8_t* source, int32_t sourceStride,
                int32_t width, int32_t height, int32_t k8) {
    if (!target || !source)
        return ipp::kStsNullPtrErr;
    int32_t ts = targetStride, ss = sourceStride;
    // With no rows there is no lowest row to find, so the row 0 pointers go on as they are.
    uint8_t* t = height > 0 ? GetLowestRow(target, height, ts) : target;
    const uint8_t* s = height > 0 ? GetLowestRow(const_cast<uint8_t*>(source), height, ss) : source;
    // The target is both an input and the destination. The weights add up to 255: with k8 = 128,
    // source 255 and target 4 give (255 * 127 + 4 * 128) / 255, rounded to 129.
    return ipp::AlphaCompPlusC4(s, ss, uint8_t(255 - k8), t, ts, uint8_t(k8), t, ts,
                                {width, height});
}

int32_t Mix(ScaleAlphaFn scaleAlpha, uint8_t* target, int32_t W, int32_t H, int32_t targetStride,
            const uint8_t* source, int32_t w, int32_t h, int32_t sourceStride, uint32_t opacity,
            int32_t x, int32_t y) {
    const uint32_t f = std::min<uint32_t>(opacity, 0x10000);
    // Tested before any pointer, so full opacity returns 0 even for null images.
    if (f == 0x10000)
        return 0;
    // The 8-bit weight is coarser than f. At f = 65535 it is already 255, so the rectangle keeps
    // the target, while the bands still take alpha 255 down to 254.
    const int32_t k8 = static_cast<int32_t>(f * 255.0 / 65536.0 + 0.5);
    if (w >= W && h >= H)
        return MixRect(target, targetStride, source, sourceStride, W, H, k8);
    // The rectangle, cut to the target so that a misplaced source never writes outside it.
    const int32_t x0 = std::clamp(x, 0, std::max(W, 0)), y0 = std::clamp(y, 0, std::max(H, 0));
    // The sum is 64-bit so that x + w can't overflow, and the lower bound x0 keeps the width from
    // going negative. With W = 3, x = -1 and w = 2, x0 is 0 and x1 is 1.
    const int32_t x1 = std::clamp<int64_t>(int64_t(x) + w, x0, W);
    const int32_t y1 = std::clamp<int64_t>(int64_t(y) + h, y0, H);
    const int32_t rw = x1 - x0, rh = y1 - y0;
    // x0 - x and y0 - y skip the source columns and rows that were cut off: x = -1 starts at
    // source column 1.
    const int32_t status =
        MixRect(GetRowAddress(target, y0, targetStride) + int64_t(x0) * 4, targetStride,
                GetRowAddress(source, y0 - y, sourceStride) + int64_t(x0 - x) * 4, sourceStride, rw,
                rh, k8);
    // The bands are written through target, so a null one ends here with the status of the mix.
    if (!target)
        return status;
    auto band = [&](int32_t bx, int32_t by, int32_t bw, int32_t bh) {
        if (bw > 0 && bh > 0)
            scaleAlpha(GetRowAddress(target, by, targetStride) + int64_t(bx) * 4, bw, bh,
                       targetStride, nullptr, 0, f);
    };
    // The first two bands take the full width and the side bands only the rectangle's rows, so no
    // corner is scaled twice. For a 2 x 2 source at (1, 2) in a 4 x 4 target they are 4 x 2 above,
    // nothing below, and 1 x 2 on each side.
    band(0, 0, W, y0);
    band(0, y1, W, H - y1);
    band(0, y0, x0, rh);
    band(x1, y0, W - x1, rh);
    return status;
}

} // namespace

void ScaleAlphaRows32(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                      const uint8_t* source, int32_t sourceStride, uint32_t opacity) {
    const uint32_t f = std::min<uint32_t>(opacity, 0x10000);
    // In place, sourceStride is never used.
    const bool inPlace = !source || source == target;
    if (!target || width <= 0 || (inPlace && f == 0x10000))
        return;
    // This copy also resets the count behind LastSwapVectorPixels to 0; the SSE2 form copies by
    // itself and leaves the count alone.
    if (f == 0x10000) {
        CopyPixelRows32(target, width, rows, targetStride, source, sourceStride, false);
        return;
    }
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* t = GetRowAddress(target, r, targetStride);
        const uint8_t* s = inPlace ? t : GetRowAddress(source, r, sourceStride);
        for (int32_t i = 0; i < width; ++i)
            Store(t + i * 4, ScalePixel(Load(s + i * 4), f));
    }
}

void ScaleAlphaRows32Sse2(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                          const uint8_t* source, int32_t sourceStride, uint32_t opacity) {
    const uint32_t f = std::min<uint32_t>(opacity, 0x10000);
    const bool inPlace = !source || source == target;
    if (!target || width <= 0 || (inPlace && f == 0x10000))
        return;
    const size_t rowBytes = size_t(width) * 4;
    // The alpha in the low half of each 32-bit lane, f in the low half of the multiplier and 0 in
    // the high half: the high product of the low halves is (f * alpha) >> 16, the other is 0.
    const __m128i factor = _mm_set1_epi32(static_cast<int32_t>(f));
    const __m128i colours = _mm_set1_epi32(0x00FFFFFF);
    // The shift leaves alpha alone in its lane, clear of the colours. The multiply has to be the
    // unsigned one, since a signed one would take f from 32768 up as negative.
    auto scale = [&](__m128i v) {
        const __m128i a = _mm_mulhi_epu16(_mm_srli_epi32(v, 24), factor);
        return _mm_or_si128(_mm_and_si128(v, colours), _mm_slli_epi32(a, 24));
    };
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* t = GetRowAddress(target, r, targetStride);
        const uint8_t* s = inPlace ? t : GetRowAddress(source, r, sourceStride);
        // Full opacity can't go through scale: 0x10000 has an empty low half, so every alpha would
        // become 0.
        if (f == 0x10000) {
            // A plain copy: 32-byte blocks, then the remaining bytes.
            size_t i = 0;
            for (; i + 32 <= rowBytes; i += 32) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(t + i), a);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(t + i + 16), b);
            }
            std::memmove(t + i, s + i, rowBytes - i);
            continue;
        }
        int32_t i = 0;
        for (; i + 8 <= width; i += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4 + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + i * 4), scale(a));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + i * 4 + 16), scale(b));
        }
        // Up to 7 pixels remain, and they truncate just as the vector lanes do.
        for (; i < width; ++i)
            Store(t + i * 4, ScalePixel(Load(s + i * 4), f));
    }
}

int32_t MixWithSourceByOpacity32(uint8_t* target, int32_t targetWidth, int32_t targetHeight,
                                 int32_t targetStride, const uint8_t* source, int32_t sourceWidth,
                                 int32_t sourceHeight, int32_t sourceStride, uint32_t opacity,
                                 int32_t x, int32_t y) {
    return Mix(&ScaleAlphaRows32, target, targetWidth, targetHeight, targetStride, source,
               sourceWidth, sourceHeight, sourceStride, opacity, x, y);
}

int32_t MixWithSourceByOpacity32Sse2(uint8_t* target, int32_t targetWidth, int32_t targetHeight,
                                     int32_t targetStride, const uint8_t* source,
                                     int32_t sourceWidth, int32_t sourceHeight,
                                     int32_t sourceStride, uint32_t opacity, int32_t x, int32_t y) {
    return Mix(&ScaleAlphaRows32Sse2, target, targetWidth, targetHeight, targetStride, source,
               sourceWidth, sourceHeight, sourceStride, opacity, x, y);
}

} // namespace qc::pixel
