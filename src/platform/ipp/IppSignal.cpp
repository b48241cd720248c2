/*
 * Works on rows of samples: a real FFT with its windows and spectra, simple arithmetic and
 * statistics, and 16-bit and FIR operations. A spectrum is typically made by windowing a row in
 * place, transforming it and reducing the complex pairs to power or magnitude. Only the FFT keeps
 * anything between calls, namely a plan and its two work arrays, made once and freed by its own
 * function; the rest depends on its arguments alone. Arguments are checked first, so a refused
 * call leaves the sample rows as they were.
 */
#include "platform/ipp/IppSignal.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

namespace qc::ipp {

// The transform runs in double precision over float rows: a float transform's rounding is
// relative to the largest bin, which swamps the small bins of a windowed tone.
struct FftSpecR_32f {
    // Number of real points, a power of two; the output array holds length / 2 + 1 bins.
    int32_t length = 0;
    double* in = nullptr;
    fftw_complex* out = nullptr;
    // Bound to the two arrays above, so they must keep their addresses for as long as the plan
    // lives.
    fftw_plan plan = nullptr;
};

namespace {

// FFTW's planner is not thread-safe; execution is.
std::mutex& PlannerMutex() {
    // A function-local static is initialised once even if several threads arrive together.
    static std::mutex m;
    return m;
}

// Takes void so that float and 16-bit rows share the check; a null pointer is reported ahead of a
// bad length.
Status CheckRow(const void* p, int32_t length) {
    if (!p)
        return kStsNullPtrErr;
    return length <= 0 ? kStsSizeErr : kStsNoErr;
}

// Multiplies each sample by weight(n, last), with last = length - 1 so that both ends of the row
// fall on the window's ends.
template <class F> Status ApplyWindow(float* srcDst, int32_t length, F weight) {
    if (Status s = CheckRow(srcDst, length))
        return s;
    // A length of 1 would make last zero and divide by it; at length 2 both samples are end
    // points, which Hann and Bartlett would wipe out.
    if (length < 3)
        return kStsNoErr;
    const double last = double(length - 1);
    for (int32_t n = 0; n < length; ++n)
        srcDst[n] = float(srcDst[n] * weight(double(n), last));
    return kStsNoErr;
}

// The modified Bessel function of the first kind, order 0, by its power series.
double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 200; ++k) {
        // Each term follows from the one before, giving (x² / 4)^k / (k!)² without large
        // factorials. For x = 2 the sum runs 1 + 1 + 0.25 + 0.0278 and on towards 2.2796.
        term *= q / (double(k) * k);
        sum += term;
        // Terms this small no longer change a double sum.
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

} // namespace

// Leaves *spec null on failure once the pointer itself has passed its check, so the caller never
// receives a half-built object.
Status FftInitR_32f(FftSpecR_32f** spec, int32_t order, int32_t flag) {
    if (!spec)
        return kStsNullPtrErr;
    *spec = nullptr;
    if (order < 1 || order > kMaxFftOrder || flag != kFftDivFwdByN)
        return kStsBadArgErr;
    auto* s = new (std::nothrow) FftSpecR_32f;
    if (!s)
        return kStsMemAllocErr;
    s->length = int32_t(1) << order;
    s->in = static_cast<double*>(Malloc(sizeof(double) * std::size_t(s->length)));
    s->out =
        static_cast<fftw_complex*>(Malloc(sizeof(fftw_complex) * std::size_t(s->length / 2 + 1)));
    // FFTW_ESTIMATE chooses a plan without running trial transforms, so init stays quick and the
    // arrays need no content yet.
    if (s->in && s->out) {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        s->plan = fftw_plan_dft_r2c_1d(s->length, s->in, s->out, FFTW_ESTIMATE);
    }
    // Reached both when an array is lacking and when planning failed; the plan is null either way,
    // so the free function skips the planner.
    if (!s->plan) {
        FftFreeR_32f(s);
        return kStsMemAllocErr;
    }
    *spec = s;
    return kStsNoErr;
}

void FftFreeR_32f(FftSpecR_32f* spec) {
    if (!spec)
        return;
    // Destroying a plan touches the planner's shared data too, hence the same lock as for making
    // one.
    if (spec->plan) {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        fftw_destroy_plan(spec->plan);
    }
    Free(spec->in);
    Free(spec->out);
    delete spec;
}

int32_t FftLength(const FftSpecR_32f* spec) {
    return spec ? spec->length : 0;
}

// Although spec is const, its work arrays are overwritten by each call, so two threads must not
// use one spec at the same time.
Status FftFwdRToCCS_32f(const float* src, float* dst, const FftSpecR_32f* spec) {
    if (!src || !dst || !spec)
        return kStsNullPtrErr;
    const int32_t n = spec->length;
    // Copying the whole input first is also what allows dst to be the same row as src.
    for (int32_t i = 0; i < n; ++i)
        spec->in[i] = src[i];
    fftw_execute(spec->plan);
    const double scale = 1.0 / double(n);
    // A constant row of 3 gives dst[0] = 3 and zeros elsewhere; a cosine of amplitude A on an
    // inner bin shows up as A / 2.
    for (int32_t i = 0; i <= n / 2; ++i) {
        dst[2 * i] = float(spec->out[i][0] * scale);
        dst[2 * i + 1] = float(spec->out[i][1] * scale);
    }
    return kStsNoErr;
}

Status WinBlackman_32f_I(float* srcDst, int32_t length, float alpha) {
    const double a = alpha;
    return ApplyWindow(srcDst, length, [a](double n, double last) {
        const double t = 2.0 * std::numbers::pi * n / last;
        // With alpha -0.16 the coefficients are 0.42, 0.5 and 0.08: the ends get 0.42 - 0.5 + 0.08
        // = 0 and the middle 0.42 + 0.5 + 0.08 = 1.
        return (a + 1.0) / 2.0 - 0.5 * std::cos(t) - a / 2.0 * std::cos(2.0 * t);
    });
}

Status WinBartlett_32f_I(float* srcDst, int32_t length) {
    return ApplyWindow(srcDst, length, [](double n, double last) {
        // Five samples get the weights 0, 0.5, 1, 0.5, 0.
        return n <= last / 2.0 ? 2.0 * n / last : 2.0 - 2.0 * n / last;
    });
}

Status WinHamming_32f_I(float* srcDst, int32_t length) {
    return ApplyWindow(srcDst, length, [](double n, double last) {
        return 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * n / last);
    });
}

Status WinHann_32f_I(float* srcDst, int32_t length) {
    return ApplyWindow(srcDst, length, [](double n, double last) {
        return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / last);
    });
}

Status WinKaiser_32f_I(float* srcDst, int32_t length, float beta) {
    if (Status s = CheckRow(srcDst, length))
        return s;
    if (!std::isfinite(beta))
        return kStsBadArgErr;
    // Length 2 is allowed here, unlike in the other windows: its end weights are 1 / I0(beta), not
    // zero.
    if (length < 2)
        return kStsNoErr;
    const double last = double(length - 1);
    const double norm = BesselI0(beta);
    for (int32_t n = 0; n < length; ++n) {
        // Runs from -1 to 1 across the row; the max below keeps rounding near the ends from
        // handing sqrt a negative number.
        const double r = 2.0 * n / last - 1.0;
        srcDst[n] =
            float(srcDst[n] * (BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm));
    }
    return kStsNoErr;
}

// length counts complex values, not floats: an FFT of 8 points needs 5. The pair 3, 4 gives 25.
Status PowerSpectr_32fc(const float* ccs, float* dst, int32_t length) {
    if (!ccs || !dst)
        return kStsNullPtrErr;
    if (length <= 0)
        return kStsSizeErr;
    for (int32_t i = 0; i < length; ++i)
        dst[i] = ccs[2 * i] * ccs[2 * i] + ccs[2 * i + 1] * ccs[2 * i + 1];
    return kStsNoErr;
}

Status Magnitude_32fc(const float* ccs, float* dst, int32_t length) {
    // Leaves the powers in dst and lets that call do the argument checks; the loop then takes
    // roots in place.
    if (Status s = PowerSpectr_32fc(ccs, dst, length))
        return s;
    for (int32_t i = 0; i < length; ++i)
        dst[i] = std::sqrt(dst[i]);
    return kStsNoErr;
}

Status Log10_32f_I(float* srcDst, int32_t length) {
    if (Status s = CheckRow(srcDst, length))
        return s;
    // Zero becomes minus infinity and a negative value NaN, and the status still reports no error.
    for (int32_t i = 0; i < length; ++i)
        srcDst[i] = std::log10(srcDst[i]);
    return kStsNoErr;
}

Status Max_32f(const float* src, int32_t length, float* max) {
    if (!max)
        return kStsNullPtrErr;
    if (Status s = CheckRow(src, length))
        return s;
    float m = src[0];
    for (int32_t i = 1; i < length; ++i)
        m = src[i] > m ? src[i] : m;
    *max = m;
    return kStsNoErr;
}

Status Mean_32f(const float* src, int32_t length, float* mean) {
    if (!mean)
        return kStsNullPtrErr;
    if (Status s = CheckRow(src, length))
        return s;
    // Summed in double so that small samples are not lost against a large running total.
    double sum = 0.0;
    for (int32_t i = 0; i < length; ++i)
        sum += src[i];
    *mean = float(sum / length);
    return kStsNoErr;
}

Status Convert_16s32f(const int16_t* src, float* dst, int32_t length) {
    if (!src || !dst)
        return kStsNullPtrErr;
    if (length <= 0)
        return kStsSizeErr;
    for (int32_t i = 0; i < length; ++i)
        dst[i] = float(src[i]);
    return kStsNoErr;
}

Status MulC_32f_I(float value, float* srcDst, int32_t length) {
    if (Status s = CheckRow(srcDst, length))
        return s;
    for (int32_t i = 0; i < length; ++i)
        srcDst[i] *= value;
    return kStsNoErr;
}

Status AddC_32f_I(float value, float* srcDst, int32_t length) {
    if (Status s = CheckRow(srcDst, length))
        return s;
    for (int32_t i = 0; i < length; ++i)
        srcDst[i] += value;
    return kStsNoErr;
}

float* Malloc_32f(int32_t length) {
    if (length <= 0)
        return nullptr;
    return static_cast<float*>(Malloc(sizeof(float) * std::size_t(length)));
}

} // namespace qc::ipp

namespace qc::ipp {
namespace {

int16_t Saturate16(double v) {
    v = std::nearbyint(v); // the default rounding mode: ties to even
    // Limited while still a double, because converting an out-of-range value to int16_t is
    // undefined.
    return int16_t(v < -32768.0 ? -32768.0 : v > 32767.0 ? 32767.0 : v);
}

} // namespace

Status WTHaarFwd_16s(const int16_t* src, int32_t length, int16_t* low, int16_t* high) {
    if (!src || !low || !high)
        return kStsNullPtrErr;
    if (length < 2)
        return kStsSizeErr;
    // The pair 3, 6 gives 4.5 and 1.5, rounded to 4 and 2. Saturation matters for the pair -32768,
    // 32767, whose half difference 32767.5 rounds to 32768.
    for (int32_t i = 0; i < length / 2; ++i) {
        const int32_t a = src[2 * i], b = src[2 * i + 1];
        low[i] = Saturate16((a + b) * 0.5);
        high[i] = Saturate16((b - a) * 0.5);
    }
    return kStsNoErr;
}

Status Abs_16s_I(int16_t* srcDst, int32_t length) {
    if (Status s = CheckRow(srcDst, length))
        return s;
    // -32768 has no positive counterpart in 16 bits and needs its own case.
    for (int32_t i = 0; i < length; ++i)
        srcDst[i] = srcDst[i] == -32768 ? int16_t(32767) : int16_t(std::abs(srcDst[i]));
    return kStsNoErr;
}

Status FilterMedian3_16s_I(int16_t* srcDst, int32_t length) {
    if (Status s = CheckRow(srcDst, length))
        return s;
    if (length < 3)
        return kStsNoErr;
    // Keeps the unfiltered left neighbour, which the loop has already overwritten in the row. For
    // 5, 1, 4, 2 the result is 5, 4, 2, 2; reading the filtered 4 back instead of 1 would make the
    // third value 4.
    int16_t previous = srcDst[0];
    for (int32_t i = 1; i + 1 < length; ++i) {
        const int16_t a = previous, b = srcDst[i], c = srcDst[i + 1];
        previous = b;
        srcDst[i] = std::max(std::min(a, b), std::min(std::max(a, b), c));
    }
    return kStsNoErr;
}

Status Max_16s(const int16_t* src, int32_t length, int16_t* max) {
    if (!max)
        return kStsNullPtrErr;
    if (Status s = CheckRow(src, length))
        return s;
    *max = *std::max_element(src, src + length);
    return kStsNoErr;
}

Status DivC_16s_I(int16_t value, int16_t* srcDst, int32_t length) {
    if (Status s = CheckRow(srcDst, length))
        return s;
    if (value == 0)
        return kStsDivByZeroErr;
    for (int32_t i = 0; i < length; ++i) {
        // Exact in integers: quotient q and remainder r, rounded half to even.
        const int32_t n = srcDst[i], d = value;
        // Integer division truncates towards zero. 7 / 2 leaves q = 3 with a remainder of exactly
        // half, and the odd q moves to 4; 5 / 2 ties at q = 2 and stays.
        int32_t q = n / d, r = n % d;
        const int32_t twice = 2 * std::abs(r), ad = std::abs(d);
        // The direction comes from the operands' signs, since q may be 0: -3 / 4 has to become -1.
        if (twice > ad || (twice == ad && (q & 1)))
            q += ((n < 0) != (d < 0)) ? -1 : 1;
        // Only -32768 / -1 exceeds the range and is cut to 32767.
        srcDst[i] = int16_t(std::clamp(q, -32768, 32767));
    }
    return kStsNoErr;
}

Status Convert_32f16s(const float* src, int16_t* dst, int32_t length) {
    if (!dst)
        return kStsNullPtrErr;
    if (Status s = CheckRow(src, length))
        return s;
    // NaN would pass both range comparisons in Saturate16 and reach the conversion, so it is
    // mapped to 0 here.
    for (int32_t i = 0; i < length; ++i)
        dst[i] = std::isnan(src[i]) ? int16_t(0) : Saturate16(src[i]);
    return kStsNoErr;
}

Status FIRGenBandpass_64f(double low, double high, double* taps, int32_t length) {
    if (!taps)
        return kStsNullPtrErr;
    if (length < 5)
        return kStsSizeErr;
    // Written as a negated condition so that a NaN cut-off, for which the comparisons are false,
    // is refused too.
    if (!(low > 0 && low < high && high < 0.5))
        return kStsBadArgErr;
    const double pi = std::numbers::pi, centre = (length - 1) * 0.5;
    // x is 0 at the middle tap of an odd length, where the quotient would be 0 / 0; the limit is
    // 1.
    auto sinc = [pi](double x) { return x == 0 ? 1.0 : std::sin(pi * x) / (pi * x); };
    for (int32_t n = 0; n < length; ++n) {
        const double m = n - centre;
        // Triangle over the taps: length 5 gives 0, 0.5, 1, 0.5, 0, so the first and last taps are
        // zero.
        const double w = 1.0 - std::abs(n / centre - 1.0);
        // A low-pass at high minus a low-pass at low leaves the band between. With 0.1 and 0.2 the
        // middle tap is 0.4 - 0.2 = 0.2.
        taps[n] = w * (2 * high * sinc(2 * high * m) - 2 * low * sinc(2 * low * m));
    }
    return kStsNoErr;
}

Status FIRSRGetBufferSize(int32_t length, int32_t* bytes) {
    if (!bytes)
        return kStsNullPtrErr;
    // Keeps the byte count within int32_t: 2^28 floats take 2^30 bytes.
    if (length <= 0 || length > (1 << 28))
        return kStsSizeErr;
    *bytes = length * int32_t(sizeof(float));
    return kStsNoErr;
}

Status FIRSR_32f(const float* src, float* dst, int32_t length, const float* taps, int32_t tapCount,
                 uint8_t* buffer) {
    if (!src || !dst || !taps || !buffer)
        return kStsNullPtrErr;
    if (length <= 0 || tapCount <= 0)
        return kStsSizeErr;
    // The buffer must be aligned for float, as it is used as a float row.
    float* in = reinterpret_cast<float*>(buffer);
    // Has to come before dst is cleared, because src may be that same row.
    std::memcpy(in, src, sizeof(float) * std::size_t(length));
    std::fill(dst, dst + length, 0.0f);
    // Tap-outer: each tap adds a shifted, scaled copy of the input (a loop the compiler
    // vectorises).
    for (int32_t k = 0; k < tapCount && k < length; ++k) {
        const float t = taps[k];
        float* out = dst + k;
        const int32_t count = length - k;
        for (int32_t n = 0; n < count; ++n)
            out[n] += t * in[n];
    }
    return kStsNoErr;
}

} // namespace qc::ipp
