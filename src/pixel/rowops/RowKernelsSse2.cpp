// SSE2 forms of the row kernels: fast blend, blend-ex, the mask-mode blend and the alpha kernels.

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

#include "pixel/core/ImageView.h"
#include "pixel/rowops/RowBlocks.h"
#include "pixel/rowops/RowKernels.h"
#include "pixel/rowops/RowKernelsSimd.h"

namespace qc::pixel {

namespace {

using namespace rowops;

// Four pixels in one SSE2 register.
struct Sse2Lanes {
    using V = __m128i;
    static constexpr int32_t kPixels = 4;
    // The tag argument picks the aligned or the unaligned form at compile time. The true_type form
    // may fault on an address that is not a multiple of 16, so the alignment of every row must be
    // known before it is chosen.
    static V Load(const void* p, std::true_type) {
        return _mm_load_si128(static_cast<const V*>(p));
    }
    static V Load(const void* p, std::false_type) {
        return _mm_loadu_si128(static_cast<const V*>(p));
    }
    static void Store(void* p, V v, std::true_type) { _mm_store_si128(static_cast<V*>(p), v); }
    static void Store(void* p, V v, std::false_type) { _mm_storeu_si128(static_cast<V*>(p), v); }
    static V Set1(int32_t v) { return _mm_set1_epi32(v); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    static V Srl32(V a, int n) { return _mm_srli_epi32(a, n); }
    static V Sll32(V a, int n) { return _mm_slli_epi32(a, n); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Srl16(V a, int n) { return _mm_srli_epi16(a, n); }
    static V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MulHiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V UnpackLo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
    static V PackUs16(V a, V b) { return _mm_packus_epi16(a, b); }
};
using I = Sse2Lanes;

// The mask-mode member of one dispatch index: the weight per pixel in 32-bit lanes, the opacity
// applied in every block (it leaves the weight unchanged at 255), the mix in 16-bit lanes.
template <int SubMode, bool UseAlpha, bool Invert>
inline __m128i MaskBlock(__m128i t, __m128i c, __m128i mask, __m128i e) {
    const __m128i byte = _mm_set1_epi32(0xFF), c255 = _mm_set1_epi32(255);
    const __m128i b = _mm_and_si128(mask, byte);
    const __m128i g = _mm_and_si128(_mm_srli_epi32(mask, 8), byte);
    const __m128i r = _mm_and_si128(_mm_srli_epi32(mask, 16), byte);
    const __m128i a = _mm_srli_epi32(mask, 24);
    // SSE2 has no low 32-bit multiply, so the 16-bit one stands in: both factors are at most 255,
    // their upper halves are zero, and the product, 65025 at most, fits in the low half. Adding
    // 255 before the shift makes full alpha neutral: 200 * 255 + 255 = 51255, and 51255 >> 8 =
    // 200.
    auto premultiplied = [&](__m128i x) {
        return _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi16(x, a), c255), 8);
    };
    // The weights 183, 54 and 19 add up to 256, so a grey pixel keeps its value exactly and white
    // gives 255. The largest product, 183 * 255 = 46665, still fits in 16 bits.
    auto luma = [](__m128i bb, __m128i gg, __m128i rr) {
        const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi16(gg, _mm_set1_epi32(183)),
                                                        _mm_mullo_epi16(rr, _mm_set1_epi32(54))),
                                          _mm_mullo_epi16(bb, _mm_set1_epi32(19)));
        return _mm_srli_epi32(sum, 8);
    };
    __m128i v;
    if constexpr (SubMode == 4) {
        v = a;
    } else if constexpr (SubMode == 0) {
        // The mask pixel is laid over white, with 255 - a as the share of white. A premultiplied
        // channel is never above a, so v stays within 0..255 and 255 - v below cannot go negative,
        // which the 16-bit multiply relies on.
        v = UseAlpha ? _mm_add_epi32(_mm_sub_epi32(c255, a),
                                     luma(premultiplied(b), premultiplied(g), premultiplied(r)))
                     : luma(b, g, r);
    } else {
        const __m128i x = SubMode == 1 ? r : (SubMode == 2 ? g : b);
        v = UseAlpha ? _mm_add_epi32(_mm_sub_epi32(c255, a), premultiplied(x)) : x;
    }
    __m128i m = Invert ? v : _mm_sub_epi32(c255, v);
    // At 255 the step is neutral, as in 128 * 255 + 255 = 32895 and 32895 >> 8 = 128, so no branch
    // is needed to agree with MaskBlendPixel, which skips it there. Opacity 0 gives 255 >> 8 = 0.
    m = _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi16(m, e), c255), 8);
    const __m128i m16 = Both16<I>(m);
    const __m128i zero = _mm_setzero_si128(), w255 = _mm_set1_epi16(255);
    // The two weights add up to 255, so the sum is at most 255 * 255 + 255 = 65280 and never wraps
    // in an unsigned 16-bit lane. With mm = 128, cc = 200 and tt = 100 it is 25600 + 12700 + 255 =
    // 38555, giving 150.
    auto mix = [&](__m128i mm, __m128i cc, __m128i tt) {
        const __m128i sum = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(mm, cc), _mm_mullo_epi16(_mm_sub_epi16(w255, mm), tt)),
            w255);
        return _mm_srli_epi16(sum, 8);
    };
    // Unpacking the weights with themselves gives each pixel two copies of its 32-bit lane, so one
    // weight meets each of its four widened bytes, alpha included. The low half covers pixels 0
    // and 1, the high half 2 and 3.
    const __m128i lo =
        mix(_mm_unpacklo_epi32(m16, m16), _mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(t, zero));
    const __m128i hi =
        mix(_mm_unpackhi_epi32(m16, m16), _mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(t, zero));
    return _mm_packus_epi16(lo, hi);
}

// Runs one fixed mask mode over all rows: blocks of four through MaskBlock, then the last width %
// 4 pixels through MaskBlendPixel. Both paths must give the same bytes, or the right edge of a row
// would differ from the rest. e must already be within 0..255.
template <int SubMode, bool UseAlpha, bool Invert>
void MaskBlendMemberSse2(uint8_t* target, const uint8_t* second, const uint8_t* mask, int32_t width,
                         int32_t rows, int32_t targetStride, int32_t secondStride,
                         int32_t maskStride, int32_t e) {
    if (width <= 0 || rows <= 0)
        return;
    const __m128i ev = _mm_set1_epi32(e);
    const int32_t body = width & ~3;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* t = GetRowAddress(target, y, targetStride);
        const uint8_t* c = GetRowAddress(second, y, secondStride);
        const uint8_t* m = GetRowAddress(mask, y, maskStride);
        int32_t x = 0;
        for (; x < body; x += 4) {
            auto* tp = reinterpret_cast<__m128i*>(t + x * 4);
            const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x * 4));
            const __m128i mv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x * 4));
            _mm_storeu_si128(tp,
                             MaskBlock<SubMode, UseAlpha, Invert>(_mm_loadu_si128(tp), cv, mv, ev));
        }
        for (; x < width; ++x)
            MaskBlendPixel<SubMode, UseAlpha, Invert>(t + x * 4, c + x * 4, m + x * 4, e);
    }
}

using MaskMemberFn = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t, int32_t,
                              int32_t, int32_t, int32_t);
// The slot order has to mirror MaskDispatchIndex: Index / 4 is the sub-mode, bit 1 the use-alpha
// flag, bit 0 the invert flag. Slot 11 is therefore sub-mode 2 with both flags set. Slots 18 and
// 19 repeat 16 and 17, so the table has no empty entry.
template <size_t... Index>
constexpr std::array<MaskMemberFn, sizeof...(Index)> MaskTable(std::index_sequence<Index...>) {
    return {&MaskBlendMemberSse2 < int(Index / 4), (Index & 2) != 0 && Index / 4 != 4,
            (Index & 1) != 0 > ...};
}
constexpr auto kMaskMembersSse2 = MaskTable(std::make_index_sequence<kMaskDispatchSlots>{});

// out = (in AND keep) OR set, 8 pixels a step, with copies for 16-byte aligned rows.
template <bool AlignedT, bool AlignedS>
void AlphaRows(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
               const uint8_t* source, int32_t sourceStride, uint32_t keep, uint32_t set) {
    const __m128i k = _mm_set1_epi32(static_cast<int32_t>(keep));
    const __m128i o = _mm_set1_epi32(static_cast<int32_t>(set));
    const std::bool_constant<AlignedT> at;
    const std::bool_constant<AlignedS> as;
    // A step covers 32 bytes in two registers, so a row that starts on a 16-byte boundary stays on
    // one at each load and store.
    const int32_t body = width & ~7;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* t = GetRowAddress(target, y, targetStride);
        const uint8_t* s = GetRowAddress(source, y, sourceStride);
        int32_t x = 0;
        for (; x < body; x += 8) {
            const __m128i v0 = I::Load(s + x * 4, as), v1 = I::Load(s + x * 4 + 16, as);
            I::Store(t + x * 4, _mm_or_si128(_mm_and_si128(v0, k), o), at);
            I::Store(t + x * 4 + 16, _mm_or_si128(_mm_and_si128(v1, k), o), at);
        }
        for (; x < width; ++x)
            StorePixel(t + x * 4, (LoadPixel(s + x * 4) & keep) | set);
    }
}

void AlphaRowsByAlignment(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                          const uint8_t* source, int32_t sourceStride, uint32_t keep,
                          uint32_t set) {
    if (!target || width <= 0 || rows <= 0)
        return;
    // A null source means the target is edited in place. The target's stride then replaces the one
    // passed in, and this must happen before the alignment test below, which looks at source.
    if (!source)
        source = target, sourceStride = targetStride;
    // The stride is tested along with the address, because an aligned first row says nothing about
    // the next one unless the stride is a multiple of 16.
    const bool at = Aligned16(target, targetStride), as = Aligned16(source, sourceStride);
    auto* run = at ? (as ? &AlphaRows<true, true> : &AlphaRows<true, false>)
                   : (as ? &AlphaRows<false, true> : &AlphaRows<false, false>);
    run(target, width, rows, targetStride, source, sourceStride, keep, set);
}

} // namespace

// An opaque source pixel gets weight (255 * 257 + 128) >> 8 = 256 and replaces the target colour
// exactly, while alpha 0 gets weight 0. The alpha written is 255 in both cases.
void FastBlendRows32Sse2(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                         int32_t targetStride, int32_t sourceStride) {
    FastBlendRowsWith<I>(target, source, width, rows, targetStride, sourceStride);
}

// Opacity 256 is not the same as the form without opacity: an opaque pixel gets (256 * 255 * 257 +
// 128) >> 16 = 255 here, not 256, so the source colour is not always reached exactly.
void FastBlendRowsOpacity32Sse2(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                                int32_t targetStride, int32_t sourceStride, uint32_t opacity) {
    FastBlendRowsOpacityWith<I>(target, source, width, rows, targetStride, sourceStride, opacity);
}

// Without opacity the alpha is scaled by 256, which leaves it as it is.
void BlendExRows32Sse2(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                       int32_t targetStride, int32_t sourceStride, const int32_t* reciprocals) {
    BlendExRowsWith<I, true>(target, source, width, rows, targetStride, sourceStride, 256,
                             reciprocals);
}

void BlendExRowsOpacity32Sse2(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                              int32_t targetStride, int32_t sourceStride, uint32_t opacity,
                              const int32_t* reciprocals) {
    BlendExRowsWith<I, true>(target, source, width, rows, targetStride, sourceStride, opacity,
                             reciprocals);
}

void MaskBlendRows32Sse2(int32_t subMode, int32_t useAlpha, int32_t invert, int32_t opacity,
                         uint8_t* target, const uint8_t* second, const uint8_t* mask, int32_t width,
                         int32_t rows, int32_t targetStride, int32_t secondStride,
                         int32_t maskStride) {
    const int index = MaskDispatchIndex(subMode, useAlpha, invert);
    if (index < 0 || !target || !second || !mask)
        return;
    // The clamp keeps weight * opacity at or below 65025, which MaskBlock's 16-bit multiply can
    // hold.
    kMaskMembersSse2[size_t(index)](target, second, mask, width, rows, targetStride, secondStride,
                                    maskStride, std::clamp(opacity, 0, 255));
}

// Keeps all bits and sets the alpha byte, so 0x11223344 becomes 0xFF223344. A null source makes
// the target opaque in place.
void CopyPixelRowsOpaqueSse2(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                             const uint8_t* source, int32_t sourceStride) {
    AlphaRowsByAlignment(target, width, rows, targetStride, source, sourceStride, 0xFFFFFFFFu,
                         0xFF000000u);
}

void ClearAlphaRows32Sse2(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                          const uint8_t* source, int32_t sourceStride) {
    AlphaRowsByAlignment(target, width, rows, targetStride, source, sourceStride, 0x00FFFFFFu, 0);
}

// Only the low byte of alpha counts: 0x107 stores 0x07.
void SetAlphaRows32Sse2(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                        const uint8_t* source, int32_t sourceStride, uint32_t alpha) {
    AlphaRowsByAlignment(target, width, rows, targetStride, source, sourceStride, 0x00FFFFFFu,
                         (alpha & 0xFF) << 24);
}

} // namespace qc::pixel
