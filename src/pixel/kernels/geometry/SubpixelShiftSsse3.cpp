// The subpixel shift with SSSE3: the left neighbours come from one byte alignment of two blocks.
#include <tmmintrin.h>

#include "pixel/kernels/geometry/SubpixelShift.h"
#include "pixel/kernels/geometry/SubpixelShiftRows.h"

namespace qc::pixel::kernels {

namespace {

struct CombineSsse3 {
    __m128i operator()(__m128i previous, __m128i current) const {
        // Treats the two blocks as 32 bytes with `previous` in front and takes 16 from byte 12 on:
        // its last pixel, then the first three of `current`. CombineSse2 needs two shifts and an
        // OR for the same result.
        return _mm_alignr_epi8(current, previous, 12);
    }
};

// InteriorVector is instantiated here with this file's combiner, so the SSSE3 instruction is
// reached only through the two kernels below.
template <bool Opaque>
int32_t InteriorSsse3(const uint8_t* cur, const uint8_t* up, uint8_t* out, int32_t width,
                      const subpixel::Weights& w, uint32_t& prev) {
    return subpixel::InteriorVector<Opaque>(cur, up, out, width, w, prev, CombineSsse3{});
}

} // namespace

// Must run only on a CPU with SSSE3; SelectSubpixelShift checks the feature bit before handing it
// out.
void SubpixelShiftAlphaSSSE3(const uint8_t* source, int32_t sourceStride, int32_t width,
                             int32_t height, uint8_t* target, int32_t targetStride,
                             uint8_t* rowBuffer, int32_t, uint8_t* columnBuffer,
                             int32_t columnBufferStride, int32_t fx, int32_t fy) {
    subpixel::Shift(source, sourceStride, width, height, target, targetStride, rowBuffer,
                    columnBuffer, columnBufferStride, fx, fy, false, &InteriorSsse3<false>);
}

// Takes 255 for each source alpha, on the edges as well as in the interior.
void SubpixelShiftOpaqueSSSE3(const uint8_t* source, int32_t sourceStride, int32_t width,
                              int32_t height, uint8_t* target, int32_t targetStride,
                              uint8_t* rowBuffer, int32_t, uint8_t* columnBuffer,
                              int32_t columnBufferStride, int32_t fx, int32_t fy) {
    subpixel::Shift(source, sourceStride, width, height, target, targetStride, rowBuffer,
                    columnBuffer, columnBufferStride, fx, fy, true, &InteriorSsse3<true>);
}

} // namespace qc::pixel::kernels
