// AVX2 forms of the fast blend kernels and of blend-ex with opacity: eight pixels a block. Built
// with -mavx2 and reached only when the feature word has AVX2.

#include <immintrin.h>

#include <type_traits>

#include "pixel/rowops/RowBlocks.h"
#include "pixel/rowops/RowKernelsSimd.h"

namespace qc::pixel {

namespace {

using namespace rowops;

// Eight pixels in one AVX2 register; unpacks and packs work within 128-bit halves.
struct Avx2Lanes {
    using V = __m256i;
    // Eight pixels of 4 bytes fill the 32-byte register, so Load and Store here move exactly one
    // block.
    static constexpr int32_t kPixels = 8;
    // The tag type picks the overload at compile time. The true_type form needs a 32-byte boundary
    // and can fault on any other address, so a caller may choose it only once the pointer and the
    // row step are known to keep that alignment.
    static V Load(const void* p, std::true_type) {
        return _mm256_load_si256(static_cast<const V*>(p));
    }
    static V Load(const void* p, std::false_type) {
        return _mm256_loadu_si256(static_cast<const V*>(p));
    }
    static void Store(void* p, V v, std::true_type) { _mm256_store_si256(static_cast<V*>(p), v); }
    static void Store(void* p, V v, std::false_type) { _mm256_storeu_si256(static_cast<V*>(p), v); }
    static V Set1(int32_t v) { return _mm256_set1_epi32(v); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V Srl32(V a, int n) { return _mm256_srli_epi32(a, n); }
    static V Sll32(V a, int n) { return _mm256_slli_epi32(a, n); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    // A logical shift fills with zeros, so a 16-bit lane holding a negative value comes out as a
    // large positive one: 0xFFFF shifted by 8 is 0x00FF.
    static V Srl16(V a, int n) { return _mm256_srli_epi16(a, n); }
    static V Mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulHiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    // With pixels 0 to 7 in a, the low unpack widens pixels 0, 1, 4 and 5 and the high one pixels
    // 2, 3, 6 and 7. PackUs16(low, high) puts them back in order 0 to 7, so the two halves must be
    // packed in that order.
    static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V UnpackLo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    // Lanes are read as signed and held to 0..255: -1 gives 0 and 300 gives 255.
    static V PackUs16(V a, V b) { return _mm256_packus_epi16(a, b); }
};
using I = Avx2Lanes;

} // namespace

void FastBlendRows32Avx2(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                         int32_t targetStride, int32_t sourceStride) {
    FastBlendRowsWith<I>(target, source, width, rows, targetStride, sourceStride);
}

void FastBlendRowsOpacity32Avx2(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                                int32_t targetStride, int32_t sourceStride, uint32_t opacity) {
    FastBlendRowsOpacityWith<I>(target, source, width, rows, targetStride, sourceStride, opacity);
}

// Opacity 256 leaves the source alpha as it is, since (256 * a) >> 8 = a.
void BlendExRowsOpacity32Avx2(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                              int32_t targetStride, int32_t sourceStride, uint32_t opacity,
                              const int32_t* reciprocals) {
    BlendExRowsWith<I, false>(target, source, width, rows, targetStride, sourceStride, opacity,
                              reciprocals);
}

} // namespace qc::pixel
