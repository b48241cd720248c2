#pragma once
// What the wipe pattern kernels share: the frame they draw (made once by the dispatcher), the
// edge ramps of a front moving through the positions of a cell, column profiles with their
// spans, the loops over the rows of the cells, and the row writers of the pixel rule (hidden: four
// bytes 0; shown: copied; scaled: B, G, R copied, A = trunc(A * c) in single precision).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pixel/kernels/transition/TransitionRows.h"
#include "pixel/kernels/wipe/WipeKernels.h"

namespace qc::pixel::wipe {

// Cell sizes are limited so that every position and front stays in 32 bits.
constexpr int32_t kMaxCell = 1 << 24;

// Double to int, truncated toward zero (every operand is bounded before it gets here).
inline int32_t Trunc(double v) {
    return static_cast<int32_t>(v);
}

inline int32_t CellSize(int32_t size) {
    return std::clamp(size, 0, kMaxCell);
}

// What a pattern kernel draws on: the target's and the source's lowest-addressed rows with
// positive strides (the source read with the target's size), the progress p (0 <= p < 1, already
// turned by the direction flag), the edge fraction d (0..1: the soft edge as a share of a cell)
// and the cell sizes as passed (`cellWidth`, `cellHeight`, to take the edge width from) and as
// laid out (`cw`, `ch`, at least 2). Values outside those ranges are limited (NaN counts as 0,
// negative sizes as 0).
struct Frame {
    uint8_t* target;
    int32_t width, height, targetStride;
    const uint8_t* source;
    int32_t sourceStride;
    double p, d;
    int32_t cellWidth, cellHeight;
    int32_t cw, ch;

    uint32_t* Dst(int32_t y) const {
        return reinterpret_cast<uint32_t*>(target + int64_t(y) * targetStride);
    }
    const uint32_t* Src(int32_t y) const {
        return reinterpret_cast<const uint32_t*>(source + int64_t(y) * sourceStride);
    }
};

// The frame of two views and a wipe's values; false when there is nothing to draw.
inline bool MakeFrame(Frame& f, const ImageView& target, const ConstImageView& source, double p,
                      double d, int32_t cellWidth, int32_t cellHeight) {
    if (!target.data || !source.data || target.width <= 0 || target.height <= 0)
        return false;
    const int32_t cwp = CellSize(cellWidth), chp = CellSize(cellHeight);
    f = Frame{target.data, target.width,  target.height,           target.stride,
              source.data, source.stride, transitions::Clamp01(p), transitions::Clamp01(d),
              cwp,         chp,           std::max(cwp, 2),        std::max(chp, 2)};
    return true;
}

// The pattern kernels, reached through the dispatcher (WipeTransition.cpp). A mode the family
// doesn't have writes nothing.
// Doors 1100..1105: half-size ramps closing or opening on rows (1100, 1101) or columns (1102,
// 1103), or two corner wipes (1104, 1105).
void WipeDoorRows32(const Frame& f, int32_t mode);
// Sides 1200 (from the left of every cell), 1203 (from its bottom), 1204 (from its top-left
// corner) and 1205 (from its bottom-left corner), with "bottom" the cell's row 0.
void WipeSideRows32(const Frame& f, int32_t mode);
// The other sides: 1201 from the right of every cell, 1202 from its top, 1206 from its
// bottom-right corner, 1207 from its top-right corner.
void WipeSideLeftToRight(const Frame& f);
void WipeSideBottomToTop(const Frame& f);
void WipeSideLeftTopToRightBottom(const Frame& f);
void WipeSideLeftBottomToRightTop(const Frame& f);
// Centre shapes 1300..1307: box in and out, diamond in and out, circle in and out, four corner
// rectangles, cross.
void WipeCenterRows32(const Frame& f, int32_t mode);
// Strips 1400 (the left half of every cell wiped from its bottom, the right half from its top)
// and 1401 (the lower half of every cell wiped from its left, the upper half from its right).
void WipeStripsVertical(const Frame& f);
void WipeStripsHorizontal(const Frame& f);
// Checkers 1..4: side wipes whose alternate half-cells (rows for 1, 2; the picture's right half
// for 3, 4) are offset by half a cell.
void WipeCheckerRows32(const Frame& f, int32_t mode);
// Clocks 1..16: one, two or three hands turning about every cell's centre.
void WipeClockRows32(const Frame& f, int32_t mode);

// Calls fn(y, i) for every row with i = y mod n, counted without divisions.
template <class Fn> void ForCellRows(const Frame& f, int32_t n, Fn fn) {
    for (int32_t y = 0, i = 0; y < f.height; ++y) {
        fn(y, i);
        if (++i == n)
            i = 0;
    }
}

// A front through the positions s of a cell: zero edge Z, edge width e, reciprocal 1/e. A forward
// front covers the positions below it (full at Z - e), a backward one those above it (full at
// Z + e); a hard front (e = 0) covers s < Z forward and s >= Z backward.
struct Front {
    int32_t zero = 0;
    int32_t edge = 0;
    bool forward = true;

    float At(int32_t s) const {
        if (edge == 0)
            return (forward ? s < zero : s >= zero) ? 1.0f : 0.0f;
        const float r = 1.0f / float(edge);
        if (forward) {
            if (s < zero - edge)
                return 1.0f;
            return s > zero ? 0.0f : float(zero - s) * r;
        }
        if (s > zero + edge)
            return 1.0f;
        return s < zero ? 0.0f : float(s - zero) * r;
    }
};

// How far a front of edge e has moved in at progress p: trunc((p - 1/2) e + e / 2).
inline int32_t Advance(double p, int32_t e) {
    return Trunc((p - 0.5) * e + 0.5 * e);
}

// Full-size ramps over a cell of size S (laid out as S'): the front travels S' + 1 positions plus
// its edge, from the cell's first position (forward) or its last (backward).
inline int32_t FullTravel(int32_t size, double p, int32_t e) {
    return Trunc((std::max(size, 2) + 1) * p) + Advance(p, e);
}
inline Front FullForward(int32_t size, double p, double d) {
    const int32_t e = Trunc(size * d);
    return Front{FullTravel(size, p, e), e, true};
}
inline Front FullBackward(int32_t size, double p, double d) {
    const int32_t e = Trunc(size * d);
    return Front{std::max(size, 2) - FullTravel(size, p, e), e, false};
}
// The second backward form: Z = trunc((S' + 1)(1 - p)) - advance, which can stand one position
// from S' - F.
inline Front FarBackward(int32_t size, double p, double d) {
    const int32_t e = Trunc(size * d);
    return Front{Trunc((std::max(size, 2) + 1) * (1 - p)) - Advance(p, e), e, false};
}

// Half-size ramps: a front for each half of the cell (s < S' div 2 is the lower half, so an odd
// cell's middle position belongs to the upper one).
struct HalfRamp {
    Front lower, upper;
    int32_t half;
    float At(int32_t s) const { return s < half ? lower.At(s) : upper.At(s); }
};
// Closing: covered from both ends towards the middle.
inline HalfRamp Closing(int32_t size, double p, double d) {
    const int32_t s2 = std::max(size, 2);
    const int32_t e = Trunc(size * d * 0.5);
    const int32_t F = Trunc((s2 + 1) * p * 0.5) + Advance(p, e);
    return HalfRamp{Front{F, e, true}, Front{s2 - F, e, false}, s2 / 2};
}
// Opening: covered from the middle towards both ends.
inline HalfRamp Opening(int32_t size, double p, double d) {
    const int32_t s2 = std::max(size, 2);
    const int32_t e = Trunc(size * d * 0.5);
    const int32_t H = Trunc((s2 + 1) * (1 - p) * 0.5), G = Advance(p, e);
    return HalfRamp{Front{H - G, e, false}, Front{s2 - H + G, e, true}, s2 / 2};
}

// One value per column, from fn(k) with k the column in its cell of n.
template <class Fn> std::vector<float> ColumnProfile(int32_t width, int32_t n, Fn fn) {
    std::vector<float> values(static_cast<size_t>(width));
    for (int32_t x = 0, k = 0; x < width; ++x) {
        values[size_t(x)] = fn(k);
        if (++k == n)
            k = 0;
    }
    return values;
}

// A column profile with its span list.
struct SpanProfile {
    std::vector<float> values;
    std::vector<CoverageSpan> spans;

    explicit SpanProfile(std::vector<float> v) : values(std::move(v)) {
        BuildCoverageSpans(values, spans);
    }
    float operator[](int32_t x) const { return values[size_t(x)]; }
};

// Pixel rule pieces.
inline float Alpha(uint32_t pixel) {
    return float(pixel >> 24);
}
// B, G, R of the pixel with alpha a (a scaled alpha in 0..255, truncated).
inline uint32_t WithAlpha(uint32_t pixel, float a) {
    const int32_t v = std::clamp(static_cast<int32_t>(a), 0, 255);
    return (pixel & 0x00FFFFFFu) | uint32_t(v) << 24;
}
inline uint32_t Scaled(uint32_t pixel, float c) {
    return WithAlpha(pixel, Alpha(pixel) * c);
}

inline void HideRun(uint32_t* dst, int32_t n) {
    std::memset(dst, 0, size_t(n) * 4);
}
inline void ShowRun(uint32_t* dst, const uint32_t* src, int32_t n) {
    std::memcpy(dst, src, size_t(n) * 4);
}
inline void ScaleRun(uint32_t* dst, const uint32_t* src, int32_t n, float c) {
    for (int32_t x = 0; x < n; ++x)
        dst[x] = Scaled(src[x], c);
}
// A run of one coverage: 0 hidden, 1 shown, else scaled.
inline void CoverRun(uint32_t* dst, const uint32_t* src, int32_t n, float c) {
    if (c == 0.0f)
        HideRun(dst, n);
    else if (c == 1.0f)
        ShowRun(dst, src, n);
    else
        ScaleRun(dst, src, n, c);
}
// A row by the spans of a profile; partial spans pixel by pixel with their own values.
inline void SpanRow(uint32_t* dst, const uint32_t* src, const SpanProfile& profile) {
    for (const CoverageSpan& s : profile.spans) {
        if (s.kind == 0)
            HideRun(dst + s.first, s.end - s.first);
        else if (s.kind == 1)
            ShowRun(dst + s.first, src + s.first, s.end - s.first);
        else
            for (int32_t x = s.first; x < s.end; ++x)
                dst[x] = Scaled(src[x], profile[x]);
    }
}
// Every pixel of a row by its own alpha: dst[x] = WithAlpha(src[x], alpha(x, Alpha(src[x]))).
template <class Fn> void AlphaRow(uint32_t* dst, const uint32_t* src, int32_t n, Fn alpha) {
    for (int32_t x = 0; x < n; ++x)
        dst[x] = WithAlpha(src[x], alpha(x, Alpha(src[x])));
}

// The loops over the rows.

// Every row by its own coverage, cov(i) with i the row in its cell.
template <class Cov> void RowWipe(const Frame& f, const Cov& cov) {
    ForCellRows(f, f.ch,
                [&](int32_t y, int32_t i) { CoverRun(f.Dst(y), f.Src(y), f.width, cov.At(i)); });
}

// Every row by the spans of one column profile, cov(k) with k the column in its cell.
template <class Cov> void ColumnWipe(const Frame& f, const Cov& cov) {
    const SpanProfile profile(ColumnProfile(f.width, f.cw, [&](int32_t k) { return cov.At(k); }));
    for (int32_t y = 0; y < f.height; ++y)
        SpanRow(f.Dst(y), f.Src(y), profile);
}

// Every row by a column profile and its own coverage r = rows.At(i): where r is `whole` the row is
// written whole by r, where it is the other end (1 - whole) by the profile's spans, anything else
// every pixel by mix(A, profile value, r).
template <class Cov, class Mix>
void ProfileRows(const Frame& f, const SpanProfile& columns, const Cov& rows, float whole,
                 Mix mix) {
    ForCellRows(f, f.ch, [&](int32_t y, int32_t i) {
        const float r = rows.At(i);
        uint32_t* dst = f.Dst(y);
        const uint32_t* src = f.Src(y);
        if (r == whole)
            CoverRun(dst, src, f.width, r);
        else if (r == 1.0f - whole)
            SpanRow(dst, src, columns);
        else
            AlphaRow(dst, src, f.width, [&](int32_t x, float a) { return mix(a, columns[x], r); });
    });
}

} // namespace qc::pixel::wipe
