#pragma once
// The recursive Gaussian filter over one set of lines, generic over how four channel values are
// held (a vector unit's registers) and combined (with or without fused multiply-add). Included by
// the units that instantiate it for one instruction set.

#include <cmath>
#include <cstdint>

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
