/*
 * Runs blends, alpha edits and copies over strided rows of 32-bit pixels, and picks the set of
 * such functions that suits a CPU feature word. Most scalar kernels are a small per-pixel lambda
 * handed to ForRows, which deals with strides, empty sizes and in-place use. Mask blending instead
 * looks up a template instance in a table built at compile time, and the red/blue swap has an SSE2
 * loop of its own. Callers get their kernels through SelectRowKernels as a reference to one of
 * three constant sets. The only state that changes between calls is a per-thread count of pixels
 * swapped in vector blocks.
 */
#include "pixel/rowops/RowKernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "pixel/core/CpuFeatures.h"
#include "pixel/core/ImageView.h"
#include "pixel/rowops/OpacityMix.h"
#include "pixel/rowops/PixelWord.h"
#include "pixel/rowops/RowKernelsSimd.h"
#include "pixel/rowops/RowPixels.h"

namespace qc::pixel {

namespace {

// Per thread, so copies running on other threads don't disturb the count a caller reads back.
thread_local int32_t t_lastSwapVectorPixels = 0;

using rowops::BlendExPixel;
using rowops::FastBlendPixel;
using rowops::FastBlendWeight;
using rowops::Load;
using rowops::Store;

// Calls f(t, s) for each pixel, row 0 first. Without a source both pointers are the same, so f has
// to read what it needs before it stores.
template <class F>
inline void ForRows(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                    const uint8_t* source, int32_t sourceStride, F&& f) {
    if (!target || width <= 0)
        return;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* t = GetRowAddress(target, y, targetStride);
        // A null source means in place, and sourceStride is then unused.
        const uint8_t* s = source ? GetRowAddress(source, y, sourceStride) : t;
        for (int32_t x = 0; x < width; ++x)
            f(t + x * 4, s + x * 4);
    }
}

// The three settings are template arguments, so the pixel loop doesn't test them at run time. The
// pointers are checked by MaskBlendRows32, which also clamps e to 0..255.
template <int SubMode, bool UseAlpha, bool Invert>
void MaskBlendMember(uint8_t* target, const uint8_t* second, const uint8_t* mask, int32_t width,
                     int32_t rows, int32_t targetStride, int32_t secondStride, int32_t maskStride,
                     int32_t e) {
    if (width <= 0)
        return;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* t = GetRowAddress(target, y, targetStride);
        const uint8_t* c = GetRowAddress(second, y, secondStride);
        const uint8_t* m = GetRowAddress(mask, y, maskStride);
        for (int32_t x = 0; x < width; ++x, t += 4, c += 4, m += 4)
            rowops::MaskBlendPixel<SubMode, UseAlpha, Invert>(t, c, m, e);
    }
}

using MaskBlendFn = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t, int32_t,
                             int32_t, int32_t, int32_t);
// Slot = sub mode * 4 + 2 for UseAlpha + 1 for Invert, so slot 7 is sub mode 1 with both on.
// MaskDispatchIndex has to number the combinations the same way.
template <size_t... Index>
constexpr std::array<MaskBlendFn, sizeof...(Index)> MaskTable(std::index_sequence<Index...>) {
    // Sub mode 4 has UseAlpha forced off, so indexes 18 and 19 name the same instances as 16 and
    // 17.
    return {&MaskBlendMember < int(Index / 4), (Index & 2) != 0 && Index / 4 != 4,
            (Index & 1) != 0 > ...};
}
constexpr auto kMaskBlendTable = MaskTable(std::make_index_sequence<rowops::kMaskDispatchSlots>{});

// Green and alpha stay in place while the other two bytes trade positions: 0x80112233 becomes
// 0x80332211.
inline __m128i SwapRedBlue(__m128i v) {
    const __m128i ga = _mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xFF00FF00u)));
    const __m128i r = _mm_and_si128(_mm_srli_epi32(v, 16), _mm_set1_epi32(0xFF));
    const __m128i b = _mm_and_si128(_mm_slli_epi32(v, 16), _mm_set1_epi32(0xFF0000));
    return _mm_or_si128(ga, _mm_or_si128(r, b));
}

// The ranges are half-open: rows that only touch don't overlap, while identical rows do.
bool RowsOverlap(const uint8_t* a, const uint8_t* b, size_t bytes) {
    return a < b + bytes && b < a + bytes;
}

} // namespace

void FastBlendRows32(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                     int32_t targetStride, int32_t sourceStride) {
    ForRows(target, width, rows, targetStride, source, sourceStride,
            [](uint8_t* t, const uint8_t* s) {
                // s[3] is the alpha, the top byte of the little-endian word. Both pixels are
                // loaded before the store, so t and s may be the same.
                Store(t, FastBlendPixel(Load(t), Load(s), FastBlendWeight(s[3])));
            });
}

void FastBlendRowsOpacity32(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                            int32_t targetStride, int32_t sourceStride, uint32_t opacity) {
    // 256 is full opacity here, and larger values count as 256.
    const uint32_t o = std::min(opacity, 256u);
    ForRows(target, width, rows, targetStride, source, sourceStride,
            [o](uint8_t* t, const uint8_t* s) {
                Store(t, FastBlendPixel(Load(t), Load(s), FastBlendWeight(s[3], o)));
            });
}

void BlendExRows32(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                   int32_t targetStride, int32_t sourceStride, const int32_t* reciprocals) {
    ForRows(target, width, rows, targetStride, source, sourceStride,
            [reciprocals](uint8_t* t, const uint8_t* s) { BlendExPixel(t, s, s[3], reciprocals); });
}

void BlendExRowsOpacity32(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                          int32_t targetStride, int32_t sourceStride, uint32_t opacity,
                          const int32_t* reciprocals) {
    // At 256 the product shifts back to s[3] itself, which gives the same result as BlendExRows32.
    // At 128, alpha 255 becomes 127.
    const uint32_t o = std::min(opacity, 256u);
    ForRows(target, width, rows, targetStride, source, sourceStride,
            [reciprocals, o](uint8_t* t, const uint8_t* s) {
                BlendExPixel(t, s, (o * s[3]) >> 8, reciprocals);
            });
}

void ClearAlphaRows32(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                      const uint8_t* source, int32_t sourceStride) {
    ForRows(target, width, rows, targetStride, source, sourceStride,
            [](uint8_t* t, const uint8_t* s) { Store(t, Load(s) & 0x00FFFFFFu); });
}

void SetAlphaRows32(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                    const uint8_t* source, int32_t sourceStride, uint32_t alpha) {
    // Only the low byte counts: an alpha of 0x1FF acts as 0xFF. The mask also keeps the value
    // clear of the colour bits once shifted.
    const uint32_t a = (alpha & 0xFF) << 24;
    ForRows(target, width, rows, targetStride, source, sourceStride,
            [a](uint8_t* t, const uint8_t* s) { Store(t, (Load(s) & 0x00FFFFFFu) | a); });
}

void MaskBlendRows32(int32_t subMode, int32_t useAlpha, int32_t invert, int32_t opacity,
                     uint8_t* target, const uint8_t* second, const uint8_t* mask, int32_t width,
                     int32_t rows, int32_t targetStride, int32_t secondStride, int32_t maskStride) {
    // A negative index marks settings with no table slot; the target is then left untouched.
    const int32_t index = rowops::MaskDispatchIndex(subMode, useAlpha, invert);
    if (index < 0 || !target || !second || !mask)
        return;
    // Opacity runs to 255 here, not to 256 as in the blends above.
    kMaskBlendTable[size_t(index)](target, second, mask, width, rows, targetStride, secondStride,
                                   maskStride, std::clamp(opacity, 0, 255));
}

void CopyPixelRows32(uint8_t* destination, int32_t width, int32_t height, int32_t destinationStride,
                     const uint8_t* source, int32_t sourceStride, bool swapRedBlue) {
    // Reset before the early return, so a rejected call or a plain copy reads back as 0 and not as
    // the count of an earlier swap.
    t_lastSwapVectorPixels = 0;
    if (!destination || !source || width <= 0)
        return;
    const size_t bytes = size_t(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = GetRowAddress(destination, y, destinationStride);
        const uint8_t* s = GetRowAddress(source, y, sourceStride);
        if (!swapRedBlue) {
            // memmove allows a row to overlap its own destination. It doesn't protect other rows,
            // which are copied in order from row 0.
            std::memmove(d, s, bytes);
            continue;
        }
        int32_t x = 0;
        // An in-place swap counts as overlap and takes the pixel loop below, which loads each word
        // before storing it.
        if (width >= 16 && !RowsOverlap(d, s, bytes)) {
            for (; x + 16 <= width; x += 16) {
                for (int k = 0; k < 4; ++k) {
                    const __m128i v =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + (x + 4 * k) * 4));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + (x + 4 * k) * 4),
                                     SwapRedBlue(v));
                }
            }
            // x is a multiple of 16 here and adds up over the rows: two rows of width 35 count 64,
            // and their 3 leftover pixels each are not included.
            t_lastSwapVectorPixels += x;
        }
        // Finishes the row from where the blocks stopped, or does all of it when they were
        // skipped.
        for (; x < width; ++x) {
            const uint32_t v = Load(s + x * 4);
            Store(d + x * 4, (v & 0xFF00FF00u) | ((v >> 16) & 0xFF) | ((v & 0xFF) << 16));
        }
    }
}

// With a null source this makes the destination opaque in place, whereas CopyPixelRows32 does
// nothing without a source.
void CopyPixelRowsOpaque(uint8_t* destination, int32_t width, int32_t height,
                         int32_t destinationStride, const uint8_t* source, int32_t sourceStride) {
    ForRows(destination, width, height, destinationStride, source, sourceStride,
            [](uint8_t* t, const uint8_t* s) { Store(t, Load(s) | 0xFF000000u); });
}

const RowKernelSet& SelectRowKernels(uint32_t cpuFeatures) {
    // The entries are positional, so their order has to follow the members of RowKernelSet in all
    // the lists here. The sets are static, so the returned reference stays valid after the call.
    static const RowKernelSet scalar{
        &FastBlendRows32,     &FastBlendRowsOpacity32,  &BlendExRows32,  &BlendExRowsOpacity32,
        &CopyPixelRowsOpaque, &ClearAlphaRows32,        &SetAlphaRows32, &ScaleAlphaRows32,
        &MaskBlendRows32,     &MixWithSourceByOpacity32};
    static const RowKernelSet sse2{&FastBlendRows32Sse2,     &FastBlendRowsOpacity32Sse2,
                                   &BlendExRows32Sse2,       &BlendExRowsOpacity32Sse2,
                                   &CopyPixelRowsOpaqueSse2, &ClearAlphaRows32Sse2,
                                   &SetAlphaRows32Sse2,      &ScaleAlphaRows32Sse2,
                                   &MaskBlendRows32Sse2,     &MixWithSourceByOpacity32Sse2};
    // Blend-ex without opacity has no AVX2 form.
    static const RowKernelSet avx2 = [] {
        // Starts from a copy of the SSE2 set, which therefore has to be defined first. Whatever
        // isn't replaced below stays the SSE2 form.
        RowKernelSet set = sse2;
        set.fastBlend = &FastBlendRows32Avx2;
        set.fastBlendOpacity = &FastBlendRowsOpacity32Avx2;
        set.blendExOpacity = &BlendExRowsOpacity32Avx2;
        return set;
    }();
    // The AVX2 bit is tested first and is enough alone, although that set still holds SSE2
    // functions; a CPU with AVX2 also has SSE2.
    if (cpuFeatures & CPU_AVX2)
        return avx2;
    return (cpuFeatures & CPU_SSE2) ? sse2 : scalar;
}

// Covers the calling thread's latest CopyPixelRows32, including one made inside ScaleAlphaRows32.
int32_t LastSwapVectorPixels() {
    return t_lastSwapVectorPixels;
}

} // namespace qc::pixel
