#pragma once
// Signal primitives on rows of 32-bit floats: the real forward FFT in the packed
// complex-conjugate-symmetric layout, windows applied in place, spectra, logarithms, statistics and
// 16-bit conversion. Status codes as in IppCore.h.

#include <cstdint>

#include "platform/ipp/IppCore.h"

namespace qc::ipp {

// Largest FFT order the transform accepts (2^17 points).
constexpr int32_t kMaxFftOrder = 17;
// The forward transform is divided by N (the inverse would then be undivided).
constexpr int32_t kFftDivFwdByN = 8;

// A real FFT of 2^order points, planned once; Forward runs it on the caller's rows without
// allocating. Made by FftInitR_32f, freed by FftFreeR_32f.
struct FftSpecR_32f;

// Makes the plan of a real FFT of 2^order points (1 ≤ order ≤ kMaxFftOrder); flag is
// kFftDivFwdByN. kStsBadArgErr for another order, kStsMemAllocErr when it cannot be made.
Status FftInitR_32f(FftSpecR_32f** spec, int32_t order, int32_t flag);
void FftFreeR_32f(FftSpecR_32f* spec);
int32_t FftLength(const FftSpecR_32f* spec);
// dst (N + 2 floats) = the FFT of src (N floats) divided by N, packed as N/2 + 1 complex values
// (real, imaginary) for bins 0 to N/2. src and dst may be the same row.
Status FftFwdRToCCS_32f(const float* src, float* dst, const FftSpecR_32f* spec);

// Symmetric windows multiplied into the first `length` values, n = 0 .. length − 1:
// Blackman with alpha (−0.16 the standard one), Bartlett, Hamming and Hann leave rows shorter than
// 3 unchanged. Kaiser: I0(beta × sqrt(1 − (2n / (length − 1) − 1)²)) / I0(beta), beta taken as it
// is (not scaled by the length); a row of 1 is left as it is.
Status WinBlackman_32f_I(float* srcDst, int32_t length, float alpha);
Status WinBartlett_32f_I(float* srcDst, int32_t length);
Status WinHamming_32f_I(float* srcDst, int32_t length);
Status WinHann_32f_I(float* srcDst, int32_t length);
Status WinKaiser_32f_I(float* srcDst, int32_t length, float beta);

// From a CCS row: dst[i] = re² + im² (power) or sqrt(re² + im²) (magnitude) of complex value i.
Status PowerSpectr_32fc(const float* ccs, float* dst, int32_t length);
Status Magnitude_32fc(const float* ccs, float* dst, int32_t length);
// srcDst[i] = log10(srcDst[i]).
Status Log10_32f_I(float* srcDst, int32_t length);
Status Max_32f(const float* src, int32_t length, float* max);
Status Mean_32f(const float* src, int32_t length, float* mean);
Status Convert_16s32f(const int16_t* src, float* dst, int32_t length);
Status MulC_32f_I(float value, float* srcDst, int32_t length);
Status AddC_32f_I(float value, float* srcDst, int32_t length);
// Floats of an aligned block (kMallocAlignment), or null; free with Free.
float* Malloc_32f(int32_t length);

// --- 16-bit and FIR operations of the beat analysis -------------------------------------------
constexpr Status kStsDivByZeroErr = -10;

// One level of the Haar forward transform, scale factor 0: for each pair (a, b) = src[2i],
// src[2i + 1], i < length / 2, low[i] = (a + b) / 2 and high[i] = (b − a) / 2, rounded to the
// nearest integer with ties to even and saturated to [−32768, 32767]. An odd length drops its last
// sample (the bands hold length / 2 values, truncated).
Status WTHaarFwd_16s(const int16_t* src, int32_t length, int16_t* low, int16_t* high);
// srcDst[i] = |srcDst[i]|, with |−32768| saturated to 32767.
Status Abs_16s_I(int16_t* srcDst, int32_t length);
// Width-3 median, no delay lines: dst[i] = median(src[i − 1], src[i], src[i + 1]) for the inner
// samples; the first and the last sample are copied as they are. src and dst may be the same row.
Status FilterMedian3_16s_I(int16_t* srcDst, int32_t length);
Status Max_16s(const int16_t* src, int32_t length, int16_t* max);
// srcDst[i] = srcDst[i] / value rounded to the nearest integer, ties to even, saturated to 16 bits.
// kStsDivByZeroErr for value 0 (the row is left as it is).
Status DivC_16s_I(int16_t value, int16_t* srcDst, int32_t length);
// dst[i] = src[i] rounded to the nearest integer (ties to even), saturated to 16 bits.
Status Convert_32f16s(const float* src, int16_t* dst, int32_t length);
// Band-pass windowed-sinc design with a symmetric Bartlett window, not normalised: cut-offs as
// fractions of the sampling rate, 0 < low < high < 0.5, length ≥ 5; taps computed in double.
// h[n] = w[n] × (2·high·sinc(2·high·m) − 2·low·sinc(2·low·m)), m = n − (length − 1) / 2,
// sinc(x) = sin(πx) / (πx).
Status FIRGenBandpass_64f(double low, double high, double* taps, int32_t length);
// Bytes of work space FIRSR_32f needs for a row of `length` samples.
Status FIRSRGetBufferSize(int32_t length, int32_t* bytes);
// Single-rate FIR from a zero state: dst[n] = Σ_k taps[k] × src[n − k], n < length (the first
// `length` values of the full convolution). src and dst may be the same row; buffer holds
// FIRSRGetBufferSize bytes.
Status FIRSR_32f(const float* src, float* dst, int32_t length, const float* taps, int32_t tapCount,
                 uint8_t* buffer);

} // namespace qc::ipp
