#pragma once
// What the wipe pattern kernels share: the frame they draw, the edge ramps of a front moving
// through the positions of a cell, column profiles with their spans, and the row writers of the
// pixel rule (hidden: four bytes 0; shown: copied; scaled: B, G, R copied, A = trunc(A * c) in
// single precision).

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

// The target and source rows, the progress and edge fraction, and the cell sizes as passed
// (`cellWidth`, `cellHeight`) and as laid out (`cw`, `ch`, at least 2).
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

// The frame of a pattern kernel's arguments; false when there is nothing to draw.
inline bool MakeFrame(Frame& f, uint8_t* target, int32_t width, int32_t height,
                      int32_t targetStride, const uint8_t* source, int32_t sourceStride, double p,
                      double d, int32_t cellWidth, int32_t cellHeight) {
    if (!target || !source || width <= 0 || height <= 0)
        return false;
    const int32_t cwp = CellSize(cellWidth), chp = CellSize(cellHeight);
    f = Frame{target,
              width,
              height,
              targetStride,
              source,
              sourceStride,
              transitions::Clamp01(p),
              transitions::Clamp01(d),
              cwp,
              chp,
              std::max(cwp, 2),
              std::max(chp, 2)};
    return true;
}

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

} // namespace qc::pixel::wipe
