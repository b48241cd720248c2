// Door, side and strips wipes: fronts on the rows or the columns of every cell, or one of each
// combined.

#include "pixel/kernels/wipe/WipeKernels.h"
#include "pixel/kernels/wipe/WipeRows.h"

namespace qc::pixel::wipe {
namespace {

// A column profile times a row coverage R: R = 0 hides the row, R = 1 writes it by the profile's
// spans, anything else scales every pixel by (A * C(x)) * R.
void CornerWipe(const Frame& f, const Front& column, const Front& row) {
    const SpanProfile profile(
        ColumnProfile(f.width, f.cw, [&](int32_t k) { return column.At(k); }));
    ProfileRows(f, profile, row, 0.0f, [](float a, float c, float r) { return a * c * r; });
}

// Two corner wipes: coverage max(P * Cf(k), Q * Cb(k)) with P and Q row coverages; `rowsForward`
// says whether P is the forward row coverage (1104) or the backward one (1105).
void DoubleCornerWipe(const Frame& f, bool rowsForward) {
    const Front cf = FullForward(f.cellWidth, f.p, f.d), cb = FullBackward(f.cellWidth, f.p, f.d);
    const Front rf = FullForward(f.cellHeight, f.p, f.d), rb = FullBackward(f.cellHeight, f.p, f.d);
    const SpanProfile fwd(ColumnProfile(f.width, f.cw, [&](int32_t k) { return cf.At(k); }));
    const SpanProfile bwd(ColumnProfile(f.width, f.cw, [&](int32_t k) { return cb.At(k); }));
    std::vector<float> both(size_t(f.width));
    for (int32_t x = 0; x < f.width; ++x)
        both[size_t(x)] = std::max(fwd[x], bwd[x]);
    const SpanProfile either(std::move(both));
    ForCellRows(f, f.ch, [&](int32_t y, int32_t i) {
        const float P = (rowsForward ? rf : rb).At(i), Q = (rowsForward ? rb : rf).At(i);
        uint32_t* dst = f.Dst(y);
        const uint32_t* src = f.Src(y);
        if (P == 0.0f && Q == 0.0f)
            HideRun(dst, f.width);
        else if (P == 1.0f && Q == 1.0f)
            SpanRow(dst, src, either);
        else if (P == 1.0f && Q == 0.0f)
            SpanRow(dst, src, fwd);
        else if (P == 0.0f && Q == 1.0f)
            SpanRow(dst, src, bwd);
        else
            AlphaRow(dst, src, f.width,
                     [&](int32_t x, float a) { return a * std::max(P * fwd[x], Q * bwd[x]); });
    });
}

// The two halves of every cell (across: columns for 1400, rows for 1401) wiped along the other
// axis in opposite directions: the lower half by a forward front, the upper one by a backward
// front of the second form.
void Strips(const Frame& f, bool vertical) {
    const int32_t along = vertical ? f.cellHeight : f.cellWidth;
    const Front lower = FullForward(along, f.p, f.d), upper = FarBackward(along, f.p, f.d);
    if (vertical) {
        // The left half: the columns k < cw / 2 of every cell (an odd cell's middle included).
        const int32_t half = (f.cw + 1) / 2;
        ForCellRows(f, f.ch, [&](int32_t y, int32_t j) {
            const float a = lower.At(j), b = upper.At(j);
            uint32_t* dst = f.Dst(y);
            const uint32_t* src = f.Src(y);
            for (int32_t x = 0; x < f.width; x += f.cw) {
                const int32_t n = std::min(f.cw, f.width - x);
                const int32_t left = std::min(n, half);
                CoverRun(dst + x, src + x, left, a);
                CoverRun(dst + x + left, src + x + left, n - left, b);
            }
        });
        return;
    }
    const SpanProfile q(ColumnProfile(f.width, f.cw, [&](int32_t k) { return lower.At(k); }));
    const SpanProfile p(ColumnProfile(f.width, f.cw, [&](int32_t k) { return upper.At(k); }));
    ForCellRows(f, f.ch,
                [&](int32_t y, int32_t j) { SpanRow(f.Dst(y), f.Src(y), f.ch * 0.5 > j ? q : p); });
}

} // namespace

void WipeDoorRows32(const Frame& f, int32_t mode) {
    switch (mode) {
    case 1100:
        return RowWipe(f, Closing(f.cellHeight, f.p, f.d));
    case 1101:
        return RowWipe(f, Opening(f.cellHeight, f.p, f.d));
    case 1102:
        return ColumnWipe(f, Closing(f.cellWidth, f.p, f.d));
    case 1103:
        return ColumnWipe(f, Opening(f.cellWidth, f.p, f.d));
    case 1104:
    case 1105:
        return DoubleCornerWipe(f, mode == 1104);
    default:
        return;
    }
}

void WipeSideRows32(const Frame& f, int32_t mode) {
    switch (mode) {
    case 1200:
        return ColumnWipe(f, FullForward(f.cellWidth, f.p, f.d));
    case 1203:
        return RowWipe(f, FullForward(f.cellHeight, f.p, f.d));
    case 1204:
        return CornerWipe(f, FullForward(f.cellWidth, f.p, f.d),
                          FullBackward(f.cellHeight, f.p, f.d));
    case 1205:
        return CornerWipe(f, FullForward(f.cellWidth, f.p, f.d),
                          FullForward(f.cellHeight, f.p, f.d));
    default:
        return;
    }
}

void WipeSideLeftToRight(const Frame& f) {
    ColumnWipe(f, FarBackward(f.cellWidth, f.p, f.d));
}

void WipeSideBottomToTop(const Frame& f) {
    RowWipe(f, FarBackward(f.cellHeight, f.p, f.d));
}

void WipeSideLeftTopToRightBottom(const Frame& f) {
    CornerWipe(f, FullBackward(f.cellWidth, f.p, f.d), FullForward(f.cellHeight, f.p, f.d));
}

void WipeSideLeftBottomToRightTop(const Frame& f) {
    CornerWipe(f, FullBackward(f.cellWidth, f.p, f.d), FullBackward(f.cellHeight, f.p, f.d));
}

void WipeStripsVertical(const Frame& f) {
    Strips(f, true);
}

void WipeStripsHorizontal(const Frame& f) {
    Strips(f, false);
}

} // namespace qc::pixel::wipe
