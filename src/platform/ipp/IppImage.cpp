/*
 * Works on 8-bit images row by row: blending, table lookup, copying, channel moves, fills,
 * arithmetic with constants, thresholds and a colour matrix. Many entry points check their extra
 * arguments and then hand a small lambda to ForPixels, directly or through ForBytes and
 * ForBytesAC4, which add a loop over the channels. ForPixels checks both images and walks the
 * region. Blending goes through CompRow instead, and some copies and fills have row loops of their
 * own. Arguments are checked before the first write, so an error status leaves the target as it
 * was. No state is kept between calls.
 */
#include "platform/ipp/IppImage.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ipp/IppCheck.h"

namespace qc::ipp {

using detail::CheckImage;
using detail::CheckRoi;
using detail::FirstError;
using detail::Row;

namespace {

// memcpy makes the load valid at an address that is not a multiple of 4. On x86 the first byte in
// memory lands in the low 8 bits, which the shifts in LookUpPaletteC4 rely on.
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// Source to target, pixel by pixel (each pixel read before it is written).
template <int SrcBytes, int DstBytes, class F>
Status ForPixels(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                 F&& f) {
    // Both images are checked before the loop starts, so a bad target is found before a pixel is
    // written.
    if (Status s = FirstError(
            {CheckImage(src, srcStep, roi, SrcBytes), CheckImage(dst, dstStep, roi, DstBytes)}))
        return s;
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* s = Row(src, srcStep, y);
        uint8_t* d = Row(dst, dstStep, y);
        // Pixels run left to right and rows top to bottom. With equal pixel sizes and steps, src
        // and dst may be the same image. Widening in place would not work: going from 1 to 4
        // bytes, the first write covers source bytes 0 to 3 before pixels 1 to 3 have been read.
        for (int32_t x = 0; x < roi.width; ++x)
            f(s + x * SrcBytes, d + x * DstBytes);
    }
    return kStsNoErr;
}

// Calls f(source byte, current target byte, channel) and stores the result. The old target byte is
// passed so that OrC4 and MinEveryC4 can use the target as second operand; other callers ignore
// it.
template <int Channels, class F>
Status ForBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                F&& f) {
    return ForPixels<Channels, Channels>(src, srcStep, dst, dstStep, roi,
                                         [&f](const uint8_t* s, uint8_t* d) {
                                             for (int c = 0; c < Channels; ++c)
                                                 d[c] = f(s[c], d[c], c);
                                         });
}

// Four-byte pixels where only B, G and R change.
template <class F>
Status ForBytesAC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                   F&& f) {
    // The loop stops at 3, so the target's fourth byte is neither read nor written, and f sees
    // only channels 0 to 2. Arrays indexed by channel therefore need just three entries.
    return ForPixels<4, 4>(src, srcStep, dst, dstStep, roi, [&f](const uint8_t* s, uint8_t* d) {
        for (int c = 0; c < 3; ++c)
            d[c] = f(s[c], d[c], c);
    });
}

// Scalar twin of the vector code in CompRow. It uses the same single-precision factor and the
// current rounding mode, so that pixels at the end of a row round like the rest. Example: 100 *
// 128 + 50 * 127 = 19150, times 1/255 is about 75.1, giving 75. The largest sum, 2 * 255 * 255 =
// 130050, scales to about 510 and is cut to 255.
inline uint8_t CompByte(int a, int b, int alpha1, int alpha2) {
    const float v = float(a * alpha1 + b * alpha2) * (1.0f / 255.0f);
    return static_cast<uint8_t>(std::min(std::nearbyint(v), 255.0f));
}

// Four pixels a step: the byte pairs (a, b) multiplied and added with (alpha1, alpha2) in one
// step, the sum scaled in single precision and converted under the default rounding (nearest,
// ties to even), then packed with saturation.
template <bool KeepAlpha>
void CompRow(const uint8_t* a, const uint8_t* b, uint8_t* d, int32_t width, int alpha1,
             int alpha2) {
    // Each 32-bit lane holds alpha1 in its low half and alpha2 in its high half, matching the (a,
    // b) order of the unpacked pairs. The multiply is on signed 16-bit values, which 0 to 255
    // fits.
    const __m128i weights = _mm_set1_epi32(alpha1 | (alpha2 << 16));
    const __m128 scale = _mm_set1_ps(1.0f / 255.0f);
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // Takes one pixel as four (a, b) pairs, one per channel, and returns four rounded 32-bit
    // results that are not yet limited to a byte.
    auto pixel = [&](__m128i pairs) {
        const __m128i sum = _mm_madd_epi16(pairs, weights);
        return _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum), scale));
    };
    int32_t x = 0;
    // The condition keeps the 16-byte loads and stores inside the row. A width of 10 takes two
    // steps here and leaves pixels 8 and 9 to the scalar loop.
    for (; x + 4 <= width; x += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x * 4));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x * 4));
        // Interleaving with zero widens bytes to 16 bits: alo and blo hold pixels 0 and 1, ahi and
        // bhi hold pixels 2 and 3.
        const __m128i alo = _mm_unpacklo_epi8(va, zero), ahi = _mm_unpackhi_epi8(va, zero);
        const __m128i blo = _mm_unpacklo_epi8(vb, zero), bhi = _mm_unpackhi_epi8(vb, zero);
        // Interleaving a with b puts both bytes of a channel side by side in one lane, as the
        // multiply-add needs. p0 to p3 are then pixels 0 to 3 in order.
        const __m128i p0 = pixel(_mm_unpacklo_epi16(alo, blo));
        const __m128i p1 = pixel(_mm_unpackhi_epi16(alo, blo));
        const __m128i p2 = pixel(_mm_unpacklo_epi16(ahi, bhi));
        const __m128i p3 = pixel(_mm_unpackhi_epi16(ahi, bhi));
        // The packs keep the pixel order. The first, to signed 16 bits, loses nothing because
        // values stay near 510 at most; the second cuts them to 255.
        __m128i r = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
        if constexpr (KeepAlpha) {
            // The mask selects the top byte of each lane, the fourth in memory. The old target is
            // read back for it, since the store below writes whole pixels.
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x * 4));
            r = _mm_or_si128(_mm_andnot_si128(alphaMask, r), _mm_and_si128(alphaMask, old));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x * 4), r);
    }
    for (; x < width; ++x)
        for (int c = 0; c < (KeepAlpha ? 3 : 4); ++c)
            d[x * 4 + c] = CompByte(a[x * 4 + c], b[x * 4 + c], alpha1, alpha2);
}

// Shared body of the two public blends. The alphas arrive as bytes, which gives the 0 to 255 range
// that the 16-bit weights in CompRow depend on. Both sources are loaded before each store, so dst
// may be the same image as either of them.
template <bool KeepAlpha>
Status AlphaCompPlus(const uint8_t* src1, int32_t step1, uint8_t alpha1, const uint8_t* src2,
                     int32_t step2, uint8_t alpha2, uint8_t* dst, int32_t dstStep, Size roi) {
    if (Status s = FirstError({CheckImage(src1, step1, roi, 4), CheckImage(src2, step2, roi, 4),
                               CheckImage(dst, dstStep, roi, 4)}))
        return s;
    for (int32_t y = 0; y < roi.height; ++y)
        CompRow<KeepAlpha>(Row(src1, step1, y), Row(src2, step2, y), Row(dst, dstStep, y),
                           roi.width, alpha1, alpha2);
    return kStsNoErr;
}

// The sum is formed in int, so it cannot wrap before the limit: 200 + 100 gives 255, not 44.
inline uint8_t SatAdd(int a, int b) {
    return static_cast<uint8_t>(std::min(a + b, 255));
}
// The difference may go negative in int and is then raised to 0: 50 - 80 gives 0.
inline uint8_t SatSub(int a, int b) {
    return static_cast<uint8_t>(std::max(a - b, 0));
}

} // namespace

Status AlphaCompPlusC4(const uint8_t* src1, int32_t step1, uint8_t alpha1, const uint8_t* src2,
                       int32_t step2, uint8_t alpha2, uint8_t* dst, int32_t dstStep, Size roi) {
    return AlphaCompPlus<false>(src1, step1, alpha1, src2, step2, alpha2, dst, dstStep, roi);
}

Status AlphaCompPlusAC4(const uint8_t* src1, int32_t step1, uint8_t alpha1, const uint8_t* src2,
                        int32_t step2, uint8_t alpha2, uint8_t* dst, int32_t dstStep, Size roi) {
    return AlphaCompPlus<true>(src1, step1, alpha1, src2, step2, alpha2, dst, dstStep, roi);
}

Status LookUpPaletteC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                       const uint8_t* const tables[4]) {
    // The four pointers are checked here, but the length of the tables cannot be: each must hold
    // 256 entries, as a source byte is used directly as index.
    if (!tables || !tables[0] || !tables[1] || !tables[2] || !tables[3])
        return kStsNullPtrErr;
    if (Status s = FirstError({CheckImage(src, srcStep, roi, 4), CheckImage(dst, dstStep, roi, 4)}))
        return s;
    const uint8_t *t0 = tables[0], *t1 = tables[1], *t2 = tables[2], *t3 = tables[3];
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* s = Row(src, srcStep, y);
        uint8_t* d = Row(dst, dstStep, y);
        for (int32_t x = 0; x < roi.width; ++x) {
            // The pixel is read whole before it is written, so the lookup also works in place.
            // Each result is shifted back to the position its index came from, which keeps the
            // channel order.
            const uint32_t v = Load32(s + x * 4);
            Store32(d + x * 4, uint32_t(t0[v & 0xFF]) | uint32_t(t1[(v >> 8) & 0xFF]) << 8 |
                                   uint32_t(t2[(v >> 16) & 0xFF]) << 16 |
                                   uint32_t(t3[v >> 24]) << 24);
        }
    }
    return kStsNoErr;
}

Status LookUpPaletteAC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                        Size roi, const uint8_t* const tables[3]) {
    if (!tables || !tables[0] || !tables[1] || !tables[2])
        return kStsNullPtrErr;
    return ForBytesAC4(src, srcStep, dst, dstStep, roi,
                       [tables](uint8_t s, uint8_t, int c) { return tables[c][s]; });
}

Status LookUpPalette8u32uC1(const uint8_t* src, int32_t srcStep, uint32_t* dst, int32_t dstStep,
                            Size roi, const uint32_t* table) {
    if (!table)
        return kStsNullPtrErr;
    // dst is stepped as bytes, so dstStep counts bytes and not 32-bit entries. The table needs 256
    // entries.
    return ForPixels<1, 4>(src, srcStep, reinterpret_cast<uint8_t*>(dst), dstStep, roi,
                           [table](const uint8_t* s, uint8_t* d) { Store32(d, table[*s]); });
}

Status CopyC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi) {
    if (Status s = FirstError({CheckImage(src, srcStep, roi, 4), CheckImage(dst, dstStep, roi, 4)}))
        return s;
    // memmove allows a source and target row to overlap. Rows go from top to bottom, so when
    // shifting within one image, the target must not lie over source rows still to be read.
    for (int32_t y = 0; y < roi.height; ++y)
        std::memmove(Row(dst, dstStep, y), Row(src, srcStep, y), size_t(roi.width) * 4);
    return kStsNoErr;
}

Status CopyC1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi) {
    if (Status s = FirstError({CheckImage(src, srcStep, roi, 1), CheckImage(dst, dstStep, roi, 1)}))
        return s;
    for (int32_t y = 0; y < roi.height; ++y)
        std::memmove(Row(dst, dstStep, y), Row(src, srcStep, y), size_t(roi.width));
    return kStsNoErr;
}

// Places the source at (left, top) of the target and fills the rest with the nearest edge pixel.
// The right and bottom margins have no parameters: they are whatever dstRoi leaves over.
Status CopyReplicateBorderC4(const uint8_t* src, int32_t srcStep, Size srcRoi, uint8_t* dst,
                             int32_t dstStep, Size dstRoi, int32_t top, int32_t left) {
    if (Status s =
            FirstError({CheckImage(src, srcStep, srcRoi, 4), CheckImage(dst, dstStep, dstRoi, 4)}))
        return s;
    // The sums are taken in 64 bits, so a large offset cannot overflow and slip past the
    // comparison.
    if (top < 0 || left < 0 || int64_t(left) + srcRoi.width > dstRoi.width ||
        int64_t(top) + srcRoi.height > dstRoi.height)
        return kStsSizeErr;
    const size_t rowBytes = size_t(srcRoi.width) * 4;
    for (int32_t y = 0; y < dstRoi.height; ++y) {
        // Rows above and below the source reuse its first and last row. With top = 2 and a source
        // of 5 rows, target rows 0 to 2 read row 0, row 6 reads row 4, and so do the rows after
        // it.
        const int32_t sy = std::clamp(y - top, 0, srcRoi.height - 1);
        const uint8_t* s = Row(src, srcStep, sy);
        uint8_t* d = Row(dst, dstStep, y);
        // The edge pixels are read before anything is written to this target row. A source that
        // already lies at (left, top) inside the target, with the same step, can thus be padded in
        // place: its rows are moved onto themselves and only the margins change.
        const uint32_t first = Load32(s), last = Load32(s + rowBytes - 4);
        std::memmove(d + size_t(left) * 4, s, rowBytes);
        for (int32_t x = 0; x < left; ++x)
            Store32(d + x * 4, first);
        for (int32_t x = left + srcRoi.width; x < dstRoi.width; ++x)
            Store32(d + x * 4, last);
    }
    return kStsNoErr;
}

Status CopyChannelC4C1(const uint8_t* src, int32_t srcStep, int32_t channel, uint8_t* dst,
                       int32_t dstStep, Size roi) {
    // The channel becomes a byte offset within a four-byte pixel, so a value outside 0 to 3 would
    // reach into a neighbouring pixel.
    if (channel < 0 || channel > 3)
        return kStsBadArgErr;
    return ForPixels<4, 1>(src, srcStep, dst, dstStep, roi,
                           [channel](const uint8_t* s, uint8_t* d) { *d = s[channel]; });
}

Status CopyChannelC1C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                       int32_t channel, Size roi) {
    if (channel < 0 || channel > 3)
        return kStsBadArgErr;
    // Only one byte of each target pixel is written; the other three keep their values, so an
    // image can be put together channel by channel.
    return ForPixels<1, 4>(src, srcStep, dst, dstStep, roi,
                           [channel](const uint8_t* s, uint8_t* d) { d[channel] = *s; });
}

Status CopyAC4C3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi) {
    return ForPixels<4, 3>(src, srcStep, dst, dstStep, roi,
                           [](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, 3); });
}

Status CopyC3AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi) {
    // The target advances by 4 bytes but 3 are copied, so its fourth byte survives.
    return ForPixels<3, 4>(src, srcStep, dst, dstStep, roi,
                           [](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, 3); });
}

Status SwapChannelsC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                      const int32_t order[4]) {
    if (!order)
        return kStsNullPtrErr;
    // order[c] names the source byte that goes to target byte c. Repeats are allowed: {0, 0, 0, 3}
    // spreads the first channel over three.
    for (int c = 0; c < 4; ++c)
        if (order[c] < 0 || order[c] > 3)
            return kStsBadArgErr;
    const int32_t o0 = order[0], o1 = order[1], o2 = order[2], o3 = order[3];
    return ForPixels<4, 4>(src, srcStep, dst, dstStep, roi, [=](const uint8_t* s, uint8_t* d) {
        // All four bytes are gathered before the write, which in-place use needs. With order {2,
        // 1, 0, 3}, the pixel 10, 20, 30, 40 becomes 30, 20, 10, 40; written directly, the third
        // byte would read back the 30 just stored in the first.
        const uint8_t v[4] = {s[o0], s[o1], s[o2], s[o3]};
        std::memcpy(d, v, 4);
    });
}

Status SetC4(const uint8_t value[4], uint8_t* dst, int32_t dstStep, Size roi) {
    if (!value)
        return kStsNullPtrErr;
    const uint32_t v = Load32(value);
    // The target is passed as source too, merely to reuse the checked loop; the lambda ignores the
    // source pointer.
    return ForPixels<4, 4>(dst, dstStep, dst, dstStep, roi,
                           [v](const uint8_t*, uint8_t* d) { Store32(d, v); });
}

Status SetC1(uint8_t value, uint8_t* dst, int32_t dstStep, Size roi) {
    if (Status s = CheckImage(dst, dstStep, roi, 1))
        return s;
    for (int32_t y = 0; y < roi.height; ++y)
        std::memset(Row(dst, dstStep, y), value, size_t(roi.width));
    return kStsNoErr;
}

// Defines a function that applies Expr to each byte; Expr may use s (the source byte), value and c
// (the channel). Count must cover the channels that Form visits: as an array parameter it is only
// a pointer, so the compiler does not enforce it.
#define QC_IPP_CONST_OP(Name, Form, Count, Expr)                                                   \
    Status Name(const uint8_t* src, int32_t srcStep, const uint8_t value[Count], uint8_t* dst,     \
                int32_t dstStep, Size roi) {                                                       \
        if (!value)                                                                                \
            return kStsNullPtrErr;                                                                 \
        return Form(src, srcStep, dst, dstStep, roi,                                               \
                    [value](uint8_t s, uint8_t, int c) -> uint8_t { return Expr; });               \
    }

QC_IPP_CONST_OP(AddConstC4, ForBytes<4>, 4, SatAdd(s, value[c]))
QC_IPP_CONST_OP(AddConstAC4, ForBytesAC4, 3, SatAdd(s, value[c]))
QC_IPP_CONST_OP(AddConstC3, ForBytes<3>, 3, SatAdd(s, value[c]))
QC_IPP_CONST_OP(SubConstC4, ForBytes<4>, 4, SatSub(s, value[c]))
QC_IPP_CONST_OP(SubConstAC4, ForBytesAC4, 3, SatSub(s, value[c]))
QC_IPP_CONST_OP(SubConstC3, ForBytes<3>, 3, SatSub(s, value[c]))
QC_IPP_CONST_OP(XorConstC4, ForBytes<4>, 4, s ^ value[c])
QC_IPP_CONST_OP(MulConstScale8C4, ForBytes<4>, 4, [](uint32_t p) {
    // Nearest, ties to even.
    uint32_t q = p >> 8;
    // Kept as a separate declaration: this lambda is a macro argument, and braces do not protect
    // commas, so `q = ..., r = ...` would be split into two arguments.
    const uint32_t r = p & 0xFF;
    // A remainder of 128 is exactly half. 384 is 1 * 256 + 128 and goes up to 2, while 128 stays
    // at 0. As the divisor is 256, 255 * 255 = 65025 gives 254.
    if (r > 128 || (r == 128 && (q & 1)))
        ++q;
    return static_cast<uint8_t>(std::min<uint32_t>(q, 255));
}(uint32_t(s) * value[c]))

#undef QC_IPP_CONST_OP

Status OrC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi) {
    return ForBytes<4>(src, srcStep, dst, dstStep, roi,
                       [](uint8_t s, uint8_t d, int) -> uint8_t { return s | d; });
}

Status MinEveryC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi) {
    return ForBytes<4>(src, srcStep, dst, dstStep, roi,
                       [](uint8_t s, uint8_t d, int) { return std::min(s, d); });
}

Status ThresholdGtC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                     const uint8_t level[4]) {
    // With the level as replacement too, this limits each byte to at most level[c]. The null check
    // happens in the called function.
    return ThresholdGtValC4(src, srcStep, dst, dstStep, roi, level, level);
}

Status ThresholdLtC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                     const uint8_t level[4]) {
    return ThresholdLtValC4(src, srcStep, dst, dstStep, roi, level, level);
}

Status ThresholdGtValC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                        Size roi, const uint8_t level[4], const uint8_t value[4]) {
    if (!level || !value)
        return kStsNullPtrErr;
    // The comparison is strict: with level 200 and value 0, a byte of 200 stays and 201 becomes 0.
    return ForBytes<4>(src, srcStep, dst, dstStep, roi,
                       [=](uint8_t s, uint8_t, int c) { return s > level[c] ? value[c] : s; });
}

Status ThresholdLtValC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                        Size roi, const uint8_t level[4], const uint8_t value[4]) {
    if (!level || !value)
        return kStsNullPtrErr;
    // Strict as well: with level 16 and value 0, a byte of 15 becomes 0 and 16 stays.
    return ForBytes<4>(src, srcStep, dst, dstStep, roi,
                       [=](uint8_t s, uint8_t, int c) { return s < level[c] ? value[c] : s; });
}

Status ColorTwist32fAC4(uint8_t* srcDst, int32_t step, Size roi, const float twist[3][4]) {
    if (!twist)
        return kStsNullPtrErr;
    // The matrix is copied while it is checked, so a NaN or infinity in the last entry is still
    // found before the first pixel changes.
    float t[3][4];
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j) {
            if (!std::isfinite(twist[k][j]))
                return kStsBadArgErr;
            t[k][j] = twist[k][j];
        }
    return ForPixels<4, 4>(srcDst, step, srcDst, step, roi, [&t](const uint8_t* s, uint8_t* d) {
        // All three inputs are read before the write, since source and target are the same pixel
        // here and every output depends on all of them.
        const float b = s[0], g = s[1], r = s[2];
        uint8_t out[3];
        for (int k = 0; k < 3; ++k) {
            // The fourth column is added to unscaled bytes, so an offset of 10 raises the channel
            // by 10 steps out of 255. The row {0, 0, 1, 0} simply takes over the third byte.
            const float v = t[k][0] * b + t[k][1] * g + t[k][2] * r + t[k][3];
            // Huge coefficients of both signs can meet as infinities: NaN gives 0.
            out[k] = v == v ? static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0f, 255.0f)) : 0;
        }
        std::memcpy(d, out, 3);
    });
}

} // namespace qc::ipp
