// Compiled with -mavx2 -mfma: the runs of alpha-target blocks of FastBlendAvx2Runs.h with the
// product and the snap of the divide back fused into one multiply-add. The library's
// -ffp-contract=off keeps every other product and sum of this unit as written.

#include "pixel/compositor/FastBlendAvx2.h"
#include "pixel/compositor/FastBlendAvx2Runs.h"

namespace qc::pixel::layer::avx2::fma {

namespace {

// c r + 12288 (and 12288 - u r) rounded once. The bytes are those of the product and the sum
// rounded one after the other: the colour quotients c r = 255 c / a (c at most a) lie below 256,
// and r is within 2^-24 of its value relative, so the exact product is within 2^-16 of the
// quotient. An integer or a half-integer quotient lies on the 1/1024 grid and snaps to itself
// either way; any other one lies at least 1 / (2a) >= 1/510 from the nearest half-integer, more
// than the 2^-16 + 2^-11 the snap can move it, so both roundings to the nearest integer agree.
// Alpha 0 meets colour 0: 0 times the infinite reciprocal, plus 12288, is the default NaN, fused
// or not.
struct FusedSnap {
    static __m256 Add(__m256 c, __m256 r) {
        return _mm256_fmadd_ps(c, r, _mm256_set1_ps(12288.0f));
    }
    static __m256 Sub(__m256 u, __m256 r) {
        return _mm256_fnmadd_ps(u, r, _mm256_set1_ps(12288.0f));
    }
};

} // namespace

bool Available() {
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
}

void SrcOverAlphaTargetRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, bool weighted,
                           bool opaqueSource) {
    SrcOverAlphaTargetRuns<FusedSnap>(s, d, groups, w, weighted, opaqueSource);
}

void PlusAlphaTargetRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, bool weighted,
                        bool opaqueSource) {
    PlusAlphaTargetRuns<FusedSnap>(s, d, groups, w, weighted, opaqueSource);
}

void DividePairs8(const uint8_t* colours, const uint8_t* alphas, uint8_t* out) {
    DividePairsOf8<FusedSnap>(colours, alphas, out);
}

} // namespace qc::pixel::layer::avx2::fma
