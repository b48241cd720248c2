/*
 * Compiles a bare multiply-add and the soft-light formula for AVX2 with FMA, whatever instruction
 * set the rest of the unit targets.
 */
#include "pixel/compositor/FpContractProbe.h"

#include "pixel/compositor/modes/SoftLight.h"

namespace qc::pixel::layer {

__attribute__((target("avx2,fma"))) double ContractionProbe(double a, double b, double c) {
    return a * b + c;
}

__attribute__((target("avx2,fma"))) int SoftLightProbe(double sA, double sC, double dC, double dA) {
    return softlight::Soft(sA, sC, dC, dA);
}

} // namespace qc::pixel::layer
