#pragma once
// The recursive Gaussian filter over one set of lines, generic over how four channel values are
// held (a vector unit's registers) and combined (with or without fused multiply-add). Included by
// the units that instantiate it for one instruction set.

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/ipp/IppCore.h"

// Everything here has internal linkage: the units that include it are built for different
// instruction sets, and no copy of one may stand in for another's.
namespace qc::pixel::gaussian {
namespace {

// Forward gain and feedback coefficients of the filter for a radius (sigma = radius / 2).
struct Coefficients {
    double b, b1, b2, b3;
};
inline Coefficients CoefficientsFor(double radius) {
    const double s = radius * 0.5;
    const double q =
        s < 2.5 ? 3.97156 - 4.14554 * std::sqrt(1 - 0.26891 * s) : 0.98711 * s - 0.96330;
    const double q2 = q * q, q3 = q2 * q;
    const double b0 = 1.0 / (1.578250 + 2.444130 * q + 1.428100 * q2 + 0.422205 * q3);
    const double n1 = 2.44413 * q + 2.85619 * q2 + 1.26661 * q3;
    const double n2 = -1.42810 * q2 + -1.26661 * q3;
    const double n3 = 0.422205 * q3;
    return {1 - (n1 + n2 + n3) * b0, n1 * b0, n2 * b0, n3 * b0};
}

// Filters `lines` lines of `length` pixels: line l starts at base + l * lineStep, sample k of it
// lies sampleStep bytes after sample k - 1. Ops provides V (four channels), Splat, Load (pixel to
// V), Store (V to pixel), Put and Get (V to and from four doubles) and Step(b, x, b1, w1, b2, w2,
// b3, w3) = b x + b1 w1 + b2 w2 + b3 w3. The forward sums of a line go to one buffer; the
// backward sums are written straight back over the line.
template <class Ops>
bool FilterLines(uint8_t* base, int32_t lines, int32_t length, int64_t lineStep, int64_t sampleStep,
                 double radius) {
    using V = typename Ops::V;
    if (!(radius >= 0.62) || length < 3 || lines <= 0)
        return true;
    double* w = static_cast<double*>(ipp::Malloc(size_t(length) * 4 * sizeof(double)));
    if (!w)
        return false;
    const Coefficients c = CoefficientsFor(radius);
    const V b = Ops::Splat(c.b), b1 = Ops::Splat(c.b1), b2 = Ops::Splat(c.b2),
            b3 = Ops::Splat(c.b3);
    const int32_t m = length - 1;
    for (int32_t l = 0; l < lines; ++l) {
        uint8_t* line = base + l * lineStep;
        auto px = [&](int32_t k) { return line + k * sampleStep; };
        V x = Ops::Load(px(0));
        V w0 = Ops::Step(b, x, b1, x, b2, x, b3, x);
        Ops::Put(w, w0);
        x = Ops::Load(px(1));
        V w1 = Ops::Step(b, x, b1, w0, b2, w0, b3, w0);
        Ops::Put(w + 4, w1);
        x = Ops::Load(px(2));
        V w2 = Ops::Step(b, x, b1, w1, b2, w0, b3, w0);
        Ops::Put(w + 8, w2);
        for (int32_t k = 3; k <= m; ++k) {
            x = Ops::Load(px(k));
            const V wk = Ops::Step(b, x, b1, w2, b2, w1, b3, w0);
            Ops::Put(w + 4 * k, wk);
            w0 = w1;
            w1 = w2;
            w2 = wk;
        }
        // Backward from the forward value of the last sample.
        V f = Ops::Get(w + 4 * m);
        V y0 = Ops::Step(b, f, b1, f, b2, f, b3, f);
        Ops::Store(px(m), y0);
        f = Ops::Get(w + 4 * (m - 1));
        V y1 = Ops::Step(b, f, b1, y0, b2, y0, b3, y0);
        Ops::Store(px(m - 1), y1);
        f = Ops::Get(w + 4 * (m - 2));
        V y2 = Ops::Step(b, f, b1, y1, b2, y0, b3, y0);
        Ops::Store(px(m - 2), y2);
        for (int32_t k = m - 3; k >= 0; --k) {
            f = Ops::Get(w + 4 * k);
            const V yk = Ops::Step(b, f, b1, y2, b2, y1, b3, y0);
            Ops::Store(px(k), yk);
            y0 = y1;
            y1 = y2;
            y2 = yk;
        }
    }
    ipp::Free(w);
    return true;
}

// Four channels in two registers of two doubles; Sum::Of(b, x, b1, w1, b2, w2, b3, w3) combines
// one register's worth. Stored rounded to nearest, saturated to 16 bits and then to 0..255.
template <class Sum> struct TwoRegisterOps {
    struct V {
        __m128d lo, hi;
    };
    static V Splat(double v) { return {_mm_set1_pd(v), _mm_set1_pd(v)}; }
    static V Load(const uint8_t* p) {
        int32_t bits;
        std::memcpy(&bits, p, 4);
        const __m128i zero = _mm_setzero_si128();
        const __m128i i32 =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero);
        return {_mm_cvtepi32_pd(i32), _mm_cvtepi32_pd(_mm_srli_si128(i32, 8))};
    }
    static void Store(uint8_t* p, const V& v) {
        const __m128i i32 = _mm_unpacklo_epi64(_mm_cvtpd_epi32(v.lo), _mm_cvtpd_epi32(v.hi));
        const __m128i i16 = _mm_packs_epi32(i32, i32);
        const int32_t bits = _mm_cvtsi128_si32(_mm_packus_epi16(i16, i16));
        std::memcpy(p, &bits, 4);
    }
    static void Put(double* d, const V& v) {
        _mm_store_pd(d, v.lo);
        _mm_store_pd(d + 2, v.hi);
    }
    static V Get(const double* d) { return {_mm_load_pd(d), _mm_load_pd(d + 2)}; }
    static V Step(const V& b, const V& x, const V& b1, const V& w1, const V& b2, const V& w2,
                  const V& b3, const V& w3) {
        return {Sum::Of(b.lo, x.lo, b1.lo, w1.lo, b2.lo, w2.lo, b3.lo, w3.lo),
                Sum::Of(b.hi, x.hi, b1.hi, w1.hi, b2.hi, w2.hi, b3.hi, w3.hi)};
    }
};

// The two passes of one instruction set.
template <class Ops>
bool FilterRows(uint8_t* lowestRow, int32_t width, int32_t height, int32_t pitch, double radius) {
    return FilterLines<Ops>(lowestRow, height, width, pitch, 4, radius);
}
template <class Ops>
bool FilterColumns(uint8_t* lowestRow, int32_t width, int32_t height, int32_t pitch,
                   double radius) {
    return FilterLines<Ops>(lowestRow, width, height, 4, pitch, radius);
}

} // namespace
} // namespace qc::pixel::gaussian
