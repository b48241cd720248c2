/*
 * Applies arithmetic, threshold, conversion and random-fill operations to rows of numbers. Most
 * functions are thin wrappers that hand a lambda to Map or Map2, which check pointers and length
 * and then run the loop. The conversions and generators have loops of their own but share the same
 * row check. Random numbers need a fixed order of calls: get the size, initialise a state in the
 * caller's buffer, then fill rows, each fill carrying on from where the last one stopped.
 */
#include "platform/ipp/IppVector.h"

#include <cmath>
#include <new>

namespace qc::ipp {

namespace {

// Null is tested before length, so a null pointer with length 0 reports kStsNullPtrErr. The
// untyped pointers let callers pass rows of different types, or a generator state as the second
// one.
Status CheckRow(const void* a, const void* b, int32_t length) {
    if (!a || !b)
        return kStsNullPtrErr;
    return length <= 0 ? kStsSizeErr : kStsNoErr;
}

// Each element is read before its own slot is written, so src and dst may be the same row. Rows
// that overlap with an offset may read values already replaced.
template <class T, class F> Status Map(const T* src, T* dst, int32_t length, F f) {
    if (Status s = CheckRow(src, dst, length))
        return s;
    for (int32_t i = 0; i < length; ++i)
        dst[i] = f(src[i]);
    return kStsNoErr;
}

// The two-input form of Map, with the same order of checks. Either input may also be dst, and f
// receives its arguments in the order a, b.
template <class T, class F> Status Map2(const T* a, const T* b, T* dst, int32_t length, F f) {
    if (!a || !b || !dst)
        return kStsNullPtrErr;
    if (length <= 0)
        return kStsSizeErr;
    for (int32_t i = 0; i < length; ++i)
        dst[i] = f(a[i], b[i]);
    return kStsNoErr;
}

// SplitMix64: a small generator whose sequence is fixed by its seed.
uint64_t Next(uint64_t& s) {
    // Only this addition changes the state; the mixing below works on the copy z. As the increment
    // is odd, s runs through all 2^64 values before it repeats.
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

// Lives in the caller's buffer. Both bounds are inclusive, and s moves on with each value drawn.
struct RandUniState8u {
    uint64_t s;
    uint8_t low, high;
};
// The float counterpart, where low can be drawn but high cannot.
struct RandUniState32f {
    uint64_t s;
    float low, high;
};

// The y row comes first, as in std::atan2, and swapping the rows would change the angles.
Status Atan2_32f(const float* y, const float* x, float* dst, int32_t length) {
    return Map2(y, x, dst, length, [](float a, float b) { return std::atan2(a, b); });
}
Status Atan2_64f(const double* y, const double* x, double* dst, int32_t length) {
    return Map2(y, x, dst, length, [](double a, double b) { return std::atan2(a, b); });
}
Status Hypot_32f(const float* x, const float* y, float* dst, int32_t length) {
    return Map2(x, y, dst, length, [](float a, float b) { return std::hypot(a, b); });
}
Status Hypot_64f(const double* x, const double* y, double* dst, int32_t length) {
    return Map2(x, y, dst, length, [](double a, double b) { return std::hypot(a, b); });
}
Status Sin_32f(const float* src, float* dst, int32_t length) {
    return Map(src, dst, length, [](float v) { return std::sin(v); });
}
Status Sin_64f(const double* src, double* dst, int32_t length) {
    return Map(src, dst, length, [](double v) { return std::sin(v); });
}
Status Cos_32f(const float* src, float* dst, int32_t length) {
    return Map(src, dst, length, [](float v) { return std::cos(v); });
}
Status Cos_64f(const double* src, double* dst, int32_t length) {
    return Map(src, dst, length, [](double v) { return std::cos(v); });
}
Status MulC_32f(const float* src, float value, float* dst, int32_t length) {
    return Map(src, dst, length, [value](float v) { return v * value; });
}
Status MulC_64f(const double* src, double value, double* dst, int32_t length) {
    return Map(src, dst, length, [value](double v) { return v * value; });
}
Status AddC_32f(const float* src, float value, float* dst, int32_t length) {
    return Map(src, dst, length, [value](float v) { return v + value; });
}
Status AddC_64f(const double* src, double value, double* dst, int32_t length) {
    return Map(src, dst, length, [value](double v) { return v + value; });
}
// The comparison is strict, so a value equal to level stays. NaN compares false and passes through
// unchanged.
Status ThresholdLTVal_32f(const float* src, float* dst, int32_t length, float level, float value) {
    return Map(src, dst, length, [=](float v) { return v < level ? value : v; });
}
Status ThresholdGTVal_32f(const float* src, float* dst, int32_t length, float level, float value) {
    return Map(src, dst, length, [=](float v) { return v > level ? value : v; });
}
Status ThresholdLTVal_64f(const double* src, double* dst, int32_t length, double level,
                          double value) {
    return Map(src, dst, length, [=](double v) { return v < level ? value : v; });
}
Status ThresholdGTVal_64f(const double* src, double* dst, int32_t length, double level,
                          double value) {
    return Map(src, dst, length, [=](double v) { return v > level ? value : v; });
}

Status Convert_32f32s(const float* src, int32_t* dst, int32_t length) {
    if (Status s = CheckRow(src, dst, length))
        return s;
    for (int32_t i = 0; i < length; ++i) {
        const float r = std::nearbyint(src[i]);
        // NaN alone differs from itself and becomes 0. The upper test uses 2^31, which float holds
        // exactly; the next float below it, 2147483520, still fits. The lower test is strict
        // because -2^31 is a valid int32_t.
        if (!(r == r))
            dst[i] = 0;
        else if (r >= 2147483648.0f)
            dst[i] = INT32_MAX;
        else if (r < -2147483648.0f)
            dst[i] = INT32_MIN;
        else
            dst[i] = static_cast<int32_t>(r);
    }
    return kStsNoErr;
}

Status RandUniformGetSize8u(int32_t* bytes) {
    if (!bytes)
        return kStsNullPtrErr;
    *bytes = int32_t(sizeof(RandUniState8u));
    return kStsNoErr;
}

// Builds the state inside the caller's buffer, so the buffer must outlive the state and there is
// nothing separate to free. The same seed and bounds repeat the same sequence. Equal bounds are
// allowed and give a constant row.
Status RandUniformInit8u(RandUniState8u** state, uint8_t low, uint8_t high, uint32_t seed,
                         uint8_t* buffer) {
    if (!state || !buffer)
        return kStsNullPtrErr;
    if (low > high)
        return kStsBadArgErr;
    *state = new (buffer) RandUniState8u{seed, low, high};
    return kStsNoErr;
}

Status RandUniform8u(uint8_t* dst, int32_t length, RandUniState8u* state) {
    if (Status s = CheckRow(dst, state, length))
        return s;
    // Needs more than 8 bits, because the full range 0 to 255 has a span of 256.
    const uint32_t span = uint32_t(state->high) - state->low + 1;
    // The upper 32 random bits are scaled to 0 .. span - 1 by a multiplication and a shift. With
    // bounds 10 and 19 the span is 10, and upper bits of 0x80000000 give 5, hence 15.
    for (int32_t i = 0; i < length; ++i)
        dst[i] = uint8_t(state->low + ((Next(state->s) >> 32) * span >> 32));
    return kStsNoErr;
}

Status RandUniformGetSize32f(int32_t* bytes) {
    if (!bytes)
        return kStsNullPtrErr;
    *bytes = int32_t(sizeof(RandUniState32f));
    return kStsNoErr;
}

Status RandUniformInit32f(RandUniState32f** state, float low, float high, uint32_t seed,
                          uint8_t* buffer) {
    if (!state || !buffer)
        return kStsNullPtrErr;
    // The bounds must differ here, unlike in RandUniformInit8u, because a range that leaves out
    // high would otherwise be empty.
    if (!std::isfinite(low) || !std::isfinite(high) || !(low < high))
        return kStsBadArgErr;
    *state = new (buffer) RandUniState32f{seed, low, high};
    return kStsNoErr;
}

Status RandUniform32f(float* dst, int32_t length, RandUniState32f* state) {
    if (Status s = CheckRow(dst, state, length))
        return s;
    for (int32_t i = 0; i < length; ++i) {
        // 24 random bits give a float in [0, 1) exactly.
        const float u = float(Next(state->s) >> 40) * (1.0f / 16777216.0f);
        // The sum can round up to high although u is below 1. With bounds 1 and 2 and the largest
        // u, 1 - 2^-24, it lies halfway between two floats and rounds to 2. The next line then
        // returns the float just below 2.
        const float v = state->low + u * (state->high - state->low);
        dst[i] = v < state->high ? v : std::nextafter(state->high, state->low);
    }
    return kStsNoErr;
}

// Passing dst as its own source lets Map do the checks; the old values are ignored.
Status Set_32f(float value, float* dst, int32_t length) {
    return Map(dst, dst, length, [value](float) { return value; });
}
Status Zero_32f(float* dst, int32_t length) {
    return Set_32f(0.0f, dst, length);
}
Status SubC_32f(const float* src, float value, float* dst, int32_t length) {
    return Map(src, dst, length, [value](float a) { return a - value; });
}
Status Sqr_32f_I(float* srcDst, int32_t length) {
    return Map(srcDst, srcDst, length, [](float a) { return a * a; });
}
Status Add_32f_I(const float* src, float* srcDst, int32_t length) {
    return Map2(srcDst, src, srcDst, length, [](float a, float b) { return a + b; });
}
// A negative element turns into NaN, and the status remains kStsNoErr.
Status Sqrt_32f_I(float* srcDst, int32_t length) {
    return Map(srcDst, srcDst, length, [](float a) { return std::sqrt(a); });
}
Status Mul_32f_I(const float* src, float* srcDst, int32_t length) {
    return Map2(srcDst, src, srcDst, length, [](float a, float b) { return a * b; });
}
// The element is the divisor, so value 6 and element 2 give 3. A zero element gives infinity or
// NaN by floating-point rules, not an error status.
Status DivCRev_32f(const float* src, float value, float* dst, int32_t length) {
    return Map(src, dst, length, [value](float a) { return value / a; });
}
// The element is the base and value the exponent: element 3 with value 2 gives 9.
Status Powx_32f(const float* src, float value, float* dst, int32_t length) {
    return Map(src, dst, length, [value](float a) { return std::pow(a, value); });
}
// Accumulates into srcDst: an entry of 10 with src 3 and value 2 becomes 16.
Status AddProductC_32f(const float* src, float value, float* srcDst, int32_t length) {
    return Map2(srcDst, src, srcDst, length, [value](float a, float b) {
        const float product = b * value;
        return a + product;
    });
}
// Drops the fraction, so -2.7 gives -2 where Convert_32f32s gives -3.
Status ConvertTrunc_32f32s(const float* src, int32_t* dst, int32_t length) {
    if (Status s = CheckRow(src, dst, length))
        return s;
    for (int32_t i = 0; i < length; ++i) {
        const float v = src[i];
        // The constant 2147483647.0f is stored as 2^31, the first float that does not fit, so >=
        // clamps exactly the values that are too large.
        dst[i] = v != v                ? 0
                 : v >= 2147483647.0f  ? INT32_MAX
                 : v <= -2147483648.0f ? INT32_MIN
                                       : int32_t(v);
    }
    return kStsNoErr;
}
Status LShiftC_32s_I(int32_t value, int32_t* srcDst, int32_t length) {
    // Shifting a 32-bit value by 32 or more is undefined, hence the limit of 31. This test runs
    // before Map's, so a bad shift is reported ahead of a null pointer.
    if (value < 0 || value > 31)
        return kStsSizeErr;
    // The shift is done unsigned so that bits can pass through the sign position and drop out: 1
    // shifted by 31 becomes INT32_MIN.
    return Map(srcDst, srcDst, length,
               [value](int32_t a) { return int32_t(uint32_t(a) << uint32_t(value)); });
}
Status Or_32u_I(const uint32_t* src, uint32_t* srcDst, int32_t length) {
    return Map2(srcDst, src, srcDst, length, [](uint32_t a, uint32_t b) { return a | b; });
}

} // namespace qc::ipp
