#include "pixel/compositor/LayerLoops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "pixel/compositor/RowWalk.h"
#include "pixel/compositor/modes/Clear.h"
#include "pixel/compositor/modes/DstAtop.h"
#include "pixel/compositor/modes/DstIn.h"
#include "pixel/compositor/modes/DstOut.h"
#include "pixel/compositor/modes/Invert.h"
#include "pixel/compositor/modes/Src.h"
#include "pixel/compositor/modes/SrcAtop.h"
#include "pixel/compositor/modes/SrcOut.h"
#include "pixel/compositor/modes/SrcOver.h"
#include "pixel/compositor/modes/Xor.h"

namespace qc::pixel {

namespace {

constexpr double kIntegralEps = 1.0 / 2048.0;

void* DefaultAllocate(size_t bytes) {
    return ::operator new (bytes, std::align_val_t{16}, std::nothrow);
}
void DefaultRelease(void* p) {
    ::operator delete (p, std::align_val_t{16});
}
RowBufferAllocator g_allocate = &DefaultAllocate;
RowBufferRelease g_release = &DefaultRelease;

// The row buffer of one call: `pixels` pixels plus 32 bytes, 16-byte aligned, sizes in size_t.
class RowBuffer {
public:
    explicit RowBuffer(uint32_t pixels) {
        m_data = static_cast<uint8_t*>(g_allocate(size_t(pixels) * 4 + 32));
    }
    ~RowBuffer() {
        if (m_data)
            g_release(m_data);
    }
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;
    uint8_t* Data() const { return m_data; }

private:
    uint8_t* m_data = nullptr;
};

double Snap(double v) {
    const double r = std::round(v);
    return v < 0 ? r - kIntegralEps : r + kIntegralEps;
}

bool SizesAccepted(const TargetView& t, int32_t Ws, int32_t Hs) {
    return Ws >= 1 && Hs >= 1 && uint32_t(Ws) <= kMaxLayerSide && uint32_t(Hs) <= kMaxLayerSide &&
           t.width >= 1 && t.height >= 1 && t.width <= kMaxLayerSide && t.height <= kMaxLayerSide;
}

bool Visible(const TargetView& t, double x, double y, int32_t Ws, int32_t Hs) {
    return y < double(t.height) && x < double(t.width) && double(Ws) + x > 0 && double(Hs) + y > 0;
}

// Byte range of an image of h rows of w pixels from row 0 with a signed stride.
void Extent(const uint8_t* row0, int64_t stride, int64_t w, int64_t h, uintptr_t& lo,
            uintptr_t& hi) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(row0);
    const int64_t last = (h - 1) * stride;
    lo = base + uintptr_t(std::min<int64_t>(0, last));
    hi = base + uintptr_t(std::max<int64_t>(0, last)) + uintptr_t(w * 4);
}

bool SharesMemory(const TargetView& t, const uint8_t* src, int32_t stride, int32_t Ws, int32_t Hs) {
    uintptr_t tLo, tHi, sLo, sHi;
    Extent(t.row0, t.stride, t.width, t.height, tLo, tHi);
    Extent(src, stride, Ws, Hs, sLo, sHi);
    return sLo < tHi && tLo < sHi;
}

// Operators whose bytes do not depend on the source row: the no-blend member, clear's, the
// zero rows (clear at full opacity, source out's rows between), source out's operator of
// opaque targets at full opacity (the rows cleared, or the target weighted by 255 - w), and
// the operators of variant 3 of destination in, destination out and xor, which read the
// source alpha only at a weight of 255: below full opacity with the edges covered, every
// weight a frame hands them is below 255.
bool ReadsSource(RowOp op, uint8_t opacity, EdgeMode mode) {
    constexpr RowOp blind[] = {&layer::NoBlendRow,      layer::clear::kVector02,
                               layer::clear::kScalar0,  layer::clear::kVector13,
                               layer::clear::kScalar1,  layer::clear::kZeroRow,
                               layer::srcout::kVector57};
    constexpr RowOp blindBelow255[] = {layer::dstin::kVector3, layer::dstout::kVector3,
                                       layer::xorop::kVector3};
    if (!op)
        return false;
    for (RowOp b : blind)
        if (op == b)
            return false;
    if (opacity < 255 && mode == EdgeMode::Covered)
        for (RowOp b : blindBelow255)
            if (op == b)
                return false;
    return true;
}

// Operators whose rows depend on no handed pixel but the first and the last one: the rows
// between of destination in, destination atop, destination out, xor and invert over opaque
// targets at full opacity (the pixels between kept, cleared or inverted).
bool ReadsOnlyEnds(RowOp op) {
    return op == layer::dstin::kSecond7 || op == layer::dstatop::kSecond7 ||
           op == layer::dstout::kSecond7 || op == layer::xorop::kSecond7 ||
           op == layer::invert::kOps[7].full;
}

// Operators that copy the pixels they are handed between the first and the last one: whole
// blocks, the pixels taken one by one with alpha 255 (source over), as they are (source and
// source in) or with the target's alpha (source atop); their first and last pixels are
// composed with the target by one rule whatever the weights.
enum class CopiedSingles : uint8_t { NoCopy, Opaque, Whole, TargetAlpha };
CopiedSingles CopiesBetweenEnds(RowOp op) {
    if (op == layer::srcover::kOps[7].full)
        return CopiedSingles::Opaque;
    if (op == layer::src::kSecond7)
        return CopiedSingles::Whole;
    if (op == layer::srcatop::kSecond7)
        return CopiedSingles::TargetAlpha;
    return CopiedSingles::NoCopy;
}

// Rows for which an operator is missing get transparent black (clear and source out at full
// opacity).
void ZeroFill(const TargetView& t, int32_t x, int32_t y, uint32_t n) {
    std::memset(t.Pixel(x, y), 0, size_t(std::max(n, 1u)) * 4);
}

inline void Call(RowOp op, const TargetView& t, int32_t x, int32_t y, uint32_t n,
                 const uint8_t* src, const RowWeights& w) {
    if (!t.Writes(y))
        return;
    if (op)
        op(t, x, y, n, src, w);
    else
        ZeroFill(t, x, y, n);
}

enum class FrameStyle { Alpha, Opaque, Scalar };

void FracFrame(FrameStyle style, layer::GroupBuilder groups, const TargetView& target,
               const uint8_t* src, int32_t stride, double x, double y, int32_t Ws, int32_t Hs,
               uint8_t op, EdgeMode mode, const LayerOps& ops) {
    using namespace layer;
    if (style == FrameStyle::Opaque)
        mode = EdgeMode::Covered;
    FracPlacement p;
    if (!PlaceFractional(target, x, y, Ws, Hs, op, mode, p))
        return;
    RowBuffer buffer(p.P + 1);
    uint8_t* buf = buffer.Data();
    if (!buf)
        return;
    const RowTaps taps = ComputeTaps(p.B, p.F, p.v, p.u);
    RowShape shape{p.sliver ? 1u : p.W, p.clipLeft, p.xFrac, p.sliver};
    // Below full opacity the coverage bytes carry the edge share (the operators of variants 0 to
    // 3 weigh every pixel by them): the row then does not carry it a second time.
    shape.shareInWeights = mode == EdgeMode::Covered && op < 255 && !ops.shareInAlpha;
    // The first and the last pixel of the first and the last row then weigh the row's share
    // with their column's (a first row clipped at the top is whole).
    auto corners = [&](RowWeights w, bool firstRow) {
        if (!shape.shareInWeights || !p.yFrac || (firstRow && p.clipTop))
            return w;
        const auto share = [&](uint32_t c) {
            return firstRow ? c - ((c * p.F) >> 15) : (c * p.F) >> 15;
        };
        w.first = share(w.first);
        w.last = share(w.last);
        return w;
    };
    const FirstColumnByte firstByte = mode == EdgeMode::Uncovered   ? FirstColumnByte::Keep
                                      : style == FrameStyle::Scalar ? FirstColumnByte::Narrow
                                                                    : FirstColumnByte::Wide;
    auto buildShape = [&](const RowShape& s, uint8_t* out, RowRole role, const uint8_t* cur,
                          const uint8_t* up) {
        if (style == FrameStyle::Opaque)
            BuildOpaqueRow(s, taps, role, cur, up, out, groups);
        else
            BuildAlphaRow(s, taps, role, cur, up, out, firstByte, groups);
    };
    auto build = [&](RowRole role, const uint8_t* cur, const uint8_t* up) {
        buildShape(shape, buf, role, cur, up);
    };
    const uint8_t* hand = buf + (p.sliver ? 4 : 0);
    const RowOp edgeRows = ops.edge ? ops.edge : ops.main;
    RowOp middleRows = ops.main;
    if (style == FrameStyle::Alpha)
        middleRows = p.W >= 4 ? ops.main : ops.narrow;
    else if (style == FrameStyle::Opaque && op == 255)
        middleRows = ops.full ? ops.full : ops.main;
    // Rows whose bytes do not depend on the source (transparent black written by the loop, the
    // target left as it is, clear) are not built; the buffer holds zeros for operators that load
    // it all the same.
    const bool buildEdge = ReadsSource(edgeRows, op, mode),
               buildMiddle = ReadsSource(middleRows, op, mode);
    // Middle rows of operators that read only the ends build only those (the shape's endsOnly
    // applies to middle rows alone).
    if (ReadsOnlyEnds(middleRows) && !p.sliver) {
        shape.endsOnly = true;
        shape.lastHanded = p.n - 1;
    }
    if (!buildEdge || !buildMiddle)
        std::memset(buf, 0, (size_t(p.P) + 1) * 4 + 32);
    const uint8_t* cur = src + int64_t(p.sy) * stride + int64_t(p.sx) * 4;
    int32_t row = p.Y0;
    RowWeights w{p.firstCol, p.lastCol, op, op};
    if (p.drawFirst) {
        if (buildEdge && target.Writes(row))
            build(p.sy > 0 ? RowRole::FirstSkipped : RowRole::First, cur, cur - stride);
        w.inner = p.firstRow;
        Call(edgeRows, target, p.X0, row++, p.n, hand, corners(w, true));
    }
    RowWeights mw{p.firstCol, p.lastCol, op, op};
    if (style == FrameStyle::Opaque && op == 255)
        mw.inner = 255;
    // Middle rows of operators that copy the pixels between the ends are built in the target
    // row itself where the source lies apart from the target: the whole groups of four that end
    // inside the handed pixels and before the last visible column are built there, the pixels
    // after them in the buffer (as the columns right of a left clip, so with the same formulas)
    // and copied up to the last handed pixel. The two ends are then composed from their built
    // pixels with the target's pixels put back, and the pixels the walk takes one by one get
    // its alpha.
    const CopiedSingles copied = CopiesBetweenEnds(middleRows);
    const uint32_t n = p.n;
    uint32_t inPlaceGroups = 0;
    if (copied != CopiedSingles::NoCopy && buildMiddle && !p.sliver && !shape.endsOnly && groups &&
        shape.W >= 4 && !SharesMemory(target, src, stride, Ws, Hs))
        inPlaceGroups = std::min((shape.W - 1) / 4, n / 4);
    RowShape head = shape, rest = shape;
    head.W = 4 * inPlaceGroups;
    head.rightPixel = false;
    rest.W = shape.W - head.W;
    rest.clipLeft = true;
    // The walk's pixels taken one by one: after pixel 0 and (n - 2) / 4 blocks, up to the last.
    const uint32_t singlesFrom = n >= 2 ? 1 + 4 * ((n - 2) / 4) : n;
    auto middleInPlace = [&](const uint8_t* cur, const uint8_t* up) {
        uint8_t* d = target.Pixel(p.X0, row);
        alignas(16) uint8_t first[16] = {}, last[16] = {}, builtFirst[16] = {}, builtLast[16] = {};
        uint8_t alphas[4] = {};
        std::memcpy(first, d, 4);
        std::memcpy(last, d + 4 * (n - 1), 4);
        for (uint32_t i = singlesFrom; i + 1 < n; ++i)
            alphas[i - singlesFrom] = d[4 * i + 3];
        buildShape(head, d, RowRole::Middle, cur, up);
        const size_t done = size_t(head.W) * 4;
        buildShape(rest, buf, RowRole::Middle, cur + done, up + done);
        std::memcpy(d + done, buf, size_t(n) * 4 - done);
        std::memcpy(builtFirst, d, 4);
        std::memcpy(builtLast, d + 4 * (n - 1), 4);
        for (uint32_t i = singlesFrom; i + 1 < n; ++i) {
            if (copied == CopiedSingles::Opaque)
                d[4 * i + 3] = 255;
            else if (copied == CopiedSingles::TargetAlpha)
                d[4 * i + 3] = alphas[i - singlesFrom];
        }
        std::memcpy(d + 4 * (n - 1), last, 4);
        std::memcpy(d, first, 4);
        middleRows(target, p.X0, row, 1, builtFirst, mw);
        if (n >= 2)
            middleRows(target, p.X0 + int32_t(n - 1), row, 1, builtLast, mw);
    };
    for (uint32_t k = 1; k < p.H; ++k) {
        const uint8_t* up = cur;
        cur += stride;
        if (!target.Writes(row)) {
            ++row;
            continue;
        }
        if (inPlaceGroups > 0) {
            middleInPlace(cur, up);
            ++row;
            continue;
        }
        if (buildMiddle)
            build(RowRole::Middle, cur, up);
        Call(middleRows, target, p.X0, row++, p.n, hand, mw);
    }
    if (p.drawLast) {
        if (buildEdge && target.Writes(row))
            build(RowRole::Last, cur, nullptr);
        w.inner = p.lastRow;
        Call(edgeRows, target, p.X0, row, p.n, hand, corners(w, false));
    }
}

} // namespace

void SetRowBufferAllocatorForTesting(RowBufferAllocator allocate, RowBufferRelease release) {
    g_allocate = allocate ? allocate : &DefaultAllocate;
    g_release = release ? release : &DefaultRelease;
}

bool IsIntegralCoordinate(double v) {
    return std::fabs(v - std::round(v)) < kIntegralEps;
}

bool IsFractionalOffset(double x, double y) {
    return !(IsIntegralCoordinate(x) && IsIntegralCoordinate(y));
}

namespace layer {

bool PlaceFractional(const TargetView& t, double x, double y, int32_t Ws, int32_t Hs, uint8_t op,
                     EdgeMode mode, FracPlacement& p) {
    if (!SizesAccepted(t, Ws, Hs))
        return false;
    p = FracPlacement{};
    p.xFrac = !IsIntegralCoordinate(x);
    p.yFrac = !IsIntegralCoordinate(y);
    if (!p.xFrac)
        x = Snap(x);
    if (!p.yFrac)
        y = Snap(y);
    if (!Visible(t, x, y, Ws, Hs))
        return false;
    const int64_t Wt = t.width, Ht = t.height;
    int64_t sx = 0, sy = 0;
    p.clipLeft = x < 0;
    if (p.clipLeft) {
        if (p.xFrac) {
            const double f = std::floor(-x);
            sx = int64_t(f) + 1;
            x = x + 1 + f;
        } else {
            sx = std::lround(-x);
            x = 0;
        }
    }
    p.clipTop = y < 0;
    if (p.clipTop) {
        if (p.yFrac) {
            const double f = std::floor(-y);
            sy = int64_t(f) + 1;
            y = y + 1 + f;
        } else {
            sy = std::lround(-y);
            y = 0;
        }
    }
    int64_t W = Ws - sx, H = Hs - sy;
    const int64_t X0 = int64_t(std::floor(x)), Y0 = int64_t(std::floor(y));
    if (X0 + W > Wt) {
        W = Wt - X0 + 1;
        p.clipRight = true;
    }
    const int64_t E = Y0 + H;
    if (E > Ht - 1)
        H = Ht - Y0;
    // No right-edge pixel on an integral x: it would lie outside the layer.
    const int64_t P = p.xFrac ? W + 1 : W;
    const bool rightInTarget = X0 + W < Wt;
    const int64_t n = rightInTarget ? P : Wt - X0;
    p.sliver = p.xFrac && sx == Ws && n == 1;
    if (p.sliver)
        sx -= 1;
    const double fx = x - std::floor(x), fy = y - std::floor(y);
    if (p.xFrac) {
        p.B = uint32_t(std::lround(fx * 32768));
        p.v = uint32_t(std::lround(fx * 255));
    }
    if (p.yFrac) {
        p.F = uint32_t(std::lround(fy * 32768));
        p.u = uint32_t(std::lround(fy * 255));
    }
    const uint32_t o = op;
    if (mode == EdgeMode::Uncovered) {
        p.firstCol = uint8_t(p.clipLeft ? 0 : p.v);
        p.lastCol = uint8_t(p.xFrac && !p.clipRight ? 255 - p.v : 0);
        p.firstRow = uint8_t(p.clipTop ? 0 : p.u);
        p.lastRow = uint8_t(255 - p.u);
    } else {
        p.firstCol = uint8_t(p.clipLeft ? o : o - ((o * p.B) >> 15));
        p.lastCol = uint8_t((o * p.B) >> 15);
        p.firstRow = uint8_t(p.clipTop ? o : o - ((o * p.F) >> 15));
        p.lastRow = uint8_t((o * p.F) >> 15);
    }
    // The last drawn pixel is a whole one when the right-edge pixel is not handed.
    if (!rightInTarget || !p.xFrac)
        p.lastCol = uint8_t(mode == EdgeMode::Uncovered ? 0 : o);
    p.drawFirst = sy < Hs;
    if (!p.drawFirst) {
        sy = Hs - 1;
        H = 0;
    }
    p.drawLast = p.yFrac && E <= Ht - 1;
    p.sx = uint32_t(sx);
    p.sy = uint32_t(sy);
    p.W = uint32_t(W);
    p.H = uint32_t(H);
    p.X0 = int32_t(X0);
    p.Y0 = int32_t(Y0);
    p.P = uint32_t(P);
    p.n = uint32_t(n);
    return true;
}

bool PlaceInteger(const TargetView& t, double x, double y, int32_t Ws, int32_t Hs,
                  IntPlacement& p) {
    if (!SizesAccepted(t, Ws, Hs))
        return false;
    x = Snap(x);
    y = Snap(y);
    if (!Visible(t, x, y, Ws, Hs))
        return false;
    int64_t sx = 0, sy = 0;
    if (x < 0) {
        sx = std::lround(-x);
        x = 0;
    }
    if (y < 0) {
        sy = std::lround(-y);
        y = 0;
    }
    const int64_t Wt = t.width, Ht = t.height;
    int64_t W = Ws - sx, H = Hs - sy;
    const int64_t X0 = int64_t(std::floor(x)), Y0 = int64_t(std::floor(y));
    // W keeps one column past the target when clipped at the right (it steers the choice of
    // operator); n stops at the target's edge.
    if (X0 + W > Wt)
        W = Wt - X0 + 1;
    H = std::min(H, Ht - Y0);
    p.sx = uint32_t(sx);
    p.sy = uint32_t(sy);
    p.W = uint32_t(W);
    p.H = uint32_t(H);
    p.n = uint32_t(X0 + W >= Wt ? Wt - X0 : W);
    p.X0 = int32_t(X0);
    p.Y0 = int32_t(Y0);
    return true;
}

void AlphaLoopFrac(LoopKind kind, const TargetView& target, const uint8_t* src, int32_t stride,
                   double x, double y, int32_t Ws, int32_t Hs, uint8_t op, EdgeMode mode,
                   const LayerOps& ops) {
    FracFrame(FrameStyle::Alpha, GroupBuilderFor(kind), target, src, stride, x, y, Ws, Hs, op, mode,
              ops);
}

void OpaqueLoopFrac(LoopKind kind, const TargetView& target, const uint8_t* src, int32_t stride,
                    double x, double y, int32_t Ws, int32_t Hs, uint8_t op, EdgeMode mode,
                    const LayerOps& ops) {
    FracFrame(FrameStyle::Opaque, GroupBuilderFor(kind), target, src, stride, x, y, Ws, Hs, op,
              mode, ops);
}

void ScalarLoop(const TargetView& target, const uint8_t* src, int32_t stride, double x, double y,
                int32_t Ws, int32_t Hs, uint8_t op, EdgeMode mode, const LayerOps& ops) {
    FracFrame(FrameStyle::Scalar, nullptr, target, src, stride, x, y, Ws, Hs, op, mode, ops);
}

// The integer kinds: the visible part of each source row is copied and handed on whole. The
// right clip keeps the rows inside the target, so every handed pixel is a layer pixel.
void AlphaLoopInt(const TargetView& target, const uint8_t* src, int32_t stride, double x, double y,
                  int32_t Ws, int32_t Hs, uint8_t op, EdgeMode mode, const LayerOps& ops) {
    IntPlacement p;
    if (!PlaceInteger(target, x, y, Ws, Hs, p))
        return;
    RowBuffer buffer(p.n);
    uint8_t* buf = buffer.Data();
    if (!buf)
        return;
    const bool uncovered = mode == EdgeMode::Uncovered;
    const uint32_t edge = uncovered ? 0 : op;
    const uint8_t* cur = src + int64_t(p.sy) * stride + int64_t(p.sx) * 4;
    // The row would be an exact copy: the operators read the source row itself unless it shares
    // memory with the target, where a copy keeps each row as it was before drawing.
    const bool copy = SharesMemory(target, src, stride, Ws, Hs);
    auto row = [&]() -> const uint8_t* {
        if (!copy)
            return cur;
        layer::CopyRow(cur, buf, p.n);
        return buf;
    };
    Call(ops.edge ? ops.edge : ops.main, target, p.X0, p.Y0, p.n, row(),
         RowWeights{edge, edge, uncovered ? 0u : op, op});
    const RowOp later = p.W >= 4 ? ops.main : ops.narrow;
    for (uint32_t k = 1; k < p.H; ++k) {
        cur += stride;
        Call(later, target, p.X0, p.Y0 + int32_t(k), p.n, row(), RowWeights{edge, edge, op, op});
    }
}

void OpaqueLoopInt(const TargetView& target, const uint8_t* src, int32_t stride, double x, double y,
                   int32_t Ws, int32_t Hs, uint8_t op, EdgeMode, const LayerOps& ops) {
    IntPlacement p;
    if (!PlaceInteger(target, x, y, Ws, Hs, p))
        return;
    RowBuffer buffer(p.n);
    uint8_t* buf = buffer.Data();
    if (!buf)
        return;
    const uint8_t* cur = src + int64_t(p.sy) * stride + int64_t(p.sx) * 4;
    layer::CopyOpaqueRow(cur, buf, p.n, false);
    Call(ops.main, target, p.X0, p.Y0, p.n, buf, RowWeights{op, op, op, op});
    const RowOp later = op == 255 ? (ops.full ? ops.full : ops.main) : ops.main;
    // Later rows keep the bytes of their first n & ~3 pixels and give the rest alpha 255: where
    // the rest already has it the copy equals the row, and the operators read the row itself
    // (unless it shares memory with the target, where a copy keeps it as it was before drawing).
    const bool shared = SharesMemory(target, src, stride, Ws, Hs);
    const uint32_t copiedTail = p.n >= 4 ? (p.n & ~3u) : 0;
    auto laterRow = [&]() -> const uint8_t* {
        bool exact = !shared;
        for (uint32_t i = copiedTail; exact && i < p.n; ++i)
            exact = cur[4 * i + 3] == 255;
        if (exact)
            return cur;
        layer::CopyOpaqueRow(cur, buf, p.n, true);
        return buf;
    };
    for (uint32_t k = 1; k < p.H; ++k) {
        cur += stride;
        Call(later, target, p.X0, p.Y0 + int32_t(k), p.n, laterRow(), RowWeights{op, op, op, op});
    }
}

void ScalarIntLoop(const TargetView& target, const uint8_t* src, int32_t stride, double x, double y,
                   int32_t Ws, int32_t Hs, uint8_t op, EdgeMode mode, const LayerOps& ops) {
    // The integer frame with one operator for every row after the first, whatever its width.
    LayerOps one = ops;
    one.narrow = ops.main;
    AlphaLoopInt(target, src, stride, x, y, Ws, Hs, op, mode, one);
}

} // namespace layer
} // namespace qc::pixel
