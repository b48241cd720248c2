// Checker wipes: side wipes of every cell whose alternate halves are offset by half a cell, so
// the covered parts form a staggered pattern.

#include "pixel/kernels/wipe/WipeKernels.h"
#include "pixel/kernels/wipe/WipeRows.h"

namespace qc::pixel::wipe {
namespace {

// v mod n in 0..n-1, for a shift that may reach past a small image.
int32_t Wrap(int32_t v, int32_t n) {
    const int32_t m = v % n;
    return m < 0 ? m + n : m;
}

// Modes 1 and 2: a column profile, the lower half of every cell's rows by it and the upper half
// by the profile rotated right by half a cell.
void ShiftedColumns(const Frame& f, const Front& front) {
    std::vector<float> values =
        ColumnProfile(f.width, f.cw, [&](int32_t k) { return front.At(k); });
    const int32_t t = f.cw / 2;
    std::vector<float> shifted(size_t(f.width));
    for (int32_t x = 0; x < f.width; ++x)
        shifted[size_t(x)] = values[size_t(Wrap(x - t, f.width))];
    const SpanProfile plain(std::move(values)), offset(std::move(shifted));
    ForCellRows(f, f.ch, [&](int32_t y, int32_t i) {
        SpanRow(f.Dst(y), f.Src(y), i < f.ch * 0.5 ? plain : offset);
    });
}

// Modes 3 and 4: a row coverage, the left half of the picture by it and the right half (one
// pixel wider for an odd width) by the coverage half a cell further up.
void ShiftedRows(const Frame& f, const Front& front) {
    std::vector<float> values(size_t(f.height));
    ForCellRows(f, f.ch, [&](int32_t y, int32_t i) { values[size_t(y)] = front.At(i); });
    const int32_t t = f.ch / 2, left = f.width / 2;
    for (int32_t y = 0; y < f.height; ++y) {
        const float a = values[size_t(y)];
        const float b = values[size_t(y < f.height - t ? y + t : Wrap(y - t, f.height))];
        uint32_t* dst = f.Dst(y);
        const uint32_t* src = f.Src(y);
        if (a == b && (a == 0.0f || a == 1.0f)) {
            CoverRun(dst, src, f.width, a);
            continue;
        }
        CoverRun(dst, src, left, a);
        CoverRun(dst + left, src + left, f.width - left, b);
    }
}

} // namespace

void WipeCheckerRows32(const Frame& f, int32_t mode) {
    switch (mode) {
    case 1:
        return ShiftedColumns(f, FullForward(f.cellWidth, f.p, f.d));
    case 2:
        return ShiftedColumns(f, FarBackward(f.cellWidth, f.p, f.d));
    case 3:
        return ShiftedRows(f, FarBackward(f.cellHeight, f.p, f.d));
    case 4:
        return ShiftedRows(f, FullForward(f.cellHeight, f.p, f.d));
    default:
        return;
    }
}

} // namespace qc::pixel::wipe
