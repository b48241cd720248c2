#pragma once
// Vector mathematics on rows of 32-bit and 64-bit floats (in the precision of the row type), and
// seeded uniform random generators.

#include <cstdint>

#include "platform/ipp/IppCore.h"

namespace qc::ipp {

// dst[i] = atan2(y[i], x[i]); hypot(x[i], y[i]); sin; cos.
Status Atan2_32f(const float* y, const float* x, float* dst, int32_t length);
Status Atan2_64f(const double* y, const double* x, double* dst, int32_t length);
Status Hypot_32f(const float* x, const float* y, float* dst, int32_t length);
Status Hypot_64f(const double* x, const double* y, double* dst, int32_t length);
Status Sin_32f(const float* src, float* dst, int32_t length);
Status Sin_64f(const double* src, double* dst, int32_t length);
Status Cos_32f(const float* src, float* dst, int32_t length);
Status Cos_64f(const double* src, double* dst, int32_t length);
// dst[i] = src[i] * value; src[i] + value (src and dst may be one row).
Status MulC_32f(const float* src, float value, float* dst, int32_t length);
Status MulC_64f(const double* src, double value, double* dst, int32_t length);
Status AddC_32f(const float* src, float value, float* dst, int32_t length);
Status AddC_64f(const double* src, double value, double* dst, int32_t length);
// Values below `level` become `value` (LT), above it (GT).
Status ThresholdLTVal_32f(const float* src, float* dst, int32_t length, float level, float value);
Status ThresholdGTVal_32f(const float* src, float* dst, int32_t length, float level, float value);
Status ThresholdLTVal_64f(const double* src, double* dst, int32_t length, double level,
                          double value);
Status ThresholdGTVal_64f(const double* src, double* dst, int32_t length, double level,
                          double value);
// Rounded to nearest with ties to even, saturated to the 32-bit range (NaN gives 0).
Status Convert_32f32s(const float* src, int32_t* dst, int32_t length);

// Rows of the point gradient: dst[i] = value; 0; src[i] - value; in place squares, sums, square
// roots and products; value / src[i]; src[i] ^ value; srcDst[i] += src[i] * value.
Status Set_32f(float value, float* dst, int32_t length);
Status Zero_32f(float* dst, int32_t length);
Status SubC_32f(const float* src, float value, float* dst, int32_t length);
Status Sqr_32f_I(float* srcDst, int32_t length);
Status Add_32f_I(const float* src, float* srcDst, int32_t length);
Status Sqrt_32f_I(float* srcDst, int32_t length);
Status Mul_32f_I(const float* src, float* srcDst, int32_t length);
Status DivCRev_32f(const float* src, float value, float* dst, int32_t length);
Status Powx_32f(const float* src, float value, float* dst, int32_t length);
Status AddProductC_32f(const float* src, float value, float* srcDst, int32_t length);
// Toward zero, saturated to the 32-bit range (NaN gives 0).
Status ConvertTrunc_32f32s(const float* src, int32_t* dst, int32_t length);
Status LShiftC_32s_I(int32_t value, int32_t* srcDst, int32_t length);
Status Or_32u_I(const uint32_t* src, uint32_t* srcDst, int32_t length);

// Uniform generators: 8-bit values low..high inclusive, floats in [low, high). The state is made
// in a buffer of the size its query reports; a seed always gives the same sequence.
struct RandUniState8u;
struct RandUniState32f;
Status RandUniformGetSize8u(int32_t* bytes);
Status RandUniformInit8u(RandUniState8u** state, uint8_t low, uint8_t high, uint32_t seed,
                         uint8_t* buffer);
Status RandUniform8u(uint8_t* dst, int32_t length, RandUniState8u* state);
Status RandUniformGetSize32f(int32_t* bytes);
Status RandUniformInit32f(RandUniState32f** state, float low, float high, uint32_t seed,
                          uint8_t* buffer);
Status RandUniform32f(float* dst, int32_t length, RandUniState32f* state);

} // namespace qc::ipp
