// The swing transition: every cell drawn as a panel turning about an edge, two half-panels, a
// corner fold or two half-blinds.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixel/kernels/transition/TransitionRows.h"
#include "pixel/kernels/transition/Transitions.h"
#include "pixel/rowops/RowKernels.h"
#include "platform/ipp/IppWarp.h"

namespace qc::pixel {
namespace {

using namespace transitions;

// Cell sizes beyond any picture are limited so that sums of them stay in range.
constexpr int32_t kMaxCell = 1 << 24;

// What the drawing routines share during one call. It does not own the pixels; e is 1 for a cell
// seen flat and falls to 0 as it turns away.
struct Frame {
    uint8_t* target;
    int32_t width, height, targetStride;
    const uint8_t* source;
    int32_t sourceStride;
    double e;
    int32_t cw, ch; // at least 2
};

// Where target pixel x of a row takes its source point; x = -1 leaves the pixel transparent.
struct RowMap {
    float* x;
    float* y;
};

// Fills the maps of row y (x starts at -1, y at `yStart`) with `fill(x, k, firstColumn, map)`,
// then remaps the row bilinearly from the whole source.
template <class Fill> void RemapRows(const Frame& f, bool yIsRow, Fill fill) {
    // One block holds both maps, with 32 spare floats behind each. If it cannot be allocated, the
    // target rows are left as they were.
    ipp::AlignedBuffer maps((size_t(f.width) * 2 + 64) * sizeof(float));
    if (!maps)
        return;
    RowMap map{reinterpret_cast<float*>(maps.get()),
               reinterpret_cast<float*>(maps.get()) + f.width + 32};
    const ipp::Size size{f.width, f.height};
    for (int32_t y = 0; y < f.height; ++y) {
        uint8_t* row = Row(f.target, f.targetStride, y);
        // Remap writes nothing where a map point lies outside the source, so the row must be zero
        // beforehand for x = -1, or a cut-off cell pointing past the picture, to come out
        // transparent.
        std::memset(row, 0, size_t(f.width) * 4);
        for (int32_t x = 0; x < f.width; ++x) {
            map.x[x] = -1.0f;
            map.y[x] = yIsRow ? float(y) : 0.0f;
        }
        fill(y, map);
        ipp::Remap_C4(f.source, size, f.sourceStride, ipp::Rect{0, 0, f.width, f.height}, map.x,
                      f.width * 4, map.y, f.width * 4, row, f.targetStride, ipp::Size{f.width, 1},
                      ipp::kInterLinear, nullptr);
    }
}

// Centred squeeze test of a cross position c in 0..len with squeeze u.
bool InSqueeze(int32_t c, int32_t u, int32_t len) {
    // Accepts c from u / 2 to len - u / 2. Halving in floating point keeps the span symmetric for
    // odd u: len = 10 and u = 3 accept 2..8.
    return u / 2.0 <= c && c <= (2.0 * len - u) / 2.0;
}

// Draws each cell as a panel hinged at column 0 for kind 1, the last column for kind 2, the last
// row for kind 3 and the first row for kind 4. Target pixels are traced back to the cell by
// undoing the foreshortening along the turn and the narrowing across it.
void SinglePanel(const Frame& f, int32_t kind, double C, double S) {
    const int32_t g = f.ch - 1, l = f.cw - 1;
    const bool vertical = kind == 1 || kind == 2;
    const int32_t hinge = vertical ? l : g, cross = vertical ? g : l;
    // T is the panel's visible depth. Cells of 100 by 100 at e = 0.5 give T = trunc(0.7071 x 99) =
    // 70; the free edge narrows by 99 - 56 = 43 pixels, so s is 43 / 70 per pixel of depth, and h
    // = 99 / 70 stretches the depth back to the full cell.
    const int32_t T = static_cast<int32_t>(C * hinge);
    const float s =
        float(cross - static_cast<int32_t>((1 - 0.6 * S) * cross)) / float(std::max(1, T));
    const float h = float(hinge) / float(std::max(1, T));
    RemapRows(f, false, [&](int32_t y, RowMap& map) {
        const int32_t i = y % f.ch, fr = y - i;
        for (int32_t x = 0; x < f.width; ++x) {
            const int32_t k = x % f.cw, fc = x - k;
            // Distance from the hinge along the turning axis, and the position across it.
            const int32_t d = kind == 1 ? k : kind == 2 ? l - k : kind == 3 ? g - i : i;
            if (d > T)
                continue;
            const int32_t u = static_cast<int32_t>(float(d) * s);
            const int32_t c = vertical ? i : k;
            if (!InSqueeze(c, u, cross))
                continue;
            // Stretches the span that passed the test back to 0..cross: with cross = 10 and u = 4,
            // c = 2 gives 0 and c = 8 gives 10.
            const float across = float(cross) / float(std::max(1, cross - u)) * float(c - u / 2.0);
            if (vertical) {
                map.x[x] = kind == 1 ? float(fc) + float(k) * h : float(fc + l) - float(l - k) * h;
                map.y[x] = float(fr) + across;
            } else {
                map.x[x] = float(fc) + across;
                map.y[x] = kind == 3 ? float(fr + g) - float(g - i) * h : float(fr) + float(i) * h;
            }
        }
    });
}

// Splits each cell into halves hinged at opposite edges, which shrink toward their hinges and open
// a gap in the middle. Measuring A from the nearer hinge lets both halves share one formula.
void DoublePanel(const Frame& f, int32_t kind, double C, double S) {
    const bool rows = kind == 2; // hinges at the first and last row
    const int32_t l = (rows ? f.ch : f.cw) - 1, other = (rows ? f.cw : f.ch) - 1;
    // For l = 99 and C = 0.7071 each half reaches 35 pixels from its hinge, leaving positions
    // 36..63 empty.
    const int32_t mh = static_cast<int32_t>(C * (l * 0.5));
    const double squeeze = other - static_cast<int32_t>((1 - 0.6 * S) * other);
    RemapRows(f, false, [&](int32_t y, RowMap& map) {
        const int32_t i = y % f.ch, fr = y - i;
        for (int32_t x = 0; x < f.width; ++x) {
            const int32_t k = x % f.cw, fc = x - k;
            const int32_t p = rows ? i : k, q = rows ? k : i;
            const bool firstHalf = p <= l / 2.0;
            const int32_t A = firstHalf ? p : l - p;
            if (A > mh)
                continue;
            const double a1 = double(A) / std::max(1, mh);
            // a1 is 0 at the hinge and 1 at the free edge, so both free edges show the middle of
            // the cell, l / 2.
            const double along = firstHalf ? (l / 2.0) * a1 : l - (l / 2.0) * a1;
            const int32_t u = static_cast<int32_t>(squeeze * a1);
            if (!InSqueeze(q, u, other))
                continue;
            const double across = (q - u / 2.0) * other / std::max(1, other - u);
            map.x[x] = float(fc + (rows ? across : along));
            map.y[x] = float(fr + (rows ? along : across));
        }
    });
}

// Folds one corner of each cell over a diagonal: the corner turns transparent, its mirrored flap
// lies beyond the fold and the rest is unchanged. Kinds 5 and 6 fold the first column's corner in
// the last and first row, kinds 7 and 8 the last column's corner in the first and last row.
void CornerFold(const Frame& f, int32_t kind) {
    const int32_t P = static_cast<int32_t>((f.cw + f.ch - 1) * (1 - f.e));
    const int32_t cw = f.cw, ch = f.ch;
    // Passing true presets the y map to the row number, so unchanged pixels need only their x.
    RemapRows(f, true, [&](int32_t y, RowMap& map) {
        const int32_t i = y % ch, fr = y - i;
        for (int32_t x = 0; x < f.width; ++x) {
            const int32_t k = x % cw, fc = x - k;
            bool drawn, identity;
            int32_t mx, my;
            switch (kind) {
            case 5:
                drawn = k > i - (ch - 1 - P), identity = i < ch - 1 - P || k > P;
                mx = fc + i - (ch - 1 - P), my = fr + (ch - 1 - P) + k;
                break;
            case 6:
                drawn = k > P - i, identity = i > P || k > P;
                // A reflection about k + i = P. With cw = ch = 10 and e = 0.5, P is 9, and the
                // pixel at k = 8, i = 4 shows the cell's column 5, row 1.
                mx = fc + P - i, my = fr + P - k;
                break;
            case 7:
                drawn = k<(cw - 1 - P) + i, identity = i> P || k < cw - 1 - P;
                mx = fc + (cw - 1 - P) + i, my = fr + k - (cw - 1 - P);
                break;
            default:
                drawn = k < (ch - 1) + cw - i - P, identity = i < ch - 1 - P || k < cw - 1 - P;
                mx = fc + (cw - 1 + ch - P) - i, my = fr + (cw - 1 + ch - P) - k;
                break;
            }
            if (!drawn)
                continue;
            if (identity) {
                map.x[x] = float(x);
            } else {
                map.x[x] = float(mx);
                map.y[x] = float(my);
            }
        }
    });
}

void HalfBlinds(const Frame& f, int32_t kind) {
    CopyPixelRows32(f.target, f.width, f.height, f.targetStride, f.source, f.sourceStride, false);
    const int32_t w = f.cw;
    auto clear = [&](uint8_t* row, int32_t from, int32_t to) {
        // The last cell may run past the right edge, so both ends are cut to the width before the
        // memset.
        from = std::min(from, f.width), to = std::min(to, f.width);
        if (to > from)
            std::memset(row + size_t(from) * 4, 0, size_t(to - from) * 4);
    };
    for (int32_t y = 0; y < f.height; ++y) {
        uint8_t* row = Row(f.target, f.targetStride, y);
        const int32_t i = y % f.ch;
        if (kind == 1400) {
            const int32_t r = static_cast<int32_t>((1 - f.e) * f.ch);
            // With ch = 8 and e = 0.75, r is 2: the left half of the cell loses rows 6 and 7, the
            // right half rows 0 and 1. An odd width gives the right half the extra column.
            const bool first = i > f.ch - 1 - r, second = i < r;
            for (int32_t c = 0; c < f.width; c += w) {
                if (first)
                    clear(row, c, c + (w >> 1));
                if (second)
                    clear(row, c + (w >> 1), c + w);
            }
        } else {
            const int32_t r = static_cast<int32_t>((1 - f.e) * w);
            // Rows past the cell's middle lose their first r columns, the others their last r.
            const bool leading = i > static_cast<int32_t>((f.ch - 1) * 0.5);
            for (int32_t c = 0; c < f.width; c += w)
                leading ? clear(row, c, c + r) : clear(row, c + w - r, c + w);
        }
    }
}

} // namespace

void SwingTransitionRows32(const ImageView& targetView, const ConstImageView& sourceView,
                           const TransitionSettings& s) {
    ImagePair im(targetView, sourceView);
    if (im.Empty())
        return;
    // Has to precede the Frame below, which copies the pointers and strides out of im.
    im.FromLowestRows();
    const int32_t width = im.width, height = im.height, type = s.type, kind = s.kind;
    const double progress = Clamp01(s.progress);
    const double e = s.reverse ? progress : 1 - progress;
    const Frame f{im.target,
                  width,
                  height,
                  im.targetStride,
                  im.source,
                  im.sourceStride,
                  e,
                  std::clamp(s.cellWidth, 2, kMaxCell),
                  std::clamp(s.cellHeight, 2, kMaxCell)};
    // The angle runs from 0 at e = 1 to a quarter turn at e = 0; C scales the visible depth and S
    // the narrowing.
    const double a = (1 - e) * 3.14159265359 * 0.5;
    const double C = std::cos(a), S = std::sin(a);
    // The routines rely on this test: DoublePanel takes any kind but 2 as side hinges,
    // CornerFold's default branch stands for 8, and HalfBlinds treats whatever is not 1400 as
    // 1401.
    const bool known =
        (type == 0 && kind >= 1 && kind <= 4) || (type == 1 && (kind == 2 || kind == 4)) ||
        (type == 2 && kind >= 5 && kind <= 8) || (type == 3 && (kind == 1400 || kind == 1401));
    // Testing this first blanks unknown pairs even at e = 1, where known ones are copied without
    // resampling.
    if (!known)
        ClearRows(f.target, width, height, f.targetStride);
    else if (e == 1.0)
        CopyPixelRows32(f.target, width, height, f.targetStride, f.source, f.sourceStride, false);
    else if (type == 0)
        SinglePanel(f, kind, C, S);
    else if (type == 1)
        DoublePanel(f, kind, C, S);
    else if (type == 2)
        CornerFold(f, kind);
    else
        HalfBlinds(f, kind);
    MixFourChannels(f.target, width, height, f.targetStride, f.source, f.sourceStride, s.opacity);
}

} // namespace qc::pixel
