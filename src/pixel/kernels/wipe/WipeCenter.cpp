// Centre wipes: a box, diamond, disc, corner rectangles or a cross centred on every cell, growing
// or shrinking with the progress.

#include <cmath>
#include <cstdlib>

#include "pixel/kernels/wipe/WipeKernels.h"
#include "pixel/kernels/wipe/WipeRows.h"

namespace qc::pixel::wipe {
namespace {

// Half-size ramps on both axes, combined by union (max) or intersection (min). Rows whose own
// coverage decides them alone are written whole.
void Rectangles(const Frame& f, bool opening, bool unite) {
    const HalfRamp cx = opening ? Opening(f.cellWidth, f.p, f.d) : Closing(f.cellWidth, f.p, f.d);
    const HalfRamp ry = opening ? Opening(f.cellHeight, f.p, f.d) : Closing(f.cellHeight, f.p, f.d);
    const SpanProfile columns(ColumnProfile(f.width, f.cw, [&](int32_t k) { return cx.At(k); }));
    ProfileRows(f, columns, ry, unite ? 1.0f : 0.0f, [unite](float a, float c, float r) {
        return a * (unite ? std::max(r, c) : std::min(r, c));
    });
}

// A shape measured by an integer distance D from the cell centre (cx, cy): the row part E of it
// decides whole rows, D = E + column part the pixels. `outer` and `inner` bound the soft edge and
// `r` is its reciprocal (0 for a hard edge, which then scales by 1). Closing shows what lies
// beyond the outer bound; opening shows what lies inside and writes alpha 1 with the source
// colours outside on the rows that cross the shape.
struct Shape {
    int32_t cx, cy;
    int64_t outer, inner;
    float r;
    bool opening;
};

template <class RowPart, class ColumnPart>
void DrawShape(const Frame& f, const Shape& s, RowPart rowPart, ColumnPart columnPart) {
    const bool hard = s.outer == s.inner;
    std::vector<int64_t> columns(size_t(f.width));
    for (int32_t x = 0, k = 0; x < f.width; ++x) {
        columns[size_t(x)] = columnPart(k - s.cx);
        if (++k == f.cw)
            k = 0;
    }
    ForCellRows(f, f.ch, [&](int32_t y, int32_t i) {
        const int64_t e = rowPart(i - s.cy);
        uint32_t* dst = f.Dst(y);
        const uint32_t* src = f.Src(y);
        if (e > s.outer) {
            (s.opening ? HideRun(dst, f.width) : ShowRun(dst, src, f.width));
            return;
        }
        for (int32_t x = 0; x < f.width; ++x) {
            const int64_t D = e + columns[size_t(x)];
            const uint32_t pixel = src[x];
            if (D > s.outer)
                dst[x] = s.opening ? WithAlpha(pixel, 1.0f) : pixel;
            else if (D < s.inner)
                dst[x] = s.opening ? pixel : 0u;
            else if (hard)
                dst[x] = Scaled(pixel, 1.0f);
            else
                dst[x] = Scaled(pixel, float(s.opening ? s.outer - D : D - s.inner) * s.r);
        }
    });
}

void Diamond(const Frame& f, bool opening) {
    const int32_t cx = Trunc(f.cw * 0.5), cy = Trunc(f.ch * 0.5);
    const int32_t g = Trunc(std::min(cx, cy) * 2 * f.d);
    const double q = opening ? f.p : 1 - f.p;
    const int32_t outer = Advance(q, g) + Trunc(cy * q) + Trunc(cx * q);
    const Shape s{cx, cy, outer, outer - g, g == 0 ? 0.0f : 1.0f / float(g), opening};
    const auto distance = [](int32_t v) { return int64_t(std::abs(v)); };
    DrawShape(f, s, distance, distance);
}

void Disc(const Frame& f, bool opening) {
    const int32_t cx = Trunc(f.cw * 0.5), cy = Trunc(f.ch * 0.5);
    const auto square = [](int64_t v) { return v * v; };
    const int32_t u = Trunc(std::sqrt(double(square(cy) + square(cx))) * f.d);
    const double q = opening ? f.p : 1 - f.p;
    const int32_t my = Trunc(cy * q), mx = Trunc(cx * q);
    const int64_t ro = Advance(q, u) + Trunc(std::sqrt(double(square(my) + square(mx))));
    const int64_t ri = ro - u;
    // Signed squares: the ramp is linear in the squared distance.
    const int64_t Qo = ro * std::abs(ro), Qi = ri * std::abs(ri);
    const Shape s{cx, cy, Qo, Qi, Qo == Qi ? 0.0f : 1.0f / float(std::abs(Qo - Qi)), opening};
    DrawShape(f, s, square, square);
}

} // namespace

void WipeCenterRows32(const Frame& f, int32_t mode) {
    switch (mode) {
    case 1300:
        return Rectangles(f, false, true);
    case 1301:
        return Rectangles(f, true, false);
    case 1302:
    case 1303:
        return Diamond(f, mode == 1303);
    case 1304:
    case 1305:
        return Disc(f, mode == 1305);
    case 1306:
        return Rectangles(f, false, false);
    case 1307:
        return Rectangles(f, true, true);
    default:
        return;
    }
}

} // namespace qc::pixel::wipe
